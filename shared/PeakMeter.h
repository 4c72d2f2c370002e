#pragma once
// Per-channel sample peak and true peak of interleaved float audio. The true peak is read from the signal
// interpolated by a 49-tap Hann-windowed sinc: four times below 96 kHz, twice below 192 kHz; from 192 kHz on the
// samples are dense enough and the true peak is the sample peak.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

class PeakMeter
{
public:
  PeakMeter(std::uint32_t channels, std::uint32_t sampleRate);

  void AddFrames(const float* samples, std::size_t frames);
  std::uint32_t Channels() const { return channels_; }

  // Linear, full scale 1.0; `channel` is below the channel count.
  double SamplePeak(std::uint32_t channel) const;
  // Never below the sample peak (the interpolated points lag the newest samples by half the filter).
  double TruePeak(std::uint32_t channel) const;

  static constexpr std::size_t kChunkFrames = 1024;
  static constexpr int kFilterLength = 49;

private:
  std::uint32_t channels_;
  int factor_;       // 4, 2 or 1 (no interpolation)
  int history_;      // samples each interpolated point reaches back
  // Taps of the phases between the samples: phase p (1 .. factor-1), tap m at [(p - 1) * taps + m], for the
  // sample m places back.
  std::vector<float> taps_;
  // Per channel: the last `history_` samples, then room for a chunk.
  std::vector<float> lines_;
  std::vector<float> samplePeaks_;
  std::vector<float> interpolatedPeaks_;
};

}  // namespace kelvara
