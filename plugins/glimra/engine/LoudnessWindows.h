#pragma once
// Momentary (400 ms) and short-term (3 s) loudness of the stereo stream at its newest frame, as the loudness library
// reads them from the same frames: K-weighted, both channels weighted 1, windows of 4 and 30 times (rate + 5) / 10
// frames. The library sums its whole window at every reading, which cost the worker more than the rest of an
// analysis; here each frame's energy is kept once and whole blocks of them are summed as they complete, so a reading
// adds at most two part blocks and the block sums. Every reading is summed afresh (nothing is subtracted), so
// silence reads exactly as silence. Worker only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/LoudnessMeter.h"

class LoudnessWindows {
public:
  // Designs the weighting for the rate and clears the windows.
  void Reset(double sampleRate);
  // count interleaved (left, right) pairs.
  void Add(const float* pairs, size_t count);
  // count frames of digital silence that are not filtered: the weighting has come to rest.
  void AddSilence(size_t count);
  // LUFS; -infinity for silence. Frames before the first one count as silence.
  double Momentary() const { return Loudness(momentaryFrames); }
  double ShortTerm() const { return Loudness(shortTermFrames); }

private:
  static constexpr uint64_t kBlock = 512;
  double Loudness(uint64_t frames) const;
  void Store(double energy);

  kelvara::BiquadSection shelf[2], highPass[2];
  uint64_t momentaryFrames = 0, shortTermFrames = 0;
  std::vector<double> energy;     // per frame, a ring of a whole number of blocks
  std::vector<double> blockSums;  // per completed block of the ring
  uint64_t total = 0;             // frames stored since the reset
};
