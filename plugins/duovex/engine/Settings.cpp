/*
 * Keeps the user's settings as key=value lines in a small text file. Load starts from the defaults
 * and overwrites what the file supplies; Save writes the whole record back in the same form, so a
 * value changed by another instance since loading is overwritten.
 */
#include "Settings.h"

#include <cstdint>
#include <sstream>
#include <string>

#include "TextFileWrite.h"
#include "platform/RegularFile.h"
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
    // Tested at each digit, so the 64-bit value cannot overflow. A number too large gives 0
    // instead of the limit: "2147483648" reads as 0.
    if (value > INT32_MAX) return 0;
  }
  return int32_t(negative ? -value : value);
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// Three short lines: a bigger file is no settings file.
constexpr size_t kMaxSettingsBytes = 64 * 1024;

}  // namespace

std::filesystem::path SettingsFolder()
{
  // Also runs whenever a Settings is default-constructed, as its preset folder is derived from
  // this path.
  return std::filesystem::path(kv::platform::RoamingDataFolder()) / "Kelvara Audio" / "KV Duovex";
}

std::filesystem::path SettingsFilePath() { return SettingsFolder() / "settings.txt"; }

Settings Settings::Load(const std::filesystem::path& file)
{
  Settings s;
  // Only a regular file of a sane size: a pipe or device would block the constructor.
  std::string text;
  if (kv::platform::ReadRegularFile(file.string(), text, kMaxSettingsBytes) != kv::platform::ReadOutcome::Read)
    return s;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Save ends lines with CR LF and getline removes only the LF; the CR would otherwise become
    // part of the path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "presetDir") {
      // An empty folder keeps the default, whereas an empty defaultPreset below is a valid value
      // meaning none.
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
    // A folder written empty because of a line break therefore loads as the default folder next
    // time.
    return std::string(key) + "=" + (HasLineBreak(value) ? std::string() : value) + "\r\n";
  };
  const std::string text = line("presetDir", settings.presetDir.string()) +
                           line("defaultPreset", settings.defaultPreset.string()) +
                           line("theme", std::to_string(settings.theme));
  return WriteFileReplacing(file, text);
}

}  // namespace kelvara
