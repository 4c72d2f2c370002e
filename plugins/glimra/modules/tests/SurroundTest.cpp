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
  EXPECT_EQ(g.pairsShown, 4);
  const float p = (568 - 30) / 6.0f, bw = std::min(0.58f * p, 26.0f);
  EXPECT_FLOAT_EQ(g.bars[0].w, bw);
  EXPECT_FLOAT_EQ(g.bars[5].x, 16 + 30 + 5.5f * p - bw / 2);
  // Narrow, or a single pair: one column.
  EXPECT_EQ(SurroundGeometry({0, 0, 400, 400}, 6, 4, false).pairColumns, 1);
  EXPECT_EQ(SurroundGeometry({0, 0, 800, 400}, 2, 1, false).pairColumns, 1);
  EXPECT_FLOAT_EQ(SurroundGeometry({0, 0, 600, 400}, 6, 4, true).bars[0].y, 46 + 6);
}

// However short the frame the layout gives it, nothing lies above the bars' top (under the title) and the parts keep
// their order: bars, label strip, pair rows; pair rows the frame has no room for are left out, the bars keep at
// least 40 px while any row is shown, and from 112 px (modern) everything ends 12 px above the frame's bottom.
TEST(Surround, GeometryStaysBelowTheTitleAtEveryHeight)
{
  struct Format {
    size_t channels;
    int pairs;
  } formats[] = {{2, 1}, {6, 4}, {8, 5}, {12, 6}};
  for (const Format& f : formats)
    for (bool vintage : {false, true})
      for (float w : {260.0f, 700.0f})
        for (float h = 0; h <= 600; h += 1) {
          const ViewRect F{10, 100, w, h};
          const SurroundLayout g = SurroundGeometry(F, f.channels, f.pairs, vintage);
          const std::string where = std::to_string(f.channels) + " channels, " + (vintage ? "vintage " : "modern ") +
                                    std::to_string(int(w)) + " x " + std::to_string(int(h));
          for (size_t i = 0; i < f.channels; ++i) {
            EXPECT_GE(g.bars[i].h, 0) << where;
            EXPECT_FLOAT_EQ(g.bars[i].y, F.y + 52) << where;
          }
          EXPECT_GE(g.strip.y, g.bars[0].y + g.bars[0].h) << where;
          EXPECT_GE(g.pairArea.y, g.strip.y + g.strip.h) << where;
          EXPECT_LE(g.pairsShown, f.pairs) << where;
          if (g.pairsShown > 0) {
            EXPECT_GE(g.bars[0].h, 40) << where;
          }
          if (h >= (vintage ? 116 : 112)) {
            EXPECT_LE(g.pairArea.y + g.pairArea.h, F.y + h - 12 + 1e-3f) << where;
          }
          if (h >= 400) {
            EXPECT_EQ(g.pairsShown, f.pairs) << where;
          }
        }
}

TEST(Surround, ScaleStepsAndCrowding)
{
  EXPECT_EQ(SurroundScaleLevels(-24, 400), (std::vector<double>{0, -3, -6, -9, -12, -15, -18, -21, -24}));
  EXPECT_EQ(SurroundScaleLevels(-60, 400),
            (std::vector<double>{0, -6, -12, -18, -24, -30, -36, -42, -48, -54, -60}));
  // 60 dB over 100 px puts 6-dB steps 10 px apart: every other one is left out.
  EXPECT_EQ(SurroundScaleLevels(-60, 100), (std::vector<double>{0, -12, -24, -36, -48, -60}));
}
