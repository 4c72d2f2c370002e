#pragma once
// The evaluation of one microphone pair (a group's reference track and one member): frames accumulated into
// level-normalised cross and auto spectra, a delay, polarity and peak ratio from their weighted correlation, and a
// quality grade with the residual phase per third-octave band for the all-pass fit and the level trim.
#include <complex>
#include <cstdint>
#include <vector>

#include "shared/Fft.h"

namespace levora {

struct PhaseResult {
  bool valid = false;
  float delay = 0.0f;  // samples, positive when the member is later than the reference
  bool inverted = false;
  float peakRatio = 0.0f;
  float coherence = 0.0f;
  float spread = 0.0f;  // ms
  float seconds = 0.0f;
  int32_t quality = 0;  // 0 poor, 1 usable, 2 good
  float bandPhase[28] = {};
  float bandCoherence[28] = {};
  float bandPowerRef[28] = {};
  float bandPowerMem[28] = {};
  float summedGainDb = 0.0f;
};

struct AllPassBand {
  float frequency = 1000.0f;
  float q = 0.7f;
  int32_t side = 0;  // 0 applied to the member, 1 to the reference
};

class PhaseAnalyzer {
public:
  static constexpr int kFrame = 8192;
  static constexpr int kBins = kFrame / 2 + 1;

  PhaseAnalyzer();
  void Reset(double sampleRate);
  bool Accumulate(const float* reference, const float* member);
  struct Estimate {
    float delay = 0.0f;
    bool inverted = false;
    float peakRatio = 100.0f;
  };
  Estimate EstimateDelay(const std::vector<std::complex<double>>& cross, const std::vector<double>* refAuto,
                         const std::vector<double>* memAuto, std::vector<float>* correlation, double maxLagMs);
  PhaseResult Evaluate(double maxLagMs);

  float gateDb = 0.0f;  // 0 off; -12 for drum groups

private:
  double sampleRate = 48000.0;
  kelvara::Fft fft{kFrame};
  std::vector<float> window;
  std::vector<std::complex<float>> work;
  std::vector<std::complex<double>> longCross, recentCross;
  std::vector<double> refAuto, memAuto;
  int32_t frames = 0, recentFrames = 0;
  double memberPeak = 0.0;
  std::vector<float> delayHistory;
};

// Predicted power of the compensated member-plus-reference sum after the given all-pass bands.
double PhaseSummedPower(const PhaseResult& result, const std::vector<AllPassBand>& bands, double sampleRate);
// All-pass bands that bring the member's residual band phases towards the reference (the shared fit, weighing the
// bands from 30 Hz up by their power and coherence), and the gain in dB they give the summed pair. None for a
// result that is not valid. twoMembers: the group has exactly two members, so either side may take a band.
struct AllPassFit {
  std::vector<AllPassBand> bands;
  float gainDb = 0.0f;
};
AllPassFit FitAllPassBands(const PhaseResult& result, double sampleRate, bool twoMembers);
// Member delays (the reference first, 0) to corrections: max(0, largest) minus each delay.
std::vector<float> AlignDelays(const std::vector<float>& delays);

}  // namespace levora
