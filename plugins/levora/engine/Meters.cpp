/*
 * Measures audio in three ways: gated loudness, long-term average level per band, and fast
 * smoothed level per band. Each meter runs its filters sample by sample, sums squares and
 * evaluates them whenever its own block is full, so blocks may span several calls. Coefficients
 * and the 100 ms block lengths come from the sample rate, so the setup call has to precede
 * processing and be repeated when the rate changes. The two long-term meters keep their totals in
 * relaxed atomics, from which the query methods compute results on demand.
 */
#include "Meters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace levora {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr auto kRelaxed = std::memory_order_relaxed;

// A block's mean square above this (+120 dB over full scale) cannot be audio. Such a block, or a non-finite one,
// is left out and the filter states are cleared: NaN would stay in them for good, and a huge value would ring
// through the low bands for seconds.
constexpr double kImplausibleMeanSquare = 1e12;
// Written as a negated comparison because every comparison with NaN is false; a plain "greater
// than" would let NaN through.
bool Unusable(double meanSquare) { return !(meanSquare <= kImplausibleMeanSquare); }
}

// Third-octave spacing around band 15 at 1000 Hz: band 0 is 31.25 Hz, band 18 is 2000 Hz, band 27
// is 16000 Hz.
double BandCentreHz(int band) { return 1000.0 * std::pow(2.0, (band - 15) / 3.0); }

// ---- LoudnessMeter: K-weighting re-derived for the rate, 400 ms windows in 100 ms steps, histogram gate --------

void LoudnessMeter::Init(double rate, int channelCount)
{
  sampleRate = rate;
  channels = std::clamp(channelCount, 1, kMaxChannels);
  // 4800 samples at 48 kHz; at least 1, because block sums are divided by it.
  blockLength = std::max(1, int32_t(std::lround(0.1 * rate)));
  {
    const double K = std::tan(5284.078578647628 / rate);
    const double Vh = std::pow(10.0, 0.19999219269866736);
    const double Vb = std::pow(Vh, 0.4996667741545416);
    const double Q = 0.7071752369554196;
    const double a0 = 1.0 + K / Q + K * K;
    preB0 = (Vh + Vb * K / Q + K * K) / a0;
    preB1 = 2.0 * (K * K - Vh) / a0;
    preB2 = (Vh - Vb * K / Q + K * K) / a0;
    preA1 = 2.0 * (K * K - 1.0) / a0;
    preA2 = (1.0 - K / Q + K * K) / a0;
  }
  {
    // The second stage is a high-pass whose numerator 1, -2, 1 sums to zero, so DC is removed.
    // Unlike the first stage's, it is not divided by a0.
    const double K = std::tan(119.8061151453059 / rate);
    const double Q = 0.5003270373238773;
    const double a0 = 1.0 + K / Q + K * K;
    hpB0 = 1.0;
    hpB1 = -2.0;
    hpB2 = 1.0;
    hpA1 = 2.0 * (K * K - 1.0) / a0;
    hpA2 = (1.0 - K / Q + K * K) / a0;
  }
  Reset();
}

void LoudnessMeter::Reset()
{
  for (auto& s : filterStates) std::fill(std::begin(s), std::end(s), 0.0);
  std::fill(std::begin(channelSums), std::end(channelSums), 0.0);
  std::fill(std::begin(blockPowers), std::end(blockPowers), 0.0);
  ringIndex = blocksFilled = samplesInBlock = 0;
  for (auto& e : energy) e.store(0.0, kRelaxed);
  for (auto& n : count) n.store(0, kRelaxed);
  momentaryLufs = -kInf;
}

