// The drawers rendered offscreen from known view states, probed by their pixels; the pictures are also written to
// the build folder for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "GlimraParams.h"
#include "ModuleCanvas.h"
#include "ModuleDrawers.h"
#include "VintageKit.h"
#include "Goniometer.h"
#include "LevelMeter.h"
#include "VuMeter.h"
#include "Surround.h"
#include "LoudnessMeter.h"
#include "PhaseCorrelation.h"
#include "ViewDrawing.h"
#include "HitTest.h"

using namespace glimra_modules;

namespace {

// Renders modules into one offscreen canvas shared by the suite and judges them by sampling
// pixels. A test builds a view state from a layout text, lets BuildLayout turn it into rectangles,
// fills in meter values, draws, and then probes points worked out from the geometry. Each render
// replaces the previous picture, so pixels must be read before the next Draw, TextShown or direct
// Render call. Where no canvas can be made, the tests skip instead of failing.
class ModuleRender : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    std::string error;
    // Ownership passes from the unique_ptr to the static pointer, and TearDownTestSuite deletes
    // it.
    canvas = glimra::test::ModuleCanvas::Create(900, 420, error).release();
    // Set exactly when the canvas is null, which is what lets SetUp dereference it in its skip
    // message.
    if (!canvas) reason = new std::string(error);
  }
  static void TearDownTestSuite()
  {
    delete canvas;
    canvas = nullptr;
  }
  void SetUp() override
  {
    if (!canvas) GTEST_SKIP() << "no GL context: " << *reason;
  }

  // Builds a state the size of the canvas with the parsed layout, default parameters and a fixed
  // clock. It reads the canvas, so it can run only once SetUp has let the test through.
  static ViewState StateWith(const char* layoutText)
  {
    ViewState s;
    s.width = float(canvas->Width());
    s.height = float(canvas->Height());
    ModuleLayout layout = ModuleLayout::Empty();
    EXPECT_TRUE(ModuleLayout::Parse(layoutText, layout));
    s.layout = layout;
    const auto& table = GlimraParamTable();
    for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
    s.nowSeconds = 100.0;
    return s;
  }
  // The drawer receives `colours` beside the state, and the two can differ. A test whose layout or
  // geometry depends on s.colours has to set that as well before calling BuildLayout.
  static void Draw(const ViewState& s, const ViewLayout& l, int kind, const ColourSettings& colours, const char* png,
                   const ModuleMeters* meters = nullptr)
  {
    canvas->Render([&](NVGcontext* vg) { DrawModuleContent(vg, s, l, kind, colours, meters); });
    canvas->Save(std::string(KV_BINARY_DIR) + "/" + png);
  }
  static ColourSettings Look(int look)
  {
    ColourSettings c;
    c.skin = look;
    return c;
  }
  // Sum of the absolute differences in red, green and blue, from 0 for equal colours to 765 for
  // black against white. Alpha is ignored.
  static int Distance(std::array<uint8_t, 4> p, Rgb c)
  {
    return std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b);
  }

  // Share of the pixels that `text` alone would cover at (x, y) that show its colour in the last picture.
  static double TextShown(const char* text, float x, float y, const char* font, float size, float spacing, int align,
                          Rgb colour)
  {
    // Copies the picture first, because rendering the text mask below overwrites the canvas.
    std::vector<uint8_t> module;
    for (int yy = 0; yy < canvas->Height(); ++yy)
      for (int xx = 0; xx < canvas->Width(); ++xx) {
        const auto p = canvas->At(xx, yy);
        module.insert(module.end(), p.begin(), p.end());
      }
    // Draws the text alone in white on black as a mask. The canvas keeps this mask afterwards, so
    // a caller that wants to probe the module again must redraw it.
    canvas->Render([&](NVGcontext* vg) {
      glimra_draw::Text(vg, x, y, font, size, spacing, align, glimra_draw::Rgb(255, 255, 255), text);
    });
    int covered = 0, shown = 0;
    for (int yy = 0; yy < canvas->Height(); ++yy)
      for (int xx = 0; xx < canvas->Width(); ++xx) {
        // Leaves out the background and the faint anti-aliased edges, whose colour in the module
        // picture would be a mixture.
        if (canvas->At(xx, yy)[0] < 200) continue;
        ++covered;
        const uint8_t* p = &module[(size_t(yy) * size_t(canvas->Width()) + size_t(xx)) * 4];
        shown += Distance({p[0], p[1], p[2], p[3]}, colour) < 60;
      }
    // A mask without any covered pixel counts as 0, which avoids a division by zero. A check for
    // missing text would then pass, so it needs a matching check that finds the same text.
    return covered ? double(shown) / covered : 0.0;
  }

  // Static because gtest makes a new fixture object for each test, while the canvas has to last
  // for the whole suite.
  static glimra::test::ModuleCanvas* canvas;
  static std::string* reason;
};
glimra::test::ModuleCanvas* ModuleRender::canvas = nullptr;
std::string* ModuleRender::reason = nullptr;

