// A CLAP file of small plug-ins that each break one promise a host relies on, and one that behaves: a session must
// report each failure on its track and play the others on.
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>

#include <cstring>

namespace {

// The values index kIds, kNames and kDescriptors, so the order must match in all of them and
// kNumFaults must stay last.
enum Fault { kNone, kRefusesActivation, kHugeLatency, kNoName, kNoOutput, kFailsProcessing, kNumFaults };

const char* const kIds[kNumFaults] = {"kv.misbehaving.good",     "kv.misbehaving.refuses-activation",
                                      "kv.misbehaving.huge-latency", "kv.misbehaving.no-name",
                                      "kv.misbehaving.no-output", "kv.misbehaving.fails-processing"};
const char* const kNames[kNumFaults] = {"Good", "Refuses activation", "Huge latency", "", "No output",
                                        "Fails processing"};
const char* kFeatures[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr};

clap_plugin_descriptor_t MakeDescriptor(int fault)
{
  clap_plugin_descriptor_t d{};
  d.clap_version = CLAP_VERSION_INIT;
  d.id = kIds[fault];
  d.name = kNames[fault];
  d.vendor = "Kelvara Audio";
  d.version = "1.0.0";
  d.features = kFeatures;
  return d;
}
// Static storage, because the factory and the instances hand out pointers into this array. A new
// fault needs its own MakeDescriptor entry here; one left out would have a null id.
const clap_plugin_descriptor_t kDescriptors[kNumFaults] = {MakeDescriptor(0), MakeDescriptor(1), MakeDescriptor(2),
                                                           MakeDescriptor(3), MakeDescriptor(4), MakeDescriptor(5)};

// The CLAP struct lies inside the instance and its plugin_data points back at the whole, so one
// allocation serves both and ends in destroy.
struct Instance {
  clap_plugin_t plugin;
  int fault;
  int blocks = 0;
};
int FaultOf(const clap_plugin_t* p) { return static_cast<const Instance*>(p->plugin_data)->fault; }

// Only the output side of kNoOutput has no port; its input port stays.
uint32_t PortCount(const clap_plugin_t* p, bool isInput) { return !isInput && FaultOf(p) == kNoOutput ? 0 : 1; }
bool PortGet(const clap_plugin_t*, uint32_t index, bool, clap_audio_port_info_t* info)
{
  if (index != 0) return false;
  *info = {};
  info->channel_count = 2;
  info->flags = CLAP_AUDIO_PORT_IS_MAIN;
  info->port_type = CLAP_PORT_STEREO;
  // No in-place pair is offered, so the memcpy in Process can count on input and output buffers
  // that do not overlap.
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}
const clap_plugin_audio_ports_t kPorts = {PortCount, PortGet};
// 0xFFFFFFF0 is 4294967280 samples, too much for a signed 32-bit number, where the same bits read
// as -16.
const clap_plugin_latency_t kLatency = {[](const clap_plugin_t* p) -> uint32_t {
  return FaultOf(p) == kHugeLatency ? 0xFFFFFFF0u : 0u;
}};

clap_process_status Process(const clap_plugin_t* p, const clap_process_t* process)
{
  auto* self = static_cast<Instance*>(p->plugin_data);
  // The count runs only for this fault, since && stops at the first test. Blocks 1 and 2 play and
  // the third is the first to fail, so a host meets the error in the middle of playback.
  if (self->fault == kFailsProcessing && ++self->blocks > 2) return CLAP_PROCESS_ERROR;
  // The plug-in without an output port leaves here, before the copy reaches for a buffer it was
  // not given.
  if (process->audio_outputs_count == 0 || process->audio_inputs_count == 0) return CLAP_PROCESS_CONTINUE;
  for (uint32_t c = 0; c < 2; ++c)
    std::memcpy(process->audio_outputs[0].data32[c], process->audio_inputs[0].data32[c],
                process->frames_count * sizeof(float));
  return CLAP_PROCESS_CONTINUE;
}

const clap_plugin_t* Create(const clap_plugin_factory_t*, const clap_host_t*, const char* id)
{
  for (int f = 0; f < kNumFaults; ++f) {
    // A null or unknown id matches no entry, and the loop ends in the null return.
    if (!id || std::strcmp(id, kIds[f]) != 0) continue;
    // The braces zero the struct before the callbacks are filled in one by one.
    auto* self = new Instance{};
    self->fault = f;
    clap_plugin_t& p = self->plugin;
    p.desc = &kDescriptors[f];
    p.plugin_data = self;
    p.init = [](const clap_plugin_t*) { return true; };
    // Frees the memory the clap_plugin_t itself lies in, so the host's pointer is dead after this
    // call.
    p.destroy = [](const clap_plugin_t* q) { delete static_cast<Instance*>(q->plugin_data); };
    // The refusal comes at activation, so creation and init have already succeeded by then.
    p.activate = [](const clap_plugin_t* q, double, uint32_t, uint32_t) { return FaultOf(q) != kRefusesActivation; };
    p.deactivate = [](const clap_plugin_t*) {};
    p.start_processing = [](const clap_plugin_t*) { return true; };
    p.stop_processing = [](const clap_plugin_t*) {};
    p.reset = [](const clap_plugin_t*) {};
    p.process = Process;
    p.get_extension = [](const clap_plugin_t*, const char* ext) -> const void* {
      if (std::strcmp(ext, CLAP_EXT_AUDIO_PORTS) == 0) return &kPorts;
      if (std::strcmp(ext, CLAP_EXT_LATENCY) == 0) return &kLatency;
      return nullptr;
    };
    p.on_main_thread = [](const clap_plugin_t*) {};
    return &p;
  }
  return nullptr;
}

const clap_plugin_factory_t kFactory = {
    [](const clap_plugin_factory_t*) { return uint32_t(kNumFaults); },
    [](const clap_plugin_factory_t*, uint32_t i) { return i < kNumFaults ? &kDescriptors[i] : nullptr; },
    Create,
};

}  // namespace

// Asking for any factory but the plug-in factory yields null.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT, [](const char*) { return true; }, [] {},
    [](const char* id) -> const void* { return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr; }};