void LoudnessMeter::Process(const float* const* in, int channelCount, int frames)
{
  // Input channels beyond the number given to Init are ignored.
  const int used = std::min(channelCount, int(channels));
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < used; ++c) {
      double* s = filterStates[c];
      const double x = in[c][i];
      const double y = preB0 * x + s[0];
      s[0] = preB1 * x - preA1 * y + s[1];
      s[1] = preB2 * x - preA2 * y;
      const double z = hpB0 * y + s[2];
      s[2] = hpB1 * y - hpA1 * z + s[3];
      s[3] = hpB2 * y - hpA2 * z;
      channelSums[c] += z * z;
    }
    if (++samplesInBlock < blockLength) continue;
    double p = 0.0;
    // Channel powers are added, not averaged: the same signal on two channels reads about 3 dB
    // above one channel.
    for (int c = 0; c < used; ++c) {
      p += channelSums[c] / blockLength;
      channelSums[c] = 0.0;
    }
    samplesInBlock = 0;
    // The block still takes its place in the ring, as zero power, so the 100 ms step stays regular
    // and the windows containing it read lower.
    if (Unusable(p)) {
      p = 0.0;
      for (auto& state : filterStates) std::fill(std::begin(state), std::end(state), 0.0);
    }
    blockPowers[ringIndex] = p;
    ringIndex = (ringIndex + 1) % 4;
    blocksFilled = std::min(blocksFilled + 1, 4);
    // No window exists until four blocks are in; after that each new block completes one that
    // overlaps the previous by 300 ms.
    if (blocksFilled < 4) continue;
    const double w = 0.25 * (blockPowers[0] + blockPowers[1] + blockPowers[2] + blockPowers[3]);
    const double L = w > 0.0 ? 10.0 * std::log10(w) - 0.691 : -kInf;
    momentaryLufs = L;
    if (L > -70.0) {
      // Bins are 0.05 dB wide from -70 up: -22.98 gives 47.02 / 0.05 = 940.4, so bin 940. Anything
      // above the range goes into the last bin.
      const int bin = std::min(int(std::floor((L + 70.0) / 0.05)), kBins - 1);
      // Load and store are separate steps, which loses nothing only while a single thread adds.
      // The bin sums the exact power, so bin width affects the gate but not the averages.
      energy[bin].store(energy[bin].load(kRelaxed) + w, kRelaxed);
      count[bin].store(count[bin].load(kRelaxed) + 1, kRelaxed);
    }
  }
}

double LoudnessMeter::IntegratedLufs() const
{
  double E = 0.0;
  double N = 0.0;
  double e[kBins];
  uint32_t n[kBins];
  // Both passes below work on this one copy, so windows added meanwhile cannot make the gate and
  // the final average disagree.
  for (int k = 0; k < kBins; ++k) {
    e[k] = energy[k].load(kRelaxed);
    n[k] = count[k].load(kRelaxed);
    E += e[k];
    N += n[k];
  }
  if (N <= 0.0) return -kInf;
  if (E / N <= 0.0) return -kInf;
  const double La = 10.0 * std::log10(E / N) - 0.691;
  // The relative gate lies 10 dB below the ungated mean: a mean of -22.98 puts it at -32.98, bin
  // 740, and that bin counts whole. A mean under -60 would give a negative index, hence the zero.
  const int j = std::max(0, int(std::floor((La - 10.0 + 70.0) / 0.05)));
  double Eg = 0.0;
  double Ng = 0.0;
  for (int k = std::min(j, kBins); k < kBins; ++k) {
    Eg += e[k];
    Ng += n[k];
  }
  return Ng > 0.0 && Eg / Ng > 0.0 ? 10.0 * std::log10(Eg / Ng) - 0.691 : -kInf;
}

double LoudnessMeter::MeasuredSeconds() const
{
  double n = 0.0;
  for (const auto& c : count) n += c.load(kRelaxed);
  // Counts windows above -70 by their 100 ms step, so ten seconds of steady loud signal after a
  // reset give 97 windows, or 9.7 s.
  return n * 0.1;
}

// ---- BandAnalyzer: 28 band-passes, block means counted only when the block is not near silence ---------------------

void BandAnalyzer::DesignFilters(double rate, int channelCount)
{
  channels = std::clamp(channelCount, 1, kMaxChannels);
  blockLength = std::max(1, int32_t(std::lround(0.1 * rate)));
  for (int i = 0; i < kNumBands; ++i) {
    // The cap keeps centres below half the sample rate; at 22050 Hz bands 25 to 27 all land on
    // 9922.5 Hz.
    const double fc = std::min(0.45 * rate, BandCentreHz(i));
    const double w = 2.0 * M_PI * fc / rate;
    const double alpha = std::sin(w) / 8.636;
    coeffs[i] = {alpha / (1 + alpha), 0.0, -alpha / (1 + alpha), -2.0 * std::cos(w) / (1 + alpha),
                 (1 - alpha) / (1 + alpha)};
  }
  Reset();
}

void BandAnalyzer::Reset()
{
  for (auto& ch : states)
    for (auto& s : ch) s[0] = s[1] = 0.0;
  std::fill(std::begin(blockEnergy), std::end(blockEnergy), 0.0);
  for (auto& e : totalEnergy) e.store(0.0, kRelaxed);
  samplesInBlock = 0;
  blockCount.store(0, kRelaxed);
}

