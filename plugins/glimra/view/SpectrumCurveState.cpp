#include "SpectrumCurveState.h"

#include <algorithm>
#include <cmath>

#include "PiecewiseRamp.h"
#include "Snapshot.h"
#include "kit/graphics/VectorFloat.h"

namespace {

constexpr float kPowerPerDb = 0.230258509f;  // ln 10 / 10: a level in dB to the exponent of its power
// Within a hundredth of a dB of its aim a smoothed value stops instead of creeping on: no picture shows the rest,
// and a spectrum held still (a host that stopped processing) then costs no frames.
constexpr double kStillDb = 0.01;
constexpr double kStillPowerRatio = 0.0023;  // 10^(0.01 / 10) - 1

VECTOR_FLOAT_WIDE void BinPowers(const float* __restrict level, double* __restrict power, size_t bins)
{
  for (size_t k = 0; k < bins; ++k) power[k] = double(vector_float::Exp(level[k] * kPowerPerDb));
}

// Linear between neighbouring bins at a fractional bin position.
double InterpolateTable(const std::vector<float>& s, double y)
{
  const size_t w = s.size() - 1;
  y = std::clamp(y, 0.0, double(w));
  const size_t i0 = size_t(y);
  const size_t i1 = std::min(i0 + 1, w);
  return s[i0] + (double(s[i1]) - s[i0]) * (y - double(i0));
}

// Power summed up to a fractional bin position, bin k covering k - 0.5 .. k + 0.5.
double PrefixAt(const std::vector<double>& prefix, size_t bins, double y)
{
  const double u = std::clamp(y + 0.5, 0.0, double(bins));
  const size_t i0 = std::min(size_t(u), bins - 1);
  return prefix[i0] + (prefix[i0 + 1] - prefix[i0]) * (u - double(i0));
}

}  // namespace

double AnalysedTime::Advance(double measuredSeconds)
{
  const double since = last >= 0 && measuredSeconds >= last ? measuredSeconds - last : 0.0;
  last = measuredSeconds;
  return since;
}

void SpectrumCurveState::ResetHold()
{
  std::fill(hold.begin(), hold.end(), kNone);
  std::fill(holdAge.begin(), holdAge.end(), 0.0);
}

