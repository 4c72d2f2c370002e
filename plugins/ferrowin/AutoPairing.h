#pragma once
// Which sender a receiver on Auto listens to: the one live sender on a track of the same name, else the sender
// whose published loudness history follows the receiver's own. Runs on the user-interface thread.
#include <cstdint>

#include "LinkBlock.h"

namespace ferrowin {

constexpr int kPairingValues = 200;   // 2 s of 10 ms values
constexpr int kPairingMaxLag = 30;    // the receiver may trail by up to 300 ms

// Pearson correlation of a and b after clamping every value to [-70, +10]; 0 for a flat input.
double HistoryCorrelation(const float* a, const float* b, int n);
// More than half the values above -60 and a spread of more than 1 LU.
bool IsUsableHistory(const float* values, int n);

struct AutoPairing {
  int32_t pairedChannel = -1;
  int32_t pairingKind = 0;  // 0 none, 1 by track name, 2 by signal
  double pairedScore = 0.0;
  double competitorScore = 0.0;
  int64_t pairedSenderId = 0;
  int32_t challenger = -1;
  int32_t challengerWins = 0;

  void Clear() { *this = AutoPairing{}; }
  // ownValues: the receiver's own history, oldest first, count values. Returns pairedChannel.
  int Update(const LinkBlock& block, int64_t ownId, uint64_t ownToken, const float* ownValues, int count,
             int64_t now);
  void PairWith(const LinkBlock& block, int channel, int kind, double score);
};

}  // namespace ferrowin