void BandAnalyzer::Process(const float* const* in, int channelCount, int frames)
{
  const int used = std::min(channelCount, int(channels));
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < used; ++c) {
      const double x = in[c][i];
      for (int b = 0; b < kNumBands; ++b) {
        const Coeffs& k = coeffs[b];
        double* s = states[c][b];
        const double y = k.b0 * x + s[0];
        s[0] = k.b1 * x - k.a1 * y + s[1];
        s[1] = k.b2 * x - k.a2 * y;
        blockEnergy[b] += y * y;
      }
    }
    if (++samplesInBlock >= blockLength) FinishBlock();
  }
}

void BandAnalyzer::FinishBlock()
{
  double sum = 0.0;
  for (double& e : blockEnergy) {
    e /= blockLength;
    sum += e;
  }
  const bool unusable = Unusable(sum);
  if (unusable)
    for (auto& ch : states)
      for (auto& state : ch) state[0] = state[1] = 0.0;
  // Summed over bands and channels, 1e-7 is -70 dB. Quieter blocks raise neither the energy nor
  // the count, so pauses do not pull the average down.
  if (!unusable && sum > 1e-7) {
    for (int b = 0; b < kNumBands; ++b)
      totalEnergy[b].store(totalEnergy[b].load(kRelaxed) + blockEnergy[b], kRelaxed);
    blockCount.store(blockCount.load(kRelaxed) + 1, kRelaxed);
  }
  std::fill(std::begin(blockEnergy), std::end(blockEnergy), 0.0);
  samplesInBlock = 0;
}

BandLevels BandAnalyzer::BandLevelsDb() const
{
  BandLevels out;
  const uint32_t blocks = blockCount.load(kRelaxed);
  for (int b = 0; b < kNumBands; ++b) {
    // One block count serves all bands, since a block is accepted or dropped as a whole.
    const double e = blocks > 0 ? totalEnergy[b].load(kRelaxed) / blocks : 0.0;
    out[size_t(b)] = e > 1e-20 ? float(10.0 * std::log10(e)) : -std::numeric_limits<float>::infinity();
  }
  return out;
}

// ---- BandLevelAnalyzer --------------------------------------------------------------------------------------------

void BandLevelAnalyzer::Prepare(double rate)
{
  for (int i = 0; i < kNumBands; ++i) {
    const double f = std::min(BandCentreHz(i), 0.45 * rate);
    const double w = 2.0 * M_PI * f / rate;
    const double alpha = std::sin(w) / 8.636;
    b0[i] = alpha / (1 + alpha);
    a1[i] = -2.0 * std::cos(w) / (1 + alpha);
    a2[i] = (1 - alpha) / (1 + alpha);
    s1[i] = s2[i] = energy[i] = 0.0;
    smoothed[i] = 1e-12;
    levelsDb[i] = -120.0f;
  }
  // One-pole smoothing with a 10 ms time constant, stepped once per 128 samples: about 0.234 at 48
  // kHz.
  coefficient = 1.0 - std::exp(-128.0 / (0.01 * rate));
  frameCounter = 0;
}

int BandLevelAnalyzer::Process(const float* const* in, int channelCount, int frames)
{
  int completed = 0;
  for (int j = 0; j < frames; ++j) {
    // Stereo is mixed before filtering, so opposite-phase content cancels here, whereas
    // BandAnalyzer adds the channels' energies.
    const double x = channelCount >= 2 ? (double(in[0][j]) + in[1][j]) * 0.70710678 : double(in[0][j]);
    for (int b = 0; b < kNumBands; ++b) {
      const double y = b0[b] * x + s1[b];
      // The middle feed-forward coefficient is zero and the last is -b0, so this shorter update
      // matches BandAnalyzer's filter.
      s1[b] = s2[b] - a1[b] * y;
      s2[b] = -b0[b] * x - a2[b] * y;
      energy[b] += y * y;
    }
    if (++frameCounter < 128) continue;
    frameCounter = 0;
    // Counted before the plausibility check, so the returned number includes blocks that left the
    // levels unchanged.
    ++completed;
    double sum = 0.0;
    for (int b = 0; b < kNumBands; ++b) sum += energy[b] / 128.0;
    if (Unusable(sum)) {
      // The levels keep their last values.
      for (int b = 0; b < kNumBands; ++b) s1[b] = s2[b] = energy[b] = 0.0;
      continue;
    }
    for (int b = 0; b < kNumBands; ++b) {
      smoothed[b] += (energy[b] / 128.0 - smoothed[b]) * coefficient;
      energy[b] = 0.0;
      // The floor matches the starting value 1e-12, so levels stay finite, unlike BandLevelsDb,
      // which returns minus infinity for silence.
      levelsDb[b] = smoothed[b] > 1e-12 ? float(10.0 * std::log10(smoothed[b])) : -120.0f;
    }
  }
  return completed;
}

}  // namespace levora