// A point at `fraction` of the needle's length for a level in VU, in view pixels.
std::pair<int, int> NeedlePoint(const ViewRect& face, double vu, float fraction)
{
  const VuDial d = VuDialOf(face.x, face.y, face.w, face.h);
  // The angle is measured from straight up and grows to the right, hence sine for x and a
  // subtracted cosine for y, which runs downwards on screen.
  const float phi = VuNeedleAngle(VuScalePosition(vu)), r = 0.88f * d.s * fraction;
  return {int(std::lround(d.cx + r * std::sin(phi))), int(std::lround(d.cy - r * std::cos(phi)))};
}

TEST_F(ModuleRender, VuNeedleStandsAtTheLevelInBothLooks)
{
  for (int look = 0; look < 2; ++look) {
    ViewState s = StateWith("T:2;max=-1");
    s.params[19] = 0;  // Stereo L/R
    s.params[1] = -18;
    s.vuLevel[0] = -18;  // 0 VU
    s.vuLevel[1] = -38;  // -20 VU
    s.vuPeak[0] = 0;
    s.vuPeak[1] = -40;
    const ViewLayout l = BuildLayout(s);
    const ColourSettings colours = Look(look);
    Draw(s, l, 2, colours, look ? "glimra-vu-vintage.png" : "glimra-vu-modern.png");
    // The modern needle takes its colour from the palette, the vintage one is a fixed near-black.
    const Rgb needle = look ? Rgb{16, 14, 12} : colours.moduleColours[2][10];
    for (int m = 0; m < 2; ++m) {
      const double vu = m == 0 ? 0.0 : -20.0;
      const auto [x, y] = NeedlePoint(l.vuFaces[m], vu, 0.75f);
      // For 0 VU the comparison point is at -10, for -20 VU at +10, so each lies well away from
      // its needle.
      const auto [mx, my] = NeedlePoint(l.vuFaces[m], -vu - 10, 0.75f);  // somewhere else on the dial
      // This bound is loose, as a thin needle blends with the dial. The comparison below is the
      // stricter part: the other point must be at least 150 further from the needle colour.
      EXPECT_LT(Distance(canvas->At(x, y), needle), 200) << "look " << look << " meter " << m;
      EXPECT_GT(Distance(canvas->At(mx, my), needle), Distance(canvas->At(x, y), needle) + 150)
          << "look " << look << " meter " << m;
    }
  }
}

TEST_F(ModuleRender, VuPeakLedLightsAtItsThreshold)
{
  ViewState s = StateWith("T:2;max=-1");
  s.params[20] = -1;
  s.vuPeak[0] = -1;     // at the threshold: lit
  s.vuPeak[1] = -1.01;  // just below: dark
  // Equal levels put both needles in the same place, so the peak is what sets the two dials apart.
  s.vuLevel[0] = s.vuLevel[1] = -30;
  const ViewLayout l = BuildLayout(s);
  Draw(s, l, 2, Look(0), "glimra-vu-peak.png");
  int bright[2];
  for (int m = 0; m < 2; ++m) {
    const ViewRect& f = l.vuFaces[m];
    const VuDial d = VuDialOf(f.x, f.y, f.w, f.h);
    // The lamp's position is repeated here from the dial's proportions, 0.26 of d.s above the
    // bottom edge of the face. It has to follow any move of the lamp in the drawer.
    const auto p = canvas->At(int(f.x + 0.86f * f.w), int(f.y + f.h - d.s + 0.74f * d.s));
    bright[m] = p[0] + p[1] + p[2];
  }
  EXPECT_GT(bright[0], bright[1] + 150);
}

