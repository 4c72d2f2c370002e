#pragma once
// The two settings records of a drum group (or of the insert instance), always copied whole, and the parameter
// table the plug-in declares its host parameters from.
#include <array>
#include <cstdint>

namespace brakkor {

struct GroupLevelSettings {
  float target = -12.0f;        // dB
  float levelling = 0.5f;       // fraction of the distance to the target; negative expands
  float maxBoost = 6.0f;        // dB
  float maxCut = 12.0f;         // dB
  float thresholdRange = 18.0f; // dB below target beyond which hits are left alone
  float ceilingRange = 6.0f;    // dB above target that no hit is raised past
  float fade = 1.0f;            // ms
  float hold = 500.0f;          // ms; 500 or more holds until the next hit
  float recovery = 100.0f;      // ms
  float output = 0.0f;          // dB
  int32_t measure = 0;          // 0 peak, 1 RMS
  bool bypass = false;

  bool operator==(const GroupLevelSettings&) const = default;
};

struct GroupDetectionSettings {
  int32_t focus = 2;             // 0 Full, 1 Kick, 2 Snare, 3 Tom, 4 Hat
  float sensitivity = 6.0f;      // dB
  float floor = -50.0f;          // dB
  float retrigger = 30.0f;       // ms
  float peakWindow = 10.0f;      // ms
  float measureWindow = 25.0f;   // ms
  float envelopeRelease = 8.0f;  // ms
  float slowRise = 15.0f;        // ms
  float slowFall = 40.0f;        // ms
  float bleedThreshold = 9.0f;   // dB

  bool operator==(const GroupDetectionSettings&) const = default;
};

enum ParamIndex : int {
  kSensitivity,
  kBleedDetection,
  kTarget,
  kLevelling,
  kMaxBoost,
  kMaxCut,
  kThresholdRange,
  kFade,
  kOutput,
  kHold,
  kRecovery,
  kRetrigger,
  kFocus,
  kMeasure,
  kBypass,
  kCeilingRange,
  kNumParams
};

constexpr int kNumSettingControls = 12;

// Rows 0..11: the editor's setting controls and their host parameters. Levelling is held as a fraction here and
// declared to the host in percent.
struct SettingRow {
  const char* caption;
  double sliderLeft, sliderRight;
  double defaultValue;
  bool detection;
  bool centred;
};
extern const std::array<SettingRow, kNumSettingControls> kSettingRows;
extern const std::array<const char*, kNumSettingControls> kSettingParamNames;
extern const std::array<const char*, kNumSettingControls> kSettingUnits;
extern const std::array<const char*, 5> kFocusNames;    // "Full" .. "Hat"
extern const std::array<const char*, 2> kMeasureNames;  // "Peak", "RMS"

// Plain parameter values (host units, index order) to the two records.
GroupLevelSettings LevelSettingsFromParams(const double* values);
GroupDetectionSettings DetectionSettingsFromParams(const double* values);

}  // namespace brakkor
