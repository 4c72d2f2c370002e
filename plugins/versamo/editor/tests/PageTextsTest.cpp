/*
 * Pins the exact wording of the values and lines shown on the editor's pages. Most tests run a
 * table of inputs through one formatter, mixing ordinary values with limits and out-of-range ones.
 * Chain and slot arguments count from 0, while the texts show letters and numbers from 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PageTexts.h"

namespace {

using namespace pc;

TEST(VersamoPageTexts, ValueReadOuts)
{
  // Readings at or below -70 and those that are not finite share the placeholder; -69.9 is the
  // first tenth shown as a number.
  struct LufsCase {
    float value;
    const char* text;
  } lufs[] = {{-70.0f, "--.-"}, {-69.9f, "-69.9"}, {-100.0f, "--.-"}, {-14.04f, "-14.0"},
              {std::numeric_limits<float>::quiet_NaN(), "--.-"}, {INFINITY, "--.-"}};
  for (const LufsCase& c : lufs)
    EXPECT_EQ(FormatLufs(c.value), c.text) << c.value;

  // The sign follows the rounded value: -0.04 rounds to zero and must not read "-0.0 dB", while
  // -0.05 rounds to -0.1 and keeps its sign. Positive values get a plus.
  struct DbCase {
    float value;
    const char* text;
  } db[] = {{0.04f, "0.0 dB"}, {-0.04f, "0.0 dB"}, {-0.05f, "-0.1 dB"}, {3.0f, "+3.0 dB"}, {-6.0206f, "-6.0 dB"},
            {0.05f, "+0.1 dB"}};
  for (const DbCase& c : db)
    EXPECT_EQ(FormatDb(c.value), c.text) << c.value;

  // Times below one second read in milliseconds, longer ones in seconds, with a decimal only where
  // needed: 1 gives "1 s", 2.5 gives "2.5 s".
  struct ResponseCase {
    float seconds;
    const char* text;
  } response[] = {{0.05f, "50 ms"}, {0.02f, "20 ms"}, {0.5f, "500 ms"}, {1.0f, "1 s"}, {10.0f, "10 s"}, {2.5f, "2.5 s"}};
  for (const ResponseCase& c : response)
    EXPECT_EQ(FormatResponse(c.seconds), c.text) << c.seconds;

  // The literal is split because a hex escape takes in all hex digits that follow; joined up, the
  // 24 would become part of it.
  EXPECT_EQ(FormatRange(24), "\xC2\xB1" "24 dB");
}

TEST(VersamoPageTexts, SettingsPageTexts)
{
  // Measures outside 0 to 2 take the nearest end: 7 reads as 2 and -1 as 0.
  struct Case {
    int32_t measure;
    const char* label;
    const char* description;
  } cases[] = {{0, "MOMENTARY", "400 MS  -  MATCH FOLLOWS THE INPUT AT ONCE"},
               {1, "SHORT-TERM", "3 S  -  CALMER, FOLLOWS PHRASES"},
               {2, "INTEGRATED", "SINCE PLAY  -  NEARLY FIXED GAIN"},
               {7, "INTEGRATED", "SINCE PLAY  -  NEARLY FIXED GAIN"},
               {-1, "MOMENTARY", "400 MS  -  MATCH FOLLOWS THE INPUT AT ONCE"}};
  for (const Case& c : cases) {
    EXPECT_STREQ(MeasureLabel(c.measure), c.label) << c.measure;
    EXPECT_STREQ(MeasureDescription(c.measure), c.description) << c.measure;
  }
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the paragraph free.
  EXPECT_EQ(std::string(ModeParagraph(1)).rfind("RACK: ", 0), 0u);
  EXPECT_EQ(std::string(ModeParagraph(0)).rfind("CHAIN COMPARE: ", 0), 0u);
  EXPECT_EQ(ProductLine(""), "KV VERSAMO");
  EXPECT_EQ(ProductLine("v0.1"), "KV VERSAMO  v0.1");
}

TEST(VersamoPageTexts, BrowserPageTexts)
{
  EXPECT_EQ(BrowserTitle(2, 4), "LOAD INTO CHAIN C  -  SLOT 5");
  // Chain 9 is held to the last chain, D.
  EXPECT_EQ(BrowserTitle(9, 0), "LOAD INTO CHAIN D  -  SLOT 1");
  EXPECT_EQ(BrowserCount(3, 41), "3 OF 41 PLUGINS");
  EXPECT_STREQ(BrowserEmptyText(5), "NOTHING FOUND");
  EXPECT_STREQ(BrowserEmptyText(0), "NO PLUGINS FOUND  -  PRESS RESCAN");
}

TEST(VersamoPageTexts, AboutPageLines)
{
  // One leading "v" is dropped before the number; if nothing remains, the whole line is empty
  // rather than a bare "Version".
  struct VersionCase {
    const char* version;
    const char* line;
  } versions[] = {{"v1.2.1", "Version 1.2.1"}, {"1.2.1", "Version 1.2.1"}, {"v", ""}, {"", ""}};
  for (const VersionCase& c : versions)
    EXPECT_EQ(AboutVersionLine(c.version), c.line) << c.version;
  EXPECT_EQ(AboutBuildLine(""), "");
  EXPECT_EQ(AboutBuildLine("412"), "Build 412");

  // An empty format name falls back to the VST3 credits.
  struct CreditCase {
    const char* format;
    size_t lines;
    const char* first;
  } credits[] = {{"CLAP", 2, "CLAP plug-in for Linux"}, {"VST3", 3, "VST3 plug-in for Linux"},
                 {"AU", 2, "Audio Units plug-in for macOS"}, {"", 3, "VST3 plug-in for Linux"}};
  for (const CreditCase& c : credits) {
    const std::vector<std::string> lines = FormatCredits(c.format);
    // Stops the test on a wrong count, before lines[0] is read from a list that might be empty.
    ASSERT_EQ(lines.size(), c.lines) << c.format;
    EXPECT_EQ(lines[0], c.first) << c.format;
  }
}

TEST(VersamoPageTexts, HostedEditorWindowTitles)
{
  EXPECT_EQ(PluginWindowTitle("KV Orbestin", 0, 0), "KV Orbestin  (Chain A, Slot 1)");
  EXPECT_EQ(PluginWindowTitle("Echo", 1, 2), "Echo  (Chain B, Slot 3)");
  EXPECT_EQ(PluginWindowTitle("Echo", 3, 7), "Echo  (Chain D, Slot 8)");
}

}  // namespace
