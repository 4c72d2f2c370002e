// The loudness history's level grid, time axis, span and polylines, shared by both looks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlimraParams.h"
#include "LoudnessHistoryGraph.h"

using namespace glimra_modules;

namespace {

ViewState Defaults()
{
  ViewState s;
  const auto& table = GlimraParamTable();
  for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
  return s;
}

}  // namespace

TEST(LoudnessHistory, LevelGridInBothUnits)
{
  ViewState s = Defaults();
  s.params[12] = 2;   // EBU -23
  s.params[18] = 36;  // hi -13, lo -49
  struct Case {
    double unit, range;
    std::vector<double> levels;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 36, {-18, -24, -30, -36, -42, -48}, {"-18", "-24", "-30", "-36", "-42", "-48"}},
      {1, 36, {-17, -23, -29, -35, -41, -47}, {"+6", "+0", "-6", "-12", "-18", "-24"}},
      {0, 48, {-24, -36, -48, -60}, {"-24", "-36", "-48", "-60"}},  // above 40 LU the step is 12
  };
  for (const Case& c : cases) {
    s.params[17] = c.unit;
    s.params[18] = c.range;
    const LoudnessScale sc = LoudnessScaleOf(s);
    EXPECT_EQ(LoudnessGridLevels(sc), c.levels) << c.unit << " " << c.range;
    std::vector<std::string> labels;
    for (double v : c.levels) labels.push_back(LoudnessGridLabel(v, sc));
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(LoudnessHistory, SpanAndTimeTicks)
{
  ViewState s = Defaults();
  struct Case {
    int item;
    double held;
    double span;
    std::vector<std::string> labels;  // the labelled ticks, from NOW leftwards
  } cases[] = {
      {0, 100, 30, {"NOW", "-5s", "-10s", "-15s", "-20s", "-25s", "-30s"}},
      {2, 100, 300, {"NOW", "-1m", "-2m", "-3m", "-4m", "-5m"}},
      {3, 25, 25, {"NOW", "-5s", "-10s", "-15s", "-20s", "-25s"}},
      {3, 3, 10, {"NOW", "-5s", "-10s"}},  // since reset never shorter than 10 s
  };
  const ViewRect wide{100, 50, 600, 200};
  for (const Case& c : cases) {
    s.params[16] = c.item;
    const double span = LoudnessHistorySpan(s, c.held);
    EXPECT_EQ(span, c.span) << c.item;
    std::vector<std::string> labels;
    for (const LoudnessTimeTick& t : LoudnessTimeTicks(span, wide))
      if (t.labelled || t.x <= wide.x + 14) labels.push_back(t.label);
    EXPECT_EQ(labels, c.labels) << c.item;
  }
  // Narrow: 5-s ticks 20 px apart, labelled every third tick (at least 46 px), the left edge unlabelled.
  const auto ticks = LoudnessTimeTicks(30, {0, 0, 120, 100});
  ASSERT_EQ(ticks.size(), 7u);
  std::vector<bool> labelled;
  for (const auto& t : ticks) labelled.push_back(t.labelled);
  EXPECT_EQ(labelled, (std::vector<bool>{true, false, false, true, false, false, false}));
}

TEST(LoudnessHistory, PolylinesBreakAtGapsAndFollowAges)
{
  ViewState s = Defaults();
  s.params[12] = 0;  // -14: hi -4
  const LoudnessScale sc = LoudnessScaleOf(s);
  const ViewRect G{0, 0, 300, 100};
  // Evenly spread over the covered width when there are no ages.
  auto lines = BuildHistoryPolylines({-20, -200, -199, -18, -16, -200}, {}, 30, G, 210, 90, sc);
  ASSERT_EQ(lines.size(), 3u);  // a trailing gap leaves an empty last polyline: no newest dot
  EXPECT_EQ(lines[0].size(), 1u);
  EXPECT_EQ(lines[1].size(), 2u);
  EXPECT_TRUE(lines[2].empty());
  EXPECT_FLOAT_EQ(lines[0][0].x, 210);
  EXPECT_FLOAT_EQ(lines[1][0].x, 210 + 3 * 18);
  EXPECT_FLOAT_EQ(lines[1][1].y, LoudnessY(-16, sc, 0, 100));
  // With one age per value, x counts back from the right edge.
  lines = BuildHistoryPolylines({-20, -18}, {15, 0}, 30, G, 0, 0, sc);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0][0].x, 150);
  EXPECT_FLOAT_EQ(lines[0][1].x, 300);
  EXPECT_EQ(BuildHistoryPolylines({}, {}, 30, G, 0, 0, sc).size(), 1u);
}
