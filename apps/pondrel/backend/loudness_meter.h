#pragma once
// BS.1770 / R128 meter with every measurement switched on, over libebur128.

#include <ebur128.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pondrel {

class LoudnessMeter {
public:
  // Null with the meter's short error name in `error` when it cannot be made.
  static std::unique_ptr<LoudnessMeter> create(std::uint32_t channels, std::uint32_t sampleRate, std::string& error);

  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;
  ~LoudnessMeter();

  // Interleaved frames of the creation's channel count; returns an error name or an empty text.
  std::string addFrames(const float* samples, std::size_t frames);

  std::optional<double> momentary() const;
  std::optional<double> shortTerm() const;
  std::optional<double> integrated() const;
  std::optional<double> loudnessRange() const;
  // Linear, full scale 1.0; empty when the meter refuses the channel index.
  std::optional<double> samplePeak(std::uint32_t channel) const;
  std::optional<double> truePeak(std::uint32_t channel) const;

private:
  explicit LoudnessMeter(ebur128_state* state) : state_(state) {}
  ebur128_state* state_;
};

}  // namespace pondrel
