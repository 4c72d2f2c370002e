/*
 * Holds the tables behind the setting controls and converts flat host parameter values into the
 * level and detection records. The three 12-entry tables run in ParamIndex order from kSensitivity
 * to kRetrigger, so a moved row must move in all of them and in the enum.
 */
#include "GroupSettings.h"

#include <algorithm>
#include <cmath>

namespace brakkor {

// The first two sliders run from high to low, since a smaller dB value triggers on weaker rises or
// marks more hits as bleed.
const std::array<SettingRow, kNumSettingControls> kSettingRows = {{
    {"SENSITIVITY", 12.0, 2.0, 6.0, true, false},
    {"BLEED DETECTION", 20.0, 3.0, 9.0, true, false},
    {"TARGET", -30.0, 0.0, -12.0, false, false},
    {"LEVELLING", -1.0, 1.0, 0.5, false, true},
    {"MAX BOOST", 0.0, 18.0, 6.0, false, false},
    {"MAX CUT", 0.0, 24.0, 12.0, false, false},
    {"GHOST", 6.0, 36.0, 18.0, false, false},
    {"FADE", 0.2, 5.0, 1.0, false, false},
    {"OUTPUT", -12.0, 12.0, 0.0, false, true},
    {"HOLD", 0.0, 500.0, 500.0, false, false},
    {"RECOVERY", 10.0, 500.0, 100.0, false, false},
    {"RETRIGGER", 5.0, 150.0, 30.0, true, false},
}};

const std::array<const char*, kNumSettingControls> kSettingParamNames = {
    "Sensitivity", "Bleed Detection", "Target", "Levelling", "Max Boost", "Max Cut",
    "Threshold Range", "Fade", "Output", "Hold", "Recovery", "Retrigger"};

const std::array<const char*, kNumSettingControls> kSettingUnits = {"dB", "dB", "dB", "%", "dB", "dB",
                                                                   "dB", "ms", "dB", "ms", "ms", "ms"};

const std::array<const char*, 5> kFocusNames = {"Full", "Kick", "Snare", "Tom", "Hat"};
const std::array<const char*, 2> kMeasureNames = {"Peak", "RMS"};

GroupLevelSettings LevelSettingsFromParams(const double* v)
{
  GroupLevelSettings s;
  s.target = float(v[kTarget]);
  // Percent to fraction: 50 becomes 0.5.
  s.levelling = float(v[kLevelling] / 100.0);
  s.maxBoost = float(v[kMaxBoost]);
  s.maxCut = float(v[kMaxCut]);
  s.thresholdRange = float(v[kThresholdRange]);
  s.ceilingRange = float(v[kCeilingRange]);
  s.fade = float(v[kFade]);
  s.hold = float(v[kHold]);
  s.recovery = float(v[kRecovery]);
  s.output = float(v[kOutput]);
  s.measure = v[kMeasure] == 1.0 ? 1 : 0;
  s.bypass = v[kBypass] >= 0.5;
  return s;
}

GroupDetectionSettings DetectionSettingsFromParams(const double* v)
{
  // Fields without a parameter, such as floor and peakWindow, keep their defaults.
  GroupDetectionSettings s;
  // 3.9 gives 3 and 7 gives 4; a non-finite value falls back to 2, as converting NaN to an integer
  // is undefined.
  const double focus = std::isfinite(v[kFocus]) ? std::clamp(std::trunc(v[kFocus]), 0.0, 4.0) : 2.0;
  s.focus = int32_t(focus);
  s.sensitivity = float(v[kSensitivity]);
  s.retrigger = float(v[kRetrigger]);
  s.bleedThreshold = float(v[kBleedDetection]);
  return s;
}

}  // namespace brakkor