TEST_F(ModuleRender, LevelBarsLampsAndLedsFollowTheValues)
{
  ViewState s = StateWith("T:3;max=-1");
  s.params[21] = 60;  // Level Range
  ModuleMeters meters;
  LevelDisplayData& d = meters.level;
  d.rms[0] = -30;
  d.peak[0] = -12;
  d.peakHold[0] = -6;
  d.clip[0] = -0.01;  // lights the lamp
  d.clip[1] = -0.02;  // does not
  d.tpMax[0] = -0.5;
  d.crest[0] = 12;
  const ViewLayout l = BuildLayout(s);
  Draw(s, l, 3, Look(0), "glimra-level-modern.png", &meters);
  const LevelGeometry g = LevelModuleGeometry(l.moduleFrame[3], false);
  // The probes below assume lying bars with the lamp at their right end, so another arrangement
  // must stop the test here.
  ASSERT_TRUE(g.wide);
  const Rgb over = Look(0).moduleColours[3][9];
  for (int c = 0; c < 2; ++c) {
    const ViewRect& B = g.bars[c];
    // Samples 6 px beyond the bar's right end at half its height. The two clip values, -0.01 and
    // -0.02, lie on either side of the lamp's threshold.
    const auto lamp = canvas->At(int(B.x + B.w + 6), int(B.y + B.h / 2));
    if (c == 0) EXPECT_LT(Distance(lamp, over), 30);
    else EXPECT_GT(Distance(lamp, over), 200);
  }
  // The RMS bar of L ends at -30 dB: lit just before, dark just after.
  const ViewRect& L = g.bars[0];
  // On a scale from -60 to 0, -30 falls in the middle of the bar.
  const float end = LevelToPixel(-60, 0, L, true, -30);
  auto brightness = [&](float x) {
    const auto p = canvas->At(int(x), int(L.y + 6));
    return p[0] + p[1] + p[2];
  };
  // The 3 px on either side keep rounding and the soft edge of the bar out of the comparison.
  EXPECT_GT(brightness(end - 3), brightness(end + 3) + 100);

  // Rendered for its picture alone; no pixel of it is probed.
  Draw(s, l, 3, Look(1), "glimra-level-vintage.png", &meters);
}

TEST_F(ModuleRender, LoudnessColumnsStayEmptyBeforeAnySignal)
{
  ViewState s = StateWith("T:1;max=-1");
  s.params[12] = 2;  // EBU R128, -23
  ModuleMeters meters;
  const ViewLayout l = BuildLayout(s);
  Draw(s, l, 1, Look(0), "glimra-loudness-silent.png", &meters);
  const ViewRect& R = l.loudnessReadout;
  ASSERT_GT(R.w, 0);
  // The momentary column's well: from its first to its last row of well colour.
  const int x = int(R.x + 13);
  // Finds the well by its nearly exact colour. If no pixel matches, both ends stay -1 and the
  // height check after the call fails, so the loops below do not run on a bad range.
  auto column = [&](int& first, int& last) {
    first = last = -1;
    for (int y = int(R.y); y < int(R.y + R.h); ++y)
      if (Distance(canvas->At(x, y), Rgb{14, 15, 18}) < 4) {
        if (first < 0) first = y;
        last = y;
      }
  };
  int first, last;
  column(first, last);
  ASSERT_GT(last - first, 40);
  const Rgb target = Look(0).moduleColours[1][7];
  // Sorts the pixels of the well: close to the target colour is the tick, anything else clearly
  // off the well colour counts as fill. The tick is tested first so that it is not taken for a
  // bar.
  int tick = 0, fill = 0;
  for (int y = first; y <= last; ++y) {
    const auto p = canvas->At(x, y);
    if (Distance(p, target) < 120) ++tick;
    else if (Distance(p, Rgb{14, 15, 18}) > 30) ++fill;
  }
  EXPECT_GT(tick, 0) << "the target tick crosses the empty well";
  EXPECT_LE(fill, 2) << "only the tick's anti-aliased edges";

  meters.loudness.momentary = meters.loudness.shortTerm = meters.loudness.integrated = -23;
  meters.loudness.momentaryMax = -20;
  Draw(s, l, 1, Look(0), "glimra-loudness-signal.png", &meters);
  // Up to the target (10 LU below the top) the bar is filled.
  int lit = 0;
  for (int y = first; y <= last; ++y)
    if (Distance(canvas->At(x, y), Rgb{14, 15, 18}) > 60) ++lit;
  // The bar covers 1 - 10/range of the well, for example 26/36 = 0.72 at a range of 36 and exactly
  // 2/3 at 30. The range is left at its default here, so a much smaller default would break this
  // check.
  EXPECT_GT(lit, (last - first) * 2 / 3);
}

