#include "loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/core/CpuClones.h"
#include "shared/KWeighting.h"

namespace pondrel {

namespace {

constexpr std::uint32_t kMaxChannels = 64;  // more than any channel layout
constexpr std::uint32_t kMinSampleRate = 16;
constexpr std::uint32_t kMaxSampleRate = 2822400;
constexpr std::uint64_t kLoudnessRangeHopsApart = 10;  // one 3 s block a second

double Lufs(double meanSquare) {
  return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) - 0.691 : -std::numeric_limits<double>::infinity();
}

// Mean square of -70 LUFS: blocks at or below it do not count.
const double kAbsoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);

// BS.1770's weights for the default channel order: L R C LFE Ls Rs, four channels L R Ls Rs, five L R C Ls Rs;
// the LFE and any channel after the sixth are not measured.
double ChannelWeight(std::uint32_t channel, std::uint32_t channels) {
  constexpr double kSurround = 1.41;
  if (channels == 4) return channel < 2 ? 1.0 : kSurround;
  if (channels == 5) return channel < 3 ? 1.0 : kSurround;
  switch (channel) {
    case 0:
    case 1:
    case 2: return 1.0;
    case 4:
    case 5: return kSurround;
    default: return 0.0;
  }
}

// One channel per lane, in one vector of doubles (or two, without AVX).
template <int Lanes>
struct LaneVector;
template <>
struct LaneVector<2> {
  using Type = double __attribute__((vector_size(2 * sizeof(double))));
};
template <>
struct LaneVector<4> {
  using Type = double __attribute__((vector_size(4 * sizeof(double))));
};

// Both K-weighting stages as direct form I in double, each lane a channel; the weighted squares are added to
// energy[i]. Each recursion is written so that only the last multiply and subtract wait for the previous output.
template <int Lanes>
[[gnu::always_inline]] inline void Weigh(LoudnessMeter::WeightingLanes<Lanes>& s, const LoudnessMeter::Coefficients& k,
                                         const float* samples, std::uint32_t channels, std::size_t frames,
                                         double* energy) {
  using Doubles = typename LaneVector<Lanes>::Type;
  // Local copies: the compiler cannot tell that the stores to `energy` leave them alone.
  const Doubles zero{}, b0 = zero + k.b0, b1 = zero + k.b1, b2 = zero + k.b2, a1 = zero + k.a1, a2 = zero + k.a2,
                c1 = zero + k.c1, c2 = zero + k.c2;
  std::uint32_t channel[Lanes];
  Doubles weight, x1, x2, y1, y2, z1, z2;
  for (int l = 0; l < Lanes; ++l) {
    channel[l] = s.channel[l];
    weight[l] = s.weight[l];
    x1[l] = s.x1[l];
    x2[l] = s.x2[l];
    y1[l] = s.y1[l];
    y2[l] = s.y2[l];
    z1[l] = s.z1[l];
    z2[l] = s.z2[l];
  }
  for (std::size_t i = 0; i < frames; ++i) {
    const float* frame = samples + i * channels;
    Doubles x;
    for (int l = 0; l < Lanes; ++l) x[l] = frame[channel[l]];
    const Doubles y = (((b0 * x + b1 * x1) + b2 * x2) - a2 * y2) - a1 * y1;
    const Doubles z = (((y - (y1 + y1)) + y2) - c2 * z2) - c1 * z1;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    z2 = z1;
    z1 = z;
    const Doubles square = weight * z * z;
    double sum = energy[i];
    for (int l = 0; l < Lanes; ++l) sum += square[l];
    energy[i] = sum;
  }
  for (int l = 0; l < Lanes; ++l) {
    s.x1[l] = x1[l];
    s.x2[l] = x2[l];
    s.y1[l] = y1[l];
    s.y2[l] = y2[l];
    s.z1[l] = z1[l];
    s.z2[l] = z2[l];
  }
}

