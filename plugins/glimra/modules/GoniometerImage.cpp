#include "GoniometerImage.h"

#include <algorithm>
#include <cmath>

#include "BoxBlur.h"

namespace glimra_modules {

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
  pixels.assign(cells * 4, 0);
  newImage = true;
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
    energy[i] = float(std::min(double(energy[i]) + (1 - h) * weight * share[k], 2.0));
    hot[i] = float(std::min(double(hot[i]) + h * weight * share[k], 2.0));
  }
}

void GoniometerImage::Update(const std::vector<float>& pairs, float zoom, double dt, double afterglow)
{
  if (side < 1) return;
  const float fade = float(std::exp(-std::max(dt, 0.0) / std::max(afterglow, 0.05)));
  for (float& e : energy) e *= fade;
  for (float& e : hot) e *= fade;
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
      const double level = peak > 1e-6 ? 20 * std::log10(peak / rms) : -100;
      const double h = std::clamp((level - 5) / 6, 0.0, 1.0);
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
  Repaint();
}

void GoniometerImage::Repaint()
{
  if (side < 1) return;
  const size_t cells = size_t(side) * size_t(side);
  const float bs = GoniometerBlurScale(blur), gb = GoniometerHaloGain(blur);
  const bool blurred = bs > 0;
  if (blurred) {
    const int r = std::max(int(std::lround(double(bs) * std::max(side / 56, 2))), 1);
    blurredEnergy.resize(cells);
    blurredHot.resize(cells);
    BoxBlur(energy.data(), blurredEnergy.data(), side, side, r, r);
    BoxBlur(hot.data(), blurredHot.data(), side, side, r, r);
  }
  const float baseC[3] = {float(base.r), float(base.g), float(base.b)};
  const float hotC[3] = {float(hotColour.r), float(hotColour.g), float(hotColour.b)};
  const float brightest = std::max({baseC[0], baseC[1], baseC[2], hotC[0], hotC[1], hotC[2], 1.0f});
  // Below this sum no channel reaches 1/255, so the pixel is transparent without evaluating it.
  const float faint = -std::log(1.0f - 1.0f / 255) / 1.4f * 255 / brightest * 0.999f;
  for (size_t i = 0; i < cells; ++i) {
    const float B = energy[i] + (blurred ? blurredEnergy[i] * 1.1f * gb : 0.0f);
    const float A = hot[i] + (blurred ? blurredHot[i] * 1.6f * gb : 0.0f);
    uint8_t* p = &pixels[i * 4];
    if (A + B < faint) {
      p[3] = 0;
      continue;
    }
    const float white = std::max(A + B - 1.2f, 0.0f) * 0.25f;
    float c[3], m = 0;
    for (int k = 0; k < 3; ++k) {
      c[k] = 1 - std::exp(-1.4f * ((hotC[k] * A + baseC[k] * B) / 255 + white));
      m = std::max(m, c[k]);
    }
    if (m < 1.0f / 255) {
      p[3] = 0;
      continue;
    }
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(255 * c[k] / m, 0.0f, 255.0f));
    p[3] = uint8_t(std::clamp(255 * m, 0.0f, 255.0f));
  }
}

}  // namespace glimra_modules
