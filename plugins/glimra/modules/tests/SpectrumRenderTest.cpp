// The spectrum, spectrogram and stereo spectrum modules drawn offscreen in both looks from synthetic curves and
// pictures, probed by their pixels; the pictures are also written to the build folder for a look.
#include <gtest/gtest.h>

#include <cmath>

#include "GlimraParams.h"
#include "ModuleCanvas.h"
#include "ModuleDrawers.h"
#include "SpectrumCurveState.h"
#include "SpectrumCurves.h"
#include "VintageKit.h"
#include "VintageSpectrum.h"

using namespace glimra_modules;

namespace {

// Draws modules offscreen and judges them by the pixels left on one canvas that the whole suite
// shares. A test builds its state with StateWith, lays it out with BuildLayout, adds curves or
// meters, calls Draw and then probes with Brightness. Probes therefore read the latest Draw, and
// have to come before the next one.
class SpectrumRender : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    std::string error;
    canvas = glimra::test::ModuleCanvas::Create(900, 420, error).release();
    // Set only when no canvas could be made, so a null canvas implies a reason that SetUp can
    // print.
    if (!canvas) reason = new std::string(error);
  }
  static void TearDownTestSuite()
  {
    delete canvas;
    canvas = nullptr;
  }
  void SetUp() override
  {
    // Skipping here keeps the test body from running, which is why StateWith, Draw and Brightness
    // use the canvas without a check.
    if (!canvas) GTEST_SKIP() << "no GL context: " << *reason;
  }

  // The view takes the canvas's size, so layout coordinates are canvas pixels and can be probed
  // directly. Parameters start at their table defaults; a test overrides just those its probes
  // depend on.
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
  static void Draw(const ViewState& s, const ViewLayout& l, int kind, int look, const char* png,
                   const ModuleMeters* meters = nullptr)
  {
    ColourSettings colours;
    colours.skin = look;
    canvas->Render([&](NVGcontext* vg) { DrawModuleContent(vg, s, l, kind, colours, meters); });
    canvas->Save(std::string(KV_BINARY_DIR) + "/" + png);
  }
  // The sum of the three colour channels, 0 to 765 for 8-bit values: a threshold of 350 means
  // about 117 per channel.
  static int Brightness(int x, int y)
  {
    const auto p = canvas->At(x, y);
    return p[0] + p[1] + p[2];
  }

  static glimra::test::ModuleCanvas* canvas;
  static std::string* reason;
};
glimra::test::ModuleCanvas* SpectrumRender::canvas = nullptr;
std::string* SpectrumRender::reason = nullptr;

// A flat spectrum at -70 dB with a peak of -6 dB at 1 kHz, over n points from 20 Hz to 20 kHz.
SpectrumCurveState PeakAt1k(size_t n)
{
  SpectrumCurveState c;
  for (auto& d : c.display) d.assign(n, -70.0f);
  // The points are spaced evenly in log frequency, and 1 kHz lies log(50) / log(1000) = 0.566 of
  // the way along. With n = 301 that is 0.566 * 300 = 169.9, so k = 170. The seven points k - 3 to
  // k + 3 must fit in the curve, so n has to be at least 7.
  const size_t k = size_t(std::lround(std::log(1000.0 / 20) / std::log(1000.0) * double(n - 1)));
  for (auto& d : c.display)
    for (size_t i = k - 3; i <= k + 3; ++i) d[i] = -6.0f;
  // Copied after the peak is written, so the hold curve has it too.
  c.hold = c.display[0];
  c.meanLevel = -60;
  c.lastChannel = 0;
  return c;
}

}  // namespace