// Compiled for AVX2 and for plain x86-64, picked once when the program loads.
KV_CPU_CLONES("avx2", "default")
void WeighPair(LoudnessMeter::WeightingLanes<2>& s, const LoudnessMeter::Coefficients& k, const float* samples,
               std::uint32_t channels, std::size_t frames, double* energy) {
  Weigh(s, k, samples, channels, frames, energy);
}

KV_CPU_CLONES("avx2", "default")
void WeighQuad(LoudnessMeter::WeightingLanes<4>& s, const LoudnessMeter::Coefficients& k, const float* samples,
               std::uint32_t channels, std::size_t frames, double* energy) {
  Weigh(s, k, samples, channels, frames, energy);
}

// Sum of n values in double, in eight running sums so the loop vectorises.
template <typename T>
double Sum(const T* x, std::size_t n) {
  double lanes[8] = {};
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int l = 0; l < 8; ++l) lanes[l] += x[i + static_cast<std::size_t>(l)];
  }
  double sum = 0.0;
  for (; i < n; ++i) sum += x[i];
  for (double lane : lanes) sum += lane;
  return sum;
}

}  // namespace

std::unique_ptr<LoudnessMeter> LoudnessMeter::create(std::uint32_t channels, std::uint32_t sampleRate,
                                                   std::string& error) {
  if (channels == 0 || channels > kMaxChannels) {
    error = "InvalidChannelCount";
    return nullptr;
  }
  if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
    error = "InvalidSampleRate";
    return nullptr;
  }
  return std::unique_ptr<LoudnessMeter>(new LoudnessMeter(channels, sampleRate));
}

LoudnessMeter::LoudnessMeter(std::uint32_t channels, std::uint32_t sampleRate)
    : channels_(channels),
      hop_((sampleRate + 5) / 10),
      peaks_(channels, sampleRate),
      chunkEnergy_(kelvara::PeakMeter::kChunkFrames),
      frameEnergy_(kShortTermHops * hop_) {
  kelvara::BiquadSection shelf, highPass;
  kelvara::KWeighting::Design(sampleRate, shelf, highPass);
  coefficients_ = {shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2, highPass.a1, highPass.a2};

  std::vector<std::uint32_t> weighted;
  for (std::uint32_t c = 0; c < channels; ++c) {
    if (ChannelWeight(c, channels) > 0.0) weighted.push_back(c);
  }
  auto fill = [&](auto& lanes, std::size_t first, int count) {
    for (int l = 0; l < count; ++l) {
      // A lane without a channel reads the group's first channel and weighs it 0.
      const bool used = first + static_cast<std::size_t>(l) < weighted.size();
      lanes.channel[l] = weighted[used ? first + static_cast<std::size_t>(l) : first];
      lanes.weight[l] = used ? ChannelWeight(lanes.channel[l], channels) : 0.0;
    }
  };
  if (weighted.size() <= 2) {  // channel 0 always counts
    pairs_.resize(1);
    fill(pairs_.front(), 0, 2);
  } else {
    quads_.resize((weighted.size() + 3) / 4);
    for (std::size_t g = 0; g < quads_.size(); ++g) fill(quads_[g], 4 * g, 4);
  }
}

void LoudnessMeter::addFrames(const float* samples, std::size_t frames) {
  peaks_.AddFrames(samples, frames);
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min(chunkEnergy_.size(), frames - done);
    const float* chunk = samples + done * channels_;
    std::fill(chunkEnergy_.begin(), chunkEnergy_.begin() + static_cast<std::ptrdiff_t>(n), 0.0);
    for (auto& pair : pairs_) WeighPair(pair, coefficients_, chunk, channels_, n, chunkEnergy_.data());
    for (auto& quad : quads_) WeighQuad(quad, coefficients_, chunk, channels_, n, chunkEnergy_.data());
    addEnergies(chunkEnergy_.data(), n);
    done += n;
  }
}