TEST_F(ModuleRender, GoniometerDrawsMonoOnItsVerticalLine)
{
  // Modern Classic, modern Glow (the picture) and vintage, which always draws the vectors.
  struct Case {
    int look, style;
    const char* png;
  } cases[] = {{0, 0, "glimra-goniometer-modern.png"},
               {0, 1, "glimra-goniometer-glow.png"},
               {1, 1, "glimra-goniometer-vintage.png"}};
  for (const Case& c : cases) {
    ViewState s = StateWith("T:4;max=-1");
    s.params[26] = 1;  // zoom 1x
    s.params[41] = c.style;
    s.colours = Look(c.look);
    ModuleMeters meters;
    std::vector<float> block;
    // Interleaved left and right with the same value in both, which is a mono signal. 600 steps of
    // 0.05 rad make nearly five periods, so the trace sweeps its full length.
    for (int i = 0; i < 600; ++i) {
      const float v = 0.9f * float(std::sin(0.05 * i));
      block.push_back(v);
      block.push_back(v);
    }
    meters.goniometer.blocks = {block};
    meters.goniometer.newBlock = true;
    const ViewLayout l = BuildLayout(s);
    // The glow is prepared in a step of its own before drawing. For the classic style and the
    // vintage look it must leave the glow image empty, with side at 0.
    PrepareGoniometerGlow(meters.goniometer, s, l.moduleFrame[4], 1.0 / 60);
    EXPECT_EQ(meters.goniometer.glow.side > 0, c.look == 0 && c.style == 1) << c.png;
    Draw(s, l, 4, Look(c.look), c.png, &meters);
    const GoniometerGeometry g = GoniometerGeometryOf(l.moduleFrame[4], c.look == 1);
    // Probes a row above the centre, where a mono trace must be on the vertical line.
    const int y = int(g.cy - 0.3f * g.r);
    auto green = [&](int x) { return int(canvas->At(x, y)[1]); };
    // Compares with points on both sides, so a trace tilted either way, or one smeared across the
    // field, fails.
    EXPECT_GT(green(int(g.cx)), green(int(g.cx + 0.2f * g.r)) + 80) << c.png;
    EXPECT_GT(green(int(g.cx)), green(int(g.cx - 0.2f * g.r)) + 80) << c.png;
  }
}

