#pragma once
// Per-channel levels, pair correlations and all-channel loudness of a 5.1, 7.1 or 7.1.4 capture. Worker only.
#include <cstddef>
#include <cstdint>

#include "Loudness.h"
#include "Snapshot.h"

struct SurroundPair {
  int a, b;
  const char* label;
};
// The pairs of a layout (0 none, 1 5.1, 2 7.1, 3 7.1.4); count receives their number.
const SurroundPair* SurroundPairs(int layout, int& count);

class SurroundMeter {
public:
  // Throws "Unsupported sample rate", "Loudness state allocation failed" or "Loudness channel map failed".
  void Configure(int layout, double sampleRate);
  void Process(const float* frames, size_t count);
  void PublishLevels(SurroundLevels& out) const;
  // Loudness of all channels into the record.
  void PublishLoudness(SurroundLevels& out) const;

  int Layout() const { return layout; }
  uint64_t ChannelCount() const { return channelCount; }
  uint64_t FramesProcessed() const { return framesProcessed; }
  double SampleRate() const { return sampleRate; }
  const EbuState& Loudness() const { return loudness; }

private:
  EbuState loudness;
  int layout = 0;
  uint64_t channelCount = 2;
  double sampleRate = 48000.0;
  double rmsCoeff = 0.0;
  double peakRelease = 1.0;
  uint64_t framesProcessed = 0;
  double meanSquare[12] = {};
  double samplePeak[12] = {};
  double decayPeak[12] = {};
  double pairProduct[6] = {};
};
