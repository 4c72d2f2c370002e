// The spectrogram and stereo spectrum pictures on synthetic curves: sizes, time steps, colours, spot placement,
// fading and what a settings change keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BoxBlur.h"
#include "GlimraParams.h"
#include "Snapshot.h"
#include "SpectrogramImage.h"
#include "SpectrumCurveState.h"
#include "StereoSpectrumImage.h"
#include "ViewState.h"

using namespace glimra_modules;

namespace {

ViewState DefaultState(const char* layoutText)
{
  ViewState s;
  ModuleLayout layout = ModuleLayout::Empty();
  EXPECT_TRUE(ModuleLayout::Parse(layoutText, layout));
  s.layout = layout;
  const auto& table = GlimraParamTable();
  for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
  return s;
}

ByteRgb PixelOf(const SpectrogramImage& im, int r, int c)
{
  const uint8_t* p = &im.pixels[(size_t(r) * size_t(im.T) + size_t(c)) * 4];
  return {p[0], p[1], p[2]};
}

// A picture of T x F with a grey palette, range 90, contrast Normal.
SpectrogramImage GreyPicture(int T, int F, float contrast = 1.0f)
{
  SpectrogramImage im;
  Palette grey{};
  for (int i = 0; i < 256; ++i) grey[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  im.SetColourState(grey, 90, contrast);
  im.Resize(T, F);
  return im;
}

}  // namespace

TEST(SpectrogramImage, SizeFollowsPlotScaleAndDirection)
{
  struct Case {
    float w, h, scale;
    bool waterfall;
    int T, F;
  } cases[] = {{100, 60, 2, true, 120, 200},   {100, 60, 2, false, 200, 120}, {100, 60, 0.5f, false, 100, 60},
               {100, 60, 9, false, 400, 240},  {1500, 1, 2, false, 2048, 2},  {0, 0, 1, true, 2, 2},
               {100, 60, NAN, false, 100, 60}};
  for (const Case& c : cases) {
    const SpectrogramSize s = SpectrogramSizeFor(c.w, c.h, c.scale, c.waterfall);
    EXPECT_EQ(s.T, c.T) << c.w << "x" << c.h << " at " << c.scale;
    EXPECT_EQ(s.F, c.F) << c.w << "x" << c.h << " at " << c.scale;
  }
  // Switching direction changes the size, which clears the history and asks for a new image.
  SpectrogramImage im = GreyPicture(120, 200);
  im.newImage = false;
  im.Advance(std::vector<float>(200, -10.0f), 0, 10, 1);
  EXPECT_GT(im.history[0], -400);
  EXPECT_TRUE(im.Resize(200, 120));
  EXPECT_TRUE(im.newImage);
  EXPECT_EQ(im.writeColumn, 0);
  for (float v : im.history) ASSERT_EQ(v, SpectrogramImage::kEmpty);
  EXPECT_FALSE(im.Resize(200, 120));
}

TEST(SpectrogramImage, TimeStepsAndGaps)
{
  // 10 s over 500 columns: one column every 0.02 s.
  struct Case {
    double dt;
    int written;
  } cases[] = {{0.01, 0}, {0.02, 1}, {1.0, 50}, {30.0, 500}, {0.0, 0}, {-5.0, 0}, {NAN, 0}};
  for (const Case& c : cases) {
    SpectrogramImage im = GreyPicture(500, 4);
    EXPECT_EQ(im.Advance(std::vector<float>(4, -20.0f), 0, 10, c.dt), c.written) << c.dt;
    EXPECT_EQ(im.writeColumn, c.written % 500) << c.dt;
  }
  // Missed steps are interpolated from the previous column to the new one, the last equal to the new one.
  SpectrogramImage im = GreyPicture(500, 1);
  im.Advance({-80.0f}, 0, 10, 0.02);
  EXPECT_EQ(im.Advance({-40.0f}, 0, 10, 0.08), 4);
  const float expected[5] = {-80, -70, -60, -50, -40};
  for (int c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(im.history[size_t(c)], expected[c]) << c;
  // Row 0 is the highest frequency: the curve's last value.
  SpectrogramImage rows = GreyPicture(10, 3);
  rows.Advance({-90.0f, -60.0f, -30.0f}, 0, 10, 1);
  EXPECT_EQ(rows.history[0], -30.0f);
  EXPECT_EQ(rows.history[2 * 10], -90.0f);
}

TEST(SpectrogramImage, LevelsToPaletteEntriesByContrast)
{
  struct Case {
    float contrast, level;  // level in dB over a floor of -90
    int entry;
  } cases[] = {{1.0f, -90, 0},  {1.0f, 0, 255}, {1.6f, 0, 255}, {2.4f, 0, 255},
               {0.75f, 0, 241}, {1.0f, -45, 128}, {1.0f, 20, 255}, {1.0f, -200, 0}};
  for (const Case& c : cases) {
    SpectrogramImage im = GreyPicture(2, 1, c.contrast);
    im.Advance({c.level}, 0, 10, 10);
    EXPECT_EQ(PixelOf(im, 0, 0).r, c.entry) << c.contrast << " " << c.level;
    EXPECT_EQ(im.pixels[3], 255);
  }
  // The lift stored with a column raises it.
  SpectrogramImage lifted = GreyPicture(2, 1);
  lifted.Advance({-45.0f}, 45, 10, 10);
  EXPECT_EQ(PixelOf(lifted, 0, 0).r, 255);
}

TEST(SpectrogramImage, ColourChangesRepaintFromTheHistory)
{
  SpectrogramImage im = GreyPicture(4, 2);
  im.Advance({-45.0f, -45.0f}, 0, 10, 10);
  EXPECT_EQ(PixelOf(im, 0, 0).r, 128);
  Palette red{};
  for (int i = 0; i < 256; ++i) red[size_t(i)] = {uint8_t(i), 0, 0};
  im.SetColourState(red, 48, 1.0f);  // the cells now lie 3 dB over a floor of -48
  EXPECT_EQ(PixelOf(im, 0, 0), (ByteRgb{16, 0, 0}));
  im.SetColourState(red, 90, 1.0f);
  EXPECT_EQ(PixelOf(im, 0, 0), (ByteRgb{128, 0, 0}));
  // Visible-light rows: quiet cells stay at the plot's dark colour, the loudest turn towards white.
  const std::vector<ByteRgb> rows = VisibleLightRowColours(2, 20000, false);
  SpectrogramImage light = GreyPicture(4, 2);
  light.SetRowColours(rows);
  EXPECT_EQ(PixelOf(light, 0, 0), (ByteRgb{14, 15, 18}));
  light.Advance({0.0f, 0.0f}, 0, 10, 10);
  const ByteRgb loud = PixelOf(light, 0, 3);
  EXPECT_EQ(loud.r, uint8_t((255 - rows[0].r) * 0.45 + rows[0].r));
  EXPECT_EQ(loud.b, uint8_t((255 - rows[0].b) * 0.45 + rows[0].b));
}

TEST(SpectrogramImage, PalettesAndRowColours)
{
  ColourSet set{};
  for (int i = 15; i < 20; ++i) set[size_t(i)] = {uint8_t(10 * i), 0, 0};
  const Palette modern = BuildSpectrogramPalette(set, false);
  EXPECT_EQ(modern[0], (ByteRgb{14, 15, 18}));
  EXPECT_EQ(modern[255], (ByteRgb{190, 0, 0}));
  // Vintage is amber whatever the colour set.
  const Palette vintage = BuildSpectrogramPalette(set, true);
  EXPECT_EQ(vintage, BuildSpectrogramPalette(ColourSet{}, true));
  EXPECT_EQ(vintage[0], (ByteRgb{6, 5, 3}));
  EXPECT_EQ(vintage[255], (ByteRgb{255, 246, 210}));
  const std::vector<ByteRgb> rows = VisibleLightRowColours(3, 20000, false);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], VisibleLightColour(20 * std::pow(1000.0, 0.5)));
  EXPECT_EQ(VisibleLightRowColours(1, 10000, true)[0], VisibleLightColour(100 * std::pow(10.0, 0.1 / 0.35)));
  EXPECT_TRUE(SameColours(rows, VisibleLightRowColours(3, 20000, false)));
  EXPECT_FALSE(SameColours(rows, VisibleLightRowColours(4, 20000, false)));
  EXPECT_FLOAT_EQ(PowerMeanDb(-20, -20), -20);
  EXPECT_NEAR(PowerMeanDb(-20, -200), -23.0103, 1e-3);
}

