/*
 * Smooths the cross and side powers of each band, turns them into a correlation and a level, then
 * moves the lowest marks and writes history rows. Update works in that order because each stage
 * reads what the one before wrote; the marks need maxLevel, which is known only after the level
 * loop has passed the last band. Reset supplies correlation 1 and level -200, the values a silent
 * band also gets.
 */
#include "BandCorrelationDisplay.h"

#include <algorithm>
#include <cmath>

void BandCorrelationDisplay::Reset()
{
  std::fill(std::begin(cross), std::end(cross), 0.0);
  std::fill(std::begin(powerL), std::end(powerL), 0.0);
  std::fill(std::begin(powerR), std::end(powerR), 0.0);
  std::fill(std::begin(correlation), std::end(correlation), 1.0f);
  std::fill(std::begin(level), std::end(level), -200.0f);
  std::fill(std::begin(lowest), std::end(lowest), 1.0f);
  std::fill(std::begin(lowestAge), std::end(lowestAge), 0.0);
  maxLevel = -200;
  correlationHistory.assign(size_t(kHistoryRows * kBands), 1.0f);
  levelHistory.assign(size_t(kHistoryRows * kBands), -200.0f);
  historyPos = 0;
  historyCount = 0;
  historyTime = 0;
  initialised = false;
}

void BandCorrelationDisplay::ResetLowest()
{
  std::copy(std::begin(correlation), std::end(correlation), std::begin(lowest));
  std::fill(std::begin(lowestAge), std::end(lowestAge), 0.0);
}

void BandCorrelationDisplay::Update(const BandCorrelationData& bands, double dt, const BandCorrelationSettings& set)
{
  if (!bands.valid) return;
  const double step = std::isfinite(dt) ? std::clamp(dt, 0.0, 1.0) : 0.0;
  // The first valid update after Reset takes k = 1, so the sums start at the input instead of
  // creeping up from zero. Later, tau 0.3 and a step of 0.03 give 1 - exp(-0.1), about 0.095.
  const double k = initialised ? 1.0 - std::exp(-step / std::max(set.tau, 0.02)) : 1.0;
  initialised = true;
  for (int b = 0; b < kBands; ++b) {
    cross[b] += (bands.cross[b] - cross[b]) * k;
    powerL[b] += (bands.powerL[b] - powerL[b]) * k;
    powerR[b] += (bands.powerR[b] - powerR[b]) * k;
  }

  const int r = std::clamp(set.resolution, 1, 8);
  maxLevel = -200;
  for (int j = 0; j < kBands; ++j) {
    // With r = 4 and j = 10 the window covers bands 8 to 11, so an even r reaches one band further
    // down than up.
    double x = 0, a = 0, b = 0;
    // Bands beyond either end are left out, but the mean still divides by r.
    for (int i = j - r / 2; i < j - r / 2 + r; ++i) {
      if (i < 0 || i >= kBands) continue;
      x += cross[i];
      a += powerL[i];
      b += powerR[i];
    }
    const double mean = (a + b) / 2 / r;
    level[j] = mean > 1e-30 ? float(10.0 * std::log10(mean)) : -200.0f;
    maxLevel = std::max(maxLevel, level[j]);
    const double norm = std::sqrt(a * b);
    correlation[j] = level[j] > -100 && norm > 1e-30 ? float(std::clamp(x / norm, -1.0, 1.0)) : 1.0f;
  }

  for (int j = 0; j < kBands; ++j) {
    if (!(set.lowestHoldSeconds > 0)) {
      lowest[j] = correlation[j];
      lowestAge[j] = 0;
    } else if (level[j] > -100 && level[j] > maxLevel - 50 && correlation[j] <= lowest[j]) {
      // Quiet bands, at -100 or below or 50 under the loudest, cannot pull the mark down. An equal
      // value restarts the hold.
      lowest[j] = correlation[j];
      lowestAge[j] = 0;
    } else {
      lowestAge[j] += step;
      // The mark rises towards the current value by at most 1.0 per second.
      if (lowestAge[j] > set.lowestHoldSeconds)
        lowest[j] = std::max(lowest[j], std::min(correlation[j], float(lowest[j] + step)));
    }
  }

  const double rowTime = std::max(set.historySeconds / kHistoryRows, 0.01);
  // At 10 s a row lasts 0.0625 s, so a step of 0.2 s writes three equal rows and carries 0.0125 s
  // over.
  historyTime = std::min(kHistoryRows * rowTime, historyTime + step);
  while (historyTime >= rowTime) {
    historyTime -= rowTime;
    // Advancing before the copy leaves historyPos on the newest row.
    historyPos = (historyPos + 1) % kHistoryRows;
    std::copy(std::begin(correlation), std::end(correlation), correlationHistory.begin() + historyPos * kBands);
    std::copy(std::begin(level), std::end(level), levelHistory.begin() + historyPos * kBands);
    historyCount = std::min(historyCount + 1, kHistoryRows);
  }
}