void LoudnessMeter::addEnergies(const double* energy, std::size_t frames) {
  while (frames > 0) {
    // A hop never straddles the end of the frame ring, whose size is a whole number of hops.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, hop_ - hopFrames_));
    float* ring = frameEnergy_.data() + (hopsDone_ % kShortTermHops) * hop_ + hopFrames_;
    for (std::size_t i = 0; i < n; ++i) ring[i] = static_cast<float>(energy[i]);
    hopSum_ += Sum(energy, n);
    hopFrames_ += n;
    energy += n;
    frames -= n;
    if (hopFrames_ == hop_) closeHop();
  }
}

void LoudnessMeter::closeHop() {
  hopEnergy_[hopsDone_ % kHopRing] = hopSum_;
  ++hopsDone_;
  hopSum_ = 0.0;
  hopFrames_ = 0;
  if (hopsDone_ >= kMomentaryHops) {
    const double block = lastHopsMeanSquare(kMomentaryHops);
    if (block > kAbsoluteGate) gatingBlocks_.push_back(block);
  }
  if (hopsDone_ >= kShortTermHops && (hopsDone_ - kShortTermHops) % kLoudnessRangeHopsApart == 0) {
    const double block = lastHopsMeanSquare(kShortTermHops);
    if (block > kAbsoluteGate) shortTermBlocks_.push_back(block);
  }
}

double LoudnessMeter::lastHopsMeanSquare(std::uint64_t hops) const {
  double sum = 0.0;
  for (std::uint64_t j = hops; j >= 1; --j) sum += hopEnergy_[(hopsDone_ - j) % kHopRing];
  return sum / static_cast<double>(hops * hop_);
}

double LoudnessMeter::windowMeanSquare(std::uint64_t hops) const {
  // The window ends at the newest frame: the part of the hop being filled, the hops before it, and the tail of
  // the hop `hops` back (before the start: silence).
  double sum = 0.0;
  if (hopsDone_ >= hops) {
    if (hopFrames_ == 0) {
      sum += hopEnergy_[(hopsDone_ - hops) % kHopRing];
    } else {
      const float* tail = frameEnergy_.data() + ((hopsDone_ - hops) % kShortTermHops) * hop_ + hopFrames_;
      sum += Sum(tail, static_cast<std::size_t>(hop_ - hopFrames_));
    }
  }
  for (std::uint64_t j = std::min(hops - 1, hopsDone_); j >= 1; --j) sum += hopEnergy_[(hopsDone_ - j) % kHopRing];
  sum += hopSum_;
  return sum / static_cast<double>(hops * hop_);
}

double LoudnessMeter::momentary() const { return Lufs(windowMeanSquare(kMomentaryHops)); }

double LoudnessMeter::shortTerm() const { return Lufs(windowMeanSquare(kShortTermHops)); }

double LoudnessMeter::integrated() const {
  if (gatingBlocks_.empty()) return -std::numeric_limits<double>::infinity();
  double sum = 0.0;
  for (double block : gatingBlocks_) sum += block;
  const double relativeGate = sum / static_cast<double>(gatingBlocks_.size()) * 0.1;  // 10 LU below
  double gatedSum = 0.0;
  std::size_t gated = 0;
  for (double block : gatingBlocks_) {
    if (block > relativeGate) {
      gatedSum += block;
      ++gated;
    }
  }
  return gated > 0 ? Lufs(gatedSum / static_cast<double>(gated)) : -std::numeric_limits<double>::infinity();
}

double LoudnessMeter::loudnessRange() const {
  if (shortTermBlocks_.empty()) return 0.0;
  double sum = 0.0;
  for (double block : shortTermBlocks_) sum += block;
  const double relativeGate = sum / static_cast<double>(shortTermBlocks_.size()) * 0.01;  // 20 LU below
  std::vector<double> levels;
  levels.reserve(shortTermBlocks_.size());
  for (double block : shortTermBlocks_) {
    if (block > relativeGate) levels.push_back(Lufs(block));
  }
  if (levels.empty()) return 0.0;
  std::sort(levels.begin(), levels.end());
  const auto percentile = [&](double p) {
    return levels[static_cast<std::size_t>(std::llround(static_cast<double>(levels.size() - 1) * p))];
  };
  return percentile(0.95) - percentile(0.10);
}

}  // namespace pondrel
