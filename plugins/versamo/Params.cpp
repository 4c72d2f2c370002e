/*
 * Declares the parameters the host sees and turns their current values into the settings record
 * the engine takes. Both functions address a per-chain parameter as its base index plus the chain
 * number, so the layout in ParamIndex binds them together. The units declared in DeclareParams
 * must also agree with the conversions in ReadSettings: Dry/Wet is declared in percent but read as
 * a fraction, and switches are read against 0.5.
 */
#include "Params.h"

#include <algorithm>
#include <string>

#include "kit/core/Plugin.h"

namespace pc {

namespace {
constexpr const char* kLetters[kNumChains] = {"A", "B", "C", "D"};

std::string PerChain(const char* prefix, int chain) { return std::string(prefix) + kLetters[chain]; }
}  // namespace

void DeclareParams(iplug::Plugin& plugin)
{
  using iplug::IParam;
  // Parameters given this flag are closed to host automation; Chain and the per-chain parameters
  // are declared without it.
  const int fixed = IParam::kFlagCannotAutomate;
  plugin.GetParam(kParamChain)->InitEnum("Chain", 0, {"A", "B", "C", "D"});
  plugin.GetParam(kParamMode)->InitEnum("Mode", 0, {"Chain Compare", "Rack"}, fixed);
  plugin.GetParam(kParamMeasure)->InitEnum("Measure", 0, {"Momentary 400 ms", "Short-term 3 s", "Integrated"}, fixed);
  plugin.GetParam(kParamResponse)
      ->InitDouble("Response", 0.05, 0.02, 10.0, 0.01, "s", fixed, "", IParam::EShape::Exp);
  plugin.GetParam(kParamRange)->InitDouble("Range", 24.0, 1.0, 40.0, 1.0, "dB", fixed);
  for (int k = 0; k < kNumChains; ++k) {
    plugin.GetParam(kParamTrim + k)->InitDouble(PerChain("Trim ", k).c_str(), 0.0, -24.0, 24.0, 0.1, "dB");
    plugin.GetParam(kParamMatch + k)->InitBool(PerChain("Match ", k).c_str(), true, "", 0, "", "Off", "On");
    plugin.GetParam(kParamDryWet + k)->InitDouble(PerChain("Dry/Wet ", k).c_str(), 100.0, 0.0, 100.0, 1.0, "%");
    // Chain A alone starts switched on in the rack.
    plugin.GetParam(kParamRack + k)->InitBool(PerChain("Rack ", k).c_str(), k == 0, "", 0, "", "Off", "On");
    plugin.GetParam(kParamBypass + k)->InitBool(PerChain("Bypass ", k).c_str(), false, "", 0, "", "Off", "On");
  }
}

EngineSettings ReadSettings(const iplug::Plugin& plugin)
{
  auto value = [&plugin](int index) { return plugin.GetParam(index)->Value(); };
  EngineSettings s;
  s.mode = int32_t(value(kParamMode));
  // The clamp keeps the chain usable as an index from 0 to kNumChains - 1.
  s.chain = std::clamp(int32_t(value(kParamChain)), 0, kNumChains - 1);
  for (int k = 0; k < kNumChains; ++k) {
    s.trimDb[k] = value(kParamTrim + k);
    s.match[k] = value(kParamMatch + k) >= 0.5;
    // A parameter value of 35 % becomes 0.35.
    s.dryWet[k] = value(kParamDryWet + k) / 100.0;
    s.rack[k] = value(kParamRack + k) >= 0.5;
    s.chainBypass[k] = value(kParamBypass + k) >= 0.5;
  }
  s.measure = int32_t(value(kParamMeasure));
  s.responseSeconds = value(kParamResponse);
  s.rangeDb = value(kParamRange);
  return s;
}

}  // namespace pc
