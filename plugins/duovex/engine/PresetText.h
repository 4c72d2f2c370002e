#pragma once
// The comparison set-up as one line-based UTF-8 text: the content of a preset file and the body of the host's
// state chunk. Numbers are written and read with the C rules whatever the process locale.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

struct ListeningFilterSettings {
  int32_t mode = 0;     // 0..3
  int32_t band = -1;    // -1..5
  int32_t slope = 24;   // dB per octave: 12, 24, 36 or 48
  double frequency = 1000.0;
  std::array<double, 5> edges{60.0, 200.0, 500.0, 2000.0, 6000.0};
  bool operator==(const ListeningFilterSettings&) const = default;
};

struct Bank {
  std::string name;
  std::vector<std::string> files;
  bool operator==(const Bank&) const = default;
};

struct PresetState {
  std::string referencePath;
  std::string versionFolder;
  std::string selectedVersion;
  std::vector<std::string> versionFiles;
  std::vector<Bank> banks;
  int32_t activeBank = -1;
  bool hasBankInfo = false;
  std::map<std::string, double> offsets;  // std::string orders by unsigned bytes, shorter prefix first
  std::array<double, 4> cues{-1.0, -1.0, -1.0, -1.0};
  bool matching = true;
  int32_t basis = 0;
  double trimA = 0.0;
  double trimB = 0.0;
  std::map<std::string, double> fileTrims;
  bool referencing = false;
  bool hasFilter = false;
  ListeningFilterSettings filter;

  bool operator==(const PresetState&) const = default;

  static std::string Format(const PresetState& state);
  // False (target untouched) without the magic line; otherwise the target is reset and filled.
  static bool Parse(std::string_view text, PresetState& target);
};

// Frequency and edges are written with 10 significant digits. Reading clamps them to kMinFilterHz .. kMaxFilterHz
// and takes them as they would be written again, so a text that is read writes out unchanged.
inline constexpr double kMinFilterHz = 20.0;
inline constexpr double kMaxFilterHz = 20000.0;
std::string FilterSettingsToText(const ListeningFilterSettings& settings);
bool FilterSettingsFromText(std::string_view text, ListeningFilterSettings& target);

// Manual offsets are kept within an hour either way: files are at most 30 minutes long, so anything further only
// points past their ends, and the player's position sums stay far from overflow. Not a number gives 0.
constexpr double kMaxOffsetSeconds = 3600.0;
double ClampOffsetSeconds(double seconds);

// %.17g in the classic locale, so that every double reads back exactly.
std::string FormatRoundTrip(double value);

}  // namespace kelvara
