/*
 * Checks the translated texts, the saved language choice, the string and number helpers and the
 * file helpers, with real files in temporary folders. The language choice is held by the process:
 * saving or loading a setting changes it and Tr reads it, so tests built on the Language fixture
 * put English back when they end. The translation table is also walked row by row, because a bad
 * row would otherwise show only when its text is formatted. The locale and the environment are
 * process-wide too, so the tests that depend on them set them first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CText.h"
#include "Files.h"
#include "TranslationTable.h"
#include "Translations.h"
#include "tests/support/TempFolder.h"

namespace {

using chronalt::Tr;

class Language : public ::testing::Test {
protected:
  // The choice outlives a test, so without this a later test would get its texts in whatever
  // language ran last.
  void TearDown() override { chronalt::SaveLanguageSetting(chronalt::kLanguageEnglish, ""); }
  static void Choose(int choice) { chronalt::SaveLanguageSetting(choice, ""); }
};

TEST_F(Language, GivenRowsInEveryLanguage)
{
  // The columns are English, German, Spanish, French and Italian. Choice numbers run one ahead of
  // them: choice 1 shows column 0 and choice 5 shows column 4.
  struct Row {
    const char* key;
    const char* texts[5];
  } rows[] = {
      {"status@@TRACKING", {"TRACKING", "ZÄHLT", "CONTANDO", "EN COURS", "IN CONTEGGIO"}},
      {"OFF", {"OFF", "AUS", "NO", "NON", "NO"}},
      {"TODAY", {"TODAY", "HEUTE", "HOY", "AUJOURD'HUI", "OGGI"}},
      {"BUDGET LEFT", {"BUDGET LEFT", "BUDGET ÜBRIG", "QUEDA", "BUDGET RESTANT", "BUDGET RESTANTE"}},
      {"Synced %s", {"Synced %s", "Synchronisiert %s", "Sincronizado %s", "Synchronisé %s", "Sincronizzato %s"}},
  };
  for (int language = 0; language < 5; ++language) {
    Choose(language + 1);
    for (const Row& r : rows) EXPECT_STREQ(Tr(r.key), r.texts[language]) << r.key << " in column " << language;
    // What stands before "@@" only tells apart keys that share an English text. An unknown key
    // falls back to the part after it, so the marker never reaches the screen, in any of the five
    // languages.
    EXPECT_STREQ(Tr("not a key@@at all"), "at all");
    EXPECT_STREQ(Tr("Not a key"), "Not a key");
    EXPECT_STREQ(Tr(""), "");
    EXPECT_EQ(Tr(nullptr), nullptr);
  }
}

// The conversions of a printf format, in order: what a translation must keep so the value still fits.
std::vector<std::string> Conversions(const char* format)
{
  std::vector<std::string> out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    // The scan runs from the percent sign over flags, width, precision and "l" to the conversion
    // letter, so "%.3f s" gives "%.3f". In "%%" the second sign is taken as the letter and does
    // not start a conversion of its own. The test of *p must come before strchr, which also finds
    // the terminating zero and would let the loop run past the end.
    const char* start = p++;
    while (*p && std::strchr("0123456789.-+ #l", *p)) ++p;
    if (!*p) break;
    out.emplace_back(start, size_t(p - start + 1));
  }
  return out;
}

TEST(TranslationTable, EveryTranslationKeepsItsKeysConversions)
{
  for (size_t i = 0; i < chronalt::kTranslationRowCount; ++i) {
    const chronalt::TranslationRow& row = chronalt::kTranslationRows[i];
    for (int column = 1; column < 5; ++column) {
      // An empty cell has no conversions to compare, so a text not yet translated does not fail
      // here.
      if (!row.texts[column] || !row.texts[column][0]) continue;
      // Order counts as well as content, because printf takes its arguments by position: "%d %s"
      // for a key with "%s %d" would read the wrong values.
      EXPECT_EQ(Conversions(row.texts[column]), Conversions(row.texts[0])) << row.texts[0] << " / " << column;
    }
  }
}

TEST(TranslationTable, KeysAreUnique)
{
  std::vector<std::string> keys;
  for (size_t i = 0; i < chronalt::kTranslationRowCount; ++i) keys.emplace_back(chronalt::kTranslationRows[i].texts[0]);
  // Sorting brings equal keys next to each other, which is the only place adjacent_find looks.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(Language, TheLanguageFileSetsTheChoice)
{
  kelvara::test::TempFolder folder;
  const std::string path = folder.Path() + "/sub/language.txt";
  // Blanks and line ends after the code are dropped, but the code must be in lower case: "FR" is
  // unknown and gives the system language, as an empty file does. Each case expects another choice
  // than the one before it, beginning from German, so a load that changed nothing would fail.
  struct Case {
    const char* content;
    int choice;
  } cases[] = {{"fr  \r\n", chronalt::kLanguageFrench}, {"FR\n", chronalt::kLanguageSystem},
               {"it", chronalt::kLanguageItalian}, {"", chronalt::kLanguageSystem}};
  ASSERT_TRUE(chronalt::SaveLanguageSetting(chronalt::kLanguageGerman, path));  // makes the folder
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the content is in the file
    // before it is loaded.
    std::ofstream(path, std::ios::binary) << c.content;
    chronalt::LoadLanguageSetting(path);
    EXPECT_EQ(chronalt::LanguageChoice(), c.choice) << c.content;
  }
  chronalt::LoadLanguageSetting(folder.Path() + "/missing.txt");
  EXPECT_EQ(chronalt::LanguageChoice(), chronalt::kLanguageSystem);

  ASSERT_TRUE(chronalt::SaveLanguageSetting(chronalt::kLanguageSpanish, path));
  std::string text;
  ASSERT_TRUE(chronalt::ReadFileToString(path, text));
  EXPECT_EQ(text, "es\n");
  // A choice outside the known ones is not refused: it is saved, and held, as the system language.
  EXPECT_TRUE(chronalt::SaveLanguageSetting(42, path));
  ASSERT_TRUE(chronalt::ReadFileToString(path, text));
  EXPECT_EQ(text, "system\n");
  EXPECT_EQ(chronalt::LanguageChoice(), chronalt::kLanguageSystem);
}

TEST(SystemLanguage, TheFirstSetVariableNamesIt)
{
  // LC_ALL goes before LC_MESSAGES and that before LANG, and an empty value is passed over. "C"
  // counts as set, so it ends the search with English although LC_MESSAGES says German. "deu"
  // shows that the first two letters alone do not make a match.
  struct Case {
    const char *all, *messages, *lang;
    int column;
  } cases[] = {{"", "", "de_DE.UTF-8", 1},     {"", "es_ES", "de_DE", 2}, {"fr_CA", "es_ES", "de_DE", 3},
               {"it", nullptr, nullptr, 4},  {"C", "de_DE", "", 0},     {"", "", "", 0},
               {nullptr, nullptr, "deu", 0}};
  for (const Case& c : cases) {
    for (auto [name, value] : {std::pair{"LC_ALL", c.all}, {"LC_MESSAGES", c.messages}, {"LANG", c.lang}}) {
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    }
    EXPECT_EQ(chronalt::LanguageColumnFromEnvironment(), c.column) << (c.lang ? c.lang : "-");
  }
  EXPECT_EQ(chronalt::LanguageName(chronalt::kLanguageGerman), "Deutsch");
  EXPECT_EQ(chronalt::LanguageName(chronalt::kLanguageFrench), "Français");
}

TEST(Texts, CutsKeepWholeCharacters)
{
  // The text has 7 bytes: one each for a and b, two for ä, three for €. A limit of 3 would split ä
  // and gives "ab"; a limit of 6 would split € and falls back to 4 bytes.
  const std::string text = "ab\xC3\xA4\xE2\x82\xAC";  // a, b, ä, €
  struct Case {
    size_t max;
    std::string out;
  } cases[] = {{2, "ab"}, {3, "ab"}, {4, "ab\xC3\xA4"}, {6, "ab\xC3\xA4"}, {7, text}, {100, text}};
  for (const Case& c : cases) EXPECT_EQ(chronalt::CutUtf8(text, c.max), c.out) << c.max;
}

TEST(Texts, MarkersAndTrimming)
{
  EXPECT_EQ(chronalt::Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(chronalt::Trim(" \n"), "");
  // TextBefore stops at the first separator and TextAfter starts behind the last. Without a
  // separator both give an empty text, not the whole one.
  EXPECT_EQ(chronalt::TextBefore("a - b - c", " - "), "a");
  EXPECT_EQ(chronalt::TextBefore("abc", " - "), "");
  EXPECT_EQ(chronalt::TextAfter("a - b - c", " - "), "c");
  EXPECT_EQ(chronalt::TextAfter("a", " - "), "");
  EXPECT_EQ(chronalt::FileName("C:\\x\\team.chronalt"), "team.chronalt");
  EXPECT_EQ(chronalt::FileName("/a/b"), "b");
  EXPECT_EQ(chronalt::FileName("plain"), "plain");
}

TEST(Texts, NumbersIgnoreTheProcessLocale)
{
  // German writes a decimal comma, so plain printf would give "1,500" and strtod would stop at the
  // point and read 2.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(chronalt::FormatC("%.3f", 1.5), "1.500");
  EXPECT_DOUBLE_EQ(chronalt::ParseDoubleC("2.25"), 2.25);
  // Back to the decimal point, since the comparison with strtod in the next test follows the
  // process locale.
  std::setlocale(LC_ALL, "C");
}

// Numbers read back as the C library reads them, whether the plain form's quick path or strtod takes them.
TEST(Texts, NumbersReadAsTheCLibraryReadsThem)
{
  const char* texts[] = {"1600000000.125", "-12.345", "0.1", "0.3", "5.", "007", "-0.000", "123456789012345678901234.5",
                         "1.2.3", " 7", "+3", "0x10", "1e3", "2.5e-3x", "inf", "-nan", "-", ".", "", "soon"};
  for (const char* text : texts) {
    const double expected = std::strtod(text, nullptr);
    const double read = chronalt::ParseDoubleC(text);
    // NaN is unequal even to itself, so it is checked apart. The rest are compared byte by byte,
    // because == would accept 0 where "-0.000" must give negative zero.
    if (std::isnan(expected)) EXPECT_TRUE(std::isnan(read)) << text;
    else EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << ": " << read << " for " << expected;
  }
}

TEST(Files, SettingsFolderFollowsTheRoamingFolder)
{
  setenv("XDG_CONFIG_HOME", "/tmp/roam", 1);
  EXPECT_EQ(chronalt::GetSettingsFolder(), "/tmp/roam/Kelvara Audio/KV Chronalt");
  EXPECT_EQ(chronalt::LanguageFilePath(), "/tmp/roam/Kelvara Audio/KV Chronalt/language.txt");
}

TEST(Files, AtomicWriteReplacesOrLeavesTheTargetAlone)
{
  kelvara::test::TempFolder folder;
  const std::string path = folder.Path() + "/tëam.chronalt";
  ASSERT_TRUE(chronalt::WriteFileAtomic(path, "one"));
  ASSERT_TRUE(chronalt::WriteFileAtomic(path, "two"));
  std::string text;
  ASSERT_TRUE(chronalt::ReadFileToString(path, text));
  EXPECT_EQ(text, "two");
  struct stat info{};
  // The new content goes through a neighbour with ".tmp" added, which must be gone once it has
  // taken the target's place.
  EXPECT_NE(stat((path + ".tmp").c_str(), &info), 0);

  // A folder in the target's place: the move fails, the folder stays and no temporary file is left.
  const std::string blocked = folder.Path() + "/blocked";
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  // Something inside the folder shows afterwards that it was neither emptied nor replaced.
  ASSERT_EQ(mkdir((blocked + "/inside").c_str(), 0700), 0);
  EXPECT_FALSE(chronalt::WriteFileAtomic(blocked, "data"));
  EXPECT_EQ(stat((blocked + "/inside").c_str(), &info), 0);
  EXPECT_NE(stat((blocked + ".tmp").c_str(), &info), 0);
  EXPECT_FALSE(chronalt::WriteFileAtomic(folder.Path() + "/no/such/folder/file", "data"));
  EXPECT_FALSE(chronalt::ReadFileToString(folder.Path() + "/missing", text));
  EXPECT_EQ(text, "two");  // a failed read leaves the text
}

TEST(Files, LastAlbumFolderDropsLineEnds)
{
  kelvara::test::TempFolder folder;
  // All line ends at the end go, not just one, and the rest comes back as it stands, here with the
  // file name still on it.
  ASSERT_TRUE(chronalt::WriteFileAtomic(folder.Path() + "/album.txt", "/music/Album.xlsx\r\n\n"));
  EXPECT_EQ(chronalt::ReadLastAlbumFolder(folder.Path()), "/music/Album.xlsx");
  EXPECT_EQ(chronalt::ReadLastAlbumFolder(""), "");
  EXPECT_EQ(chronalt::ReadLastAlbumFolder(folder.Path() + "/none"), "");
}

}  // namespace