TEST_F(ModuleRender, OscilloscopeTracesASineAndTellsTheTrigger)
{
  for (int look = 0; look < 2; ++look) {
    ViewState s = StateWith("T:5;max=-1");
    ModuleMeters meters;
    meters.scope.sampleRate = 48000;
    for (int i = 0; i < 8192; ++i) {
      // 480 samples per period at 48000 Hz are 100 Hz, and 8192 samples hold about 170 ms, far
      // more than the 20 ms shown. The second channel is silent.
      meters.scope.first.push_back(0.5f * float(std::sin(2 * M_PI * i / 480.0)));
      meters.scope.second.push_back(0.0f);
    }
    const ViewLayout l = BuildLayout(s);
    Draw(s, l, 5, Look(look), look ? "glimra-scope-vintage.png" : "glimra-scope-modern.png", &meters);
    // 20 ms is two periods of 100 Hz: the positive peaks lie at an eighth and at five eighths of the width.
    const ViewRect& F = l.moduleFrame[5];
    // The plot's margins are written out here for each look, so they must change together with the
    // drawers' own.
    const ViewRect P = look ? ViewRect{F.x + 24, F.y + 42, F.w - 48, std::max(F.h - 80, 30.0f)}
                            : ViewRect{F.x + 16, F.y + 40, F.w - 32, std::max(F.h - 72, 30.0f)};
    // Full scale reaches 0.46 of the height from the middle line; a sine of 0.5 therefore peaks at
    // 0.23 of it.
    const int peakY = int(P.y + P.h / 2 - P.h * 0.46f * 0.5f);
    auto bright = [&](float fraction) {
      int best = 0;
      // Takes the brightest of seven rows, as rounding can shift the thin trace by a pixel or two.
      for (int dy = -3; dy <= 3; ++dy) best = std::max(best, int(canvas->At(int(P.x + fraction * P.w), peakY + dy)[1]));
      return best;
    };
    // Each period spans half the width, so a trace starting at a rising zero crossing peaks after
    // an eighth. At three eighths it is in its trough, and the peak row must be dark. A trigger at
    // another phase would move the peaks away from the probes.
    EXPECT_GT(bright(0.125f), bright(0.375f) + 80) << "look " << look;
    EXPECT_GT(bright(0.625f), bright(0.875f) + 80) << "look " << look;
  }
}

TEST_F(ModuleRender, LedBatchesCostAtMost85Fills)
{
  // Fills every batch there is to fill here: for each of 5 colours one unlit LED and one at each
  // of 8 brightness steps.
  LedBatches full;
  for (int c = 0; c < 5; ++c) {
    full.AddUnlit(c, {10.0f + 12 * c, 10, 8, 8});
    for (int step = 1; step <= 8; ++step) full.AddLit(c, step, {10.0f + 12 * step, 30.0f + 12 * c, 8, 8});
  }
  int fills = 0, noGlow = 0;
  canvas->Render([&](NVGcontext* vg) {
    fills = DrawLedBatches(full, vg, 1, 1.5f);
    noGlow = DrawLedBatches(full, vg, 1, 0);
  });
  // Without glow it is one fill per colour for the unlit LEDs and one per colour and step for the
  // lit ones, 5 + 5 x 8 = 45. Glow adds another 5 x 8 = 40. The cost follows the number of
  // batches, not the number of LEDs.
  EXPECT_EQ(fills, 85);
  EXPECT_EQ(noGlow, 45);
  // Full brightness is the LED colour itself; step 1 is dim and leans to red.
  const auto full8 = canvas->At(10 + 12 * 8 + 4, 30 + 4);
  EXPECT_NEAR(full8[0], 80, 3);
  EXPECT_NEAR(full8[1], 255, 3);
  const auto dim = canvas->At(10 + 12 * 1 + 4, 30 + 4);
  EXPECT_LT(dim[1], 40);
  EXPECT_GT(dim[0], dim[2]);
}

