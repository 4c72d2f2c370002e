/*
 * Checks the helpers that turn configuration constants and text into values: packed versions,
 * four-character codes and channel layout lists. The layout tests feed the parser's result onward,
 * so the default choice is tested on parsed lists.
 */
#include <gtest/gtest.h>

#include "kit/core/Config.h"

namespace iplug {
namespace {

TEST(Config, VersionTextUnpacksMajorMinorPatch)
{
  EXPECT_EQ(VersionText(PackVersion(1, 1, 0)), "1.1.0");
  // 65792 is 0x010100: major 1 from bit 16 up, minor 1 in the next byte, patch 0 in the lowest.
  EXPECT_EQ(VersionText(65792), "1.1.0");
  EXPECT_EQ(VersionText(0x00010005), "1.0.5");
  EXPECT_EQ(VersionText(PackVersion(0, 4, 1)), "0.4.1");
  EXPECT_EQ(VersionText(PackVersion(12, 255, 255)), "12.255.255");
  EXPECT_EQ(VersionText(-5), "0.0.0");
}

TEST(Config, FourCCIsBigEndian)
{
  static_assert(FourCC("Stlt") == 0x53746C74u);
  EXPECT_EQ(FourCC("Kelv") >> 24, uint32_t('K'));
}

struct ChannelIOCase {
  const char* text;
  std::vector<std::pair<int, int>> expected;  // empty: refused
};

TEST(Config, ParseChannelIO)
{
  const ChannelIOCase cases[] = {
      {"1-1 2-2", {{1, 1}, {2, 2}}},
      {"2-2", {{2, 2}}},
      {"1-1 1-2 2-2", {{1, 1}, {1, 2}, {2, 2}}},
      {"0-2", {{0, 2}}},
      {"  1-1\t2-2  ", {{1, 1}, {2, 2}}},
      {"", {}},
      {"2", {}},
      {"2-", {}},
      {"-2", {}},
      {"a-b", {}},
      {"1-1 2-x", {}},
      {"2-2-2", {}},
      {"1--1", {}},
      {"99999999999-2", {}},
      {"65-2", {}},
  };
  for (const ChannelIOCase& c : cases) {
    std::vector<std::pair<int, int>> got;
    // Flattened to pairs so that order counts too; one bad entry, as in "1-1 2-x", empties the
    // whole result.
    for (const ChannelConfig& config : ParseChannelIO(c.text)) got.emplace_back(config.inputs, config.outputs);
    EXPECT_EQ(got, c.expected) << "\"" << c.text << "\"";
  }
}

TEST(Config, DefaultChannelConfigIsStereoWhereListed)
{
  // The number is an index into the parsed list, and 0 is also the answer when 2-2 is absent or
  // the list is empty.
  const std::pair<const char*, size_t> cases[] = {
      {"2-2 6-6 8-8 12-12", 0},
      {"12-12 8-8 2-2", 2},
      {"1-1 1-2 2-2", 2},
      {"1-1", 0},
      {"0-2", 0},
      {"6-6 8-8", 0},
      {"", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(DefaultChannelConfig(ParseChannelIO(text)), expected) << text;
}

}  // namespace
}  // namespace iplug