TEST(SpectrogramImage, UpdateFromTheViewOnASine)
{
  ViewState s = DefaultState("T:6;max=-1");
  s.params[45] = 1;  // Waterfall
  s.params[32] = 4;  // Stereo
  spectrum::Snapshot snap;
  for (auto& spectrum : snap.spectra) std::fill(spectrum.begin(), spectrum.end(), -120.0f);
  // 1 kHz in both channels.
  const size_t bin = size_t(std::lround(1000.0 / (snap.sampleRate / double(snap.fftSize))));
  for (int c = 0; c < 2; ++c) snap.spectra[size_t(c)][bin] = -6.0f;
  SpectrumCurveState curve;
  SpectrogramImage im;
  im.Update(s, curve, snap, 0, 1.0f);
  const ViewRect plot = BuildLayout(s).spectrogramPlot;
  EXPECT_EQ(im.T, int(plot.h));
  EXPECT_EQ(im.F, int(plot.w));
  for (int i = 0; i < 30; ++i) im.Update(s, curve, snap, 0.1, 1.0f);
  // The newest column peaks at the row of 1 kHz.
  const int column = (im.writeColumn + im.T - 1) % im.T;
  int loudest = 0;
  for (int r = 0; r < im.F; ++r)
    if (im.history[size_t(r) * size_t(im.T) + size_t(column)] >
        im.history[size_t(loudest) * size_t(im.T) + size_t(column)])
      loudest = r;
  const double t = (im.F - 1 - loudest) / double(im.F - 1);
  EXPECT_NEAR(20 * std::pow(1000.0, t), 1000, 60);
}

