#pragma once

#include "shared/CorrectionSettings.h"

#include <cstdint>

namespace kelvara {

// Second-order section with per-channel state (transposed direct form II, a0 = 1). Default: identity.
struct AllPassSection
{
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double z1[2] = {0.0, 0.0};
  double z2[2] = {0.0, 0.0};
};

// Designed coefficients of one correction together with their filter state.
struct CorrectionSet
{
  bool enabled = false; // a disabled set passes its input unchanged
  bool invertPolarity = false;
  int32_t integerDelay = 0;
  double fractionCoefficient = 0.0; // first-order all-pass (a + z^-1) / (1 + a z^-1)
  bool fractionEnabled = false;
  double fractionState[2] = {0.0, 0.0};
  int32_t bandCount = 0;
  AllPassSection bands[4];
};

// Delay, fractional delay, up to four all-pass bands and polarity for up to two channels, with a 50 ms crossfade
// between the old and the new coefficient set on every change. Allocation-free; one thread at a time.
class AlignmentCorrector
{
public:
  static constexpr int kRingSize = 8192;
  static constexpr int kRingMask = kRingSize - 1;
  static constexpr int kMaxDelay = 8188;
  static constexpr int kMaxBands = 4;
  static constexpr int kMaxChannels = 2;

  // Stores the rate, clears the delay lines and both sets, designs set 0 from `settings` and ends any fade.
  void Reset(double newSampleRate);

  // Fills the coefficients of `set` from `from`; leaves all filter states untouched.
  static void DesignSet(CorrectionSet& set, const CorrectionSettings& from, double sampleRate);

  // Non-finite values replaced (delay 0, band defaults) and bandCount limited to 0 .. 4, so that equal requests
  // compare equal and never design garbage.
  static CorrectionSettings Sanitized(const CorrectionSettings& from);

  // True when both requests design the same correction (the unused `reserved` field and bands beyond the count
  // are ignored).
  static bool SameCorrection(const CorrectionSettings& a, const CorrectionSettings& b);

  // The owner's switch at the start of a block: when `next` differs from `settings`, designs it into the idle set
  // with cleared state and starts a crossfade to it. Returns true when a switch happened.
  bool SwitchTo(const CorrectionSettings& next);

  // Whether the owner has to run Process for the coming block (correction on or a fade still running).
  bool NeedsProcess() const { return settings.enabled || fadeRemaining > 0; }

  // Corrects the first min(numChannels, 2) buffers in place; further channels stay untouched.
  void Process(float* const* channels, int numChannels, int numFrames);

  double sampleRate = 48000.0;
  float delayLines[kMaxChannels][kRingSize] = {};
  int32_t writeIndex = 0;
  CorrectionSet sets[2];
  int32_t activeSet = 0;
  int32_t fadeRemaining = 0;
  int32_t fadeLength = 1;
  CorrectionSettings settings;
};

} // namespace kelvara