TEST_F(SpectrumRender, SinePeakStandsAtItsFrequencyInBothLooks)
{
  for (int look = 0; look < 2; ++look) {
    ViewState s = StateWith("T:0;max=-1");
    s.params[2] = 0;  // Left
    s.params[9] = 1;  // keyboard shown
    const ViewLayout l = BuildLayout(s);
    const ViewRect& P = l.spectrumPlot;
    const SpectrumCurveState curve = PeakAt1k(size_t(P.w / 2));
    // The state keeps the address of a local, so curve has to outlive the Draw call.
    s.spectrumCurve = &curve;
    Draw(s, l, 0, look, look ? "glimra-spectrum-vintage.png" : "glimra-spectrum-modern.png");
    const int x1k = int(std::lround(FrequencyX(1000, P.x, P.w)));
    if (look == 0) {
      // The curve reaches high over the peak and lies low elsewhere.
      auto topmostBright = [&](int x) {
        // Scans downwards, so a smaller result means a higher curve. A column with nothing bright
        // gives the plot's bottom and so counts as low.
        for (int y = int(P.y); y < int(P.y + P.h); ++y)
          if (Brightness(x, y) > 350) return y;
        return int(P.y + P.h);
      };
      int best = x1k;
      // The curve has one point per two pixels and its position is rounded, so its highest column
      // may be a little beside x1k.
      for (int x = x1k - 6; x <= x1k + 6; ++x)
        if (topmostBright(x) < topmostBright(best)) best = x;
      EXPECT_LT(topmostBright(best), int(P.y + 0.25f * P.h));
      EXPECT_GT(topmostBright(int(FrequencyX(100, P.x, P.w))), int(P.y + 0.6f * P.h));
    } else {
      // The LED column of the 1 kHz band lights up far higher than the 100 Hz band's.
      const float q = P.w / 30;
      auto litLeds = [&](int band) {
        const int x = int(std::lround(P.x + band * q));
        const int d = SpectrumLedsPerColumn(P.h);
        int lit = 0;
        for (int j = 0; j < d; ++j) {
          // The middle of LED j counted from the bottom: with P.h = 300 and d = 30, j = 0 is
          // probed 295 px below the plot's top and j = 29 at 5 px.
          const int y = int(P.y + P.h - (j + 0.5f) * P.h / float(d));
          if (Brightness(x, y) > 250) ++lit;
        }
        return lit;
      };
      EXPECT_GT(litLeds(SpectrumBandOf(1000)), litLeds(SpectrumBandOf(100)) + 10);
    }
  }
}

TEST_F(SpectrumRender, NoCurveStateDrawsTheFrameOnly)
{
  ViewState s = StateWith("T:0;max=-1");
  const ViewLayout l = BuildLayout(s);
  Draw(s, l, 0, 0, "glimra-spectrum-empty.png");
  const ViewRect& P = l.spectrumPlot;
  // A quarter of the way down is the height the 1 kHz peak has to exceed in the test above;
  // without a curve it must stay dark.
  EXPECT_LT(Brightness(int(FrequencyX(1000, P.x, P.w)) + 3, int(P.y + P.h / 4)), 120);
}

TEST_F(SpectrumRender, PicturesShowInTheirPlots)
{
  for (int look = 0; look < 2; ++look) {
    ViewState s = StateWith("T:H(6@0.5,7@0.5);max=-1");
    s.params[45] = 0;  // Sideways
    s.params[39] = 0;  // Classic
    const ViewLayout l = BuildLayout(s);
    ModuleMeters meters;
    // A spectrogram whose newest column is loud in its top half.
    SpectrogramImage& sg = meters.spectrogram;
    Palette grey{};
    for (int i = 0; i < 256; ++i) grey[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    sg.SetColourState(grey, 90, 1.0f);
    // Resize comes before the column is built, because the column's length is taken from sg.F.
    sg.Resize(int(l.spectrogramPlot.w), int(l.spectrogramPlot.h));
    std::vector<float> column(size_t(sg.F), -90.0f);
    for (size_t i = column.size() / 2; i < column.size(); ++i) column[i] = 0;
    // With ten seconds across T columns, 10.0 / T is the time of one column and 50.0 / T that of
    // five. For T = 500 these are 0.02 s and 0.1 s.
    sg.Advance(std::vector<float>(column), 0, 10, 10.0 / sg.T);
    sg.Advance(column, 0, 10, 50.0 / sg.T);  // the five newest columns
    // A stereo spectrum of equal channels: the spot on the centre column.
    StereoSpectrumImage& st = meters.stereoSpectrum;
    st.palette = grey;
    st.thickness = 1;
    st.blur = 0;
    // An odd width gives an exact middle column, index 20 of 41; the 20 rows match the 20 levels
    // per channel passed below.
    st.Resize(41, 20);
    st.Accumulate(std::vector<float>(20, -20.0f), std::vector<float>(20, -20.0f), 60, 0, 0.7);
    Draw(s, l, 6, look, look ? "glimra-spectrogram-vintage.png" : "glimra-spectrogram-modern.png", &meters);
    const ViewRect& A = l.spectrogramPlot;
    EXPECT_GT(Brightness(int(A.x + A.w - 2), int(A.y + A.h / 4)), 400) << look;
    EXPECT_LT(Brightness(int(A.x + A.w - 2), int(A.y + 3 * A.h / 4)), 60) << look;
    // Half the width back lies far outside the few columns advanced, so it is dark even at the
    // loud height.
    EXPECT_LT(Brightness(int(A.x + A.w / 2), int(A.y + A.h / 4)), 60) << look;
    Draw(s, l, 7, look, look ? "glimra-stereo-spectrum-vintage.png" : "glimra-stereo-spectrum-modern.png", &meters);
    const ViewRect& B = l.stereoSpectrumPlot;
    EXPECT_GT(Brightness(int(B.x + B.w / 2), int(B.y + B.h / 2)), 300) << look;
    EXPECT_LT(Brightness(int(B.x + B.w / 6), int(B.y + B.h / 2)), 120) << look;
  }
}
