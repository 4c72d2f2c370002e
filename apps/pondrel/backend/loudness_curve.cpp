/*
 * Samples a loudness meter as audio is fed to it, keeps the largest values read, and condenses the
 * finished curve to a bounded length. Time is counted in frames, so a point falls at the end of
 * the block that completes an interval.
 */
#include "loudness_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pondrel {

namespace {
constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

double larger(double current, std::optional<double> answer) {
  // NaN answers leave the maximum unchanged.
  if (answer && !std::isnan(*answer) && *answer > current) return *answer;
  return current;
}
}  // namespace

// At 48000 Hz a point is due after 4800 frames, and the curve changes from momentary to short-term
// loudness at frame 144000.
CurveSampler::CurveSampler(std::uint32_t sampleRate)
    : pointInterval_(sampleRate / 10),
      momentaryPhase_(3ull * sampleRate),
      maxMomentary_(kMinusInfinity),
      maxShortTerm_(kMinusInfinity) {}

void CurveSampler::afterBlock(std::uint64_t frames, const LoudnessProbe& meter) {
  totalFrames_ += frames;
  framesSincePoint_ += frames;
  if (framesSincePoint_ < pointInterval_) return;

  maxMomentary_ = larger(maxMomentary_, meter.momentary());

  double value = kMinusInfinity;
  if (totalFrames_ < momentaryPhase_) {
    // The 3 s window is not filled with audio yet.
    value = meter.momentary().value_or(kMinusInfinity);
  } else {
    const auto shortTerm = meter.shortTerm();
    maxShortTerm_ = larger(maxShortTerm_, shortTerm);
    value = shortTerm.value_or(kMinusInfinity);
  }
  const float point = std::isfinite(value) ? std::max(static_cast<float>(value), kCurveFloor) : kCurveFloor;
  points_.push_back(point);
  // The surplus is not carried over: with an interval of 4800 and blocks of 1024 frames, a point
  // follows every fifth block, at 5120 frames.
  framesSincePoint_ = 0;
}

std::vector<float> reduce_curve(std::vector<float> points) {
  const std::size_t n = points.size();
  if (n <= kReducedCurveLength) return points;

  // For 1500 points the step is 2.5: bucket 0 covers points 0 and 1, bucket 1 points 2 to 4. Each
  // bucket starts where the one before ended.
  const double step = static_cast<double>(n) / static_cast<double>(kReducedCurveLength);
  std::vector<float> reduced(kReducedCurveLength);
  for (std::size_t i = 0; i < kReducedCurveLength; ++i) {
    const auto start = static_cast<std::size_t>(static_cast<double>(i) * step);
    auto end = std::min(static_cast<std::size_t>(static_cast<double>(i + 1) * step), n);
    if (end <= start) end = start + 1;
    float peak = kCurveFloor;
    for (std::size_t k = start; k < end; ++k) {
      if (!std::isnan(points[k])) peak = std::max(peak, points[k]);
    }
    reduced[i] = peak;
  }
  return reduced;
}

}  // namespace pondrel
