/*
 * Turns two channels of samples into loudness and peak figures. AnalyseLoudness feeds a
 * LoudnessMeter in hops of 0.1 s, reads the meter's running sums after each hop for the level
 * series and maxima, and derives the loudness range once the loop has ended. Sample peak and true
 * peak come from separate passes. TruePeakInterpolator works either on a whole vector, leaving its
 * state alone, or one sample at a time through a ring; both ways share the coefficient table built
 * at construction.
 */
#include "LoudnessAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "AnalysisPreparedFile.h"

namespace kelvara {

int64_t NearestInt(double x)
{
  // NaN would pass through std::clamp, and converting it to an integer is undefined; the limit
  // stays below 2^63 for the same reason.
  if (std::isnan(x)) return 0;
  constexpr double kLimit = 9.0e18;
  return static_cast<int64_t>(std::round(std::clamp(x, -kLimit, kLimit)));
}

TruePeakInterpolator::TruePeakInterpolator()
{
  for (int p = 0; p < kPhases; ++p) {
    double sum = 0.0;
    for (int j = 0; j < kTaps; ++j) {
      // Tap 5 is the reference: phase p estimates the signal p/4 sample after it, with a
      // Hann-windowed sinc that reaches zero 6 samples out. For p = 2, taps 5 and 6 lie at -0.5
      // and 0.5 and weigh the same.
      const double x = j - 5 - p / 4.0;
      const double w = std::abs(x / 6.0) < 1.0 ? 0.5 * (1.0 + std::cos(std::numbers::pi * x / 6.0)) : 0.0;
      const double s = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      table[static_cast<size_t>(p)][static_cast<size_t>(j)] = s * w;
      sum += s * w;
    }
    // The coefficients of a phase then add up to 1, so a constant input comes out at its own
    // level.
    for (double& c : table[static_cast<size_t>(p)]) c /= sum;
  }
}

std::pair<double, uint64_t> TruePeakInterpolator::FindPeak(const std::vector<float>& x, const CancelCheck& cancel) const
{
  const int64_t n = static_cast<int64_t>(x.size());
  double peak = 0.0;
  uint64_t where = 0;
  auto at = [&](int64_t i) { return i >= 0 && i < n ? static_cast<double>(x[static_cast<size_t>(i)]) : 0.0; };
  for (int64_t i = 0; i < n; ++i) {
    if (i % 65536 == 0) cancel.ThrowIfCancelled();
    const double direct = std::abs(static_cast<double>(x[static_cast<size_t>(i)]));
    if (direct > peak) {
      peak = direct;
      where = static_cast<uint64_t>(i);
    }
    const bool inside = i >= 5 && i + 6 < n;
    for (int p = 1; p < kPhases; ++p) {
      const auto& c = table[static_cast<size_t>(p)];
      double sum = 0.0;
      if (inside) {
        const float* base = x.data() + (i - 5);
        for (int j = 0; j < kTaps; ++j) sum += c[static_cast<size_t>(j)] * base[j];
      } else {
        for (int j = 0; j < kTaps; ++j) sum += c[static_cast<size_t>(j)] * at(i + j - 5);
      }
      if (std::abs(sum) > peak) {
        peak = std::abs(sum);
        where = static_cast<uint64_t>(i);
      }
    }
  }
  return {peak, where};
}

double TruePeakInterpolator::Process(double sample)
{
  history[static_cast<size_t>(oldest)] = sample;
  oldest = (oldest + 1) % kTaps;
  // Once oldest has moved on, held(0) is the oldest sample and held(11) the one just stored, so
  // the result trails the input by five samples.
  auto held = [&](int j) { return history[static_cast<size_t>((oldest + j) % kTaps)]; };
  double peak = std::abs(held(6));
  for (int p = 1; p < kPhases; ++p) {
    double sum = 0.0;
    for (int j = 0; j < kTaps; ++j) sum += table[static_cast<size_t>(p)][static_cast<size_t>(j)] * held(j);
    peak = std::max(peak, std::abs(sum));
  }
  return peak;
}

void TruePeakInterpolator::ClearHistory()
{
  history.fill(0.0);
  oldest = 0;
}

bool TruePeakInterpolator::HistoryIsZero() const
{
  return std::all_of(history.begin(), history.end(), [](double x) { return x == 0.0; });
}

void FeedMeter(LoudnessMeter& meter, const float* left, const float* right, size_t offset, size_t count)
{
  const float* channels[2] = {left, right};
  while (count > 0) {
    // At least 1, so that the loop advances even when the block counts as full. With blockLength
    // 4800 and 4000 samples in the block, 1000 samples go in as 800 and 200.
    const size_t room = static_cast<size_t>(std::max(1, meter.blockLength - meter.samplesInBlock));
    const size_t piece = std::min(room, count);
    meter.ProcessFloat(channels, 2, static_cast<int>(offset), static_cast<int>(piece));
    offset += piece;
    count -= piece;
  }
}

namespace {

double WindowMeanSquare(const LoudnessMeter& meter, double sum, int window)
{
  // Until the window has filled, the sum is divided by the blocks held so far, so the start does
  // not read too quiet.
  if (meter.ringCount <= 0) return 0.0;
  return sum / (static_cast<double>(std::min(meter.ringCount, window)) * meter.blockLength);
}

float SeriesValue(double lufs) { return std::isfinite(lufs) ? static_cast<float>(lufs) : kMissingLevel; }

double LoudnessRange(const std::vector<double>& meanSquares)
{
  std::vector<double> levels;
  double sum = 0.0;
  for (double ms : meanSquares) {
    const double l = LoudnessMeter::LufsFromMeanSquare(ms);
    if (l > -70.0) {
      levels.push_back(l);
      sum += ms;
    }
  }
  if (levels.empty()) return 0.0;
  // The gate averages power, not decibels: levels of -20 and -50 LUFS average about -23, the gate
  // falls at -43 and only one value is left, giving a range of 0.
  const double gate = LoudnessMeter::LufsFromMeanSquare(sum / static_cast<double>(levels.size())) - 20.0;
  std::vector<double> kept;
  for (double l : levels)
    if (l > gate) kept.push_back(l);
  if (kept.size() < 2) return 0.0;
  std::sort(kept.begin(), kept.end());
  return Quantile(kept, 0.95) - Quantile(kept, 0.10);
}

double Db(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : kNoLoudness; }

}  // namespace

LoudnessFigures AnalyseLoudness(const std::vector<float>& left, const std::vector<float>& right, double sampleRate,
                                const CancelCheck& cancel)
{
  LoudnessFigures fig;
  fig.sampleRate = sampleRate;
  const size_t n = std::min(left.size(), right.size());
  LoudnessMeter meter;
  meter.SetSampleRate(sampleRate);
  const size_t hop = static_cast<size_t>(std::max<int64_t>(1, NearestInt(0.1 * sampleRate)));

  std::vector<double> rangeValues;
  size_t fed = 0;
  while (fed + hop <= n) {
    cancel.ThrowIfCancelled();
    FeedMeter(meter, left.data(), right.data(), fed, hop);
    fed += hop;
    const double shortMs = WindowMeanSquare(meter, meter.shortTermSum, LoudnessMeter::kRingSize);
    const double s = LoudnessMeter::LufsFromMeanSquare(shortMs);
    const double m = LoudnessMeter::LufsFromMeanSquare(
        WindowMeanSquare(meter, meter.momentarySum, LoudnessMeter::kMomentaryBlocks));
    fig.shortTermSeries.push_back(SeriesValue(s));
    fig.momentarySeries.push_back(SeriesValue(m));
    const double t = static_cast<double>(fed) / sampleRate;
    // At 48 kHz the 30th hop is the first to count here and the 4th for the momentary maximum;
    // earlier values average a partly filled window and go to the series alone.
    if (t >= 3.0) {
      rangeValues.push_back(shortMs);
      if (std::isfinite(s) && s > fig.maxShortTermLufs) fig.maxShortTermLufs = s;
    }
    if (t >= 0.4 && std::isfinite(m) && m > fig.maxMomentaryLufs) fig.maxMomentaryLufs = m;
  }
  // The tail shorter than a hop still reaches the meter before the integrated figure is read, but
  // adds no series point.
  FeedMeter(meter, left.data(), right.data(), fed, n - fed);

  fig.integratedLufs = LoudnessMeter::LufsFromMeanSquare(meter.integratedMeanSquare);
  fig.loudnessRangeLu = LoudnessRange(rangeValues);

  float samplePeak = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    if (i % 1048576 == 0) cancel.ThrowIfCancelled();
    samplePeak = std::max({samplePeak, std::abs(left[i]), std::abs(right[i])});
  }
  fig.samplePeakDbfs = Db(samplePeak);

  const TruePeakInterpolator interpolator;
  const auto l = interpolator.FindPeak(left, cancel);
  const auto r = interpolator.FindPeak(right, cancel);
  const auto& best = r.first > l.first ? r : l;
  fig.truePeakDbtp = Db(best.first);
  fig.truePeakSeconds = static_cast<double>(best.second) / sampleRate;
  return fig;
}

}  // namespace kelvara
