/*
 * Replaces unusable rates and delays before converting to integers, because casting a NaN or
 * infinity would be undefined; ClampDelay takes its lower bound from LatencyForSampleRate.
 */
#include "DelayRange.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {
double UsableRate(double sampleRate) { return std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0; }
}  // namespace

int LatencyForSampleRate(double sampleRate)
{
  // 22050 Hz gives 220.5, floored to 220, whereas TenMilliseconds rounds it to 221.
  const double samples = std::floor(0.01 * UsableRate(sampleRate));
  return int(std::clamp(samples, 0.0, double(kMaxLatency)));
}

int64_t ClampDelay(double delay, double sampleRate)
{
  if (!std::isfinite(delay)) return 0;
  const double latency = LatencyForSampleRate(sampleRate);
  return int64_t(std::round(std::clamp(delay, -latency, double(kMaxParamDelay))));
}

int64_t TenMilliseconds(double sampleRate)
{
  const double rate = std::isfinite(sampleRate) ? std::max(sampleRate, 1.0) : 48000.0;
  return std::llround(rate * 0.01);
}

}  // namespace kelvara
