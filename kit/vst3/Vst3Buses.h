#pragma once
// The main audio buses made from the plug-in's I/O string ("1-1 2-2"): at most one input and one output bus, whose
// arrangements may only take a listed channel configuration. They start in stereo where that is listed.
#include <vector>

#include "kit/core/Config.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

namespace iplug::vst3 {

class Vst3Buses {
public:
  explicit Vst3Buses(const std::vector<ChannelConfig>& configs);

  int Count(Steinberg::Vst::BusDirection dir) const;
  bool GetInfo(Steinberg::Vst::BusDirection dir, int index, Steinberg::Vst::BusInfo& info) const;
  bool GetArrangement(Steinberg::Vst::BusDirection dir, int index, Steinberg::Vst::SpeakerArrangement& arr) const;
  // Takes the arrangements only when their channel counts form a listed configuration; otherwise nothing changes.
  bool SetArrangements(const Steinberg::Vst::SpeakerArrangement* inputs, int numIns,
                       const Steinberg::Vst::SpeakerArrangement* outputs, int numOuts);
  bool Activate(Steinberg::Vst::BusDirection dir, int index, bool active);
  // Channels of an active bus; 0 when the bus is inactive or missing.
  int ConnectedChannels(Steinberg::Vst::BusDirection dir) const;
  int Channels(Steinberg::Vst::BusDirection dir) const;

private:
  struct Bus {
    bool exists = false;
    bool active = true;
    Steinberg::Vst::SpeakerArrangement arrangement = 0;
  };
  const Bus* Find(Steinberg::Vst::BusDirection dir, int index) const;
  Bus& Side(Steinberg::Vst::BusDirection dir) { return dir == Steinberg::Vst::kInput ? mInput : mOutput; }
  const Bus& Side(Steinberg::Vst::BusDirection dir) const
  {
    return dir == Steinberg::Vst::kInput ? mInput : mOutput;
  }

  std::vector<ChannelConfig> mConfigs;
  Bus mInput, mOutput;
};

}  // namespace iplug::vst3
