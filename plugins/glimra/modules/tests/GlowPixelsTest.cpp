// The shared work of the two glow pictures: pixels looked up by level against worked out, and pictures painted frame
// by frame (touching only rows' lit parts) against the same cells painted whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "GlowPixels.h"
#include "GoniometerImage.h"
#include "StereoSpectrumImage.h"

using namespace glimra_modules;

namespace {

// 255 - (255 - 20) e^-y per channel, as the stereo spectrum's pixels; transparent (0) when no channel shows, so the
// lookup's keeping of colour bytes can be seen.
void TestBytes(const float* red, const float* green, const float* blue, int count, uint8_t* out)
{
  for (int j = 0; j < count; ++j) {
    const float f[3] = {red[j], green[j], blue[j]};
    uint8_t px[4] = {0, 0, 0, 255};
    bool shows = false;
    for (int k = 0; k < 3; ++k) {
      px[k] = uint8_t(std::clamp(int(255.0f - 235.0f * f[k]), 0, 255));
      shows = shows || px[k] > 20;
    }
    if (!shows) std::memset(px, 0, 4);
    std::memcpy(out + 4 * j, px, 4);
  }
}

}  // namespace

TEST(GlowTable, LooksUpWhatTheFalloffsGiveWithinOneUnit)
{
  // Levels from far below anything shown up past the brightest, every one worked out and looked up.
  constexpr int kCells = 60000;
  std::vector<float> levels(kCells), zeros(kCells, 0.0f), planes(5 * size_t(kCells));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> octave(-18.0f, 3.2f);
  for (float& e : levels) e = std::exp2(octave(rng));
  levels[0] = 0;
  levels[1] = 1e-30f;
  const uint8_t base[3] = {60, 200, 255}, hot[3] = {255, 120, 40};
  const GlowRow row{levels.data(), levels.data(), 0.0f, zeros.data(), zeros.data(), 0.0f};
  // Marked as a row without hot glow, it is looked up straight from its layers.
  GlowRow hotless = row;
  hotless.anyHot = false;
  auto check = [&](bool keep, const GlowRow& looking) {
    GlowTable table;
    table.Prepare(base, TestBytes, keep);
    std::vector<uint8_t> worked(4 * size_t(kCells), 9), looked(4 * size_t(kCells), 9);
    const CellSpan a = GlowRowPixels(row, kCells, {0, kCells}, 0.0f, base, hot, TestBytes, nullptr, planes.data(),
                                     worked.data());
    const CellSpan b = GlowRowPixels(looking, kCells, {0, kCells}, 0.0f, base, hot, TestBytes, &table,
                                     planes.data(), looked.data());
    ASSERT_EQ(a.begin, 0);
    ASSERT_EQ(a.end, kCells);
    ASSERT_EQ(b.begin, 0);
    ASSERT_EQ(b.end, kCells);
    int off = 0, transparent = 0;
    for (int j = 0; j < kCells; ++j) {
      const uint8_t* w = &worked[4 * size_t(j)];
      const uint8_t* l = &looked[4 * size_t(j)];
      if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0) {
        ++transparent;
        // A transparent pixel looked up keeps its colour bytes when asked to.
        const uint8_t want[4] = {uint8_t(keep ? 9 : 0), uint8_t(keep ? 9 : 0), uint8_t(keep ? 9 : 0), 0};
        ASSERT_EQ(std::memcmp(l, want, 4), 0) << levels[size_t(j)];
        continue;
      }
      bool same = true;
      for (int k = 0; k < 4; ++k) {
        ASSERT_LE(std::abs(int(w[k]) - int(l[k])), 1) << "level " << levels[size_t(j)] << " channel " << k;
        same = same && w[k] == l[k];
      }
      off += !same;
    }
    EXPECT_GT(transparent, 1000);
    // Only levels next to a change of pixel, a few in a thousand of these spread over every octave.
    EXPECT_LT(off, kCells / 100) << off;
  };
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keeping colour" : "plain");
    check(keep, row);
    check(keep, hotless);
  }
}

TEST(GlowTable, HotCellsAreWorkedOut)
{
  // A row with a hot stretch in the middle: those cells take their hot colour whether or not a table is given.
  constexpr int kCells = 64;
  std::vector<float> energy(kCells, 0.4f), hotCells(kCells, 0.0f), planes(5 * kCells);
  for (int j = 20; j < 30; ++j) hotCells[size_t(j)] = 0.8f;
  const uint8_t base[3] = {60, 200, 255}, hot[3] = {255, 120, 40};
  const GlowRow row{energy.data(), energy.data(), 0.0f, hotCells.data(), hotCells.data(), 0.0f};
  GlowTable table;
  table.Prepare(base, TestBytes, false);
  std::vector<uint8_t> worked(4 * kCells), looked(4 * kCells);
  GlowRowPixels(row, kCells, {0, kCells}, 0.0f, base, hot, TestBytes, nullptr, planes.data(), worked.data());
  GlowRowPixels(row, kCells, {0, kCells}, 0.0f, base, hot, TestBytes, &table, planes.data(), looked.data());
  for (int j = 20; j < 30; ++j) ASSERT_EQ(std::memcmp(&worked[4 * size_t(j)], &looked[4 * size_t(j)], 4), 0) << j;
  EXPECT_GT(worked[4 * 25], worked[4 * 10]);  // hot red over the base's
}