TEST(StereoSpectrumImage, SpotsSitAtTheBalance)
{
  StereoSpectrumImage im;
  im.thickness = 1.0f;
  im.blur = 0;
  im.Resize(41, 3);
  // Rows from the bottom: equal, left only, right only.
  im.Accumulate({-20, -20, -200}, {-20, -200, -20}, 60, 0.0, 0.7);
  auto peakColumn = [&](int row) {
    int best = 0;
    for (int c = 0; c < im.W; ++c)
      if (im.energy[size_t(row * im.W + c)] > im.energy[size_t(row * im.W + best)]) best = c;
    return best;
  };
  EXPECT_EQ(peakColumn(2), 20);
  EXPECT_EQ(peakColumn(1), 0);
  EXPECT_EQ(peakColumn(0), 40);
  EXPECT_FLOAT_EQ(im.energy[size_t(2 * im.W + 20)], 1.0f);
}

TEST(StereoSpectrumImage, IntensityFollowsTheFallingReference)
{
  StereoSpectrumImage im;
  im.thickness = 1.0f;
  im.blur = 0;
  im.Resize(41, 2);
  // The quieter row, 6 dB under the frame's peak, at 0.9 of the range of 60.
  im.Accumulate({-20, -26}, {-20, -26}, 60, 0.0, 0.7);
  EXPECT_NEAR(im.energy[size_t(20)], 0.9f, 1e-5);
  // More than the range under the peak: nothing.
  im.Clear();
  im.Accumulate({-20, -90}, {-20, -90}, 60, 0.0, 0.7);
  EXPECT_EQ(im.energy[size_t(20)], 0.0f);
  // After the loudest row drops by 30 dB the reference falls 6 dB per second.
  im.Clear();
  im.Accumulate({-20, -20}, {-20, -20}, 60, 0.1, 0.7);
  for (int i = 0; i < 10; ++i) im.Accumulate({-50, -50}, {-50, -50}, 60, 0.1, 0.7);
  EXPECT_NEAR(im.reference, -20 - 6 + 10 * std::log10(2.0), 1e-4);
  for (int i = 0; i < 40; ++i) im.Accumulate({-50, -50}, {-50, -50}, 60, 0.1, 0.7);
  EXPECT_NEAR(im.reference, -50 + 10 * std::log10(2.0), 1e-4);
}

TEST(StereoSpectrumImage, SilenceDrawsNothing)
{
  // With nothing playing the curves sit at -200 dB (or stop just above it as they fall): no row may become the
  // frame's loudest and draw a bright line at the centre, however far the reference has fallen. A quiet signal
  // still shows.
  struct Case {
    float level;
    bool drawn;
  } cases[] = {{-200.0f, false}, {-199.9994f, false}, {-120.0f, true}};
  for (const Case& c : cases) {
    for (bool glow : {false, true}) {
      StereoSpectrumImage im;
      im.thickness = 1.0f;
      im.blur = 0;
      im.glowStyle = glow;
      im.Resize(41, 3);
      const std::vector<float> levels(3, c.level);
      for (int frame = 0; frame < 60; ++frame) {
        if (glow) im.AccumulateGlow(levels, levels, 60, 1.0, 0.7);
        else im.Accumulate(levels, levels, 60, 1.0, 0.7);
      }
      double sum = 0;
      for (float e : im.energy) sum += e;
      EXPECT_EQ(sum > 0, c.drawn) << c.level << (glow ? " glow" : " classic");
    }
  }
}