TEST_F(ModuleRender, SevenSegmentLightsOnlyTheDigitsSegments)
{
  SetVintageDetails(VintageDetailsFrom(0, 1, 1, 0));
  canvas->Render([&](NVGcontext* vg) {
    DrawSevenSegmentText(vg, 200, 100, 40, "1", 2, kLedGreen, 3, 0);
    DrawSevenSegmentText(vg, 400, 100, 40, "  ", 2, kLedGreen, 3, 0);
  });
  // "1" lights b and c (the right column of the last cell) and not a (the top bar).
  const float p = 0.84f * 40, u = 0.52f * 40, Xi = -p + (p - u) / 2;
  auto at = [&](float lx, float ly) {  // local display coordinates, skew of -0.1 rad
    // The digits lean: 30 px above the baseline, x moves about 3 px to the right. The baseline
    // itself is at 100 + 40 = 140.
    const float x = 200 + lx + std::tan(-0.1f) * ly;
    return canvas->At(int(std::lround(x)), int(std::lround(140 + ly)));
  };
  EXPECT_GT(at(Xi + u, -30)[1], 180) << "segment b";
  EXPECT_GT(at(Xi + u, -10)[1], 180) << "segment c";
  EXPECT_LT(at(Xi + u / 2, -40)[1], 40) << "segment a";
  // The blank text ends at x = 400 and its two cells reach back about 67 px, so this area holds
  // both with room to spare.
  for (int x = 300; x < 400; ++x)
    for (int y = 90; y < 150; ++y) ASSERT_LT(canvas->At(x, y)[1], 40) << "blank cells stay dark";
}

}  // namespace

TEST_F(ModuleRender, SurroundBarsAndTheLfeColour)
{
  for (int look = 0; look < 2; ++look) {
    ViewState s = StateWith("T:8;max=-1");
    s.params[21] = 60;  // Level Range
    s.params[22] = 0;   // plain RMS
    ModuleMeters meters;
    LevelDisplayData& d = meters.level;
    d.surroundLayout = 1;
    d.surroundChannels = 6;
    // All channels get the same values, so a difference in colour between two bars comes from the
    // channel and not from its level.
    for (int c = 0; c < 6; ++c) {
      d.surroundRms[c] = -20;
      d.surroundPeak[c] = -10;
      d.surroundTruePeak[c] = -8;
    }
    const ViewLayout l = BuildLayout(s);
    Draw(s, l, 8, Look(look), look ? "glimra-surround-vintage.png" : "glimra-surround-modern.png", &meters);
    const SurroundLayout g = SurroundGeometry(l.moduleFrame[8], 6, 4, look == 1);
    auto probe = [&](int channel) {
      const ViewRect& b = g.bars[channel];
      // Halfway up a 60 dB bar is -30 dB, inside the part filled by an RMS of -20.
      if (look == 0) return canvas->At(int(b.x + b.w / 2), int(b.y + b.h * 30 / 60));  // -30 dB
      // The vintage bar is a stack of LEDs about 6 px high, at least 8 of them, between margins of
      // 5 px.
      const int n = std::max(int((b.h - 10) / 6), 8);
      const float A = (b.h - 10) / float(n);
      const int j = int((-30 + 60) / 60.0 * n);
      // Centre of LED j counted from the bottom. With n = 20, j is 10, the first LED above the
      // middle.
      return canvas->At(int(b.x + b.w / 2), int(b.y + b.h - 5 - float(j + 1) * A + 0.5f * A));
    };
    const auto lfe = probe(3), left = probe(0);
    if (look == 0) {
      // The LFE bar has a fixed grey of its own, while the left channel follows the palette.
      EXPECT_LT(Distance(lfe, Rgb{150, 153, 160}), 30);
      EXPECT_LT(Distance(left, Look(0).moduleColours[8][0]), 30);
    } else {
      EXPECT_GT(lfe[0], 180);  // Amber
      EXPECT_GT(lfe[0], lfe[1] + 60);
      EXPECT_GT(left[1], left[0] + 40);  // Green
    }
  }
}

namespace {

// Every band at equal power with correlation c.
BandCorrelationDisplay UniformBands(double c)
{
  BandCorrelationDisplay d;
  for (int b = 0; b < BandCorrelationDisplay::kBands; ++b) {
    // With both powers at 1e-3, cross divided by the root of their product gives back c, so the
    // sums agree with the correlation stored below.
    d.cross[b] = c * 1e-3;
    d.powerL[b] = d.powerR[b] = 1e-3;
    d.correlation[b] = d.lowest[b] = float(c);
    d.level[b] = -30;
  }
  d.maxLevel = -30;
  d.initialised = true;
  return d;
}

}  // namespace

