/*
 * Carries the host's transport over to the kit's record, testing the state bits before each
 * optional field so that a partial context changes only what it holds.
 */
#include "kit/vst3/Vst3Transport.h"

#include <cmath>

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace iplug::vst3 {

using namespace Steinberg::Vst;

void ReadProcessContext(const ProcessContext& context, ITimeInfo& info)
{
  const auto valid = [&](Steinberg::uint32 flag) { return (context.state & flag) != 0; };
  // Taken without a test: the SDK has no validity flag for the sample position.
  info.mSamplePos = double(context.projectTimeSamples);
  // Infinity would pass the test above zero, hence isfinite as well.
  if (valid(ProcessContext::kTempoValid) && std::isfinite(context.tempo) && context.tempo > 0.0)
    info.mTempo = context.tempo;
  if (valid(ProcessContext::kProjectTimeMusicValid) && std::isfinite(context.projectTimeMusic))
    info.mPPQPos = context.projectTimeMusic;
  // Both halves are taken together or not at all, so the record never mixes two signatures.
  if (valid(ProcessContext::kTimeSigValid) && context.timeSigNumerator > 0 && context.timeSigDenominator > 0) {
    info.mNumerator = context.timeSigNumerator;
    info.mDenominator = context.timeSigDenominator;
  }
  // These bits are the states themselves, so a cleared one writes false.
  info.mTransportIsRunning = valid(ProcessContext::kPlaying);
  info.mTransportLoopEnabled = valid(ProcessContext::kCycleActive);
}

Steinberg::uint32 ProcessContextNeeds()
{
  using R = IProcessContextRequirements;
  return R::kNeedProjectTimeMusic | R::kNeedTempo | R::kNeedTimeSignature | R::kNeedTransportState |
         R::kNeedCycleMusic;
}

}  // namespace iplug::vst3
