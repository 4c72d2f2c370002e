/*
 * Converts presets between memory and a tab-separated text with one preset per line: name, layout,
 * then index=value pieces. Reading is tolerant: an unusable line or piece is dropped and the rest
 * still loads. The shared list is filled from the file on first use, and changes to it reach the
 * disk only through SaveUserPresets.
 */
#include "UserPresets.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "ColourSettings.h"
#include "GlimraParams.h"
#include "SettingsFiles.h"

namespace {

// "index=value" as the file writes it; the parsing and printing ignore the process locale.
std::optional<std::pair<int, double>> ParseParam(std::string_view piece)
{
  const size_t eq = piece.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  size_t pos = 0;
  bool negative = false;
  if (pos < eq && (piece[pos] == '+' || piece[pos] == '-')) negative = piece[pos++] == '-';
  const size_t digitsStart = pos;
  // The bound of 1000 keeps the index from overflowing: "12345=1" stops at 1234 with a digit left
  // over and is rejected below.
  long index = 0;
  while (pos < eq && piece[pos] >= '0' && piece[pos] <= '9' && index <= 1000) index = index * 10 + (piece[pos++] - '0');
  // Without digits nothing was read: only an empty text in front of "=" counts, as 0.
  if (pos == digitsStart) pos = 0;
  // Refuses anything between the number and "=", and also a lone sign: "+=5" resets pos to 0 while
  // eq is 1.
  if (pos != eq) return std::nullopt;
  if (negative) index = -index;
  if (index < 0 || index >= kGlimraNumParams) return std::nullopt;
  std::string_view number = piece.substr(eq + 1);
  // from_chars does not accept a leading plus, so it is removed here.
  if (!number.empty() && number[0] == '+') number.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The end check refuses trailing text such as "1.5x"; the finite check is needed because
  // from_chars also reads "inf" and "nan".
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return std::make_pair(int(index), value);
}

}  // namespace

std::vector<AnalyzerPreset> ParsePresetsText(std::string_view text)
{
  std::vector<AnalyzerPreset> list;
  size_t start = 0;
  // The limit counts accepted presets, so comments and rejected lines use up no place.
  while (start < text.size() && list.size() < kMaxUserPresets) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const size_t tab1 = line.find('\t');
    // A missing first tab carries npos over, so one test below covers both tabs.
    const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    AnalyzerPreset preset;
    preset.name = CleanSettingValue(line.substr(0, tab1));
    if (preset.name.empty()) continue;
    if (!ModuleLayout::Parse(line.substr(tab1 + 1, tab2 - tab1 - 1), preset.layout)) continue;
    std::string_view rest = line.substr(tab2 + 1);
    for (;;) {
      const size_t first = rest.find_first_not_of(" \t\v\f\r\n");
      if (first == std::string_view::npos) break;
      rest = rest.substr(first);
      const size_t stop = std::min(rest.find_first_of(" \t\v\f\r\n"), rest.size());
      // A bad piece costs only itself. Repeated indices are all kept in file order, so the last
      // one applied wins.
      if (const auto param = ParseParam(rest.substr(0, stop))) preset.params.push_back(*param);
      rest = rest.substr(stop);
    }
    list.push_back(std::move(preset));
  }
  return list;
}

std::string FormatPresetsText(const std::vector<AnalyzerPreset>& list)
{
  // Begins with "#", so ParsePresetsText skips it as a comment.
  std::string out = "# Glimra presets 1\n";
  for (const AnalyzerPreset& preset : list) {
    out += CleanSettingValue(preset.name) + "\t" + ModuleLayout::ToText(preset.layout) + "\t";
    bool first = true;
    for (const auto& [index, value] : preset.params) {
      if (!first) out += ' ';
      first = false;
      char buffer[64];
      // Six significant digits: 0.12345678 is written as 0.123457, so a reloaded preset may not
      // compare equal to the one saved.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
      out += std::to_string(index) + "=" + std::string(buffer, result.ptr);
    }
    out += '\n';
  }
  return out;
}

std::vector<AnalyzerPreset> LoadPresetsFile(const std::string& path)
{
  const std::optional<std::string> text = ReadSettingsFile(path, kMaxSettingsFileBytes);
  // A file that yields no text gives an empty list, the same as one without presets.
  return text ? ParsePresetsText(*text) : std::vector<AnalyzerPreset>();
}

bool WritePresetsFile(const std::string& path, const std::vector<AnalyzerPreset>& list)
{
  return ReplaceSettingsFile(path, FormatPresetsText(list));
}

std::vector<AnalyzerPreset>& UserPresets()
{
  static std::vector<AnalyzerPreset> shared = LoadPresetsFile(PresetsCfgPath());
  return shared;
}

// Writes the whole list; if this is the first use, UserPresets loads the file before it is
// replaced.
void SaveUserPresets() { WritePresetsFile(PresetsCfgPath(), UserPresets()); }
