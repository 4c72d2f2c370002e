// The phase correlation module's band sums, weights, mono texts and history picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Goniometer.h"
#include "PhaseCorrelation.h"

using namespace glimra_modules;

namespace {

// Every band at equal power with the given cross term: correlation c throughout.
BandCorrelationDisplay Uniform(double c, double power = 1e-3)
{
  BandCorrelationDisplay d;
  for (int b = 0; b < BandCorrelationDisplay::kBands; ++b) {
    d.cross[b] = c * power;
    d.powerL[b] = d.powerR[b] = power;
    d.correlation[b] = float(c);
    d.level[b] = float(10 * std::log10(power));
    d.lowest[b] = float(c);
  }
  d.maxLevel = float(10 * std::log10(power));
  d.initialised = true;
  return d;
}

}  // namespace

TEST(PhaseCorrelation, ThirdOctaveSumsAndQuietBands)
{
  struct Case {
    double c, power, correlation;
  } cases[] = {{-1, 1e-3, -1}, {0.25, 1e-3, 0.25}, {-1, 1e-11, 1}, {-1, 0, 1}};  // too quiet reads +1
  for (const Case& k : cases) {
    const BandCorrelationDisplay d = Uniform(k.c, k.power);
    for (int j : {0, 15, 30}) EXPECT_NEAR(ThirdOctaveOf(d, j).correlation, k.correlation, 1e-9) << k.c << " " << j;
  }
  BandCorrelationDisplay d = Uniform(0.5);
  d.lowest[61] = -0.6f;  // inside third-octave band 15 (bands 58..61)
  EXPECT_FLOAT_EQ(float(ThirdOctaveOf(d, 15).lowest), -0.6f);
  EXPECT_EQ(ThirdOctaveOf(d, 16).lowest, 0.5);
  EXPECT_EQ(ThirdOctaveOf(Uniform(1, 0), 3).level, -200);

  EXPECT_EQ(PhaseLevelWeight(-20, -2), 1.0);    // 18 dB below the loudest
  EXPECT_EQ(PhaseLevelWeight(-120, -2), 0.12);  // faint but visible
  EXPECT_NEAR(PhaseLevelWeight(-38, -2), 0.5, 1e-12);
}

TEST(PhaseCorrelation, MonoText)
{
  struct Case {
    double v;
    const char* text;
  } cases[] = {{-0.995, "MONO CANCELS"}, {-1, "MONO CANCELS"}, {1, "MONO +0.0 dB"}, {0, "MONO -3.0 dB"},
               {-0.5, "MONO -6.0 dB"}};
  for (const Case& k : cases) {
    char text[32];
    FormatMonoText(k.v, text, sizeof text);
    EXPECT_STREQ(text, k.text) << k.v;
  }
}

TEST(PhaseCorrelation, HistoryPictureNewestOnTopUnfilledRowsPlain)
{
  ColourSettings colours;
  const ColourSet& set = colours.moduleColours[9];
  BandCorrelationDisplay d = Uniform(1);
  // Two rows held: the newest out of phase at position 5, the one before in phase.
  d.historyPos = 5;
  d.historyCount = 2;
  for (int j = 0; j < BandCorrelationDisplay::kBands; ++j) {
    d.correlationHistory[size_t(5 * 120 + j)] = -1;
    d.correlationHistory[size_t(4 * 120 + j)] = 1;
    d.levelHistory[size_t(5 * 120 + j)] = d.levelHistory[size_t(4 * 120 + j)] = d.maxLevel;
  }
  PhaseHistoryImage img;
  FillPhaseHistoryImage(img, d, set, {20, 22, 26});
  auto pixel = [&](int row, int column) {
    const uint8_t* p = &img.pixels[(size_t(row) * 120 + size_t(column)) * 4];
    return ::Rgb{p[0], p[1], p[2]};
  };
  const ::Rgb out = set[22], in = set[20];
  // Out of phase is bright: e = 1; in phase dim: e = 0.16.
  EXPECT_EQ(pixel(0, 60), out);
  EXPECT_EQ(pixel(1, 60), (::Rgb{uint8_t(std::lround(in.r * 0.16 + 20 * 0.84)), uint8_t(std::lround(in.g * 0.16 + 22 * 0.84)),
                                 uint8_t(std::lround(in.b * 0.16 + 26 * 0.84))}));
  EXPECT_EQ(pixel(2, 60), (::Rgb{20, 22, 26}));
  EXPECT_EQ(pixel(159, 0), (::Rgb{20, 22, 26}));
  EXPECT_EQ(img.pixels[3], 255);
}
