// The goniometer's glow picture: where samples land, what glows hot, how it fades and what stays transparent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "BoxBlur.h"
#include "GoniometerImage.h"

using namespace glimra_modules;

TEST(GoniometerImage, SideFromThePlotAndTheThickness)
{
  struct Case {
    float plot, thickness;
    int side;
  } cases[] = {{300, 1.0f, 200}, {300, 1.7f, 117}, {30, 1.0f, 32}, {2000, 0.45f, 512}, {NAN, 1.0f, 32}};
  for (const Case& c : cases) EXPECT_EQ(GoniometerImage::SideFor(c.plot, c.thickness), c.side) << c.plot;
  EXPECT_NEAR(GoniometerFadeSeconds(0, 3), 0.072, 1e-12);  // Short, Fast
  EXPECT_NEAR(GoniometerFadeSeconds(2, 0), 1.98, 1e-12);   // Long, Very Slow
}

namespace {

GoniometerImage Fresh(int side, int blur = 0)
{
  GoniometerImage img;
  img.Resize(side);
  img.blur = blur;
  img.base = {60, 220, 120};
  img.hotColour = {255, 200, 80};
  return img;
}

double ColumnSum(const std::vector<float>& cells, int side, int x)
{
  double sum = 0;
  for (int y = 0; y < side; ++y) sum += cells[size_t(y * side + x)];
  return sum;
}

}  // namespace

TEST(GoniometerImage, MonoStandsOppositeLies)
{
  GoniometerImage mono = Fresh(64);
  std::vector<float> pairs;
  for (int i = 0; i < 200; ++i) {
    const float v = 0.8f * float(std::sin(0.1 * i));
    pairs.insert(pairs.end(), {v, v});
  }
  mono.Update(pairs, 1, 0, 0.35);
  const double total = std::accumulate(mono.energy.begin(), mono.energy.end(), 0.0) +
                       std::accumulate(mono.hot.begin(), mono.hot.end(), 0.0);
  ASSERT_GT(total, 0);
  EXPECT_NEAR(ColumnSum(mono.energy, 64, 32) + ColumnSum(mono.hot, 64, 32), total, 1e-3 * total);

  GoniometerImage opposite = Fresh(64);
  for (size_t i = 1; i < pairs.size(); i += 2) pairs[i] = -pairs[i];
  opposite.Update(pairs, 1, 0, 0.35);
  double row = 0;
  for (int x = 0; x < 64; ++x) row += opposite.energy[size_t(32 * 64 + x)] + opposite.hot[size_t(32 * 64 + x)];
  EXPECT_GT(row, 0.999 * (std::accumulate(opposite.energy.begin(), opposite.energy.end(), 0.0) +
                          std::accumulate(opposite.hot.begin(), opposite.hot.end(), 0.0)));
}

TEST(GoniometerImage, LoudTransientsGlowHot)
{
  // With the running level held (dt 0), a sample 11 dB above it is all hot and one 5 dB above none.
  struct Case {
    double dbAboveRms;
    bool hot;
  } cases[] = {{11, true}, {5, false}};
  for (const Case& c : cases) {
    GoniometerImage img = Fresh(64);
    img.meanSquare = 0.01;  // RMS 0.1
    const float peak = float(0.1 * std::pow(10.0, c.dbAboveRms / 20));
    img.Update({peak, peak}, 1, 0, 0.35);
    const double energy = std::accumulate(img.energy.begin(), img.energy.end(), 0.0);
    const double hot = std::accumulate(img.hot.begin(), img.hot.end(), 0.0);
    EXPECT_NEAR(c.hot ? hot : energy, 0.2, 1e-6) << c.dbAboveRms;  // one lone pair weighs 0.2
    EXPECT_EQ(c.hot ? energy : hot, 0.0) << c.dbAboveRms;
  }
}

TEST(GoniometerImage, NearNeighboursAreJoinedFarOnesNot)
{
  auto between = [](float gapLeft) {
    GoniometerImage img = Fresh(200);
    // Two side-only points on the horizontal line, 2 x gap x scale cells apart.
    img.Update({-gapLeft, gapLeft, gapLeft, -gapLeft}, 1, 0, 0.35);
    return img.energy[size_t(100 * 200 + 100)] + img.hot[size_t(100 * 200 + 100)];
  };
  // About 48.6 cells per unit: +-0.05 lie 9.7 cells apart (below 0.06 x 200, joined), +-0.07 13.6 (left apart).
  EXPECT_GT(between(0.05f), 0.0f);
  EXPECT_EQ(between(0.07f), 0.0f);
}

