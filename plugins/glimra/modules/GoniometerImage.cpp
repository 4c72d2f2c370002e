#include "GoniometerImage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "BoxBlur.h"
#include "GlowPixels.h"
#include "kit/graphics/VectorFloat.h"

namespace glimra_modules {

namespace {

// A pixel from the falloff e^-y of each channel: c_k = 1 - e^-y_k, m the largest; the colour at full brightness,
// the intensity in alpha, and a pixel fainter than 1/255 transparent with its colour bytes kept. The choices are
// made with masks: the compiler does not vectorise a select of a loaded word.
VECTOR_FLOAT_WIDE void GlowPixelsOf(const float* __restrict red, const float* __restrict green,
                                    const float* __restrict blue, int count, uint8_t* __restrict out)
{
  using namespace vector_float;
  for (int j = 0; j < count; ++j) {
    const float c0 = NonNegative(1.0f - red[j]), c1 = NonNegative(1.0f - green[j]), c2 = NonNegative(1.0f - blue[j]);
    const float m = MaxNonNegative(MaxNonNegative(c0, c1), c2);
    // The brightest channel is 255 exactly; 255 c / m in floats can come out a hair below and truncate to 254.
    const float scale = 255.0f / MaxNonNegative(m, 1.0f / 255);
    const int32_t brightest = std::bit_cast<int32_t>(m);
    auto channel = [&](float c) {
      const int32_t top = -int32_t(std::bit_cast<int32_t>(c) == brightest);
      return uint32_t((std::clamp(int32_t(c * scale), 0, 255) & ~top) | (255 & top));
    };
    const uint32_t r = channel(c0), g = channel(c1), b = channel(c2);
    const uint32_t alpha = uint32_t(std::clamp(int32_t(255.0f * m), 0, 255));
    const uint32_t transparent = 0u - uint32_t(LessNonNegative(m, 1.0f / 255));
    uint32_t old;
    std::memcpy(&old, out + 4 * j, 4);
    const uint32_t word =
        (old & PixelWord(255, 255, 255, 0) & transparent) | (PixelWord(r, g, b, alpha) & ~transparent);
    std::memcpy(out + 4 * j, &word, 4);
  }
}

// Pixels outside the lit part of a row become transparent, their colour bytes kept; in words, which vectorise.
VECTOR_FLOAT_WIDE void ClearAlpha(uint8_t* __restrict out, int count)
{
  const uint32_t keep = vector_float::PixelWord(255, 255, 255, 0);
  for (int j = 0; j < count; ++j) {
    uint32_t word;
    std::memcpy(&word, out + 4 * j, 4);
    word &= keep;
    std::memcpy(out + 4 * j, &word, 4);
  }
}

}  // namespace

float GoniometerThickness(int item)
{
  static constexpr float k[4] = {0.45f, 0.7f, 1.0f, 1.7f};
  return k[std::clamp(item, 0, 3)];
}

float GoniometerBlurScale(int item)
{
  static constexpr float k[5] = {0, 0.55f, 1.0f, 1.6f, 2.4f};
  return k[std::clamp(item, 0, 4)];
}

float GoniometerHaloGain(int item)
{
  static constexpr float k[5] = {0, 0.6f, 1.0f, 1.3f, 1.6f};
  return k[std::clamp(item, 0, 4)];
}

double GoniometerFadeSeconds(int afterglow, int speed)
{
  static constexpr double kBase[3] = {0.12, 0.35, 0.9}, kSpeed[4] = {2.2, 1.5, 1.0, 0.6};
  return kSpeed[std::clamp(speed, 0, 3)] * kBase[std::clamp(afterglow, 0, 2)];
}

int GoniometerImage::SideFor(float plotSide, float thickness)
{
  const double n = std::trunc(double(plotSide) / (1.5 * double(thickness)));
  const double clamped = std::isfinite(n) ? std::clamp(n, 32.0, 768.0) : 32.0;
  return std::clamp(int(clamped), 32, kMaxSide);
}

void GoniometerImage::Resize(int n)
{
  if (n == side) return;
  side = n;
  const size_t cells = size_t(n) * size_t(n);
  energy.assign(cells, 0.0f);
  hot.assign(cells, 0.0f);
  spans.Find(energy, hot, n, n);
  pixels.assign(cells * 4, 0);
  glowRows.ForgetLit();
}

void GoniometerImage::Deposit(double x, double y, double weight, double h)
{
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  if (!(fx0 > -2 && fy0 > -2 && fx0 < side && fy0 < side)) return;  // also drops NaN
  const int x0 = int(fx0), y0 = int(fy0);
  const double fx = x - fx0, fy = y - fy0;
  const double share[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  for (int k = 0; k < 4; ++k) {
    const int cx = x0 + (k & 1), cy = y0 + (k >> 1);
    if (cx < 0 || cy < 0 || cx >= side || cy >= side) continue;
    const size_t i = size_t(cy) * size_t(side) + size_t(cx);
    const double toEnergy = (1 - h) * weight * share[k], toHot = h * weight * share[k];
    energy[i] = float(std::min(double(energy[i]) + toEnergy, 2.0));
    hot[i] = float(std::min(double(hot[i]) + toHot, 2.0));
    spans.Deposit(cy, cx, toEnergy, toHot);
  }
}

void GoniometerImage::Update(const std::vector<float>& pairs, float zoom, double dt, double afterglow)
{
  if (side < 1) return;
  if (!spans.Known(side)) spans.Find(energy, hot, side, side);
  const float fade = float(std::exp(-std::max(dt, 0.0) / std::max(afterglow, 0.05)));
  // Whether the hot layer holds anything, known from its fade and the deposits without another pass over it.
  bool hotLit = spans.Fade(energy, hot, side, fade);
  const size_t count = pairs.size() / 2;
  if (count > 0) {
    double ms = 0;
    for (size_t i = 0; i < count; ++i) ms += (double(pairs[2 * i]) * pairs[2 * i] + double(pairs[2 * i + 1]) * pairs[2 * i + 1]) / 2;
    ms /= double(count);
    if (meanSquare > 0) ms = meanSquare + (ms - meanSquare) * (1 - std::exp(-std::max(dt, 0.0) / 3));
    if (std::isfinite(ms)) meanSquare = ms;
    const double n = side, c = n / 2, s = (c - 3 * n / 220) * 0.5 * double(zoom);
    const double density = std::clamp(600.0 / double(count), 0.15, 1.0);
    const double w = density * 0.2, rms = std::sqrt(std::max(meanSquare, 1e-12));
    bool previous = false;
    double px = 0, py = 0;
    for (size_t i = 0; i < count; ++i) {
      const double L = pairs[2 * i], R = pairs[2 * i + 1];
      const double x = (R - L) * s + c, y = c - (L + R) * s;
      const double peak = std::max(std::fabs(L), std::fabs(R));
      // Only a peak 5 dB over the RMS glows hot; most samples are clearly below that (10^0.25 = 1.77828), so their
      // logarithm is left out.
      const bool loud = peak > 1e-6 && peak > 1.7782 * rms;
      const double level = loud ? 20 * std::log10(peak / rms) : -100;
      const double h = std::clamp((level - 5) / 6, 0.0, 1.0);
      hotLit = hotLit || h > 0;
      Deposit(x, y, w, h);
      if (previous) {
        // Close neighbours are joined so a slow trace reads as a line; far jumps stay apart.
        const double d = std::hypot(x - px, y - py);
        const int steps = d < 0.06 * n ? int(d) : 0;
        for (int k = 1; k < steps; ++k) {
          const double t = double(k) / steps;
          Deposit(px + (x - px) * t, py + (y - py) * t, density * 0.03 * t, h);
        }
      }
      previous = true;
      px = x;
      py = y;
    }
  }
  Paint(hotLit, false);
}

void GoniometerImage::Repaint()
{
  if (side < 1) return;
  spans.Find(energy, hot, side, side);
  Paint(spans.HotLit(), true);
}

void GoniometerImage::Paint(bool hotLit, bool full)
{
  if (side < 1) return;
  const float bs = GoniometerBlurScale(blur), gb = GoniometerHaloGain(blur);
  const bool blurred = bs > 0;
  const int n = side;
  const int radius = blurred ? std::max(int(std::lround(double(bs) * std::max(n / 56, 2))), 1) : 0;
  glowRows.Start(energy.data(), hot.data(), spans, n, n, radius, radius, blurred ? 1.1f * gb : 0.0f,
                 blurred ? 1.6f * gb : 0.0f, hotLit, full);
  const uint8_t baseC[3] = {base.r, base.g, base.b}, hotC[3] = {hotColour.r, hotColour.g, hotColour.b};
  // Below this E + H no channel reaches 1/255: the cell is transparent without its exponentials.
  const float brightest = std::max({baseC[0], baseC[1], baseC[2], hotC[0], hotC[1], hotC[2], uint8_t(1)}) * 1.4f / 255;
  const float faint = -std::log(1.0f - 1.0f / 255) / brightest * 0.999f;
  work.resize(size_t(n) * 5);
  table.Prepare(baseC, GlowPixelsOf, true);
  for (int r = 0; r < n; ++r) {
    CellSpan within;
    const GlowRow row = glowRows.Row(r, within);
    uint8_t* px = &pixels[size_t(r) * size_t(n) * 4];
    const CellSpan lit = GlowRowPixels(row, n, within, faint, baseC, hotC, GlowPixelsOf, &table, work.data(), px);
    // Pixels no longer lit become transparent.
    glowRows.Lit(r, lit, [&](int begin, int end) { ClearAlpha(px + 4 * begin, end - begin); });
  }
}

}  // namespace glimra_modules
