// The plug-in side of the editor's commands: parameter changes as host gestures, the transient status text, the
// commit after a chain change and the copy of everything the editor draws.
#include <algorithm>

#include "KVVersamo.h"
#include "Params.h"
#include "ValueSteps.h"
#include "ViewState.h"

// Phase 0 opens a host gesture, 1 sets the value inside it, 2 sets a last value and closes it, and
// 3 does all of this for a single click. A caller that sends 0 must therefore finish with 2. The
// value is in the parameter's own units and is normalized here; phase 0 ignores it.
void KVVersamo::SetParamFromUI(int index, double value, int phase)
{
  iplug::IParam* param = GetParam(index);
  if (!param) return;
  if (phase == 0 || phase == 3) BeginInformHostOfParamChange(index);
  if (phase != 0) SetParameterValue(index, param->ToNormalized(value));
  if (phase == 2 || phase == 3) EndInformHostOfParamChange(index);
  RequestViewRefresh();
}

void KVVersamo::SetMode(int mode)
{
  // The mode stays fixed during a blind test, as in HitTest, where the mode switch gives no hit
  // then.
  if (BlindActive()) return;
  SetParamFromUI(pc::kParamMode, std::clamp(mode, 0, 1), 3);
}

void KVVersamo::StepRange(double step)
{
  // The pc:: qualifier is needed: inside this method the bare name would find the member function
  // instead of the free one.
  SetParamFromUI(pc::kParamRange, pc::StepRange(GetParam(pc::kParamRange)->Value(), step), 3);
}

void KVVersamo::StepResponse(int direction)
{
  SetParamFromUI(pc::kParamResponse, pc::StepResponse(GetParam(pc::kParamResponse)->Value(), direction), 3);
}

void KVVersamo::ToggleChainBypass(int chain)
{
  // The bypass parameters follow each other from kParamBypass, one per chain, so an unchecked
  // chain would address some other parameter.
  if (chain < 0 || chain >= pc::kNumChains) return;
  SetParamFromUI(pc::kParamBypass + chain, GetParam(pc::kParamBypass + chain)->Bool() ? 0.0 : 1.0, 3);
}

void KVVersamo::ToggleSlotBypass(int chain, int slot)
{
  const pc::SlotInfo info = mEngine.GetSlotInfo(chain, slot);
  // Slot bypass goes straight to the engine instead of through a parameter gesture. The commit has
  // to follow it, so that latencies are updated with the new state.
  mEngine.SetSlotBypass(chain, slot, !info.bypass);
  CommitChainChange();
}

void KVVersamo::SelectChain(int chain)
{
  if (chain < 0 || chain >= pc::kNumChains) return;
  // In rack mode a click flips this chain's own switch and leaves the others alone; in compare
  // mode it writes the one shared chain choice.
  if (GetParam(pc::kParamMode)->Value() >= 1.0) {
    const int rack = pc::kParamRack + chain;
    SetParamFromUI(rack, GetParam(rack)->Bool() ? 0.0 : 1.0, 3);
  } else {
    SetParamFromUI(pc::kParamChain, chain, 3);
  }
  RequestViewRefresh();
}

void KVVersamo::ShowStatus(const char* text)
{
  // A new text replaces the current one and restarts its time.
  mStatusText = text;
  mStatusExpiry = Now() + 3.0;
  RequestViewRefresh();
}

void KVVersamo::CommitChainChange()
{
  ReportLatency(mEngine.UpdateLatencies());
  DirtyParametersFromUI();
  RequestViewRefresh();
}

void KVVersamo::RefreshViewState(pc::ViewState& view)
{
  auto value = [this](int index) { return GetParam(index)->Value(); };
  view.mode = int32_t(value(pc::kParamMode));
  view.listeningChain = std::clamp(int32_t(value(pc::kParamChain)), 0, pc::kNumChains - 1);
  for (int c = 0; c < pc::kNumChains; ++c) {
    const size_t k = size_t(c);
    view.rackOn[k] = value(pc::kParamRack + c) >= 0.5;
    view.chainBypass[k] = value(pc::kParamBypass + c) >= 0.5;
    view.trimDb[k] = float(value(pc::kParamTrim + c));
    view.matchOn[k] = value(pc::kParamMatch + c) >= 0.5;
    // The parameter is in percent and the view wants a fraction, so 35 becomes 0.35.
    view.dryWet[k] = float(value(pc::kParamDryWet + c) / 100.0);
    view.chainLoudness[k] = mEngine.ChainLoudness(c);
    view.matchGainDb[k] = mEngine.MatchGainDb(c);
    for (int s = 0; s < pc::kSlotsPerChain; ++s) {
      const pc::SlotInfo info = mEngine.GetSlotInfo(c, s);
      pc::SlotView& slot = view.slots[k][size_t(s)];
      slot.name = info.ref.name;
      slot.status = pc::SlotStatusOf(info);
    }
  }
  view.inputLoudness = mEngine.InputLoudness();
  view.measure = int32_t(value(pc::kParamMeasure));
  view.responseSeconds = float(value(pc::kParamResponse));
  view.rangeDb = float(value(pc::kParamRange));
  const pc::BlindTest& blind = Blind();
  view.blindActive = blind.active;
  view.blindRevealed = blind.revealed;
  view.blindOrder = blind.order;
  view.pluginCount = PluginsScanned() ? int32_t(GetPlugins().size()) : 0;
  if (mStatusText)
    view.statusText = mStatusText;
  else
    view.statusText.reset();
  const int v = GetConfig().vendorVersion;
  // The version is packed as major above bit 16, then eight bits each for minor and patch:
  // 0x00010203 gives "v1.2.3".
  view.versionText =
      "v" + std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 255) + "." + std::to_string(v & 255);
  const std::string format = GetHostBridge() ? GetHostBridge()->FormatName() : "";
  // Any other name, including the empty one when there is no host bridge, is shown as VST3, the
  // same fallback FormatCredits uses.
  view.formatName = format == "CLAP" || format == "AU" ? format : "VST3";
}
