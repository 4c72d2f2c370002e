/*
 * Keeps the state of the main input and output bus and answers the host's bus queries from it. The
 * constructor decides which sides exist, and that stays fixed; afterwards SetArrangements changes
 * the layouts and Activate the on/off flags. Lookups go through Find, which turns a missing bus
 * into a null pointer. Vst3Effect passes the resulting ConnectedChannels to the plug-in.
 */
#include "kit/vst3/Vst3Buses.h"

#include "kit/vst3/Vst3Speakers.h"
#include "kit/vst3/Vst3Strings.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

Vst3Buses::Vst3Buses(const std::vector<ChannelConfig>& configs) : mConfigs(configs)
{
  // One configuration with channels on a side is enough: "0-2 2-2" has an input bus although its
  // first entry takes no input.
  for (const ChannelConfig& c : mConfigs) {
    if (c.inputs > 0) mInput.exists = true;
    if (c.outputs > 0) mOutput.exists = true;
  }
  // Stereo first: wider configurations wait until the host asks for them.
  if (!mConfigs.empty()) {
    const ChannelConfig& start = mConfigs[DefaultChannelConfig(mConfigs)];
    mInput.arrangement = ArrangementForChannels(start.inputs);
    mOutput.arrangement = ArrangementForChannels(start.outputs);
  }
}

const Vst3Buses::Bus* Vst3Buses::Find(BusDirection dir, int index) const
{
  // The direction is tested before Side is called, because Side treats anything other than kInput
  // as output.
  if ((dir != kInput && dir != kOutput) || index != 0) return nullptr;
  const Bus& bus = Side(dir);
  return bus.exists ? &bus : nullptr;
}

int Vst3Buses::Count(BusDirection dir) const { return Find(dir, 0) ? 1 : 0; }

bool Vst3Buses::GetInfo(BusDirection dir, int index, BusInfo& info) const
{
  const Bus* bus = Find(dir, index);
  if (!bus) return false;
  info.mediaType = kAudio;
  info.direction = dir;
  info.channelCount = SpeakerArr::getChannelCount(bus->arrangement);
  CopyToField(dir == kInput ? "Input" : "Output", info.name, 128);
  info.busType = kMain;
  info.flags = BusInfo::kDefaultActive;
  return true;
}

bool Vst3Buses::GetArrangement(BusDirection dir, int index, SpeakerArrangement& arr) const
{
  const Bus* bus = Find(dir, index);
  if (!bus) return false;
  arr = bus->arrangement;
  return true;
}

bool Vst3Buses::SetArrangements(const SpeakerArrangement* inputs, int numIns, const SpeakerArrangement* outputs,
                                int numOuts)
{
  if (numIns != Count(kInput) || numOuts != Count(kOutput)) return false;
  if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return false;
  const int ins = numIns > 0 ? SpeakerArr::getChannelCount(inputs[0]) : 0;
  const int outs = numOuts > 0 ? SpeakerArr::getChannelCount(outputs[0]) : 0;
  // Only channel counts are compared, so any speaker layout with a fitting count is stored as the
  // host gave it. With "1-1 2-2", 2 in and 2 out pass, while 1 in and 2 out are refused.
  for (const ChannelConfig& c : mConfigs) {
    if (c.inputs == ins && c.outputs == outs) {
      if (numIns > 0) mInput.arrangement = inputs[0];
      if (numOuts > 0) mOutput.arrangement = outputs[0];
      return true;
    }
  }
  return false;
}

bool Vst3Buses::Activate(BusDirection dir, int index, bool active)
{
  if (!Find(dir, index)) return false;
  Side(dir).active = active;
  return true;
}

// Ignores the active flag: a stereo bus that is switched off still gives 2 here, but 0 from
// ConnectedChannels.
int Vst3Buses::Channels(BusDirection dir) const
{
  const Bus* bus = Find(dir, 0);
  return bus ? SpeakerArr::getChannelCount(bus->arrangement) : 0;
}

int Vst3Buses::ConnectedChannels(BusDirection dir) const
{
  const Bus* bus = Find(dir, 0);
  return bus && bus->active ? SpeakerArr::getChannelCount(bus->arrangement) : 0;
}

}  // namespace iplug::vst3
