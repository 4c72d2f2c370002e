// The texts of the spectrogram and stereo spectrum readouts under the pointer.
#include <gtest/gtest.h>

#include "GlimraParams.h"
#include "PlotReadouts.h"
#include "StereoSpectrumScales.h"

using namespace glimra_modules;

namespace {

ViewState Defaults()
{
  ViewState s;
  const auto& table = GlimraParamTable();
  for (int i = 0; i < kGlimraNumParams; ++i) s.params[i] = table[size_t(i)].defaultValue;
  s.params[10] = 440;
  return s;
}

}  // namespace

TEST(SpectrogramReadout, AgeAndFrequencyByDirection)
{
  ViewState s = Defaults();
  const ViewRect plot{100, 50, 400, 200};
  s.params[31] = 1;  // 10 s
  s.params[45] = 0;  // Sideways: frequency upwards, newest at the right
  PlotReadoutTexts t = SpectrogramReadoutTexts(s, nullptr, plot, 499.9f, 250);
  EXPECT_EQ(t.fourth, "now");
  EXPECT_EQ(t.frequency, "20 Hz");
  EXPECT_EQ(t.third, "-- dB");
  t = SpectrogramReadoutTexts(s, nullptr, plot, 100, 50);
  EXPECT_EQ(t.fourth, "-10.0 s");
  EXPECT_EQ(t.frequency, "20.00 kHz");
  // Waterfall: frequency to the right, age downwards.
  s.params[45] = 1;
  t = SpectrogramReadoutTexts(s, nullptr, plot, 100, 150);
  EXPECT_EQ(t.frequency, "20 Hz");
  EXPECT_EQ(t.fourth, "-5.0 s");
  t = SpectrogramReadoutTexts(s, nullptr, plot, 300, 50);
  EXPECT_EQ(t.frequency, "632 Hz");
  EXPECT_EQ(t.fourth, "now");
}

TEST(SpectrogramReadout, StoredLevelOfTheCellUnderThePointer)
{
  ViewState s = Defaults();
  s.params[45] = 0;
  s.params[31] = 0;  // 5 s
  SpectrogramImage im;
  im.Resize(4, 3);
  im.Advance({-60, -50, -40}, 0, 5, 1.25);  // one column: rows top down -40, -50, -60
  im.Advance({-30, -20, -10}, 0, 5, 1.25);  // the newest column
  const ViewRect plot{0, 0, 40, 30};
  EXPECT_EQ(SpectrogramReadoutTexts(s, &im, plot, 39.9f, 0).third, "-10.0 dB");   // newest, top row
  EXPECT_EQ(SpectrogramReadoutTexts(s, &im, plot, 39.9f, 29.9f).third, "-30.0 dB");
  EXPECT_EQ(SpectrogramReadoutTexts(s, &im, plot, 26, 0).third, "-40.0 dB");       // one step back
  EXPECT_EQ(SpectrogramReadoutTexts(s, &im, plot, 0, 0).third, "-- dB");           // never written
}

TEST(StereoSpectrumReadout, BalanceNoteAndFrequency)
{
  ViewState s = Defaults();
  const ViewRect plot{0, 0, 200, 100};
  struct Case {
    float px;
    const char* balance;
  } cases[] = {{100, "C"}, {199.99f, "R only"}, {0, "L only"}};
  for (const Case& c : cases) EXPECT_EQ(StereoSpectrumReadoutTexts(s, plot, c.px, 50).third, c.balance) << c.px;
  // +6 dB to the right sits at the warped position of that ratio.
  const double x = 100 + StereoWarp(StereoPositionOfBalance(6)) * 100;
  EXPECT_EQ(StereoSpectrumReadoutTexts(s, plot, float(x), 50).third, "R +6.0 dB");
  EXPECT_NEAR(StereoBalanceAt(plot, float(x)), 6.0, 0.01);
  // The frequency runs upwards on the stereo axis; 440 Hz reads A4 +0.
  const float y440 = float(100 - StereoFrequencyAxis().PositionOf(440) * 100);
  const PlotReadoutTexts t = StereoSpectrumReadoutTexts(s, plot, 100, y440);
  EXPECT_EQ(t.frequency, "440 Hz");
  EXPECT_EQ(t.note, "A4 +0");
  EXPECT_EQ(StereoSpectrumReadoutTexts(s, plot, 100, 0).frequency, "10.00 kHz");
}
