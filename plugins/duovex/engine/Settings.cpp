#include "Settings.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "TextFileWrite.h"
#include "platform/UserFolders.h"

namespace kelvara {
namespace {

// Like the C library's atol, without its locale or its overflow behaviour.
int32_t ParseTheme(const std::string& text)
{
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) return 0;
  }
  return int32_t(negative ? -value : value);
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

std::filesystem::path SettingsFolder()
{
  return std::filesystem::path(kv::platform::RoamingDataFolder()) / "Kelvara Audio" / "KV Duovex";
}

std::filesystem::path SettingsFilePath() { return SettingsFolder() / "settings.txt"; }

Settings Settings::Load(const std::filesystem::path& file)
{
  Settings s;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return s;  // a pipe would block the constructor
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "presetDir") {
      if (!value.empty()) s.presetDir = std::filesystem::path(value);
    } else if (key == "defaultPreset") {
      s.defaultPreset = std::filesystem::path(value);
    } else if (key == "theme") {
      s.theme = ParseTheme(value);
    }
  }
  return s;
}

bool Settings::Save(const Settings& settings, const std::filesystem::path& file)
{
  auto line = [](const char* key, const std::string& value) {
    return std::string(key) + "=" + (HasLineBreak(value) ? std::string() : value) + "\r\n";
  };
  const std::string text = line("presetDir", settings.presetDir.string()) +
                           line("defaultPreset", settings.defaultPreset.string()) +
                           line("theme", std::to_string(settings.theme));
  return WriteFileReplacing(file, text);
}

}  // namespace kelvara