TEST_F(ModuleRender, PhaseCorrelationWaitsThenShowsCancellingBands)
{
  ViewState s = StateWith("T:9;max=-1");
  ModuleMeters meters;
  ViewLayout l = BuildLayout(s);
  // No band data has been assigned to the state yet, so this picture should carry the waiting
  // text.
  Draw(s, l, 9, Look(0), "glimra-phase-waiting.png", &meters);
  const ViewRect& P = l.phasePlot;
  EXPECT_GT(TextShown("WAITING FOR AUDIO", P.x + P.w / 2, P.y + P.h / 2 - 20, "Saira", 12, 3, 1, Rgb{88, 91, 97}),
            0.5);

  // Opposite channels: the area under the zero line fills in the out-of-phase colour and the hover reads
  // "MONO CANCELS".
  const BandCorrelationDisplay opposite = UniformBands(-1);
  // The state holds a pointer to this local, which therefore has to outlive every draw that uses
  // the state.
  s.bandCorrelation = &opposite;
  s.hoverItem = HitPhasePlot;
  // The pointer's share of the width sets the frequency in the hover text: 20 x 1000^0.3 is about
  // 159 Hz. The probes further down sit at 0.7 of the width, clear of the hover box.
  s.pointerX = P.x + 0.3f * P.w;
  s.pointerY = P.y + 0.8f * P.h;
  meters.level.correlation = -1;
  meters.level.correlationValid = true;
  Draw(s, l, 9, Look(0), "glimra-phase-modern.png", &meters);
  const Rgb out = Look(0).moduleColours[9][22];
  const auto below = canvas->At(int(P.x + 0.7f * P.w), int(P.y + 0.75f * P.h));
  const auto above = canvas->At(int(P.x + 0.7f * P.w), int(P.y + 0.25f * P.h));
  // The same height above and below the zero line is compared, so the fill has to be on the lower
  // side and not merely somewhere in the plot.
  EXPECT_LT(Distance(below, out) + 60, Distance(above, out));
  EXPECT_LT(TextShown("WAITING FOR AUDIO", P.x + P.w / 2, P.y + P.h / 2 - 20, "Saira", 12, 3, 1, Rgb{88, 91, 97}),
            0.2);
  // The hover box: to the right of the pointer, 32 px above it.
  float dw = 0, ew = 0;
  // Text widths need the live drawing context, so they are measured inside a render. That wipes
  // the module picture, as TextShown did before it, and the module is drawn again before the last
  // check.
  canvas->Render([&](NVGcontext* vg) {
    dw = glimra_draw::TextWidth(vg, "Rajdhani", 13, 0.6f, "159 Hz");  // 20 x 1000^0.3
    ew = glimra_draw::TextWidth(vg, "Rajdhani", 13, 0.6f, "-1.00");
  });
  Draw(s, l, 9, Look(0), "glimra-phase-modern.png", &meters);
  // Start of the hover box's text and the middle of its line. The verdict follows the frequency
  // and the correlation, so its x adds both measured widths and 30 px of fixed spacing.
  const float bx = s.pointerX + 14, by = s.pointerY - 32 + 12.5f;
  EXPECT_GT(TextShown("MONO CANCELS", bx + dw + ew + 30, by, "Rajdhani", 11, 0.8f, 0, out), 0.5);
}

TEST_F(ModuleRender, PhaseCorrelationVintageLightsFromTheCentre)
{
  ViewState s = StateWith("T:9;max=-1");
  s.colours = Look(1);
  s.nowSeconds = 500;  // a fresh afterglow
  const BandCorrelationDisplay zero = UniformBands(0);
  s.bandCorrelation = &zero;
  ModuleMeters meters;
  const ViewLayout l = BuildLayout(s);
  Draw(s, l, 9, Look(1), "glimra-phase-vintage.png", &meters);
  const PhaseBandsGeometryResult g = PhaseBandsGeometry(s, l.moduleFrame[9], l.spectrumPlot);
  ASSERT_TRUE(g.vintage);
  // Correlation 0 lights only the centre row (Yellow) of every column.
  const float G = g.plot.h / 21, E = g.plot.w / 31;
  auto led = [&](int n, int r) {
    return canvas->At(int(g.plot.x + (n + 0.5f) * E), int(g.plot.y + g.plot.h - (r + 0.5f) * G));
  };
  // First, middle and last column. The rows probed for darkness are two away from the centre,
  // leaving out its direct neighbours.
  for (int n : {0, 15, 30}) {
    const auto centre = led(n, 10), above = led(n, 12), below = led(n, 8);
    EXPECT_GT(centre[0] + centre[1], 300) << n;
    EXPECT_LT(above[0] + above[1] + above[2], 150) << n;
    EXPECT_LT(below[0] + below[1] + below[2], 150) << n;
  }
}

