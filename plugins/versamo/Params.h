#pragma once
// The 25 host parameters: index layout and the per-block settings record built from them.
#include "ChainEngine.h"

namespace iplug {
class Plugin;
}

namespace pc {

enum ParamIndex : int {
  kParamChain = 0,
  kParamTrim = 1,     // + chain
  kParamMode = 5,
  kParamMatch = 6,    // + chain
  kParamDryWet = 10,  // + chain
  kParamRack = 14,    // + chain
  kParamMeasure = 18,
  kParamResponse = 19,
  kParamRange = 20,
  kParamBypass = 21,  // + chain
  kNumParams = 25
};

void DeclareParams(iplug::Plugin& plugin);
EngineSettings ReadSettings(const iplug::Plugin& plugin);

}  // namespace pc
