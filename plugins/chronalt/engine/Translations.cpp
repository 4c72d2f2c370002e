/*
 * Translates interface texts by their English key and keeps the language choice in one atomic for
 * the process. Choices count from 0 for System, table columns from 0 for English, so an explicit
 * choice is its column plus one. Tr settles the column first, then looks for the row, and falls
 * back to the key without its context. The choice is stored on disk as a short code in a text
 * file.
 */
#include "Translations.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <unordered_map>

#include "Files.h"
#include "TranslationTable.h"
#include "platform/UserFolders.h"

namespace chronalt {

namespace {

std::atomic<int> gChoice{kLanguageSystem};

const std::unordered_map<std::string_view, const TranslationRow*>& RowsByKey()
{
  // Built on first use and never deleted, so lookups still work while static objects are being
  // destroyed. The keys are views into the table's own strings; of two rows with the same key the
  // first counts.
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string_view, const TranslationRow*>();
    for (size_t i = 0; i < kTranslationRowCount; ++i) m->emplace(kTranslationRows[i].texts[0], &kTranslationRows[i]);
    return m;
  }();
  return *map;
}

int ColumnOfLocale(const char* locale)
{
  if (!locale) return 0;
  const std::string_view l(locale);
  // The code must stand alone or be followed by a non-letter: "de" and "de_DE.UTF-8" match, "deu"
  // does not.
  const auto is = [&](const char* code) { return l.substr(0, 2) == code && (l.size() == 2 || !std::isalpha(uint8_t(l[2]))); };
  if (is("de")) return 1;
  if (is("es")) return 2;
  if (is("fr")) return 3;
  if (is("it")) return 4;
  return 0;
}

}  // namespace

const char* StripTextContext(const char* text)
{
  if (!text) return text;
  const char* at = std::strstr(text, "@@");
  return at ? at + 2 : text;
}

int LanguageColumnFromEnvironment()
{
  // The first of these that is set and not empty names the language of the user interface.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && value[0]) return ColumnOfLocale(value);
  }
  return 0;
}

int SystemLanguage()
{
  static const int column = LanguageColumnFromEnvironment();
  return column;
}

int LanguageChoice() { return gChoice.load(std::memory_order_relaxed); }

const char* Tr(const char* text)
{
  if (!text || !text[0]) return text;
  const int choice = LanguageChoice();
  // Choice 3 gives column 2, Spanish; 0 or a value out of range follows the system.
  const int column = choice >= 1 && choice <= 5 ? choice - 1 : SystemLanguage();
  if (column == 0) return StripTextContext(text);
  const auto& rows = RowsByKey();
  // The lookup uses the whole key, context included, so equal English words can have different
  // translations.
  const auto it = rows.find(std::string_view(text));
  if (it != rows.end()) {
    const char* translated = it->second->texts[column];
    if (translated && translated[0]) return translated;
  }
  return StripTextContext(text);
}

std::string LanguageFilePath()
{
  const std::string folder = GetSettingsFolder();
  return folder.empty() ? std::string() : JoinPath(folder, "language.txt");
}

namespace {
const char* const kCodes[] = {"en", "de", "es", "fr", "it"};
}

void LoadLanguageSetting(const std::string& path)
{
  if (path.empty()) return;
  std::string line;
  std::string text;
  if (ReadFileToString(path, text)) line = text.substr(0, text.find('\n'));
  while (!line.empty() && std::isspace(uint8_t(line.back()))) line.pop_back();
  // An unreadable file or an unknown code resets the choice to System, while an empty path above
  // leaves it untouched.
  int choice = kLanguageSystem;
  for (int i = 0; i < 5; ++i)
    if (line == kCodes[i]) choice = i + 1;
  gChoice.store(choice, std::memory_order_relaxed);
}

bool SaveLanguageSetting(int choice, const std::string& path)
{
  if (choice < 0 || choice > 5) choice = kLanguageSystem;
  // Stored before the file is written, so the new language applies in this process even when
  // saving returns false.
  gChoice.store(choice, std::memory_order_relaxed);
  if (path.empty()) return false;
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) kv::platform::CreateFolders(path.substr(0, slash));
  // "system" matches none of the codes, so loading it gives System again.
  const std::string text = std::string(choice >= 1 ? kCodes[choice - 1] : "system") + "\n";
  return WriteFileAtomic(path, text);
}

std::string LanguageName(int choice)
{
  static const char* const kNames[] = {"English", "Deutsch", "Español", "Français", "Italiano"};
  if (choice >= 1 && choice <= 5) return kNames[choice - 1];
  return std::string(Tr("System")) + " (" + kNames[SystemLanguage()] + ")";
}

}  // namespace chronalt
