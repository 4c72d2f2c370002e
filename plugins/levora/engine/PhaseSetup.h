#pragma once
// A track's microphone correction (delay, polarity, all-pass bands and level trims) and the report of its last
// phase learn.
#include <cstdint>
#include <string>

#include "shared/CorrectionSettings.h"

namespace levora {

using PhaseSetup = kelvara::CorrectionSettings;

// The default setup: all off, four bands of 1000 Hz and Q 0.7, none counted.
inline PhaseSetup DefaultPhaseSetup() { return PhaseSetup{}; }

struct PhaseReport {
  int32_t status = 0;  // 0 none, 2 a learn runs, 3 learned
  int32_t memberCount = 0;
  bool isReference = false;
  int32_t quality = 0;
  float trimA = 0.0f;
  float trimB = 0.0f;
  float secondsLearned = 0.0f;
  float correctionSamples = 0.0f;
  bool inverted = false;
  float secondsGoal = 60.0f;
  std::string source, reference, why;
};

}  // namespace levora
