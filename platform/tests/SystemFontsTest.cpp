/*
 * Checks the lookup that gives an installed font face for a character, as a path and an index
 * within that file. The answers depend on the fonts of the machine, so a failed lookup names the
 * packages to install. The tests also cover the bold choice, characters without a face, and
 * several threads asking at once.
 */
#include "platform/SystemFonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace kv::platform {
namespace {

// The faces scripts/setup installs: DejaVu (Cyrillic, Greek, Hebrew, Arabic) and IPAex Gothic (Japanese).
TEST(SystemFonts, EveryScriptOfTheNamesHasAFaceWithItsCharacter)
{
  const struct {
    char32_t codepoint;
    const char* what;
  } cases[] = {{U'\u0412', "Cyrillic"}, {U'\u03A6', "Greek"},   {U'\u05E9', "Hebrew"},
               {U'\u063A', "Arabic"},   {U'\u30DC', "katakana"}, {U'\u4E3B', "kanji"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<SystemFace> face = SystemFaceFor(c.codepoint);
    ASSERT_TRUE(face) << "no installed TrueType face has U+" << std::hex << uint32_t(c.codepoint)
                      << ": scripts/setup installs fonts-dejavu-core and fonts-ipaexfont-gothic";
    EXPECT_TRUE(std::filesystem::is_regular_file(face->path)) << face->path;
    EXPECT_GE(face->index, 0);
    EXPECT_EQ(SystemFaceFor(c.codepoint), face);  // the kept answer
  }
}

TEST(SystemFonts, BoldIsPreferredWhereAFaceHasIt)
{
  const std::optional<SystemFace> regular = SystemFaceFor(U'\u0412'), bold = SystemFaceFor(U'\u0412', true);
  // Both must be there before their paths are compared, since an empty optional may not be
  // dereferenced.
  ASSERT_TRUE(regular && bold);
  EXPECT_NE(regular->path, bold->path);
  EXPECT_NE(bold->path.find("Bold"), std::string::npos) << bold->path;
}

TEST(SystemFonts, CharactersNoFaceHasGetNone)
{
  // The first two are Unicode noncharacters, which no font is expected to map.
  for (char32_t c : {U'\uFFFF', char32_t(0x10FFFF), char32_t(0x3FFFD)})
    EXPECT_FALSE(SystemFaceFor(c)) << std::hex << uint32_t(c);
}

// Editors on several threads (and a report being written) may ask at once.
TEST(SystemFonts, AnswersAreTheSameOnEveryThread)
{
  const std::optional<SystemFace> expected = SystemFaceFor(U'\u03A9');
  std::vector<std::optional<SystemFace>> answers(4);
  std::vector<std::thread> threads;
  // Odd slots ask for the Greek letter and even ones for the Cyrillic, so different lookups
  // overlap. The vector has its full size already and each thread writes its own slot, so the
  // answers need no lock.
  for (size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&answers, i] { answers[i] = SystemFaceFor(i % 2 ? U'\u03A9' : U'\u0416'); });
  // The slots may be read only once their threads have ended.
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < answers.size(); i += 2) EXPECT_EQ(answers[i + 1], expected);
  EXPECT_TRUE(answers[0]);
}

}  // namespace
}  // namespace kv::platform
