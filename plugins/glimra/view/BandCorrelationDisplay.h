#pragma once
// What the PHASE CORRELATION module shows of the snapshot's band data: the bands smoothed over time, correlation
// and level per display band, a lowest-correlation hold and a scrolling history. Its clock is the audio analysed,
// so it stands still without audio. UI thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Snapshot.h"

struct BandCorrelationSettings {
  double tau = 0.3;                // smoothing time constant, s
  int32_t resolution = 1;          // bands summed per display band (1..8)
  double lowestHoldSeconds = 3;    // 0: the mark follows the correlation
  double historySeconds = 10;      // span of the 160 history rows
};

struct BandCorrelationDisplay {
  static constexpr int kBands = kCorrelationBands;
  static constexpr int kHistoryRows = 160;

  double cross[kBands], powerL[kBands], powerR[kBands];
  float correlation[kBands];
  float level[kBands];
  float lowest[kBands];
  double lowestAge[kBands];
  float maxLevel = -200;
  std::vector<float> correlationHistory;  // row r at r * kBands
  std::vector<float> levelHistory;
  int32_t historyPos = 0;
  int32_t historyCount = 0;
  double historyTime = 0;
  bool initialised = false;

  BandCorrelationDisplay() { Reset(); }
  void Reset();
  void Update(const BandCorrelationData& bands, double dt, const BandCorrelationSettings& settings);
  // The lowest marks take the current correlation.
  void ResetLowest();
};
