#pragma once
// The maker's addresses the editor shows and opens, kept in one place.
struct MakerLinks {
  static constexpr const char* kManual = "https://kelvara-audio.example/glimra/manual";
  static constexpr const char* kWebsite = "https://kelvara-audio.example";
  static constexpr const char* kWebsiteText = "kelvara-audio.example";
  static constexpr const char* kMail = "mailto:hello@kelvara-audio.example";
  static constexpr const char* kMailText = "hello@kelvara-audio.example";
};
