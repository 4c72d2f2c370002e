#pragma once
// The per-user settings shared by the program and the plug-ins: preset folder, the preset loaded at every start and
// the editor's colour theme, in settings.txt of the settings folder. Each instance reads the file once.
#include <cstdint>
#include <filesystem>

namespace kelvara {

// The roaming settings folder joined with "Kelvara Audio/KV Duovex"; not created here.
std::filesystem::path SettingsFolder();
std::filesystem::path SettingsFilePath();

struct Settings {
  std::filesystem::path presetDir = SettingsFolder() / "Presets";
  std::filesystem::path defaultPreset;  // empty: none
  int32_t theme = 0;                    // stored as read; the editor limits it

  // The defaults for a missing or unreadable file, and for anything but a regular file of at most 64 KiB; unknown
  // keys and lines without '=' are skipped.
  static Settings Load(const std::filesystem::path& file);
  // The whole record, written to a temporary file that then replaces the old one. A path holding a line break is
  // written empty (it could not be read back as one line).
  static bool Save(const Settings& settings, const std::filesystem::path& file);
};

}  // namespace kelvara
