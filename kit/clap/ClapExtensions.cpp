// The extension tables the host asks for by id. Each entry only forwards to ClapInstance behind a guard.
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>

#include <cstring>

#include "ClapInstance.h"

namespace iplug {

namespace {

// Calls fn on the instance behind p, or gives fallback when there is none or fn throws.
template <typename R, typename F>
R With(const clap_plugin_t* p, const char* where, R fallback, F&& fn)
{
  // The type of fallback fixes the return type, so callers write 0u for counts and false for
  // yes-or-no answers. Without an instance, fn is not called at all.
  ClapInstance* self = ClapInstance::From(p);
  return self ? self->Guard(where, fallback, [&] { return fn(*self); }) : fallback;
}

// The same for entries that return nothing: without an instance the call is simply dropped.
template <typename F>
void WithVoid(const clap_plugin_t* p, const char* where, F&& fn)
{
  if (ClapInstance* self = ClapInstance::From(p)) self->GuardVoid(where, [&] { fn(*self); });
}

// The lambdas fill the C struct by position, so their order must be that of the fields in the CLAP
// header. They capture nothing, which is what lets them become plain function pointers.
const clap_plugin_params_t kParams = {
    [](const clap_plugin_t* p) { return With(p, "params.count", 0u, [](ClapInstance& s) { return s.ParamCount(); }); },
    [](const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) {
      // Null is tested first because the lambda turns the pointer into a reference. The other
      // entries with an out pointer do the same.
      return info && With(p, "params.get_info", false, [&](ClapInstance& s) { return s.ParamInfo(index, *info); });
    },
    [](const clap_plugin_t* p, clap_id id, double* value) {
      return value && With(p, "params.get_value", false, [&](ClapInstance& s) { return s.ParamValue(id, *value); });
    },
    [](const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size) {
      return With(p, "params.value_to_text", false,
                  [&](ClapInstance& s) { return s.ParamValueToText(id, value, display, size); });
    },
    [](const clap_plugin_t* p, clap_id id, const char* display, double* value) {
      return value && With(p, "params.text_to_value", false,
                           [&](ClapInstance& s) { return s.ParamTextToValue(id, display, *value); });
    },
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
      WithVoid(p, "params.flush", [&](ClapInstance& s) { s.ParamFlush(in, out); });
    },
};

const clap_plugin_state_t kState = {
    [](const clap_plugin_t* p, const clap_ostream_t* stream) {
      // False tells the host that the state was not saved, and it is also the answer when
      // SaveState throws.
      return stream && With(p, "state.save", false, [&](ClapInstance& s) { return s.SaveState(*stream); });
    },
    [](const clap_plugin_t* p, const clap_istream_t* stream) {
      return stream && With(p, "state.load", false, [&](ClapInstance& s) { return s.LoadState(*stream); });
    },
};

const clap_plugin_latency_t kLatency = {
    [](const clap_plugin_t* p) { return With(p, "latency.get", 0u, [](ClapInstance& s) { return s.Latency(); }); },
};

const clapabi::PluginTail kTail = {
    [](const clap_plugin_t* p) { return With(p, "tail.get", 0u, [](ClapInstance& s) { return s.Tail(); }); },
};

const clap_plugin_audio_ports_t kAudioPorts = {
    [](const clap_plugin_t* p, bool isInput) {
      // One callback serves both directions, and isInput picks the side that is counted.
      return With(p, "audio_ports.count", 0u, [&](ClapInstance& s) { return s.AudioPortCount(isInput); });
    },
    [](const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) {
      return info &&
             With(p, "audio_ports.get", false, [&](ClapInstance& s) { return s.AudioPortInfo(index, isInput, *info); });
    },
};

const clapabi::PluginAudioPortsConfig kAudioPortsConfig = {
    [](const clap_plugin_t* p) {
      return With(p, "audio_ports_config.count", 0u, [](ClapInstance& s) { return s.PortConfigCount(); });
    },
    [](const clap_plugin_t* p, uint32_t index, clapabi::AudioPortsConfig* config) {
      // This entry takes an index and the next one an id. The two are the same number, because
      // PortConfigInfo gives each configuration its index as id.
      return config && With(p, "audio_ports_config.get", false,
                            [&](ClapInstance& s) { return s.PortConfigInfo(index, *config); });
    },
    [](const clap_plugin_t* p, clap_id id) {
      return With(p, "audio_ports_config.select", false, [&](ClapInstance& s) { return s.SelectPortConfig(id); });
    },
};

const clap_plugin_timer_support_t kTimerSupport = {
    [](const clap_plugin_t* p, clap_id timerId) {
      // This table is handed out with or without a gui, so the call goes to the instance, not
      // straight to a ClapGui.
      WithVoid(p, "timer_support.on_timer", [&](ClapInstance& s) { s.OnTimer(timerId); });
    },
};

const clapabi::PluginTrackInfo kTrackInfo = {
    [](const clap_plugin_t* p) {
      // The call carries no track data; it only says that something changed.
      WithVoid(p, "track_info.changed", [](ClapInstance& s) { s.TrackInfoChanged(); });
    },
};

}  // namespace

// The tables are constants that last as long as the module, so the host may keep the pointers.
// Null means the extension is not supported.
const void* ClapInstance::GetExtension(const char* id) const
{
  if (!id) return nullptr;
  // Ids are compared by their characters, since the host's string has an address of its own.
  const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
  if (is(CLAP_EXT_PARAMS)) return &kParams;
  if (is(CLAP_EXT_STATE)) return &kState;
  if (is(CLAP_EXT_LATENCY)) return &kLatency;
  if (is(clapabi::kExtTail)) return &kTail;
  if (is(CLAP_EXT_AUDIO_PORTS)) return &kAudioPorts;
  if (is(clapabi::kExtAudioPortsConfig)) return &kAudioPortsConfig;
  if (is(CLAP_EXT_TIMER_SUPPORT)) return &kTimerSupport;
  // Either id gives the same table, so a host that knows only the draft name is served too.
  if (is(clapabi::kExtTrackInfo) || is(clapabi::kExtTrackInfoDraft)) return &kTrackInfo;
  // Without a gui neither table is offered, so the host sees a plug-in without an editor. Their
  // entries look up the gui again on each call.
  if (mGui && is(CLAP_EXT_GUI)) return &kClapGuiExtension;
  if (mGui && is(clapabi::kExtPosixFdSupport)) return &kClapPosixFdExtension;
  return nullptr;
}

}  // namespace iplug
