#pragma once
// The signal path of the mid/side matrix: 28 coefficients that glide linearly to new targets over rampLength
// samples, a fixed per-sample matrix on two channels (input gain and polarity, input swap, encoding, mid and side
// gains, width, rotation, mono bass on the side, decoding with pans, output swap, mono check, output format and
// gain, solos, balance, mutes, bypass fade), the smoothed energies and peak behind the meters, and the vectorscope
// ring. Only the audio thread calls it; it never allocates.
#include <array>
#include <cstdint>

#include "MatrixSettings.h"
#include "ScopeRing.h"

namespace vrenn {

struct Ramp {
  double value = 0.0;
  double target = 0.0;
  double step = 0.0;
  int32_t remaining = 0;  // samples left; 0 = settled
};

// Coefficient indices.
enum Coeff : int {
  cInputIsMS,
  cOutputIsMS,
  cMidGain,
  cSideGain,
  cWidth,
  cMonoBassFilter,
  cMonoBassOn,
  cOutputGain,
  cOutputSwap,
  cMonoCheck,
  cWet,
  cInputSwap,
  cFlip,
  cRotationCos,
  cRotationSin,
  cMidToLeft,
  cMidToRight,
  cSideToLeft,
  cSideToRight,
  cLeftGain,
  cRightGain,
  cInputGain1,
  cInputGain2,
  cSideSignRight,
  cFirstToOut1,
  cFirstToOut2,
  cSecondToOut1,
  cSecondToOut2,
  kNumCoeffs
};

using CoeffTargets = std::array<double, kNumCoeffs>;

class MatrixEngine {
public:
  static constexpr double kDefaultSampleRate = 48000.0;

  MatrixEngine() = default;

  // sr must already be at least the plug-in's floor (8000 Hz).
  void Reset(double sr);
  void SetParams(const MatrixSettings& s);
  // Runs n samples of input channels 1 and 2 into output channels 1 and 2; in and out may be the same memory.
  void Process(const double* const* inputs, double* const* outputs, int n);

  void SetMeterCoeff(double d) { mMeterCoeff = d; }
  void SetRing(ScopeRing* ring) { mRing = ring; }

  static CoeffTargets ComputeTargets(const MatrixSettings& s, double sampleRate);
  // e^(-1/(0.3 sr)): the 300 ms time constant of the energies and the peak decay.
  static double MeterCoeffFor(double sr);
  static int32_t RampLengthFor(double sr);

  const Ramp& GetRamp(int k) const { return mRamps[size_t(k)]; }
  double SampleRate() const { return mSampleRate; }
  int32_t RampLength() const { return mRampLength; }
  double MeterCoeff() const { return mMeterCoeff; }
  double EnergyLeft() const { return mEL; }
  double EnergyRight() const { return mER; }
  double CrossEnergy() const { return mELR; }
  double Peak() const { return mPeak; }

private:
  std::array<Ramp, kNumCoeffs> mRamps{};
  bool mSnap = true;
  double mSampleRate = kDefaultSampleRate;
  double mMonoBassState = 0.0;
  double mEL = 0.0, mER = 0.0, mELR = 0.0;
  double mPeak = 0.0;
  double mMeterCoeff = 0.0;  // the plug-in sets it; a plain engine meters nothing until then
  int32_t mRampLength = 480;
  ScopeRing* mRing = nullptr;
};

}  // namespace vrenn
