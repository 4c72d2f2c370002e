/*
 * Estimates the delay between a sender's audio and the receiver's input, and filters the estimates
 * so that a stray one does not change the result. Update copies the newest own samples and a three
 * times longer stretch of the sender's ring ending at the same moment, then hands both to Estimate
 * through the window members. Estimate searches coarsely and refines around the best lag. Whatever
 * fails on the way, the last accepted latency is returned unchanged.
 */
#include "ChainLatency.h"

#include <algorithm>
#include <cmath>

#include "LinkClient.h"

namespace ferrowin {

namespace {
constexpr int kEnvelopeBlock = 32;
constexpr int kOwnBlocks = ChainLatency::kOwnLength / kEnvelopeBlock;        // 512
constexpr int kSenderBlocks = ChainLatency::kSenderLength / kEnvelopeBlock;  // 1536
constexpr int kMaxBlockLag = kSenderBlocks - kOwnBlocks;                      // 1024
constexpr int kFineLength = 4096;
constexpr int kFineOwnStart = ChainLatency::kOwnLength - kFineLength;              // 12288
// The fine windows are the last 4096 samples of each side. At lag j the sender window starts at
// 45056 - j, so the largest lag, 32768, starts at 12288 and stays inside the buffer.
constexpr int kFineSenderEnd = ChainLatency::kSenderLength - kFineLength;           // 45056 at lag 0
constexpr int kFineSpan = 48;
constexpr double kSilentMeanSquare = 1e-8;
constexpr int kKeepWithin = 8;
constexpr int kAgreeWithin = 1;

// Gives the log of the mean magnitude per block. In the log domain a constant gain becomes an
// offset, which the correlation then removes; the 1e-7 keeps silence finite, at -7. x must hold at
// least blocks * kEnvelopeBlock samples.
std::vector<double> Envelope(const std::vector<float>& x, int blocks)
{
  std::vector<double> e(static_cast<size_t>(blocks));
  for (int b = 0; b < blocks; ++b) {
    double sum = 0.0;
    for (int i = 0; i < kEnvelopeBlock; ++i) sum += std::abs(double(x[size_t(b * kEnvelopeBlock + i)]));
    e[size_t(b)] = std::log10(sum / kEnvelopeBlock + 1e-7);
  }
  return e;
}

double Pearson(const double* a, const double* b, int n)
{
  double meanA = 0.0, meanB = 0.0;
  for (int i = 0; i < n; ++i) {
    meanA += a[i];
    meanB += b[i];
  }
  meanA /= n;
  meanB /= n;
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (int i = 0; i < n; ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}
}  // namespace

void ChainLatency::Clear()
{
  acceptedLatency = 0;
  candidateLatency = -1;
  confirmed = false;
}

int ChainLatency::Update(const LinkBlock& block, int channel, const LinkClient& engine)
{
  if (channel < 0 || channel >= kNumChannels) return acceptedLatency;
  const int64_t end = engine.monoRingEnd.load(std::memory_order_acquire);
  if (!engine.audioLinked.load(std::memory_order_relaxed) || end < kOwnLength) return acceptedLatency;
  ownWindow.resize(kOwnLength);
  senderWindow.resize(kSenderLength);
  senderWindow2.resize(kSenderLength);
  for (int i = 0; i < kOwnLength; ++i) ownWindow[size_t(i)] = engine.MonoRingValue(end - kOwnLength + i);

  int64_t senderEnd = 0;
  // Shifts the own position onto the sender's time line. The offset comes from shared state, so
  // the sum is checked for overflow, and the window must not begin before position 0.
  if (__builtin_add_overflow(end, engine.publishedLockOffset.load(std::memory_order_relaxed), &senderEnd) ||
      senderEnd < kSenderLength)
    return acceptedLatency;
  const LinkAudio& audio = block.audio[channel];
  const int64_t written = LoadWritePosition(audio);
  const int64_t start = senderEnd - kSenderLength;
  if (!ReadSenderRing(audio, 0, start, kSenderLength, senderWindow.data(), written) ||
      !ReadSenderRing(audio, 1, start, kSenderLength, senderWindow2.data(), written))
    return acceptedLatency;
  // Estimate reads senderWindow, so the mix has to be in place before it is called.
  for (size_t i = 0; i < size_t(kSenderLength); ++i) senderWindow[i] = (senderWindow[i] + senderWindow2[i]) * 0.5f;

  double energy = 0.0;
  for (float v : ownWindow) energy += double(v) * v;
  if (energy / kOwnLength < kSilentMeanSquare) return acceptedLatency;

  const int c = Estimate();
  if (c < 0) return acceptedLatency;
  // Once confirmed, small deviations are ignored: with 1000 accepted, an estimate of 1006 keeps
  // 1000. Clearing the candidate means an earlier outlier cannot be confirmed later.
  if (confirmed && std::abs(acceptedLatency - c) <= kKeepWithin) {
    candidateLatency = -1;
    return acceptedLatency;
  }
  // An estimate of 1500 followed by 1501 accepts 1501. A failed estimate in between leaves the
  // candidate waiting.
  if (candidateLatency >= 0 && std::abs(candidateLatency - c) <= kAgreeWithin) {
    acceptedLatency = c;
    confirmed = true;
  }
  candidateLatency = c;
  return acceptedLatency;
}

int ChainLatency::Estimate() const
{
  if (ownWindow.size() < size_t(kOwnLength) || senderWindow.size() < size_t(kSenderLength)) return -1;
  const std::vector<double> own = Envelope(ownWindow, kOwnBlocks);
  const std::vector<double> snd = Envelope(senderWindow, kSenderBlocks);

  int bestLag = -1;
  double bestR = -1.0;
  for (int lag = 0; lag <= kMaxBlockLag; ++lag) {
    // Lag 0 compares the own blocks with the newest 512 sender blocks; each further lag moves one
    // block, or 32 samples, into the sender's past.
    const double r = Pearson(own.data(), snd.data() + (kMaxBlockLag - lag), kOwnBlocks);
    if (r > bestR) {
      bestR = r;
      bestLag = lag;
    }
  }
  if (bestLag < 0 || bestR < 0.5) return -1;

  const int coarse = kEnvelopeBlock * bestLag;
  double e = 0.0;
  for (int k = 0; k < kFineLength; ++k) {
    const double v = ownWindow[size_t(kFineOwnStart + k)];
    e += v * v;
  }

  int bestJ = -1;
  double bestScore = 0.0;
  for (int j = std::max(coarse - kFineSpan, 0); j <= std::min(coarse + kFineSpan, kMaxLatency); ++j) {
    double s = 0.0, c = 0.0;
    const float* x = senderWindow.data() + (kFineSenderEnd - j);
    const float* y = ownWindow.data() + kFineOwnStart;
    for (int k = 0; k < kFineLength; ++k) {
      s += double(x[k]) * x[k];
      c += double(y[k]) * x[k];
    }
    if (s <= 0.0 || e <= 0.0) continue;
    // The magnitude of the correlation is used, so a chain that inverts polarity still gives a
    // peak, and dividing by both energies makes the score independent of level.
    const double score = std::abs(c) / std::sqrt(s * e);
    if (score > bestScore) {
      bestScore = score;
      bestJ = j;
    }
  }
  if (bestJ >= 0 && bestScore >= 0.3) return bestJ;
  // Processing can alter the waveform so much that the fine search fails. A strong envelope match
  // then still yields a latency, to the nearest 32 samples.
  return bestR >= 0.8 ? coarse : -1;
}

}  // namespace ferrowin