TEST(StereoSpectrumImage, SizesAndSettingChanges)
{
  struct Case {
    float w, h;
    bool glow;
    float t;
    int W, H;
  } cases[] = {{300, 200, false, 1.0f, 100, 100}, {900, 4000, false, 1.0f, 160, 1024}, {30, 2, false, 1, 24, 2},
               {300, 200, true, 1.0f, 200, 100},  {300, 200, true, 0.45f, 444, 222},  {3000, 200, true, 1, 512, 100},
               {10, 200, true, 1.7f, 48, 58}};
  for (const Case& c : cases) {
    const StereoSpectrumSize s = StereoSpectrumSizeFor(c.w, c.h, c.glow, c.t);
    EXPECT_EQ(s.W, c.W) << c.w << "x" << c.h;
    EXPECT_EQ(s.H, c.H) << c.w << "x" << c.h;
  }
  ViewState s = DefaultState("T:7;max=-1");
  spectrum::Snapshot snap;
  for (int c = 0; c < 2; ++c) std::fill(snap.spectra[size_t(c)].begin(), snap.spectra[size_t(c)].end(), -30.0f);
  SpectrumCurveState curve;
  StereoSpectrumImage im;
  s.params[39] = 1;  // Glow
  for (int i = 0; i < 5; ++i) im.Update(s, curve, snap, 0.05);
  ASSERT_TRUE(im.glowStyle);
  EXPECT_GT(im.rowAverage[0], 0);
  double sum = 0;
  for (float e : im.energy) sum += e;
  EXPECT_GT(sum, 0);
  // Blur only repaints; the style switch clears.
  s.params[53] = 4;
  const std::vector<uint8_t> before = im.pixels;
  im.Update(s, curve, snap, 0.0);
  EXPECT_EQ(im.blur, 4);
  EXPECT_NE(im.pixels, before);
  sum = 0;
  for (float e : im.energy) sum += e;
  EXPECT_GT(sum, 0);
  snap.spectra[0].assign(snap.spectra[0].size(), -240.0f);
  snap.spectra[1].assign(snap.spectra[1].size(), -240.0f);
  s.params[39] = 0;
  im.Update(s, curve, snap, 0.0);
  EXPECT_FALSE(im.glowStyle);
  for (double a : im.rowAverage) ASSERT_EQ(a, 0.0);  // cleared; the classic spots keep no averages
}

TEST(StereoSpectrumImage, GlowPixelsFollowTheFalloffAndEmptyCellsKeepTheBase)
{
  // Every pixel against 255 - (255 - b) e^-y worked out directly in double, for a row of cells from faint to
  // saturated, without blur and at Blur Max; the halo's rounding must not darken the empty cells below the base.
  struct Case {
    int blur;
    double gain;  // halo gain
  } cases[] = {{0, 0}, {4, 1.6}};
  constexpr int kW = 120, kH = 6;
  for (const Case& c : cases) {
    StereoSpectrumImage im;
    im.glowStyle = true;
    im.blur = c.blur;
    im.base = {60, 200, 255};
    im.hotColour = {255, 120, 40};
    im.Resize(kW, kH);
    for (int j = 0; j < 12; ++j) {
      im.energy[size_t(2 * kW + 10 + j)] = float(0.0007 * std::pow(1.9, j));  // up to 0.81
      im.hot[size_t(2 * kW + 16 + j)] = float(0.37 * (j % 5) + 0.011);
    }
    im.RepaintGlow();
    std::vector<float> blurredEnergy(im.energy.size(), 0.0f), blurredHot(im.hot.size(), 0.0f);
    if (c.blur > 0) {
      BoxBlur(im.energy.data(), blurredEnergy.data(), kW, kH, 10, 5);  // 2.4 x max(120 div 28, 2), 2 x 2.4
      BoxBlur(im.hot.data(), blurredHot.data(), kW, kH, 10, 5);
    }
    const double base[3] = {14, 15, 18};
    const uint8_t baseColour[3] = {60, 200, 255}, hotColour[3] = {255, 120, 40};
    for (size_t i = 0; i < im.energy.size(); ++i) {
      const double A = std::max(blurredEnergy[i] * 1.8 * c.gain + im.energy[i], 0.0);
      const double B = std::max(blurredHot[i] * 2.2 * c.gain + im.hot[i], 0.0);
      const double white = std::max(A + B - 1.2, 0.0) * 0.25;
      for (int k = 0; k < 3; ++k) {
        const double glow = 1 - std::exp(-1.4 * (white + (B * hotColour[k] + A * baseColour[k]) / 255));
        const int want = int(std::clamp((1 - glow) * base[k] + 255 * glow, 0.0, 255.0));
        ASSERT_NEAR(im.pixels[i * 4 + size_t(k)], want, 1) << "blur " << c.blur << " cell " << i << " channel " << k;
      }
      ASSERT_EQ(im.pixels[i * 4 + 3], 255);
    }
    for (int r = 0; r < kH; ++r)
      for (int x = 40; x < kW; ++x) {
        const uint8_t* px = &im.pixels[size_t(r * kW + x) * 4];
        ASSERT_EQ((ByteRgb{px[0], px[1], px[2]}), (ByteRgb{14, 15, 18})) << "blur " << c.blur << " " << r << ", " << x;
      }
  }
}
