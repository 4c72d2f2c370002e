#include "loudness_meter.h"

#include <algorithm>

namespace pondrel {

namespace {

constexpr std::uint32_t kMaxChannels = 64;  // libebur128's own limit; beyond it creation fails without a reason
constexpr std::uint32_t kMinSampleRate = 16;
constexpr std::uint32_t kMaxSampleRate = 2822400;

const char* errorName(int code) {
  switch (code) {
    case EBUR128_ERROR_NOMEM: return "NoMem";
    case EBUR128_ERROR_INVALID_MODE: return "InvalidMode";
    case EBUR128_ERROR_INVALID_CHANNEL_INDEX: return "InvalidChannelIndex";
    case EBUR128_ERROR_NO_CHANGE: return "NoChange";
    default: return "Unknown";
  }
}

// Asks the meter through `query(state, &value)`; empty when it refuses.
template <typename Query>
std::optional<double> answer(Query query) {
  double value = 0.0;
  if (query(&value) != EBUR128_SUCCESS) return std::nullopt;
  return value;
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
  const int mode = EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA |
                   EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK;
  ebur128_state* state = ebur128_init(channels, sampleRate, mode);
  if (state == nullptr) {
    error = "NoMem";
    return nullptr;
  }
  return std::unique_ptr<LoudnessMeter>(new LoudnessMeter(state));
}

LoudnessMeter::~LoudnessMeter() {
  ebur128_destroy(&state_);
}

std::string LoudnessMeter::addFrames(const float* samples, std::size_t frames) {
  const int code = ebur128_add_frames_float(state_, samples, frames);
  return code == EBUR128_SUCCESS ? std::string() : std::string(errorName(code));
}

std::optional<double> LoudnessMeter::momentary() const {
  return answer([&](double* value) { return ebur128_loudness_momentary(state_, value); });
}

std::optional<double> LoudnessMeter::shortTerm() const {
  return answer([&](double* value) { return ebur128_loudness_shortterm(state_, value); });
}

std::optional<double> LoudnessMeter::integrated() const {
  return answer([&](double* value) { return ebur128_loudness_global(state_, value); });
}

std::optional<double> LoudnessMeter::loudnessRange() const {
  return answer([&](double* value) { return ebur128_loudness_range(state_, value); });
}

std::optional<double> LoudnessMeter::samplePeak(std::uint32_t channel) const {
  return answer([&](double* value) { return ebur128_sample_peak(state_, channel, value); });
}

std::optional<double> LoudnessMeter::truePeak(std::uint32_t channel) const {
  double truePeak = 0.0;
  if (ebur128_true_peak(state_, channel, &truePeak) != EBUR128_SUCCESS) return std::nullopt;
  // The oversampled peak is never reported below the channel's sample peak.
  return std::max(truePeak, samplePeak(channel).value_or(0.0));
}

}  // namespace pondrel
