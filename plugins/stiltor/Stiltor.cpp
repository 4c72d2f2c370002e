/*
 * Connects the host parameters to the delay engine and to the editor. In each block ProcessBlock
 * reads the parameters and adds the reported latency to the delays, which is what lets a negative
 * delay advance a channel. Edits from the editor go through WriteParamAsEdit to the host, while
 * OnIdle polls for changed values and lays the open editor out again. The latency has to be
 * refreshed by ResetEngineAndLatency whenever the sample rate changes, as processing uses the
 * stored figure.
 */
#include "Stiltor.h"

#include <algorithm>
#include <cmath>

#include "DelayRange.h"
#include "StiltorEditor.h"
#include "kit/graphics/IGraphics.h"

namespace kelvara {

using namespace iplug;

namespace {

struct PresetValues {
  const char* name;
  bool delayLeft, delayRight;  // which channel is held back by 10 ms
  bool linked;
};

// Indexed by EStiltorPreset, so the order must match that enum and the descriptions in the preset
// menu.
constexpr std::array<PresetValues, kNumStiltorPresets> kPresets{{
    {"NEUTRAL", false, false, true},
    {"HAAS LEFT", false, true, false},
    {"HAAS RIGHT", true, false, false},
}};

// Position of "Milliseconds" in the display unit list set up by the constructor.
constexpr int kDisplayMilliseconds = 1;

}  // namespace

const char* PresetName(int preset)
{
  return preset >= 0 && preset < kNumStiltorPresets ? kPresets[size_t(preset)].name : "CUSTOM";
}

Config StiltorConfig()
{
  Config c;
  c.nParams = kNumStiltorParams;
  c.nPresets = 1;
  c.channelIO = "1-1 2-2";
  c.pluginName = "KV Stiltor";
  c.productName = "KV Stiltor";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = PackVersion(1, 1, 0);
  c.uniqueID = FourCC("Stlt");
  c.mfrID = FourCC("Kelv");
  c.latency = 480;
  c.plugType = EPlugType::Effect;
  c.stateChunks = false;
  c.hasUI = true;
  c.editorWidth = kStiltorEditorWidth;
  c.editorHeight = kStiltorEditorHeight;
  c.hostResize = true;
  // These limits allow a single size; LayoutStiltorEditor replaces them with the scaled range when
  // the editor is built.
  c.minWidth = c.maxWidth = kStiltorEditorWidth;
  c.minHeight = c.maxHeight = kStiltorEditorHeight;
  c.vst3Category = "Fx|Tools";
  return c;
}

Stiltor::Stiltor(const InstanceInfo& info) : IPlugVST3(info, StiltorConfig())
{
  GetParam(kLeftDelay)->InitInt("Left delay", 0, -kMaxLatency, kMaxParamDelay, "samples");
  GetParam(kRightDelay)->InitInt("Right delay", 0, -kMaxLatency, kMaxParamDelay, "samples");
  // Affects only how delays are shown: ProcessBlock never reads it.
  GetParam(kDisplayUnit)->InitEnum("Display unit", 0, {"Samples", "Milliseconds"}, IParam::kFlagCannotAutomate);
  GetParam(kLinkLR)->InitBool("Link L/R", true);
  GetParam(kInvertLeft)->InitBool("Invert left", false);
  GetParam(kInvertRight)->InitBool("Invert right", false);
  GetParam(kBypass)->InitBool("Bypass", false);
  GetParam(kMidSide)->InitBool("Mid/Side", false);

  engine.Reset();
  mMakeGraphicsFunc = [this] {
    return igraphics::MakeGraphics(*this, kStiltorEditorWidth, kStiltorEditorHeight, 30, 1.f);
  };
  mLayoutFunc = [this](igraphics::IGraphics* graphics) { LayoutStiltorEditor(*this, graphics); };
}

void Stiltor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  const int connected = std::min(NInChansConnected(), NOutChansConnected());
  const int numChannels = std::min(connected, 2);
  const double sampleRate = GetSampleRate();
  const bool linked = IsSet(kLinkLR);
  const int64_t left = ClampDelay(Value(kLeftDelay), sampleRate);
  // While linked, the right channel follows the left delay and polarity. The right-hand parameters
  // keep their values and count again after unlinking.
  const int64_t right = linked ? left : ClampDelay(Value(kRightDelay), sampleRate);
  const bool invertLeft = IsSet(kInvertLeft);
  const bool invertRight = linked ? invertLeft : IsSet(kInvertRight);

  // With a latency of 480, a delay of 0 is passed as 480 and a delay of -100 as 380. The host
  // compensates for the reported 480, so the second channel is heard 100 samples early.
  engine.Process(inputs, outputs, numChannels, nFrames, int32_t(left + latencySamples),
                 int32_t(right + latencySamples), invertLeft, invertRight, IsSet(kBypass), latencySamples,
                 GetLinkMode() == kModeMidSide);

