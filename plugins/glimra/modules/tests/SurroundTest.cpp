// The surround module's meters from the view's values, its layout and its scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Surround.h"

using namespace glimra_modules;

TEST(Surround, StereoUntilTheViewReportsChannels)
{
  LevelDisplayData level;
  level.peak[0] = -6;
  level.rms[1] = -20;
  level.tpMax[0] = -1;
  level.correlation = 0.4;
  level.correlationValid = true;
  SurroundMeters m = GetSurroundMeters(level);
  EXPECT_EQ(m.format, 0);
  EXPECT_EQ(m.channels, 2u);
  EXPECT_EQ(m.pairs, 1);
  EXPECT_EQ(m.peak[0], -6);
  EXPECT_EQ(m.rms[1], -20);
  EXPECT_EQ(m.truePeak[0], -1);
  EXPECT_TRUE(m.valid[0]);
  EXPECT_STREQ(SurroundPairName(0, 0), "L-R");

  struct Case {
    int layout;
    uint64_t channels;
    int pairs;
    std::vector<std::string> names;
    const char* lastPair;
  } cases[] = {
      {1, 6, 4, {"L", "R", "C", "LFE", "Ls", "Rs", ""}, "R-Rs"},
      {2, 8, 5, {"L", "R", "C", "LFE", "Lrs", "Rrs", "Lss", "Rss", ""}, "R-Rss"},
      {3, 12, 6, {"L", "R", "C", "LFE", "Lrs", "Rrs", "Lss", "Rss", "Ltf", "Rtf", "Ltr", "Rtr", ""}, "Ltf-Rtf"},
  };
  for (const Case& c : cases) {
    level.surroundLayout = c.layout;
    level.surroundChannels = c.channels;
    level.surroundRms[3] = -30;
    level.pairCorrelation[c.pairs - 1] = -0.5;
    level.pairValid[c.pairs - 1] = true;
    m = GetSurroundMeters(level);
    EXPECT_EQ(m.format, c.layout);
    EXPECT_EQ(m.channels, c.channels);
    EXPECT_EQ(m.pairs, c.pairs);
    EXPECT_EQ(m.rms[3], -30);
    EXPECT_EQ(m.correlation[c.pairs - 1], -0.5);
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(SurroundChannelName(m.format, i), c.names[i]) << i;
    EXPECT_STREQ(SurroundPairName(m.format, c.pairs - 1), c.lastPair);
    EXPECT_STREQ(SurroundPairName(m.format, c.pairs), "");
  }
}

TEST(Surround, GeometryAndPairColumns)
{
  // 5.1 in a frame whose inner width exceeds 420: four meters in two columns, two rows.
  const SurroundLayout g = SurroundGeometry({0, 0, 600, 400}, 6, 4, false);
  EXPECT_EQ(g.pairColumns, 2);
  EXPECT_FLOAT_EQ(g.pairArea.h, 2 * 24 + 6);
  EXPECT_FLOAT_EQ(g.pairArea.y, 46 + 342 - 54);
  EXPECT_FLOAT_EQ(g.strip.y, g.pairArea.y - 42);
  EXPECT_FLOAT_EQ(g.scale.h, g.strip.y - 46 - 12);
  const float p = (568 - 30) / 6.0f, bw = std::min(0.58f * p, 26.0f);
  EXPECT_FLOAT_EQ(g.bars[0].w, bw);
  EXPECT_FLOAT_EQ(g.bars[5].x, 16 + 30 + 5.5f * p - bw / 2);
  // Narrow, or a single pair: one column.
  EXPECT_EQ(SurroundGeometry({0, 0, 400, 400}, 6, 4, false).pairColumns, 1);
  EXPECT_EQ(SurroundGeometry({0, 0, 800, 400}, 2, 1, false).pairColumns, 1);
  EXPECT_FLOAT_EQ(SurroundGeometry({0, 0, 600, 400}, 6, 4, true).bars[0].y, 46 + 6);
}

TEST(Surround, ScaleStepsAndCrowding)
{
  EXPECT_EQ(SurroundScaleLevels(-24, 400), (std::vector<double>{0, -3, -6, -9, -12, -15, -18, -21, -24}));
  EXPECT_EQ(SurroundScaleLevels(-60, 400),
            (std::vector<double>{0, -6, -12, -18, -24, -30, -36, -42, -48, -54, -60}));
  // 60 dB over 100 px puts 6-dB steps 10 px apart: every other one is left out.
  EXPECT_EQ(SurroundScaleLevels(-60, 100), (std::vector<double>{0, -12, -24, -36, -48, -60}));
}
