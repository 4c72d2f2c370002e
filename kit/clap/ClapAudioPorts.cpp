// Audio ports: one main input and one main output from the product's channel configurations. The host may pick any
// listed configuration while the plug-in is inactive (audio-ports-config); until then it is stereo where listed.
#include <clap/ext/audio-ports.h>

#include <algorithm>
#include <cstdio>

#include "ClapInstance.h"

namespace iplug {

namespace {

// Counts other than 1 and 2 have no type here, so a port with 6 channels is described by its
// channel count alone.
const char* PortType(int channels)
{
  if (channels == 1) return CLAP_PORT_MONO;
  if (channels == 2) return CLAP_PORT_STEREO;
  return nullptr;
}

}  // namespace

// mPortConfig is used as an index without a range test here; SelectPortConfig refuses ids beyond
// the list before storing them.
ChannelConfig ClapInstance::CurrentPorts() const
{
  const auto& configs = mPlugin->GetChannelConfigs();
  return configs.empty() ? ChannelConfig{} : configs[size_t(mPortConfig)];
}

uint32_t ClapInstance::AudioPortCount(bool isInput) const
{
  const ChannelConfig ports = CurrentPorts();
  return (isInput ? ports.inputs : ports.outputs) > 0 ? 1u : 0u;
}

bool ClapInstance::AudioPortInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
  // The count is 0 or 1, so only index 0 can pass, and past this line the channel count is above
  // zero.
  if (index >= AudioPortCount(isInput)) return false;
  const ChannelConfig ports = CurrentPorts();
  const int channels = isInput ? ports.inputs : ports.outputs;
  info = clap_audio_port_info_t{};
  info.id = 0;
  std::snprintf(info.name, sizeof info.name, "%s", isInput ? "Input" : "Output");
  // The kit processes in double precision, so 64-bit buffers save a conversion.
  info.flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS |
               CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
  info.channel_count = uint32_t(channels);
  info.port_type = PortType(channels);
  // No output is paired with an input, so the host is not offered in-place processing.
  info.in_place_pair = CLAP_INVALID_ID;
  return true;
}

uint32_t ClapInstance::PortConfigCount() const { return uint32_t(mPlugin->GetChannelConfigs().size()); }

bool ClapInstance::PortConfigInfo(uint32_t index, clapabi::AudioPortsConfig& config) const
{
  const auto& configs = mPlugin->GetChannelConfigs();
  if (index >= configs.size()) return false;
  const ChannelConfig& c = configs[index];
  config = clapabi::AudioPortsConfig{};
  // The id is the list index, and SelectPortConfig uses it as one again. The order of the
  // configurations must therefore not change while a host may hold an id.
  config.id = index;
  // A layout name is used only if both sides have the same width and that width has a name. One
  // input and two outputs give "1 in, 2 out".
  if (c.inputs == c.outputs && LayoutName(c.inputs)) {
    std::snprintf(config.name, sizeof config.name, "%s", LayoutName(c.inputs));
  } else {
    std::snprintf(config.name, sizeof config.name, "%d in, %d out", c.inputs, c.outputs);
  }
  config.input_port_count = c.inputs > 0 ? 1 : 0;
  config.output_port_count = c.outputs > 0 ? 1 : 0;
  config.has_main_input = c.inputs > 0;
  // A negative count becomes 0 here; cast directly, it would wrap to a huge unsigned number.
  config.main_input_channel_count = uint32_t(std::max(c.inputs, 0));
  config.main_input_port_type = PortType(c.inputs);
  config.has_main_output = c.outputs > 0;
  config.main_output_channel_count = uint32_t(std::max(c.outputs, 0));
  config.main_output_port_type = PortType(c.outputs);
  return true;
}

bool ClapInstance::SelectPortConfig(clap_id id)
{
  // The ports must not change while the plug-in is active. The range test keeps the index valid
  // for CurrentPorts: with two configurations, id 2 is refused.
  if (!CheckMainThread("audio_ports_config.select") || mActive.load() || id >= PortConfigCount()) return false;
  mPortConfig = int(id);
  return true;
}

}  // namespace iplug
