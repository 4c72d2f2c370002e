// Pixel probes of the panels, card, etched line, logo mark, glow dot and toggle switch against the colours that
// NanoVG's gradients and blending should give (within 1 per channel).
#include <algorithm>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "shared/ui/DrawingHelpers.h"

namespace kelvara::ui::test {
namespace {

const Colour kBlack{0, 0, 0};

// Box-gradient weight of the outer colour at signed distance d outside the box, as NanoVG's shader computes it.
double BoxGradientOuter(double d, double feather) { return std::clamp((d + 0.5 * feather) / feather, 0.0, 1.0); }

// Radial glow of DrawGlowDot at distance d from the centre of a dot of radius r: alpha of the colour.
double GlowAlpha(double d, double r) { return 0.45 * (1.0 - std::clamp((d - 0.5 * r) / (2.5 * r), 0.0, 1.0)); }

using DrawingHelpersTest = UiTest;

struct PanelCase {
  const char* name;
  std::function<void(NVGcontext*, float, float, float, float)> draw;
  Rgb top, bottom;
  float feather;
};

TEST_F(DrawingHelpersTest, PanelBodiesRunTheirGradientUnderAnInnerTopShadow)
{
  const std::vector<PanelCase> cases = {
      {"standard", [](NVGcontext* vg, float x, float y, float w, float h) { DrawPanel(vg, x, y, w, h); }, kPanelTop,
       kPanelBottom, 10.f},
      {"inset radius 6", [](NVGcontext* vg, float x, float y, float w, float h) { DrawInsetPanel(vg, x, y, w, h, 6); },
       kInsetTop, kInsetBottom, 6.f},
  };
  constexpr float x = 20, y = 20, w = 200, h = 120;
  constexpr int mid = 120;
  for (const auto& c : cases) {
    auto& ed = OpenDrawing(240, 160, 1.f, [&](NVGcontext* vg) { c.draw(vg, x, y, w, h); });
    ASSERT_TRUE(ed.Render());
    auto body = [&](int row) { return Mix(C(c.top), C(c.bottom), (row + 0.5 - y) / h); };
    // The shadow's box lies 3 units lower than the body: darkest just below the top edge, gone near the bottom.
    auto shadowed = [&](int row) {
      const double outside = std::max(y + 3.0 - (row + 0.5), row + 0.5 - (y + h + 3.0));
      return Over(kBlack, 90.0 / 255.0 * BoxGradientOuter(outside, c.feather), body(row));
    };
    for (int row : {int(y) + 1, int(y) + 3, int(y) + 60, int(y + h) - 2})
      EXPECT_TRUE(Near(ed.PixelAt(mid, row), shadowed(row))) << c.name << " row " << row;
    EXPECT_TRUE(Near(ed.PixelAt(mid, int(y) + 60), body(int(y) + 60))) << c.name;
  }
}

TEST_F(DrawingHelpersTest, CardHasItsBodyDropShadowAndAmberAccentLine)
{
  constexpr float x = 40, y = 40, w = 200, h = 120;
  const Colour background{100, 100, 100};
  auto& ed = OpenDrawing(280, 220, 1.f, [&](NVGcontext* vg) { DrawCardPanel(vg, x, y, w, h); },
                         IColor(255, 100, 100, 100));
  ASSERT_TRUE(ed.Render());
  auto body = [&](int row) { return Mix(C(kCardTop), C(kCardBottom), (row + 0.5 - y) / h); };
  EXPECT_TRUE(Near(ed.PixelAt(140, 100), body(100)));

  // The shadow's box is the card moved 6 down, feather 26, from alpha 170 inside to 0 outside.
  for (int row : {int(y + h) + 6, int(y + h) + 12, int(y + h) + 20, int(y) - 7}) {
    const double outside = std::max(y + 6.0 - (row + 0.5), row + 0.5 - (y + h + 6.0));
    EXPECT_TRUE(Near(ed.PixelAt(140, row), Over(kBlack, 170.0 / 255.0 * (1.0 - BoxGradientOuter(outside, 26)),
                                               background)))
        << "row " << row;
  }

  // The accent line fades in from its left end at x + 24 to its right end at x + w - 24.
  const int row = int(y) + 1;
  for (int col : {int(x) + 24, int(x) + 100, int(x + w) - 25}) {
    const double t = (col + 0.5 - (x + 24)) / (w - 48);
    EXPECT_TRUE(Near(ed.PixelAt(col, row), Over(C(kAccentAmber), 230.0 / 255.0 * t, body(row)))) << "column " << col;
  }
  EXPECT_TRUE(Near(ed.PixelAt(int(x) + 20, row), body(row)));
  EXPECT_TRUE(Near(ed.PixelAt(int(x + w) - 20, row), body(row)));
}

TEST_F(DrawingHelpersTest, EtchedLineIsADarkLineAboveALightOne)
{
  auto& ed = OpenDrawing(100, 40, 1.f, [](NVGcontext* vg) { DrawEtchedLine(vg, 10, 90, 20); });
  ASSERT_TRUE(ed.Render());
  EXPECT_TRUE(Near(ed.PixelAt(50, 20), C(kEtchDark)));
  EXPECT_TRUE(Near(ed.PixelAt(50, 21), C(kEtchLight)));
  EXPECT_TRUE(Near(ed.PixelAt(50, 19), kBlack));
  EXPECT_TRUE(Near(ed.PixelAt(50, 22), kBlack));
  EXPECT_TRUE(Near(ed.PixelAt(10, 20), C(kEtchDark)));
  EXPECT_TRUE(Near(ed.PixelAt(9, 20), kBlack));
  EXPECT_TRUE(Near(ed.PixelAt(90, 20), kBlack));
}

TEST_F(DrawingHelpersTest, LogoBarsOfSize64AreSevenWideTwelveApartAndUpTo64High)
{
  constexpr float x = 10, cy = 50;
  const Colour main{200, 200, 200};
  auto& ed = OpenDrawing(100, 100, 1.f, [&](NVGcontext* vg) {
    DrawLogoBars(vg, x, cy, 64, nvgRGB(200, 200, 200), ToNVG(kAccentAmber));
  });
  ASSERT_TRUE(ed.Render());
  const double heights[7] = {22.4, 38.4, 57.6, 35.2, 64.0, 44.8, 25.6};
  for (int i = 0; i < 7; ++i) {
    const Colour colour = i == 2 || i == 4 ? C(kAccentAmber) : main;
    const int left = int(x) + 12 * i;
    const double top = cy - heights[i] / 2, bottom = cy + heights[i] / 2;
    // Pixel centres at least 1.5 inside or outside each edge.
    const int inTop = int(std::ceil(top + 1.0)), outTop = int(std::floor(top - 2.0));
    const int inBottom = int(std::floor(bottom - 2.0)), outBottom = int(std::ceil(bottom + 1.0));
    EXPECT_TRUE(Near(ed.PixelAt(left + 3, inTop), colour)) << "bar " << i;
    EXPECT_TRUE(Near(ed.PixelAt(left + 3, inBottom), colour)) << "bar " << i;
    EXPECT_TRUE(Near(ed.PixelAt(left + 3, outTop), kBlack)) << "bar " << i;
    EXPECT_TRUE(Near(ed.PixelAt(left + 3, outBottom), kBlack)) << "bar " << i;
    EXPECT_TRUE(Near(ed.PixelAt(left + 1, int(cy)), colour)) << "bar " << i;
    EXPECT_TRUE(Near(ed.PixelAt(left + 5, int(cy)), colour)) << "bar " << i;
    EXPECT_TRUE(Near(ed.PixelAt(left - 2, int(cy)), kBlack)) << "bar " << i;
    EXPECT_TRUE(Near(ed.PixelAt(left + 8, int(cy)), kBlack)) << "bar " << i;
  }
  // The mark is 79 wide.
  EXPECT_TRUE(Near(ed.PixelAt(int(x) + 77, int(cy)), main));
  EXPECT_TRUE(Near(ed.PixelAt(int(x) + 80, int(cy)), kBlack));
}

TEST_F(DrawingHelpersTest, GlowDotHasASolidDotAndAnOptionalHaloOfThreeRadii)
{
  constexpr float cx = 50, cy = 50, r = 8;
  for (bool glow : {false, true}) {
    auto& ed = OpenDrawing(100, 100, 1.f, [&](NVGcontext* vg) {
      DrawGlowDot(vg, cx, cy, r, ToNVG(kAccentAmber), glow);
    });
    ASSERT_TRUE(ed.Render());
    for (int col : {49, 54, 60, 66, 72, 76}) {
      const double d = std::hypot(col + 0.5 - cx, 49.5 - cy);
      const Colour expected = d < r - 1 ? C(kAccentAmber) : Over(C(kAccentAmber), glow ? GlowAlpha(d, r) : 0.0, kBlack);
      EXPECT_TRUE(Near(ed.PixelAt(col, 49), expected)) << "glow " << glow << " column " << col;
    }
  }
}

struct ToggleCase {
  bool on, hover;
  Colour rim;
};

TEST_F(DrawingHelpersTest, ToggleSwitchKnobSitsTenFromTheLeftWhenOffAndTenFromTheRightWhenOn)
{
  // Drawn at scale 4 so that the 1.5-unit rim covers whole pixels.
  constexpr float scale = 4, x = 20, y = 20, w = 40, h = 20, knobR = 6;
  const Colour trackOn{14, 60, 66}, trackOff{36, 38, 42}, knobOff{130, 133, 138};
  const std::vector<ToggleCase> cases = {
      {false, false, {70, 73, 78}},
      {false, true, {110, 113, 118}},
      {true, false, Over(C(kAccentCyan), 210.0 / 255.0, trackOn)},
      {true, true, C(kAccentCyan)},
  };
  for (const auto& c : cases) {
    auto& ed = OpenDrawing(80, 60, scale, [&](NVGcontext* vg) { DrawToggleSwitch(vg, x, y, w, h, c.on, c.hover); });
    ASSERT_TRUE(ed.Render());
    const std::string state = std::string(c.on ? "on" : "off") + (c.hover ? " hovered" : "");
    const Colour track = c.on ? trackOn : trackOff, knob = c.on ? C(kAccentCyan) : knobOff;
    const float knobX = c.on ? x + w - 10 : x + 10, otherEnd = c.on ? x + 10 : x + w - 10, cy = y + 10;
    // Screen pixel whose centre is nearest the editor point.
    auto at = [&](float ex, float ey) { return ed.PixelAt(int(ex * scale), int(ey * scale)); };
    auto centreDistance = [&](float ex, float ey) {
      return std::hypot((int(ex * scale) + 0.5) / scale - knobX, (int(ey * scale) + 0.5) / scale - cy);
    };

    // The rim on the top edge, left of the middle where an on knob's glow does not reach.
    EXPECT_TRUE(Near(ed.PixelAt(int((x + w / 2 - 8) * scale), int(y * scale)), c.rim)) << state;
    EXPECT_TRUE(Near(at(knobX, cy), knob)) << state;
    EXPECT_TRUE(Near(at(knobX + knobR - 0.5f, cy), knob)) << state;
    EXPECT_TRUE(Near(at(knobX - knobR + 0.5f, cy), knob)) << state;
    const float outside = c.on ? knobX - knobR - 0.5f : knobX + knobR + 0.5f;
    const double d = centreDistance(outside, cy);
    EXPECT_TRUE(Near(at(outside, cy), Over(C(kAccentCyan), c.on ? GlowAlpha(d, knobR) : 0.0, track))) << state;
    EXPECT_TRUE(Near(at(otherEnd, cy), track)) << state;
  }
}

}  // namespace
}  // namespace kelvara::ui::test
