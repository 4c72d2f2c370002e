#pragma once
// The host's process context as the kit's transport record.
#include "kit/core/Plugin.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace iplug::vst3 {

// Fields the host marks as invalid, or sends as nonsense, keep their previous value.
void ReadProcessContext(const Steinberg::Vst::ProcessContext& context, ITimeInfo& info);

// The context fields ReadProcessContext uses, as IProcessContextRequirements flags.
Steinberg::uint32 ProcessContextNeeds();

}  // namespace iplug::vst3
