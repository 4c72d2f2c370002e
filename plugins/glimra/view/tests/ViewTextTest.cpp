/*
 * Checks the view's text helpers and its colour conversion with tables of cases. The status line
 * cases start from the state that StateWith builds, put a few shared parameter values on top and
 * then the pairs of the row. The helpers that cut text are checked at byte counts that fall inside
 * a multi-byte character, and saturated colours are converted to hue, saturation and value and
 * back.
 */
#include <gtest/gtest.h>

#include "ColourEditor.h"
#include "ViewTestSupport.h"
#include "ViewText.h"

using namespace glimra::test;

TEST(ViewText, StatusLine)
{
  struct Case {
    const char* layout;
    std::vector<std::pair<int, double>> params;
    bool valid;
    uint64_t dropped;
    const char* text;
    int severity;
  } cases[] = {
      {"T:H(1@0.5,0@0.5);max=-1", {{2, 4}, {4, 2}}, true, 0, "STEREO L/R  |  TILT +4.5 DB/OCT  |  16K FFT  |  48.0 KHZ", 0},
      {"T:4;max=-1", {}, true, 0, "0 VU = -18.0 DBFS  |  TP LIMIT -1.0 DBTP  |  48.0 KHZ", 0},
      {"T:;max=-1", {}, true, 0, "0 VU = -18.0 DBFS  |  TP LIMIT -1.0 DBTP  |  48.0 KHZ", 0},
      {"T:1;max=-1", {{12, 5}, {13, -18}}, true, 0, "TARGET CUSTOM -18.0 LUFS  |  TP LIMIT -1.0 DBTP", 0},
      {"T:1;max=-1", {{12, 2}}, true, 0, "TARGET EBU -23.0 LUFS  |  TP LIMIT -1.0 DBTP", 0},
      {"T:1;max=-1", {{12, 99}, {13, -9}}, true, 0, "TARGET CUSTOM -9.0 LUFS  |  TP LIMIT -1.0 DBTP", 0},
      {"T:0;max=-1", {}, true, 1234, "ANALYSIS GAP  |  1234 SAMPLES DROPPED", 1},
      {"T:0;max=-1", {}, false, 1234, "ANALYSIS ERROR  |  RELOAD THE PLUGIN", 2},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh state, so no value leaks from one row into the next. The row's own
    // pairs are written after the three shared values and would replace them. In the last row both
    // a failed analysis and 1234 dropped samples are set: the error text has to win, with severity
    // 2.
    ViewState s = StateWith(c.layout);
    s.params[0] = 4.5;
    s.params[1] = -18;
    s.params[15] = -1;
    for (const auto& [i, v] : c.params) s.params[i] = v;
    s.analysisValid = c.valid;
    s.droppedSamples = c.dropped;
    const StatusText t = MakeStatusText(s);
    EXPECT_EQ(t.text, c.text) << c.layout;
    EXPECT_EQ(t.severity, c.severity) << c.layout;
  }
}

// A comma counts as a decimal point and text after the number is ignored, so " 12.25 dB" reads as
// 12.25. The words for infinity and not-a-number are refused like any other text without digits.
TEST(ViewText, TypedValues)
{
  struct Case {
    const char* text;
    bool read;
    double value;
  } cases[] = {{"-3,5", true, -3.5}, {" 12.25 dB", true, 12.25}, {"1e9", true, 1e9}, {"abc", false, 0},
               {"", false, 0},       {"inf", false, 0},          {"nan", false, 0},   {"-,5", true, -0.5}};
  for (const Case& c : cases) {
    const std::optional<double> v = ParseTypedValue(c.text);
    EXPECT_EQ(v.has_value(), c.read) << c.text;
    if (v) {
      EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(ViewText, UpperCaseAndCutsKeepUtf8Whole)
{
  EXPECT_EQ(ToUpperCopy("mixing \xC3\xA9t\xC3\xA9 z"), "MIXING \xC3\xA9T\xC3\xA9 Z");
  // The accented letter takes two bytes: a limit of 3 would split it, so it is dropped whole,
  // while 4 just holds it.
  EXPECT_EQ(CutUtf8("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(CutUtf8("ab\xC3\xA9", 4), "ab\xC3\xA9");
  EXPECT_EQ(CutUtf8("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC");
  // One unit per byte: "Mic \xE2\x80\x94 front" shortened to 8 units ends on a whole character and the ellipsis.
  const auto width = [](const std::string& t) { return float(t.size()); };
  // The literal is in two pieces because the f of "front" is a hex digit and would join the escape
  // before it. The ellipsis takes 3 of the 8 units; the 5 left hold "Mic" and two thirds of the
  // dash, so the dash goes too and the result is 6 units wide.
  const std::string fitted = FitWithEllipsis("Mic\xE2\x80\x94" "front", 8, width);
  EXPECT_EQ(fitted, "Mic\xE2\x80\xA6");
  EXPECT_EQ(FitWithEllipsis("short", 8, width), "short");
}

TEST(ColourEditor, HueSaturationValueOfAColour)
{
  struct Case {
    Rgb colour;
    float h, s, v;
  } cases[] = {
      {{255, 0, 0}, 0, 1, 1},
      {{0, 255, 0}, 1.0f / 3, 1, 1},
      {{0, 0, 255}, 2.0f / 3, 1, 1},
      {{255, 0, 255}, 5.0f / 6, 1, 1},
      {{128, 128, 128}, 0.4f, 0, 128.0f / 255},  // grey keeps the previous hue
      {{0, 0, 0}, 0.4f, 0, 0},
  };
  for (const Case& c : cases) {
    // Hue is a fraction of a full turn, so green is 1/3 and magenta 5/6. The 0.4 is the earlier
    // hue, which comes back for black and grey as they have none of their own.
    const Hsv hsv = RgbToHsv(c.colour, 0.4f);
    EXPECT_NEAR(hsv.h, c.h, 1e-6) << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b);
    EXPECT_NEAR(hsv.s, c.s, 1e-6);
    EXPECT_NEAR(hsv.v, c.v, 1e-6);
    if (c.s > 0) {
      EXPECT_EQ(HsvToRgb(hsv.h, hsv.s, hsv.v), c.colour);
    }
  }
  EXPECT_EQ(HsvToRgb(1.0f, 1, 1), (Rgb{255, 0, 0})) << "hue wraps";
  EXPECT_EQ(HsvToRgb(0.5f, 2, -1), (Rgb{0, 0, 0})) << "saturation and value limited";
}
