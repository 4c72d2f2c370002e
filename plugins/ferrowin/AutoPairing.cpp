/*
 * Chooses the sender a receiver follows and keeps that choice steady. Update first drops a pairing
 * whose channel has changed hands, then gathers the live senders, takes a single name match at
 * once and otherwise compares loudness histories. A first pairing by signal takes effect
 * immediately, while a change of partner has to win several updates. The pairing and the running
 * challenge live in the AutoPairing members between calls, so the same object has to be updated
 * each time.
 */
#include "AutoPairing.h"

#include <algorithm>
#include <cmath>

namespace ferrowin {

namespace {
constexpr int kSenderValues = kPairingValues + kPairingMaxLag;
constexpr double kPairThreshold = 0.8;
constexpr double kLeadOverRunnerUp = 0.1;
constexpr double kChallengeMargin = 0.15;
constexpr int kChallengeSteps = 2;  // wins needed beyond the first

// Values from another process may be anything; a value that is not a number counts as silence.
double Clamped(float v) { return std::isnan(v) ? -70.0 : std::clamp(double(v), -70.0, 10.0); }

// A sender's score: the best correlation over the lags its history allows; false when it is too short.
bool ScoreSender(const LinkChannel& record, const float* own, double& best)
{
  const int64_t count = Load(record.historyCount);
  if (count < kPairingValues) return false;
  // Takes the newest m values, oldest first; wrapping the index with the mask needs kHistorySize
  // to be a power of two. With 215 values stored, m is 215 and lags 0 to 15 are tried; from 230
  // on, the full range up to 30.
  const int m = int(std::min<int64_t>(count, kSenderValues));
  float values[kSenderValues];
  for (int k = 0; k < m; ++k) values[k] = Load(record.history[(count - m + k) & (kHistorySize - 1)]);
  best = -1.0;
  for (int lag = 0; lag <= std::min(kPairingMaxLag, m - kPairingValues); ++lag)
    best = std::max(best, HistoryCorrelation(own, values + (m - kPairingValues - lag), kPairingValues));
  return true;
}
}  // namespace

double HistoryCorrelation(const float* a, const float* b, int n)
{
  if (n <= 0) return 0.0;
  double meanA = 0.0, meanB = 0.0;
  for (int i = 0; i < n; ++i) {
    meanA += Clamped(a[i]);
    meanB += Clamped(b[i]);
  }
  meanA /= n;
  meanB /= n;
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (int i = 0; i < n; ++i) {
    const double da = Clamped(a[i]) - meanA, db = Clamped(b[i]) - meanB;
    ab += da * db;
    aa += da * da;
    bb += db * db;
  }
  if (aa <= 1e-9 || bb <= 1e-9) return 0.0;
  return std::clamp(ab / std::sqrt(aa * bb), -1.0, 1.0);
}

bool IsUsableHistory(const float* values, int n)
{
  if (n <= 0) return false;
  int loud = 0;
  double mean = 0.0;
  for (int i = 0; i < n; ++i) {
    const double v = Clamped(values[i]);
    loud += v > -60.0 ? 1 : 0;
    mean += v;
  }
  if (loud <= n / 2) return false;
  mean /= n;
  double spread = 0.0;
  for (int i = 0; i < n; ++i) spread += (Clamped(values[i]) - mean) * (Clamped(values[i]) - mean);
  return std::sqrt(spread / n) > 1.0;
}

void AutoPairing::PairWith(const LinkBlock& block, int channel, int kind, double score)
{
  pairedChannel = channel;
  pairingKind = kind;
  pairedScore = score;
  pairedSenderId = Load(block.channels[channel].senderId);
  challenger = -1;
  challengerWins = 0;
}

int AutoPairing::Update(const LinkBlock& block, int64_t ownId, uint64_t ownToken, const float* ownValues, int count,
                        int64_t now)
{
  if (pairedChannel >= kNumChannels) Clear();
  // A channel can pass to another sender. The stored id reveals this, and the old score and
  // challenge must not carry over to the newcomer.
  if (pairedChannel >= 0 && Load(block.channels[pairedChannel].senderId) != pairedSenderId) Clear();

  bool candidate[kNumChannels] = {};
  int candidates = 0, nameMatches = 0, nameMatch = -1;
  for (int i = 0; i < kNumChannels; ++i) {
    const LinkChannel& record = block.channels[i];
    const int64_t id = Load(record.senderId);
    if (id == 0 || id == ownId || !SenderLive(record, now)) continue;
    candidate[i] = true;
    ++candidates;
    // An own token of 0 never matches, even against a record that also holds 0.
    if (ownToken != 0 && Load(record.nameToken) == ownToken) {
      ++nameMatches;
      nameMatch = i;
    }
  }
  if (nameMatches == 1) {
    PairWith(block, nameMatch, 1, 1.0);
    return pairedChannel;
  }
  // Without enough data the current pairing stays, and a running challenge keeps its count.
  if (candidates == 0 || count < kPairingValues) return pairedChannel;

  const float* own = ownValues + (count - kPairingValues);
  if (!IsUsableHistory(own, kPairingValues)) return pairedChannel;

  double best = -1.0, runnerUp = -1.0, pairedOwn = -1.0;
  int bestChannel = -1;
  for (int i = 0; i < kNumChannels; ++i) {
    if (!candidate[i]) continue;
    double score = -1.0;
    if (!ScoreSender(block.channels[i], own, score)) continue;
    if (i == pairedChannel) pairedOwn = score;
    if (score > best) {
      runnerUp = best;
      best = score;
      bestChannel = i;
    } else if (score > runnerUp) {
      runnerUp = score;
    }
  }

  if (pairingKind == 2) pairedScore = std::max(pairedOwn, 0.0);
  // When the paired sender leads, or nothing is paired, the competitor is the runner-up; otherwise
  // it is the leader itself.
  competitorScore = std::max(0.0, bestChannel == pairedChannel || pairedChannel < 0 ? runnerUp : best);

  // A lone candidate passes the lead test, because runnerUp is still -1. An unclear result ends
  // the challenge but leaves the pairing alone.
  if (bestChannel < 0 || best < kPairThreshold || best - runnerUp < kLeadOverRunnerUp ||
      bestChannel == pairedChannel) {
    challenger = -1;
    challengerWins = 0;
  } else if (pairedChannel < 0) {
    PairWith(block, bestChannel, 2, best);
  } else if (best >= pairedOwn + kChallengeMargin) {
    // The third win switches: the first sets the count to 1, the second makes it 2, and the third
    // makes it 3, which exceeds kChallengeSteps. Against a paired score of 0.70 a rival must reach
    // 0.85.
    if (bestChannel == challenger) {
      if (++challengerWins > kChallengeSteps) PairWith(block, bestChannel, 2, best);
    } else {
      challenger = bestChannel;
      challengerWins = 1;
    }
  }
  return pairedChannel;
}

}  // namespace ferrowin
