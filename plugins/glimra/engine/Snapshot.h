#pragma once
// The record through which every analysis result leaves the worker: readers always work on copies.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

constexpr int kCorrelationBands = 120;

struct BandCorrelationData {
  float cross[kCorrelationBands] = {};
  float powerL[kCorrelationBands] = {};
  float powerR[kCorrelationBands] = {};
  bool valid = false;
};

struct SurroundLevels {
  int32_t layout = 0;  // 0 none, 1 5.1, 2 7.1, 3 7.1.4
  uint64_t channelCount = 0;
  double samplePeak[12];
  double truePeak[12];
  double rms[12];
  double peak[12];
  double pairCorrelation[6] = {};
  bool pairValid[6] = {};
  double momentary = -std::numeric_limits<double>::infinity();
  double shortTerm = -std::numeric_limits<double>::infinity();
  double integrated = -std::numeric_limits<double>::infinity();
  double loudnessRange = std::numeric_limits<double>::quiet_NaN();

  SurroundLevels()
  {
    for (int c = 0; c < 12; ++c) samplePeak[c] = truePeak[c] = rms[c] = peak[c] = -240.0;
  }
};

namespace spectrum {

struct Snapshot {
  static constexpr size_t kScopeLength = 8192;

  double sampleRate = 48000.0;
  double measuredSeconds = 0.0;
  double momentary = -std::numeric_limits<double>::infinity();
  double shortTerm = -std::numeric_limits<double>::infinity();
  double integrated = -std::numeric_limits<double>::infinity();
  double loudnessRange = std::numeric_limits<double>::quiet_NaN();
  // Levels, one after the other in this order.
  double samplePeakL = -240, samplePeakR = -240;
  double truePeakL = -240, truePeakR = -240;
  double rmsL = -240, rmsR = -240;
  double vuL = -240, vuR = -240, vuMid = -240, vuSide = -240;
  double peakL = -240, peakR = -240, peakMid = -240, peakSide = -240;
  double correlation = 0.0;
  bool correlationValid = false;
  bool ok = true;
  uint64_t droppedSamples = 0;
  uint64_t fftSize = 4096;
  // Left, right, mid and side amplitude spectra in dBFS, fftSize/2 + 1 bins each.
  std::array<std::vector<float>, 4> spectra{std::vector<float>(2049, -240.0f), std::vector<float>(2049, -240.0f),
                                            std::vector<float>(2049, -240.0f), std::vector<float>(2049, -240.0f)};
  std::vector<float> scopeL = std::vector<float>(kScopeLength, 0.0f);
  std::vector<float> scopeR = std::vector<float>(kScopeLength, 0.0f);
  BandCorrelationData bands;
  SurroundLevels surround;
};

}  // namespace spectrum
