// Modules drawn by the whole chain: the plug-in's engine analyses a known signal, its editor (offscreen, with the
// test's clock) moves the meters and draws the modules in each look; probed by pixels.
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "EditorFixture.h"
#include "HitTest.h"
#include "ModuleCanvas.h"
#include "ModuleDrawers.h"
#include "PhaseCorrelation.h"
#include "SpectrumCurves.h"
#include "TenModuleLayout.h"
#include "VintageSpectrum.h"
#include "VuMeter.h"

using namespace glimra::test;
using namespace glimra_modules;

namespace {

class EngineRender : public EditorFixture {
protected:
  // Frames at 20 per second of the test's clock, so meters and curves settle.
  void Frames(int n)
  {
    for (int i = 0; i < n; ++i) {
      clock += 0.05;
      Render();
    }
  }
  void SetLook(int look) { ColourSettingsInstance().skin = look; }
  int Brightness(float x, float y)
  {
    const auto p = At(x, y);
    return p[0] + p[1] + p[2];
  }
  // The editor's window against the same frame drawn whole offscreen, but for the curves' rounding: they come in over
  // the backdrop pixel by pixel instead of as an image, a step or two apart along their edges (at most `rounded`
  // pixels more than one apart).
  void ExpectWindowShowsWholeFrame(glimra::test::ModuleCanvas& canvas, size_t rounded, const std::string& what)
  {
    const std::vector<uint8_t> window = editor->Pixels();
    canvas.Render([&](NVGcontext* vg) {
      nvgBeginPath(vg);
      nvgRect(vg, 0, 0, 1100, 640);
      nvgFillColor(vg, nvgRGB(16, 17, 19));
      nvgFill(vg);
      glimra_modules::SetFrameMeters(&View().Meters());
      DrawAnalyzerFrame(vg, S());
      glimra_modules::SetFrameMeters(nullptr);
    });
    int worst = 0;
    size_t differing = 0;
    for (int y = 0; y < 640; ++y)
      for (int x = 0; x < 1100; ++x) {
        if (x >= 1100 - 24 && y >= 640 - 24) continue;  // the corner grip is a control of its own
        const size_t i = (size_t(y) * 1100 + size_t(x)) * 4;
        const auto whole = canvas.At(x, y);
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(window[i + size_t(k)]) - int(whole[size_t(k)])));
        worst = std::max(worst, d);
        differing += d > 1;
      }
    EXPECT_LE(worst, 3) << what;
    EXPECT_LT(differing, rounded) << what;
  }

};

TEST_F(EngineRender, SpectrumPeakStandsAtTheSineInBothLooks)
{
  for (int look = 0; look < 2; ++look) {
    SetLook(look);
    SetLayout("T:0;max=-1");
    Play(look == 0 ? 0.6 : 0.2, 0.5, 1);
    Frames(12);
    const ViewRect P = Layout().spectrumPlot;
    ASSERT_GT(P.w, 100);
    if (look == 0) {
      auto topmostBright = [&](int x) {
        for (int y = int(P.y); y < int(P.y + P.h); ++y)
          if (Brightness(float(x), float(y)) > 350) return y;
        return int(P.y + P.h);
      };
      const int x1k = int(std::lround(FrequencyX(1000, P.x, P.w)));
      int best = x1k;
      for (int x = x1k - 6; x <= x1k + 6; ++x)
        if (topmostBright(x) < topmostBright(best)) best = x;
      EXPECT_LT(topmostBright(best), int(P.y + 0.3f * P.h));
      EXPECT_GT(topmostBright(int(FrequencyX(100, P.x, P.w))), int(P.y + 0.5f * P.h));
    } else {
      const float q = P.w / 30;
      const int d = SpectrumLedsPerColumn(P.h);
      auto litLeds = [&](int band) {
        int lit = 0;
        for (int j = 0; j < d; ++j)
          lit += Brightness(std::round(P.x + float(band) * q), P.y + P.h - (float(j) + 0.5f) * P.h / float(d)) > 250;
        return lit;
      };
      EXPECT_GT(litLeds(SpectrumBandOf(1000)), litLeds(SpectrumBandOf(100)) + 10);
    }
  }
}

