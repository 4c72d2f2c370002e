#pragma once
// Parameter description and text conversion for the host; the parameter id is the kit's parameter index.
#include "kit/core/IParam.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace iplug::vst3 {

void FillParameterInfo(const IParam& param, int index, Steinberg::Vst::ParameterInfo& info);

// The host bypass switch of products that ask for it (Config::hostBypass): id and index NParams, beside theirs.
void FillBypassInfo(int id, Steinberg::Vst::ParameterInfo& info);
// The switch's state for a normalised value: the SDK's rule for one step, min(1, int(2 n)), so 0.5 is on.
inline bool BypassFromNormalized(double normalized) { return normalized >= 0.5; }

// The display text of a normalised value, without the unit (hosts show ParameterInfo::units beside it).
void NormalizedToString(const IParam& param, double normalized, Steinberg::Vst::String128 text);

// False when the text means nothing to the parameter.
bool StringToNormalized(const IParam& param, const Steinberg::Vst::TChar* text, double& normalized);

}  // namespace iplug::vst3