TEST_F(ModuleRender, LoudnessVintageBarsLightUpToTheLevel)
{
  ViewState s = StateWith("T:1;max=-1");
  s.colours = Look(1);
  s.params[12] = 2;   // EBU R128, -23
  s.params[18] = 36;  // -49 .. -13 LUFS
  const ViewLayout l = BuildLayout(s);
  const ViewRect& R = l.loudnessReadout;
  // The bar's position below is added up for the stacked, non-narrow arrangement and would point
  // elsewhere in any other.
  ASSERT_FALSE(l.loudnessNarrow);
  const VintageLoudnessArrangement a = ArrangeVintageLoudness(R, false);
  ASSERT_TRUE(a.stacked);
  // The momentary bar: LEDs along its middle row, left to right.
  const float barY = R.y + 10 + 18 + a.D + 18 + 10 + 40 + 6 + 20;
  // LEDs of about 7 px between margins of 6 px, at least 8. A readout 292 px wide gives 280 / 7 =
  // 40.
  const int count = std::max(8, int((R.w - 12) / 7));
  const float pitch = (R.w - 12) / float(count);
  // Lit green and yellow LEDs, and lit red ones (the amber target marker is neither).
  auto litLeds = [&](bool red) {
    int lit = 0;
    for (int i = 0; i < count; ++i) {
      const auto p = canvas->At(int(R.x + 6 + (i + 0.5f) * pitch), int(barY + a.B / 2));
      // Red needs strong red with little green; the other count needs green above 150. An amber
      // whose green lies between 100 and 150 meets neither condition.
      lit += red ? p[0] > 200 && p[1] < 100 : p[1] > 150;
    }
    return lit;
  };
  ModuleMeters meters;
  s.nowSeconds = 1000;
  Draw(s, l, 1, Look(1), "glimra-loudness-vintage-silent.png", &meters);
  EXPECT_EQ(litLeds(false) + litLeds(true), 0);
  // At the target the lit count is the target's share of the range, 26 of 36 LU; the maximum lights one red LED.
  meters.loudness.momentary = meters.loudness.shortTerm = meters.loudness.integrated = -23;
  meters.loudness.momentaryMax = -19;
  meters.loudness.range = 5.5;
  meters.loudness.truePeakMax = -3;
  // Three lists of equal length, oldest value first: the ages run from 29.9 s down to 0 in steps
  // of 0.1 s, which fits the 30 s set as the history's length.
  for (int i = 0; i < 300; ++i) {
    meters.loudness.momentaryHistory.push_back(-23 + 4 * float(std::sin(i * 0.05)));
    meters.loudness.shortTermHistory.push_back(-23 + 2 * float(std::sin(i * 0.05)));
    meters.loudness.ages.push_back(float(300 - 1 - i) * 0.1f);
  }
  meters.loudness.historySeconds = 30;
  s.nowSeconds = 2000;
  Draw(s, l, 1, Look(1), "glimra-loudness-vintage.png", &meters);
  // Rounds to the nearest LED. The 26 is the distance from -49 to -23, so 40 LEDs give 28.9 and 29
  // must be lit.
  EXPECT_EQ(litLeds(false), int(std::floor(26.0 / 36 * count + 0.5)));
  // The maximum of -19 lies 4 LU above the target, beyond the lit part of the bar, so its single
  // LED can be counted separately by colour.
  EXPECT_EQ(litLeds(true), 1);
}
