#pragma once
// Levora's own measuring devices: the learning loudness meter with its histogram gate, the learning band analyser,
// and the live band analyser the audio path runs for the unmasking EQ. Buffers are fixed for two channels, so that
// preparing for another channel count on the audio thread never allocates.
#include <array>
#include <atomic>
#include <cstdint>

#include "Tables.h"

namespace levora {

constexpr int kMaxChannels = 2;
using BandLevels = std::array<float, kNumBands>;

// Nominal centre of third-octave band i.
double BandCentreHz(int band);

class LoudnessMeter {
public:
  static constexpr int kBins = 1600;  // 0.05 LU each from -70 LUFS
  void Init(double sampleRate, int channels);
  void Reset();
  void Process(const float* const* channels, int channelCount, int frames);
  double IntegratedLufs() const;
  double MeasuredSeconds() const;
  double MomentaryLufs() const { return momentaryLufs; }

private:
  double sampleRate = 48000.0;
  int32_t channels = 2;
  int32_t blockLength = 4800;
  double preB0 = 0, preB1 = 0, preB2 = 0, preA1 = 0, preA2 = 0;
  double hpB0 = 1, hpB1 = -2, hpB2 = 1, hpA1 = 0, hpA2 = 0;
  double filterStates[kMaxChannels][4] = {};
  double channelSums[kMaxChannels] = {};
  double blockPowers[4] = {};
  int32_t ringIndex = 0;
  int32_t blocksFilled = 0;
  int32_t samplesInBlock = 0;
  // The histogram is read by a main thread taking a learn while the audio thread adds to it: relaxed words.
  std::atomic<double> energy[kBins];
  std::atomic<uint32_t> count[kBins];
  double momentaryLufs;
};

class BandAnalyzer {
public:
  void DesignFilters(double sampleRate, int channels);
  void Reset();
  void Process(const float* const* channels, int channelCount, int frames);
  void FinishBlock();
  BandLevels BandLevelsDb() const;

private:
  struct Coeffs {
    double b0, b1, b2, a1, a2;
  };
  int32_t channels = 2;
  int32_t blockLength = 4800;
  int32_t samplesInBlock = 0;
  Coeffs coeffs[kNumBands] = {};
  double states[kMaxChannels][kNumBands][2] = {};
  double blockEnergy[kNumBands] = {};
  std::atomic<double> totalEnergy[kNumBands];  // read by a main thread taking a learn
  std::atomic<uint32_t> blockCount{0};
};

// Smoothed live levels of the mono sum, updated every 128 frames.
class BandLevelAnalyzer {
public:
  void Prepare(double sampleRate);
  // Returns the number of 128-frame frames completed in this call.
  int Process(const float* const* channels, int channelCount, int frames);
  const float* LevelsDb() const { return levelsDb; }

private:
  double b0[kNumBands] = {}, a1[kNumBands] = {}, a2[kNumBands] = {};
  double s1[kNumBands] = {}, s2[kNumBands] = {};
  double energy[kNumBands] = {};
  double smoothed[kNumBands] = {};
  float levelsDb[kNumBands] = {};
  double coefficient = 0.1;
  int32_t frameCounter = 0;
};

}  // namespace levora