TEST_F(EngineRender, VuNeedleFollowsTheSineInBothLooks)
{
  SetLayout("T:2;max=-1");
  Play(0.6, 0.5, 1);
  for (int look = 0; look < 2; ++look) {
    SetLook(look);
    Frames(20);
    const ViewLayout l = Layout();
    // The VU reads a sine at its peak level (its RMS + 3 dB): -6 dBFS, 12 VU over the -18 dBFS reference, so the
    // needle rests against the top of the scale.
    EXPECT_NEAR(S().vuLevel[0], 20 * std::log10(0.5), 0.5);
    const VuDial dial = VuDialOf(l.vuFaces[0].x, l.vuFaces[0].y, l.vuFaces[0].w, l.vuFaces[0].h);
    auto point = [&](double position) {
      const float phi = VuNeedleAngle(position), r = 0.88f * dial.s * 0.75f;
      return At(dial.cx + r * std::sin(phi), dial.cy - r * std::cos(phi));
    };
    const auto needle = point(S().vuNeedle[0]), rest = point(0);
    const int contrast = std::abs(needle[0] - rest[0]) + std::abs(needle[1] - rest[1]) + std::abs(needle[2] - rest[2]);
    EXPECT_GT(contrast, 100) << "look " << look;
  }
}

TEST_F(EngineRender, OppositeChannelsCancelInBothLooks)
{
  SetLayout("T:9;max=-1");
  SetLook(0);
  Frames(2);
  Play(1.0, 0.5, -1, true);
  Frames(20);
  const ViewRect P = Layout().phasePlot;
  // Modern: the curve at -1 in every band fills the area under the zero line in the out-of-phase colour.
  const Rgb out = ColourSettingsInstance().moduleColours[9][22];
  auto distance = [&](float x, float y) {
    const auto p = At(x, y);
    return std::abs(p[0] - out.r) + std::abs(p[1] - out.g) + std::abs(p[2] - out.b);
  };
  EXPECT_LT(distance(P.x + 0.6f * P.w, P.y + 0.75f * P.h) + 60, distance(P.x + 0.6f * P.w, P.y + 0.25f * P.h));

  // Vintage: every column lights its lowest LED, none above the centre.
  SetLook(1);
  Frames(3);
  const PhaseBandsGeometryResult g = PhaseBandsGeometry(S(), Layout().moduleFrame[9], Layout().spectrumPlot);
  ASSERT_TRUE(g.vintage);
  const float G = g.plot.h / 21, E = g.plot.w / 31;
  auto led = [&](int n, int row) { return Brightness(g.plot.x + (float(n) + 0.5f) * E, g.plot.y + g.plot.h - (float(row) + 0.5f) * G); };
  for (int n : {10, 20}) {
    EXPECT_GT(led(n, 0), 200) << n;
    EXPECT_LT(led(n, 15), 150) << n;
  }
}

// The editor's window draws its frame in two passes: the still parts into a backdrop it keeps, then what moves over
// it (the spectrum's curves painted in software). The picture is the one frame drawn whole, all modules in both
// looks, the pointer over the spectrum (its readout and keyboard) and the average shown, but for the curves'
// rounding: they come in over the backdrop pixel by pixel instead of as an image.
TEST_F(EngineRender, TheWindowsTwoPassesShowTheWholeFrame)
{
  std::string error;
  auto canvas = glimra::test::ModuleCanvas::Create(1100, 640, error);
  if (!canvas) GTEST_SKIP() << "no GL context: " << error;
  SetLayout(kTenModuleLayout);
  plug->GetParam(40)->Set(2);  // the spectrum's average shown
  for (int look = 0; look < 2; ++look) {
    SetLook(look);
    Frames(2);
    Play(0.8, 0.4, 0.7, true);
    Frames(10);
    const ViewRect P = Layout().spectrumPlot;
    G().OnMouseOver(P.x + 0.3f * P.w, P.y + 0.4f * P.h, {});
    Frames(1);
    ExpectWindowShowsWholeFrame(*canvas, 200, "look " + std::to_string(look));
  }
}

// The painted curves go into the window's picture only from the highest row this frame's or the last frame's painting
// reached: where a loud curve stood before a quiet one, the window shows the plot again, as a whole frame draws it.
TEST_F(EngineRender, AFallingCurveLeavesTheWindowAsAWholeFrameDrawsIt)
{
  std::string error;
  auto canvas = glimra::test::ModuleCanvas::Create(1100, 640, error);
  if (!canvas) GTEST_SKIP() << "no GL context: " << error;
  SetLayout("T:0;max=-1");
  plug->GetParam(7)->Set(0);  // no peak hold: the curve falls with the level
  SetLook(0);
  Frames(2);
  Play(0.8, 0.7, 1, true);
  Frames(10);
  for (double level : {0.05, 0.002}) {
    Play(0.8, level, 1, true);
    Frames(10);
    // Two long curves along the whole plot: more edge pixels to round than in the ten modules' small plot.
    ExpectWindowShowsWholeFrame(*canvas, 2000, "level " + std::to_string(level));
  }
}

}  // namespace
