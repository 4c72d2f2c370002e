#pragma once
// A hosted plug-in stand-in for the engine's tests: a gain and a whole-sample delay, a reported latency, state bytes,
// and counts of what the engine asked of it.
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hosting/HostedPlugin.h"

namespace pc::test {

struct FakeSpec {
  float gain = 1.f;
  int delay = 0;    // samples the audio is delayed by
  int latency = 0;  // what the plug-in reports (usually = delay)
  int editorWidth = 0, editorHeight = 0;  // the size its editor reports; 0: it has none
};

class FakePlugin final : public HostedPlugin {
public:
  explicit FakePlugin(FakeSpec spec) : mSpec(spec) {}

  bool Activate(double sampleRate, int maxBlockSize, int channels) override
  {
    ++activations;
    lastRate = sampleRate;
    lastBlock = std::max(maxBlockSize, 1);
    lastChannels = std::max(channels, 1);
    for (auto& line : mLines) line.assign(size_t(mSpec.delay) + 1, 0.f);
    return true;
  }
  int GetLatencySamples() override { return mSpec.latency; }
  bool GetState(std::vector<uint8_t>& state) override
  {
    state = stateBytes;
    return true;
  }
  bool SetState(const std::vector<uint8_t>& state) override
  {
    stateBytes = state;
    ++setStateCalls;
    return true;
  }
  void OnMainThreadIdle() override { ++idleCalls; }
  bool HasEditor() override { return mSpec.editorWidth > 0; }
  bool OpenEditor(unsigned long parent, int& width, int& height) override
  {
    if (!HasEditor() || editorParent) return false;
    editorParent = parent;
    ++editorOpenings;
    width = mSpec.editorWidth;
    height = mSpec.editorHeight;
    return true;
  }
  void CloseEditor() override
  {
    if (editorParent) ++editorClosings;
    editorParent = 0;
  }
  void Process(float** channels, int numChannels, int numSamples, const TransportInfo& transport) override
  {
    lastTransport = transport;
    processed.fetch_add(numSamples, std::memory_order_relaxed);
    const int n = std::min(numSamples, lastBlock);
    for (int c = 0; c < std::min(numChannels, 2); ++c) {
      std::vector<float>& line = mLines[size_t(c)];
      for (int i = 0; i < n; ++i) {
        line[mPos[c]] = channels[c][i];
        const size_t read = (mPos[c] + 1) % line.size();
        channels[c][i] = line[read] * mSpec.gain;
        mPos[c] = read;
      }
    }
  }
  // Tells the engine about a new latency, as a plug-in would from any thread.
  void ChangeLatency(int latency)
  {
    mSpec.latency = latency;
    if (onLatencyChanged) onLatencyChanged();
  }

  std::vector<uint8_t> stateBytes;
  int activations = 0, setStateCalls = 0, idleCalls = 0;
  unsigned long editorParent = 0;  // the window the editor is open in, 0 when closed
  int editorOpenings = 0, editorClosings = 0;
  double lastRate = 0;
  int lastBlock = 0, lastChannels = 0;
  TransportInfo lastTransport;
  std::atomic<long long> processed{0};

private:
  FakeSpec mSpec;
  std::vector<float> mLines[2];
  size_t mPos[2] = {0, 0};
};

// Loads fakes by path: "gain2" doubles, "lat100" delays by and reports 100 samples, "gain2/lat100" both,
// "editor50x20" has an editor of that size; paths
// starting with "missing" fail with the loader's error text (empty for "missing-silent").
class FakeLoader {
public:
  LoadResult operator()(const PluginRef& ref, double rate, int block, int channels)
  {
    ++loads;
    if (ref.path.rfind("missing", 0) == 0)
      return {nullptr, ref.path == "missing-silent" ? std::string() : "Not a CLAP file"};
    FakeSpec spec;
    if (auto g = ref.path.find("gain"); g != std::string::npos) spec.gain = std::stof(ref.path.substr(g + 4));
    if (auto l = ref.path.find("lat"); l != std::string::npos) spec.delay = spec.latency = std::stoi(ref.path.substr(l + 3));
    if (auto e = ref.path.find("editor"); e != std::string::npos) {
      spec.editorWidth = std::stoi(ref.path.substr(e + 6));
      spec.editorHeight = std::stoi(ref.path.substr(ref.path.find('x', e) + 1));
    }
    auto plugin = std::make_shared<FakePlugin>(spec);
    plugin->ref = ref;
    plugin->ref.name = "Fake " + ref.path;
    plugin->ref.vendor = "Fakes";
    plugin->Activate(rate, block, channels);
    made.push_back(plugin);
    return {plugin, {}};
  }
  int loads = 0;
  std::vector<std::weak_ptr<FakePlugin>> made;
};

inline Loader MakeLoader(std::shared_ptr<FakeLoader> fakes)
{
  return [fakes](const PluginRef& ref, double rate, int block, int channels) {
    return (*fakes)(ref, rate, block, channels);
  };
}

inline PluginRef Ref(const std::string& path, int32_t format = kFormatClap) { return PluginRef{format, path, "", "", "", ""}; }

}  // namespace pc::test
