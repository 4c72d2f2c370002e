/*
 * Condenses the newest part of the loudness ring, ten ticks per second, into a limited number of
 * groups, each with a maximum, a mean and an age. Groups start at multiples of their length in
 * absolute tick numbers, so a group keeps its ticks while new ones arrive. AnalysisState takes the
 * lock around the copy, so the maxima and the curve belong to the same moment.
 */
#include "AnalysisState.h"

#include <algorithm>
#include <cmath>

DecimatedHistory LoudnessHistory::Decimate(double seconds, size_t points) const
{
  DecimatedHistory out;
  const uint64_t size = std::min(momentary.size(), shortTerm.size());
  const uint64_t total = tickCount;
  uint64_t d = size;
  if (seconds > 0.0 && std::isfinite(seconds)) d = std::min<uint64_t>(uint64_t(std::llround(seconds * 10.0)), size);
  d = std::min(d, total);
  if (d == 0 || points == 0) return out;
  // Ticks per group. For d = 600 and 100 points it grows 1, 2, 3, 4, 5, 7 and stops, as 700 covers
  // 600.
  uint64_t c = 1;
  while (uint64_t(points) * c < d) c += c < 4 ? 1 : (c + 3) / 4;
  const uint64_t first = (total - d) / c, last = (total - 1) / c;
  const size_t groups = size_t(last - first + 1);
  out.maxMomentary.reserve(groups);
  out.meanShortTerm.reserve(groups);
  out.age.reserve(groups);
  for (uint64_t g = first; g <= last; ++g) {
    const uint64_t start = std::max(total - d, g * c), end = std::min((g + 1) * c, total);
    float maxM = -200.0f;
    double sum = 0.0;
    int count = 0;
    for (uint64_t t = start; t < end; ++t) {
      // total - t is 1..d, never more than size, so this does not wrap below zero.
      const size_t i = size_t((ringPos + size - (total - t)) % size);
      maxM = std::max(maxM, momentary[i]);
      // Ticks at the floor of -200 are left out, so they do not drag the mean down.
      if (shortTerm[i] > -200.0f) {
        sum += shortTerm[i];
        ++count;
      }
    }
    out.maxMomentary.push_back(maxM);
    out.meanShortTerm.push_back(count > 0 ? float(sum / count) : -200.0f);
    // Seconds from the group's middle to now: ticks 602 to 604 of 605 give (605 - 603.5) / 10 =
    // 0.15.
    out.age.push_back(float((double(total) - double(start + end) / 2.0) / 10.0));
  }
  out.span = double(d) / 10.0;
  return out;
}

DecimatedHistory AnalysisState::DecimateHistory(double seconds, size_t points, float& maxMomentary,
                                                float& maxShortTerm) const
{
  std::lock_guard<std::mutex> lock(historyMutex);
  maxMomentary = history.maxMomentary;
  maxShortTerm = history.maxShortTerm;
  return history.Decimate(seconds, points);
}
