// Loudness matching: the nine meters, each chain's match gain moving towards the dry input's loudness, and the
// read-outs the editor shows.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ChainEngine.h"
#include "kit/core/CpuClones.h"

namespace pc {

namespace {
// Mean square of -70 LUFS: at or below it a side counts as silent and the match gain holds.
const double kGate = std::pow(10.0, -6.9309);

float ReadoutLufs(double meanSquare)
{
  return meanSquare > kGate ? float(kelvara::LoudnessMeter::LufsFromMeanSquare(meanSquare)) : -100.f;
}

// The K-weighting of several meters' channels, one lane each, laid out so that the compiler puts the lanes into
// vectors. Sums are kept per lane and added to the meters' blocks when a span ends.
constexpr int kMaxMeters = kNumChains + 1;
constexpr int kChunk = 64;

template <int L>
struct LaneBank {
  // [0] the shelf, [1] the high pass.
  double b0[2][L] = {}, b1[2][L] = {}, b2[2][L] = {}, a1[2][L] = {}, a2[2][L] = {};
  double z1[2][L] = {}, z2[2][L] = {};
  double sum[L] = {};
  double x[kChunk][L] = {};  // the chunk's input, lane by lane; unused lanes stay silent
};

// n samples of every lane through both sections, as kelvara::LoudnessMeter weights them, squared and summed.
template <int L>
[[gnu::always_inline]] inline void WeighLanes(LaneBank<L>& bank, int n)
{
  double b0[2][L], b1[2][L], b2[2][L], a1[2][L], a2[2][L], z1[2][L], z2[2][L], sum[L];
  for (int s = 0; s < 2; ++s)
    for (int l = 0; l < L; ++l) {
      b0[s][l] = bank.b0[s][l];
      b1[s][l] = bank.b1[s][l];
      b2[s][l] = bank.b2[s][l];
      a1[s][l] = bank.a1[s][l];
      a2[s][l] = bank.a2[s][l];
      z1[s][l] = bank.z1[s][l];
      z2[s][l] = bank.z2[s][l];
    }
  for (int l = 0; l < L; ++l) sum[l] = bank.sum[l];
  for (int i = 0; i < n; ++i)
    for (int l = 0; l < L; ++l) {
      const double x = bank.x[i][l];
      const double v = b0[0][l] * x + z1[0][l];
      z1[0][l] = b1[0][l] * x - a1[0][l] * v + z2[0][l];
      z2[0][l] = b2[0][l] * x - a2[0][l] * v;
      const double w = b0[1][l] * v + z1[1][l];
      z1[1][l] = b1[1][l] * v - a1[1][l] * w + z2[1][l];
      z2[1][l] = b2[1][l] * v - a2[1][l] * w;
      sum[l] += w * w;
    }
  for (int s = 0; s < 2; ++s)
    for (int l = 0; l < L; ++l) {
      bank.z1[s][l] = z1[s][l];
      bank.z2[s][l] = z2[s][l];
    }
  for (int l = 0; l < L; ++l) bank.sum[l] = sum[l];
}

// Compiled for AVX2 and for plain x86-64, picked once when the program loads.
KV_CPU_CLONES("avx2", "default") void WeighLanes8(LaneBank<8>& bank, int n) { WeighLanes(bank, n); }
KV_CPU_CLONES("avx2", "default") void WeighLanes12(LaneBank<12>& bank, int n) { WeighLanes(bank, n); }
void WeighChunk(LaneBank<8>& bank, int n) { WeighLanes8(bank, n); }
void WeighChunk(LaneBank<12>& bank, int n) { WeighLanes12(bank, n); }

template <int L>
void FeedGroup(kelvara::LoudnessMeter* const* meters, const float* const (*chans)[2], int count, int numChannels,
               int len)
{
  LaneBank<L> bank;
  for (int offset = 0; offset < len;) {
    // A span ends where the first of the meters closes its 10 ms block.
    int span = len - offset;
    for (int m = 0; m < count; ++m) span = std::min(span, meters[m]->blockLength - meters[m]->samplesInBlock);
    span = std::max(span, 1);

    for (int m = 0; m < count; ++m)
      for (int c = 0; c < numChannels; ++c) {
        const int l = m * numChannels + c;
        const kelvara::BiquadSection* sections[2] = {&meters[m]->shelf[c], &meters[m]->highPass[c]};
        for (int s = 0; s < 2; ++s) {
          bank.b0[s][l] = sections[s]->b0;
          bank.b1[s][l] = sections[s]->b1;
          bank.b2[s][l] = sections[s]->b2;
          bank.a1[s][l] = sections[s]->a1;
          bank.a2[s][l] = sections[s]->a2;
          bank.z1[s][l] = sections[s]->z1;
          bank.z2[s][l] = sections[s]->z2;
        }
        bank.sum[l] = 0.0;
      }
    for (int done = 0; done < span;) {
      const int n = std::min(kChunk, span - done);
      for (int m = 0; m < count; ++m)
        for (int c = 0; c < numChannels; ++c) {
          const float* x = chans[m][c] + offset + done;
          const int l = m * numChannels + c;
          for (int i = 0; i < n; ++i) bank.x[i][l] = double(x[i]);
        }
      WeighChunk(bank, n);
      done += n;
    }
    for (int m = 0; m < count; ++m) {
      kelvara::LoudnessMeter& meter = *meters[m];
      double sum = 0.0;
      for (int c = 0; c < numChannels; ++c) {
        const int l = m * numChannels + c;
        kelvara::BiquadSection* sections[2] = {&meter.shelf[c], &meter.highPass[c]};
        for (int s = 0; s < 2; ++s) {
          sections[s]->z1 = bank.z1[s][l];
          sections[s]->z2 = bank.z2[s][l];
        }
        sum += bank.sum[l];
      }
      meter.blockSum += sum;
      meter.samplesInBlock = int32_t(std::min<int64_t>(int64_t(meter.samplesInBlock) + span, INT32_MAX));
      if (meter.samplesInBlock >= meter.blockLength) meter.EndBlock();
    }
    offset += span;
  }
}
}  // namespace

double ChainEngine::MeanSquare(const kelvara::LoudnessMeter& meter, int measure)
{
  const int n = meter.ringCount;
  const double length = meter.blockLength;
  switch (measure) {
    case 0:
      return n > 0 ? meter.momentarySum / (std::min(n, kelvara::LoudnessMeter::kMomentaryBlocks) * length) : 0.0;
    case 1:
      return n > 0 ? meter.shortTermSum / (std::min(n, kelvara::LoudnessMeter::kRingSize) * length) : 0.0;
    default:
      return meter.integratedMeanSquare;
  }
}

void ChainEngine::FeedMeters(kelvara::LoudnessMeter* const* meters, const float* const (*chans)[2], int count,
                             int numChannels, int len)
{
  count = std::clamp(count, 0, kMaxMeters);
  numChannels = std::clamp(numChannels, 1, 2);
  if (count * numChannels <= 8)
    FeedGroup<8>(meters, chans, count, numChannels, len);
  else
    FeedGroup<12>(meters, chans, count, numChannels, len);
}

void ChainEngine::RestartIntegration()
{
  inputMeter.RestartIntegration();
  for (int k = 0; k < kNumChains; ++k) {
    chainMeters[k].RestartIntegration();
    outputMeters[k].RestartIntegration();
  }
}

void ChainEngine::UpdateMatch(const EngineSettings& settings, int measure, int len)
{
  const double g = MeanSquare(inputMeter, measure);
  const double a = 1.0 - std::exp(-double(len) / sampleRate / std::max(settings.responseSeconds, 0.001));
  const double range = std::max(settings.rangeDb, 0.0);
  for (int k = 0; k < kNumChains; ++k) {
    const double old = matchDb[k];
    double target = 0.0;
    if (settings.match[k]) {
      const double v = MeanSquare(chainMeters[k], measure);
      target = g > kGate && v > kGate ? 10.0 * std::log10(g / v) : old;
    }
    target = std::clamp(target, -range, range);
    double next = (target - old) * a + old;
    if (std::fabs(target - next) < 1e-6) next = target;
    matchDb[k] = next;
  }
}

void ChainEngine::WriteReadouts(int measure)
{
  inputLoudness.store(ReadoutLufs(MeanSquare(inputMeter, measure)), std::memory_order_relaxed);
  for (int k = 0; k < kNumChains; ++k) {
    chainLoudness[k].store(ReadoutLufs(MeanSquare(outputMeters[k], measure)), std::memory_order_relaxed);
    matchGainDb[k].store(float(matchDb[k]), std::memory_order_relaxed);
  }
}

}  // namespace pc
