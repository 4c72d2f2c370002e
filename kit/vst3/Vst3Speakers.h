#pragma once
// The speaker arrangement that stands for a channel count, for the plug-in's buses and for hosts asking for one.
#include "pluginterfaces/vst/vstspeaker.h"

namespace iplug::vst3 {

inline Steinberg::Vst::SpeakerArrangement ArrangementForChannels(int channels)
{
  namespace Arr = Steinberg::Vst::SpeakerArr;
  switch (channels) {
    case 1: return Arr::kMono;
    case 2: return Arr::kStereo;
    case 6: return Arr::k51;
    case 8: return Arr::k71Music;  // L R C Lfe, rear pair, side pair: what hosts call 7.1
    case 12: return Arr::k71_4;
    default: break;
  }
  if (channels <= 0) return Arr::kEmpty;
  // Any other count: the first n speakers.
  return channels >= 64 ? ~Steinberg::Vst::SpeakerArrangement(0) : (Steinberg::Vst::SpeakerArrangement(1) << channels) - 1;
}

}  // namespace iplug::vst3