TEST(BoxBlurRows, SpansGiveTheSameMeans)
{
  // Sparse layers of many shapes, radii wider than the picture included: the blur kept to the rows' spans gives
  // the means of the whole blur, but for roundings the running sums carry in from elsewhere.
  struct Case {
    int w, h, rx, ry;
  } cases[] = {{40, 30, 3, 2}, {7, 5, 10, 9}, {64, 3, 0, 1}, {3, 64, 2, 0}, {1, 1, 2, 2}, {90, 40, 43, 5}};
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> level(0.0f, 1.5f);
  for (const Case& c : cases) {
    std::vector<float> cells(size_t(c.w) * size_t(c.h), 0.0f);
    for (int r = 0; r < c.h; r += 3)
      for (int x = (r * 7) % c.w; x < c.w; x += 1 + r % 4) cells[size_t(r) * size_t(c.w) + size_t(x)] = level(rng);
    cells[0] = level(rng);  // the corners, whose cells repeat beyond the edges
    cells.back() = level(rng);
    std::vector<float> whole(cells.size());
    BoxBlur(cells.data(), whole.data(), c.w, c.h, c.rx, c.ry);
    const RowSpans spans = SpansOf(cells, c.w, c.h);
    BoxBlurRows rows;
    rows.Start(cells.data(), c.w, c.h, c.rx, c.ry, &spans);
    while (rows.Next()) {
      for (int k = 0; k < rows.Count(); ++k) {
        const int y = rows.First() + k;
        const CellSpan span = rows.Span(k);
        for (int x = 0; x < c.w; ++x) {
          const float want = whole[size_t(y) * size_t(c.w) + size_t(x)];
          ASSERT_NEAR(rows.Row(k)[x], want, 1e-5f) << c.w << "x" << c.h << " row " << y << " cell " << x;
          if (x < span.begin || x >= span.end) {
            ASSERT_EQ(rows.Row(k)[x], 0.0f) << y << ", " << x;
          }
        }
      }
    }
  }
}

TEST(GlowPictures, FrameByFrameEqualsAWholeRepaint)
{
  // Spots that move, fade and glow hot: each frame paints only the rows' lit parts and clears what was lit before;
  // the same cells painted whole must give the same pixels.
  GoniometerImage gonio;
  gonio.Resize(96);
  gonio.blur = 3;
  gonio.base = {60, 220, 120};
  gonio.hotColour = {255, 200, 80};
  StereoSpectrumImage stereo;
  stereo.glowStyle = true;
  stereo.blur = 4;
  stereo.thickness = 1.0f;
  stereo.base = {60, 200, 255};
  stereo.hotColour = {255, 120, 40};
  stereo.Resize(90, 40);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int frame = 0; frame < 40; ++frame) {
    // A slow trace that jumps each ten frames, every fourth frame with one loud sample.
    std::vector<float> pairs;
    const float centre = 0.3f * float((frame / 10) % 3 - 1);
    for (int i = 0; i < 200; ++i) {
      const float loud = frame % 4 == 0 && i == 100 ? 8.0f : 1.0f;
      pairs.push_back(loud * (centre + 0.05f * unit(rng)));
      pairs.push_back(loud * (0.05f * unit(rng)));
    }
    gonio.Update(pairs, 1.0f, 1.0 / 30, 0.2);
    std::vector<float> left(40), right(40);
    for (int r = 0; r < 40; ++r) {
      left[size_t(r)] = -20.0f - float((r + frame) % 7) * 3.0f + (frame % 5 == 0 ? 12.0f : 0.0f);
      right[size_t(r)] = left[size_t(r)] + 10.0f * float((frame / 10) % 3 - 1);
    }
    stereo.AccumulateGlow(left, right, 60, 1.0 / 30, 0.25);

    GoniometerImage wholeGonio = gonio;
    wholeGonio.Repaint();
    ASSERT_EQ(wholeGonio.pixels, gonio.pixels) << "goniometer, frame " << frame;
    StereoSpectrumImage wholeStereo = stereo;
    wholeStereo.RepaintGlow();
    ASSERT_EQ(wholeStereo.pixels, stereo.pixels) << "stereo spectrum, frame " << frame;
  }
  double hot = 0;
  for (float v : gonio.hot) hot += v;
  for (float v : stereo.hot) hot += v;
  EXPECT_GT(hot, 0);  // the hot paths were taken
}
