#pragma once
// Loudness of a whole file after ITU-R BS.1770 and EBU R128: K-weighting with the default channel weights,
// momentary (400 ms) and short-term (3 s) loudness at any moment, integrated loudness of 400 ms blocks every
// 100 ms gated at -70 LUFS and 10 LU below their mean, the loudness range of EBU Tech 3342 (3 s blocks every
// second, gated at -70 LUFS and 20 LU below their mean, 10th to 95th percentile), and per channel the sample and
// true peak.

#include "shared/PeakMeter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pondrel {

class LoudnessMeter {
public:
  // Null with the short error name in `error` when the channel count or the rate is outside what it measures.
  static std::unique_ptr<LoudnessMeter> create(std::uint32_t channels, std::uint32_t sampleRate, std::string& error);

  // Interleaved frames of the creation's channel count.
  void addFrames(const float* samples, std::size_t frames);

  // LUFS over the last 400 ms or 3 s of audio (the time before the start counts as silence); -infinity for silence.
  double momentary() const;
  double shortTerm() const;
  // LUFS; -infinity while no block passes the gates.
  double integrated() const;
  // LU; 0 while there is no 3 s block.
  double loudnessRange() const;
  // Linear, full scale 1.0, for a channel below the channel count.
  double samplePeak(std::uint32_t channel) const { return peaks_.SamplePeak(channel); }
  double truePeak(std::uint32_t channel) const { return peaks_.TruePeak(channel); }

  // K-weighting state of up to four weighted channels, one lane each (unused lanes have weight 0).
  template <int Lanes>
  struct WeightingLanes {
    std::uint32_t channel[Lanes] = {};
    double weight[Lanes] = {};
    double x1[Lanes] = {}, x2[Lanes] = {};  // input
    double y1[Lanes] = {}, y2[Lanes] = {};  // after the shelf
    double z1[Lanes] = {}, z2[Lanes] = {};  // after the high-pass
  };
  struct Coefficients {
    double b0, b1, b2, a1, a2;  // shelf
    double c1, c2;              // high-pass (its numerator is 1, -2, 1)
  };

private:
  LoudnessMeter(std::uint32_t channels, std::uint32_t sampleRate);
  void addEnergies(const double* energy, std::size_t frames);
  void closeHop();
  // Mean square of the last `hops` × 100 ms of audio.
  double windowMeanSquare(std::uint64_t hops) const;
  double lastHopsMeanSquare(std::uint64_t hops) const;

  static constexpr std::uint64_t kMomentaryHops = 4;
  static constexpr std::uint64_t kShortTermHops = 30;
  static constexpr std::size_t kHopRing = 32;  // more than the short-term window's hops

  std::uint32_t channels_;
  std::uint64_t hop_;  // frames in 100 ms
  Coefficients coefficients_{};
  std::vector<WeightingLanes<2>> pairs_;  // for one or two weighted channels
  std::vector<WeightingLanes<4>> quads_;  // otherwise
  kelvara::PeakMeter peaks_;

  std::vector<double> chunkEnergy_;  // weighted squares per frame of the chunk at hand
  std::vector<float> frameEnergy_;   // the same for the last 3 s, by frame number modulo its size
  std::array<double, kHopRing> hopEnergy_{};  // sums of the last finished hops, by hop number modulo kHopRing
  std::uint64_t hopsDone_ = 0;
  double hopSum_ = 0.0;                // the hop being filled
  std::uint64_t hopFrames_ = 0;
  std::vector<double> gatingBlocks_;   // mean squares of 400 ms blocks above the absolute gate
  std::vector<double> shortTermBlocks_;  // mean squares of 3 s blocks above the absolute gate
};

}  // namespace pondrel