TEST(GoniometerImage, FadesAndTurnsTransparent)
{
  GoniometerImage img = Fresh(64, 2);
  img.Update({0.3f, 0.3f}, 1, 0, 0.35);
  int lit = 0;
  for (size_t i = 0; i < img.energy.size(); ++i) lit += img.pixels[i * 4 + 3] > 0;
  EXPECT_GT(lit, 4);  // the blur spreads the dot into a halo
  // Ten fade times later nothing reaches 1/255 in any channel.
  img.Update({}, 1, 10 * 0.35, 0.35);
  for (size_t i = 0; i < img.energy.size(); ++i) ASSERT_EQ(img.pixels[i * 4 + 3], 0) << i;
  // A resize clears the picture.
  img.Resize(80);
  EXPECT_EQ(img.pixels.size(), size_t(80 * 80 * 4));
}

TEST(GoniometerImage, PixelsFollowTheFalloffAndFaintOnesKeepTheirColour)
{
  // Every pixel against c_k = 1 - e^-y_k worked out directly in double, without blur and at Blur Medium: the colour
  // at full brightness and the intensity in alpha; below 1/255 transparent with its old colour bytes.
  struct Case {
    int blur, radius;
    double gain;
  } cases[] = {{0, 0, 0}, {2, 2, 1.0}};  // Medium: 1.0 x max(64 div 56, 2)
  for (const Case& c : cases) {
    GoniometerImage img = Fresh(64, c.blur);
    for (int j = 0; j < 14; ++j) {
      img.energy[size_t(20 * 64 + 4 + 4 * j)] = float(0.0002 * std::pow(2.0, j));  // up to 1.6
      img.hot[size_t(40 * 64 + 4 + 4 * j)] = float(0.05 * (j % 7));
    }
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
      img.pixels[i] = 7;
      img.pixels[i + 1] = 8;
      img.pixels[i + 2] = 9;
    }
    img.Repaint();
    std::vector<float> blurredEnergy(img.energy.size(), 0.0f), blurredHot(img.hot.size(), 0.0f);
    if (c.blur > 0) {
      BoxBlur(img.energy.data(), blurredEnergy.data(), 64, 64, c.radius, c.radius);
      BoxBlur(img.hot.data(), blurredHot.data(), 64, 64, c.radius, c.radius);
    }
    const double base[3] = {60, 220, 120}, hot[3] = {255, 200, 80};
    int lit = 0;
    for (size_t i = 0; i < img.energy.size(); ++i) {
      const double B = std::max(img.energy[i] + blurredEnergy[i] * 1.1 * c.gain, 0.0);
      const double A = std::max(img.hot[i] + blurredHot[i] * 1.6 * c.gain, 0.0);
      const double white = std::max(A + B - 1.2, 0.0) * 0.25;
      double glow[3], m = 0;
      for (int k = 0; k < 3; ++k) {
        glow[k] = 1 - std::exp(-1.4 * ((hot[k] * A + base[k] * B) / 255 + white));
        m = std::max(m, glow[k]);
      }
      const uint8_t* px = &img.pixels[i * 4];
      if (m < 1.0 / 255) {
        ASSERT_LE(px[3], 1) << "blur " << c.blur << " cell " << i;
        if (px[3] == 0) {
          ASSERT_EQ((std::vector<int>{px[0], px[1], px[2]}), (std::vector<int>{7, 8, 9})) << i;
        }
        continue;
      }
      ++lit;
      ASSERT_NEAR(px[3], int(std::min(255 * m, 255.0)), 1) << "blur " << c.blur << " cell " << i;
      for (int k = 0; k < 3; ++k)
        ASSERT_NEAR(px[k], int(std::min(255 * glow[k] / m, 255.0)), 1) << "blur " << c.blur << " cell " << i;
      // The brightest channel is full, not a rounding below it.
      ASSERT_EQ(std::max({px[0], px[1], px[2]}), 255) << "blur " << c.blur << " cell " << i;
    }
    EXPECT_GT(lit, 20) << c.blur;
  }
}

TEST(GoniometerImage, FadedCellsStopAtZeroBeforeTurningSubnormal)
{
  // A quiet picture's cells fade towards the subnormal floats, which are slow to work with; far below anything
  // shown they become exactly 0 instead.
  GoniometerImage img = Fresh(32);
  img.energy[0] = 5e-20f;
  img.hot[1] = 1.5e-20f;
  img.Repaint();  // cells written directly
  for (int frame = 0; frame < 4; ++frame) {
    img.Update({}, 1, 0.35 * std::log(2.0), 0.35);  // halves every cell
    for (const std::vector<float>* cells : {&img.energy, &img.hot})
      for (float v : *cells) ASSERT_TRUE(v == 0.0f || v >= 1e-20f) << v << " after frame " << frame;
  }
  img.energy[0] = 5e-20f;
  img.Repaint();
  img.Update({}, 1, 0.35 * std::log(2.0), 0.35);
  EXPECT_NEAR(img.energy[0], 2.5e-20f, 1e-26);
}