  // Outputs without a matching input are silenced: with one input and two outputs, channel 0 is
  // processed and channel 1 zeroed.
  for (int c = connected; c < NOutChansConnected(); ++c) std::fill_n(outputs[c], nFrames, 0.0);
}

void Stiltor::ResetEngineAndLatency()
{
  engine.Reset();
  latencySamples = LatencyForSampleRate(GetSampleRate());
  // Reports the latency only when it differs, so an unchanged rate does not announce a new latency
  // to the host.
  if (latencySamples != GetLatency()) SetLatency(latencySamples);
  SetTailSize(latencySamples + kStiltorTailBeyondLatency);
}

void Stiltor::OnReset() { ResetEngineAndLatency(); }

void Stiltor::OnActivate(bool active)
{
  if (active) ResetEngineAndLatency();
}

void Stiltor::OnIdle()
{
  // The cache stays untouched while no editor is open, so changes made meanwhile are noticed on
  // the first idle call after it opens.
  if (!GetEditor()) return;
  // Exact comparisons, so a NaN always counts as a change.
  const double sampleRate = GetSampleRate();
  bool changed = !(sampleRate == lastSampleRate);
  lastSampleRate = sampleRate;
  // Runs through all parameters even after a difference is found; a stale cache entry would cause
  // another layout on the next call.
  for (int i = 0; i < kNumStiltorParams; ++i) {
    const double value = Value(i);
    if (!(value == paramCache[size_t(i)])) changed = true;
    paramCache[size_t(i)] = value;
  }
  if (changed) OnParamChangeUI(0, kUnknown);
}

void Stiltor::OnParamChangeUI(int paramIdx, EParamSource source)
{
  (void)paramIdx;
  (void)source;
  if (auto* graphics = dynamic_cast<igraphics::IGraphics*>(GetEditor())) RelayoutStiltorEditor(*this, *graphics);
}

int Stiltor::GetLinkMode() const
{
  // Link takes precedence: with both switches on, the mode is linked and mid/side has no effect.
  if (IsSet(kLinkLR)) return kModeLinked;
  return IsSet(kMidSide) ? kModeMidSide : kModeLeftRight;
}

void Stiltor::WriteParamAsEdit(int paramIdx, double plainValue)
{
  const double normalized = GetParam(paramIdx)->ToNormalized(plainValue);
  // The begin and end calls must bracket the change so that the host records it as one complete
  // gesture.
  BeginInformHostOfParamChange(paramIdx);
  SetParameterValue(paramIdx, normalized);
  SendParameterValueFromDelegate(paramIdx, normalized, true);
  EndInformHostOfParamChange(paramIdx);
}

void Stiltor::SetLinkMode(int mode)
{
  // Mid/Side is written first. Going from linked to mid/side, the mode stays linked until the
  // second write and never passes through left/right.
  WriteParamAsEdit(kMidSide, mode == kModeMidSide ? 1.0 : 0.0);
  WriteParamAsEdit(kLinkLR, mode == kModeLinked ? 1.0 : 0.0);
  OnParamChangeUI(kLinkLR, kUnknown);
}

void Stiltor::ApplyPreset(int preset)
{
  if (preset < 0 || preset >= kNumStiltorPresets) return;
  const PresetValues& p = kPresets[size_t(preset)];
  const double haas = double(TenMilliseconds(GetSampleRate()));
  // Listed in EStiltorParam order. "HAAS LEFT" at 48 kHz gives 0, 480, 1, 0 and then four zeros,
  // which clear both inverts, bypass and mid/side.
  const std::array<double, kNumStiltorParams> values{
      p.delayLeft ? haas : 0.0, p.delayRight ? haas : 0.0, double(kDisplayMilliseconds), p.linked ? 1.0 : 0.0,
      0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < kNumStiltorParams; ++i) WriteParamAsEdit(i, values[size_t(i)]);
}

int Stiltor::CurrentPreset() const
{
  if (GetLinkMode() == kModeMidSide || IsSet(kInvertLeft) || IsSet(kInvertRight) || IsSet(kBypass))
    return kPresetCustom;
  const bool linked = IsSet(kLinkLR);
  // Delays are compared as whole samples, so 0.6 counts as 0. They are stored in samples, so a
  // Haas delay set at one sample rate no longer matches at another.
  const double left = std::trunc(Value(kLeftDelay));
  const double right = std::trunc(Value(linked ? kLeftDelay : kRightDelay));
  // Zero delays count as neutral whether linked or not, although the preset itself turns the link
  // on.
  if (left == 0.0 && right == 0.0) return kPresetNeutral;
  if (linked) return kPresetCustom;
  const double haas = double(TenMilliseconds(GetSampleRate()));
  if (left == 0.0 && right == haas) return kPresetHaasLeft;
  if (left == haas && right == 0.0) return kPresetHaasRight;
  return kPresetCustom;
}

}  // namespace kelvara

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new kelvara::Stiltor(info); }