void SpectrumCurveState::Update(const spectrum::Snapshot& snap, const SpectrumCurveSettings& set, int points,
                                double dt)
{
  const size_t n = size_t(std::max(points, 2));
  // The frame's whole time, however long: the smoothing is exponential in time and the hold linear, so the curve
  // settles in the same seconds at 60 frames a second as at one on a loaded machine (a bound on the step made it
  // lag the clock there).
  const double step = std::isfinite(dt) ? std::max(dt, 0.0) : 0.0;
  const int32_t channel = std::clamp(set.channel, 0, 5);
  const int32_t smoothing = std::clamp(set.smoothing, 0, 4);
  const uint64_t fftSize = snap.fftSize;

  const bool snapToRaw = display[0].size() != n || channel != lastChannel || smoothing != lastSmoothing ||
                     fftSize != lastFftSize;
  if (display[0].size() != n || channel != lastChannel) {
    for (int c = 0; c < 2; ++c) {
      display[c].assign(n, kNone);
      raw[c].assign(n, kNone);
    }
    hold.assign(n, kNone);
    average.assign(n, kNone);
    averagePower.assign(n, 0.0);
    holdAge.assign(n, 0.0);
  }
  lastChannel = channel;
  lastSmoothing = smoothing;
  lastFftSize = fftSize;

  const int curves = channel >= 4 ? 2 : 1;
  const int first = channel == 4 ? 0 : channel == 5 ? 2 : channel;
  static constexpr double kWidth[5] = {0, 1.0 / 12, 1.0 / 6, 1.0 / 3, 1.0 / 24};
  const double width = kWidth[smoothing];
  const double lowEdge = std::pow(2.0, -width / 2), highEdge = std::pow(2.0, width / 2);
  const double axisSettings[6] = {set.lowFrequency,   set.highFrequency,   set.innerFrequency1,
                                  set.innerPosition1, set.innerFrequency2, set.innerPosition2};
  if (pointAxis.size() != n || !std::equal(axisSettings, axisSettings + 6, pointAxisFor)) {
    const PiecewiseRamp axis = PiecewiseRamp::Set(set.lowFrequency, set.highFrequency, set.innerFrequency1,
                                                  set.innerPosition1, set.innerFrequency2, set.innerPosition2);
    const double lastPoint = double(n - 1);
    pointAxis.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const double f = axis.ValueAt(double(i) / lastPoint);
      pointAxis[i] = {f, axis.ValueAt((double(i) - 0.5) / lastPoint), axis.ValueAt((double(i) + 0.5) / lastPoint),
                      std::log2(f / 1000.0)};
    }
    std::copy(axisSettings, axisSettings + 6, pointAxisFor);
  }
  const double fs = snap.sampleRate;
  const double binHz = fftSize > 0 && fs > 0 ? fs / double(fftSize) : 0.0;
  const double tilt = std::isfinite(set.tilt) ? std::clamp(set.tilt, -6.0, 6.0) : 0.0;

  for (int c = 0; c < curves; ++c) {
    const std::vector<float>& s = snap.spectra[size_t(first + c)];
    const size_t bins = s.size();
    std::vector<float>& out = raw[c];
    if (bins == 0 || !(binHz > 0)) {
      std::fill(out.begin(), out.end(), kNone);
      continue;
    }
    const double w = double(bins - 1);
    if (width > 0) {
      // Tens of thousands of bins each frame: their powers in one vectorised pass, then the running sum.
      powerPrefix.resize(bins + 1);
      powerPrefix[0] = 0;
      double* power = powerPrefix.data() + 1;
      BinPowers(s.data(), power, bins);
      for (size_t k = 1; k < bins; ++k) power[k] += power[k - 1];
    }
    for (size_t i = 0; i < n; ++i) {
      const double f = pointAxis[i].frequency;
      double t = kNone;
      if (!(f < fs / 2)) {
        out[i] = float(kNone);
        continue;
      }
      if (width > 0) {
        const double lo = lowEdge * f / binHz, hi = highEdge * f / binHz;
        if (hi - lo < 1) {
          t = InterpolateTable(s, f / binHz);
        } else {
          const double p = (PrefixAt(powerPrefix, bins, hi) - PrefixAt(powerPrefix, bins, lo)) / (hi - lo);
          t = p > 1e-24 ? 10.0 * std::log10(p) : kNone;
        }
      } else {
        const double fLo = pointAxis[i].below, fHi = pointAxis[i].above;
        const double kLo = std::clamp(std::ceil(fLo / binHz), 0.0, w), kHi = std::clamp(std::floor(fHi / binHz), 0.0, w);
        if (kHi < kLo) {
          t = InterpolateTable(s, f / binHz);
        } else {
          t = kNone;
          for (size_t k = size_t(kLo); k <= size_t(kHi); ++k) t = std::max(t, double(s[k]));
        }
      }
      out[i] = !(t > kNone) ? float(kNone) : float(t + pointAxis[i].octaves * tilt);
    }
  }

  static constexpr double kTau[4] = {0.55, 0.22, 0.07, 1.4};
  const double tau = kTau[std::clamp(set.speed, 0, 3)];
  const double rise = 1.0 - std::exp(-step / (0.25 * tau)), fall = 1.0 - std::exp(-step / tau);
  for (int c = 0; c < curves; ++c) {
    if (snapToRaw) {
      display[c] = raw[c];
      continue;
    }
    for (size_t i = 0; i < n; ++i) {
      const double r = raw[c][i], d = display[c][i];
      display[c][i] = std::fabs(r - d) < kStillDb ? float(r) : float(d + (r - d) * (r > d ? rise : fall));
    }
  }

  // The mean level and the average follow the audio: they advance by the audio analysed since the last update.
  const double heard = std::isfinite(snap.measuredSeconds) ? std::max(analysed.Advance(snap.measuredSeconds), 0.0) : 0.0;
  const double ref = -45.6 - 2.13 * std::log2(double(std::max<uint64_t>(fftSize, 256)) / 16384.0);
  if (meanLevel <= -200) meanLevel = ref;
  double sum = 0;
  size_t counted = 0;
  for (int c = 0; c < curves; ++c)
    for (float v : raw[c])
      if (v > -150.0f) {
        sum += v;
        ++counted;
      }
  if (counted > 0) {
    const double m = sum / double(counted);
    if (m > ref - 40) {
      const double aim = std::clamp(m, ref - 24, ref + 18);
      meanLevel += (1.0 - std::exp(-0.25 * heard)) * (aim - meanLevel);
      if (std::fabs(aim - meanLevel) < kStillDb) meanLevel = aim;
    }
  }

  const double a = 1.0 - std::exp(-heard / std::max(0.5, set.averageSeconds));
  for (size_t i = 0; i < n; ++i) {
    double p = 0;
    for (int c = 0; c < curves; ++c)
      if (raw[c][i] > kNone) p += std::pow(10.0, raw[c][i] / 10.0);
    p /= curves;
    double& power = averagePower[i];
    power += (p - power) * a;
    // Arrived, or faded below what shows (-240 dB): the average stops there.
    if (std::fabs(p - power) <= kStillPowerRatio * p || (p == 0 && power <= 1e-24)) power = p;
    average[i] = power > 1e-24 ? float(10.0 * std::log10(power)) : float(kNone);
  }

  if (!set.peakHold) {
    ResetHold();
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const float v = curves == 2 ? std::max(raw[0][i], raw[1][i]) : raw[0][i];
    if (v >= hold[i]) {
      hold[i] = v;
      holdAge[i] = 0;
    } else {
      holdAge[i] += step;
      // Falls for the part of the step past the hold time only.
      const double falling = std::min(step, holdAge[i] - set.holdSeconds);
      if (falling > 0) hold[i] = std::max(float(hold[i] - 18.0 * falling), v);
    }
  }
}
