// KV Quillmark: the finder of stored states in a large text project against one base64 decode of the same text,
// every project reader on crafted 50 MB files of each kind (each should take about a second at most), and the CLAP
// build's pass-through per block and idle cost with its editor closed.
#include <benchmark/benchmark.h>
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/plugin-factory.h>
#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "CpuSeconds.h"
#include "import/ProjectNotes.h"
#include "import/StoredNotes.h"
#include "import/Utf8Text.h"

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

// ---- crafted files: every pattern that once made a reader quadratic, repeated to 50 MB --------------------------
constexpr size_t kCraftedSize = 50u << 20;

std::string Repeat(std::string head, const std::string& unit, std::string tail = {})
{
  head.reserve(kCraftedSize + tail.size());
  while (head.size() + unit.size() <= kCraftedSize) head += unit;
  return head + tail;
}

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

const std::string kCubaseHead = std::string("RIFF") + std::string(4, '\0') + "NUNDROOT" + std::string(20, '\0') +
                                std::string("MAudioTrackEvent\0", 17);

enum Kind {
  kCubaseNotesWithoutText,   // a track, then note objects and no text attribute anywhere
  kCubaseNotesOfOneTrack,    // a track without a name string, then notes with texts: the name scan per note
  kLogicOverlappingChunks,   // text chunks every 40 bytes, each claiming the rest of the file, no RTF
  kLogicOverlappingRtf,      // the same with an RTF start and no zero byte in every chunk
  kReaperShortLines,         // tracks, names and one-line note blocks
  kStatesChained,            // "NOTIZEN" markers whose property lists run through the markers after them
  kStatesDistinct,           // small valid states, each with its own note
  kBase64Lines,              // one base64 run of short lines with padding between them and no state
};

std::string Crafted(Kind kind)
{
  switch (kind) {
    case kCubaseNotesWithoutText:
      return Repeat(kCubaseHead, std::string("UTextEditorBuffer\0\0\0\0\0\0", 24));
    case kCubaseNotesOfOneTrack:
      return Repeat(kCubaseHead, std::string("UTextEditorBuffer\0Text\0", 23) + Be32(2) + std::string("n\0", 2));
    case kLogicOverlappingChunks:
    case kLogicOverlappingRtf: {
      std::string file = std::string("\0\0\0\0gnoS", 8) + std::string(40, '\0');
      const std::string body = kind == kLogicOverlappingRtf ? "{\\rtf1 x" : "xxxx";
      const size_t units = (kCraftedSize - file.size()) / (36 + body.size());
      for (size_t i = 0; i < units; ++i) {
        const uint32_t rest = uint32_t((units - i) * (36 + body.size()) - 36);
        file += "qSxT" + std::string(6, 'i') + Le32(7) + std::string(14, 'i') + Le32(rest) + "iiii" + body;
      }
      return file;
    }
    case kReaperShortLines:
      return Repeat("<REAPER_PROJECT 0.1\n", "<TRACK\nNAME a\n<NOTES\n|n\n>\n>\n", ">\n");
    case kStatesChained:
      // Each marker's count (1020) is also the size of a property value to the markers before it, whose property
      // lists then step from marker to marker through the whole mebibyte a block may take.
      return Repeat("", std::string("NOTIZEN\0\x03\xfc\x03\x00", 12));
    case kStatesDistinct: {
      std::string file;
      file.reserve(kCraftedSize);
      for (uint32_t i = 0; file.size() < kCraftedSize - 64; ++i) {
        const std::string note = std::to_string(i);
        file += std::string("NOTIZEN\0\x01\x01note\0\x01", 16) + char(note.size() + 2) + '\x05' + note + '\0' +
                std::string("\0", 1);
      }
      return file;
    }
    case kBase64Lines:
      return Repeat("<X\n", "QUJDRA==\nQUJDRA=\n");
  }
  return {};
}

// What the Reader asks of one file: its DAW's notes, then the stored states of every form.
size_t ReadLikeTheReader(const std::string& file)
{
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  size_t notes = 0;
  juce::String projectNote;
  if (kelvara::isCubaseProject(bytes, file.size()))
    notes = kelvara::readCubaseTrackNotes(bytes, file.size()).size();
  else if (kelvara::isLogicProjectData(bytes, file.size()))
    notes = kelvara::readLogicTrackNotes(bytes, file.size(), &projectNote).size();
  else if (kelvara::isReaperProject(juce::File(), bytes, file.size()))
    notes = kelvara::readReaperTrackNotes(kelvara::textFromUtf8(file.data(), file.size()), &projectNote).size();
  return notes + kelvara::findStoredNotesInProject(bytes, file.size(), true).size();
}

void BM_CraftedProject(benchmark::State& state)
{
  const std::string file = Crafted(static_cast<Kind>(state.range(0)));
  size_t found = 0;
  for (auto _ : state) found = ReadLikeTheReader(file);
  state.counters["notes"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

// ---- the CLAP pass-through, driven by a host of a few lines -------------------------------------------------------
const clap_host_t kHost = {
    CLAP_VERSION_INIT, nullptr, "bench", "Kelvara Audio", "", "1",
    [](const clap_host_t*, const char*) -> const void* { return nullptr; },
    [](const clap_host_t*) {}, [](const clap_host_t*) {}, [](const clap_host_t*) {},
};

// The plug-in file's one plug-in, created and initialised; both null when the file does not load.
struct LoadedClap {
  const clap_plugin_entry_t* entry = nullptr;
  const clap_plugin_t* plugin = nullptr;
};

LoadedClap LoadQuillmarkClap()
{
  void* module = dlopen(KV_QUILLMARK_CLAP, RTLD_NOW | RTLD_LOCAL);
  if (!module) return {};
  const auto* entry = static_cast<const clap_plugin_entry_t*>(dlsym(module, "clap_entry"));
  entry->init(KV_QUILLMARK_CLAP);
  const auto* factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin_t* plugin = factory->create_plugin(factory, &kHost, factory->get_plugin_descriptor(factory, 0)->id);
  plugin->init(plugin);
  return {entry, plugin};
}

void BM_ClapPassThrough(benchmark::State& state)
{
  const LoadedClap clap = LoadQuillmarkClap();
  if (!clap.plugin) {
    state.SkipWithError("no plug-in file");
    return;
  }
  const clap_plugin_t* plugin = clap.plugin;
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
  clap.entry->deinit();
}

// An instance with its editor closed, activated, in a host that does not watch descriptors (so JUCE's messages run
// on the adapter's own thread): the process's CPU time over two idle seconds, in percent of one core.
void BM_ClosedEditorIdle(benchmark::State& state)
{
  const LoadedClap clap = LoadQuillmarkClap();
  if (!clap.plugin) {
    state.SkipWithError("no plug-in file");
    return;
  }
  const clap_plugin_t* plugin = clap.plugin;
  plugin->activate(plugin, 48000.0, 512, 512);
  double percent = 0;
  for (auto _ : state) {
    const double before = kv_bench::CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    percent = (kv_bench::CpuSeconds() - before) / 2.0 * 100.0;
  }
  state.counters["core_percent"] = percent;
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  clap.entry->deinit();
}

BENCHMARK(BM_DecodeWholeProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindStoredNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CraftedProject)->DenseRange(kCubaseNotesWithoutText, kBase64Lines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClapPassThrough)->Arg(64)->Arg(512);
BENCHMARK(BM_ClosedEditorIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
