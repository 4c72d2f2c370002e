// Modules drawn by the whole chain: the plug-in's engine analyses a known signal, its editor (offscreen, with the
// test's clock) moves the meters and draws the modules in each look; probed by pixels.
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "CurvePainting.h"
#include "EditorFixture.h"
#include "HitTest.h"
#include "PhaseCorrelation.h"
#include "VintageSpectrum.h"
#include "VuMeter.h"

using namespace glimra::test;
using namespace glimra_modules;

namespace {

constexpr double kPi = 3.14159265358979323846;

class EngineRender : public EditorFixture {
protected:
  // Plays `seconds` of a 1 kHz sine of peak `amplitude`, or of white noise of that peak (seeded), the right
  // channel times `right`, and waits for the worker to have analysed it.
  void Play(double seconds, double amplitude, double right, bool noise = false)
  {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> white(-1.0, 1.0);
    plug->SetChannelConnections(2, 2);
    std::vector<double> l(512), r(512), o0(512), o1(512);
    double* in[2] = {l.data(), r.data()};
    double* out[2] = {o0.data(), o1.data()};
    const int blocks = int(seconds * 48000 / 512);
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < 512; ++i) {
        l[size_t(i)] = amplitude * (noise ? white(rng) : std::sin(2 * kPi * 1000 * double(played + i) / 48000));
        r[size_t(i)] = right * l[size_t(i)];
      }
      played += 512;
      plug->ProcessBlock(in, out, 512);
      // The ring holds about 1.4 s: the worker keeps up before more is handed over.
      if (b % 32 == 31) WaitForWorker();
    }
    WaitForWorker();
  }
  // The worker is a real thread: a generous deadline rather than a fixed pause.
  void WaitForWorker()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const double wanted = double(played) / 48000 - 0.1;
    while (plug->Analysis().Pending() > 0 || plug->Analysis().CopySnapshot().measuredSeconds < wanted) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the analysis did not catch up";
      std::this_thread::yield();
    }
  }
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

  int64_t played = 0;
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

}  // namespace
