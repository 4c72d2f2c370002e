#pragma once
// The per-channel delay plug-in: eight host parameters turned into engine arguments per block, the reported latency
// and tail, the factory presets and the link mode the editor lays itself out for.
#include <array>

#include "DelayEngine.h"
#include "kit/core/Plugin.h"

namespace kelvara {

enum EStiltorParam {
  kLeftDelay,
  kRightDelay,
  kDisplayUnit,
  kLinkLR,
  kInvertLeft,
  kInvertRight,
  kBypass,
  kMidSide,
  kNumStiltorParams
};

enum EStiltorPreset { kPresetCustom = -1, kPresetNeutral, kPresetHaasLeft, kPresetHaasRight, kNumStiltorPresets };

// Link modes: one delay for both channels, left and right, or mid and side.
enum EStiltorLinkMode { kModeLinked, kModeLeftRight, kModeMidSide };

constexpr int kStiltorTailBeyondLatency = 192000;

// "NEUTRAL", "HAAS LEFT", "HAAS RIGHT"; "CUSTOM" for any other number.
const char* PresetName(int preset);

iplug::Config StiltorConfig();

class Stiltor final : public iplug::IPlugVST3 {
public:
  explicit Stiltor(const iplug::InstanceInfo& info);

  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnReset() override;
  void OnActivate(bool active) override;
  void OnIdle() override;
  // Re-lays out an open editor for the current link mode, whatever changed.
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source = iplug::kUnknown) override;

  int GetLinkMode() const;
  // Writes "Mid/Side" and "Link L/R" as host edits, then re-lays out the editor.
  void SetLinkMode(int mode);
  void ApplyPreset(int preset);
  // The preset the parameters match, or kPresetCustom.
  int CurrentPreset() const;

private:
  void ResetEngineAndLatency();
  // One parameter written as a whole host edit and shown in the editor.
  void WriteParamAsEdit(int paramIdx, double plainValue);
  // Checked access: an unchecked one leaves GCC a null path to warn about in optimised builds.
  double Value(int paramIdx) const
  {
    const iplug::IParam* param = GetParam(paramIdx);
    return param ? param->Value() : 0.0;
  }
  // Bool and enumerated parameters count as set from 0.5.
  bool IsSet(int paramIdx) const { return Value(paramIdx) >= 0.5; }

  std::array<double, kNumStiltorParams> paramCache{};
  double lastSampleRate = -1.0;
  int latencySamples = 480;
  DelayEngine engine;
};

}  // namespace kelvara
