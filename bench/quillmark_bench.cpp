// KV Quillmark: the finder of stored states in a large text project against one base64 decode of the same text,
// and the CLAP build's pass-through per block.
#include <benchmark/benchmark.h>
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/plugin-factory.h>
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "import/StoredNotes.h"

namespace {

// 500 states of another plug-in, base64 in 128-column lines inside a text project of about 50 MB.
const std::string& TextProject()
{
  static const std::string text = [] {
    std::string out = "<REAPER_PROJECT 0.1\n";
    juce::Random random(17);
    for (int i = 0; i < 500; ++i) {
      std::vector<uint8_t> state(75000);
      for (auto& b : state) b = static_cast<uint8_t>(random.nextInt(256));
      const juce::String b64 = juce::Base64::toBase64(state.data(), state.size());
      out += "  <TRACK\n    NAME Track" + std::to_string(i) + "\n    <VST \"VST3: Other\" other.vst3 0\n";
      for (int c = 0; c < b64.length(); c += 128) out += "      " + b64.substring(c, c + 128).toStdString() + "\n";
      out += "    >\n  >\n";
    }
    return out + ">\n";
  }();
  return text;
}

void BM_DecodeWholeProject(benchmark::State& state)
{
  const std::string& text = TextProject();
  for (auto _ : state) benchmark::DoNotOptimize(kelvara::decodeBase64(text.data(), text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FindStoredNotes(benchmark::State& state)
{
  const std::string& text = TextProject();
  for (auto _ : state)
    benchmark::DoNotOptimize(kelvara::findStoredNotesInProject(reinterpret_cast<const uint8_t*>(text.data()),
                                                               text.size(), true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// ---- the CLAP pass-through, driven by a host of a few lines -------------------------------------------------------
const clap_host_t kHost = {
    CLAP_VERSION_INIT, nullptr, "bench", "Kelvara Audio", "", "1",
    [](const clap_host_t*, const char*) -> const void* { return nullptr; },
    [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {},
};

void BM_ClapPassThrough(benchmark::State& state)
{
  void* module = dlopen(KV_QUILLMARK_CLAP, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    state.SkipWithError("no plug-in file");
    return;
  }
  const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(module, "clap_entry"));
  entry->init(KV_QUILLMARK_CLAP);
  const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin_t* plugin = factory->create_plugin(factory, &kHost, factory->get_plugin_descriptor(factory, 0)->id);
  plugin->init(plugin);
  const uint32_t frames = static_cast<uint32_t>(state.range(0));
  plugin->activate(plugin, 48000.0, frames, frames);
  plugin->start_processing(plugin);
  std::vector<float> inL(frames, 0.25f), inR(frames, -0.25f), outL(frames), outR(frames);
  float* in[2] = {inL.data(), inR.data()};
  float* out[2] = {outL.data(), outR.data()};
  clap_audio_buffer_t inBuffer{in, nullptr, 2, 0, 0}, outBuffer{out, nullptr, 2, 0, 0};
  const clap_input_events_t noEvents{nullptr, [](const clap_input_events_t*) -> uint32_t { return 0; },
                                     [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* {
                                       return nullptr;
                                     }};
  clap_process_t process{};
  process.frames_count = frames;
  process.steady_time = -1;
  process.audio_inputs = &inBuffer;
  process.audio_outputs = &outBuffer;
  process.audio_inputs_count = process.audio_outputs_count = 1;
  process.in_events = &noEvents;
  for (auto _ : state) {
    plugin->process(plugin, &process);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames));
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(state.iterations() * frames) / 48000.0,
                                                    benchmark::Counter::kIsRate);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  entry->deinit();
}

BENCHMARK(BM_DecodeWholeProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindStoredNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClapPassThrough)->Arg(64)->Arg(512);

}  // namespace
BENCHMARK_MAIN();
