#pragma once
// Owner of one libebur128 state for the loudness and of the true-peak meter, and the loudness values as the
// snapshot wants them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <ebur128.h>

#include "shared/PeakMeter.h"

class EbuState {
public:
  EbuState() = default;
  ~EbuState();
  EbuState(const EbuState&) = delete;
  EbuState& operator=(const EbuState&) = delete;

  // Throws std::runtime_error "Loudness state allocation failed" / "Loudness channel map failed".
  void Create(unsigned channels, double sampleRate, const int* channelMap);
  // Throws std::runtime_error "Loudness processing failed".
  void Add(const float* interleaved, size_t frames);
  double Momentary() const;
  double ShortTerm() const;
  double Integrated() const;
  double Range() const;
  double TruePeak(unsigned channel) const;  // linear; 0 on error

private:
  ebur128_state* mState = nullptr;
  // The library's 4x oversampling for the true peak cost about as much as the rest of a stereo analysis.
  std::unique_ptr<kelvara::PeakMeter> mPeaks;
};

// Throws std::invalid_argument "Unsupported sample rate" unless finite and 8000..384000.
void CheckSampleRate(double sampleRate);

// 20 log10(x) above 1e-12, else -240.
inline double LevelDb(double x) { return x > 1e-12 ? 20.0 * std::log10(x) : -240.0; }

struct LoudnessValues {
  double momentary, shortTerm, integrated, range;
};
class LoudnessWindows;
// The four loudness values after frames of audio at the rate: -infinity (range NaN) before 0.4 s and 3 s. Momentary
// and short-term come from windows when given (the same frames), else from the state.
LoudnessValues ReadLoudness(const EbuState& state, uint64_t frames, double sampleRate,
                            const LoudnessWindows* windows = nullptr);
