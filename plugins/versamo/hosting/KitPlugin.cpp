#include "KitPlugin.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kit/hosting/PluginLoader.h"

namespace pc {

namespace {

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The layer's own texts become the short ones the editor shows.
std::string LoadErrorText(int32_t format, const std::string& error)
{
  if (format == kFormatClap) {
    if (Has(error, "holds no plug-in")) return "CLAP file contains no plugins";
    if (Has(error, "no plug-in with id")) return "Plugin not found in this file";
    if (Has(error, "unsupported CLAP version") || Has(error, "init failed") || Has(error, "could not create"))
      return "CLAP plugin failed to start";
    return "Not a CLAP file";
  }
  if (Has(error, "no plug-in with id")) return "Plugin class not found";
  if (Has(error, "holds no audio plug-in")) return "No effect in this file";
  if (Has(error, "no audio processor")) return "Not an audio effect";
  if (Has(error, "could not create the component") || Has(error, "failed to initialise") ||
      Has(error, "no edit controller"))
    return "Plugin failed to start";
  return error.empty() ? "VST3 could not be loaded" : error;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Single producer (UI thread), single consumer (audio thread), fixed size: the audio side never waits or allocates.
class EditQueue {
public:
  static constexpr size_t kCapacity = 1024;
  using Change = kvhost::HostedPlugin::NativeChange;

  bool Push(const Change& change)
  {
    const size_t head = mHead.load(std::memory_order_relaxed);
    if (head - mTail.load(std::memory_order_acquire) >= kCapacity) return false;
    mItems[head % kCapacity] = change;
    mHead.store(head + 1, std::memory_order_release);
    return true;
  }

  // Moves every queued change into out (room for kCapacity) and returns how many.
  size_t PopAll(std::vector<Change>& out)
  {
    const size_t tail = mTail.load(std::memory_order_relaxed);
    const size_t count = mHead.load(std::memory_order_acquire) - tail;
    for (size_t i = 0; i < count; ++i) out[i] = mItems[(tail + i) % kCapacity];
    mTail.store(tail + count, std::memory_order_release);
    return count;
  }

private:
  std::array<Change, kCapacity> mItems{};
  std::atomic<size_t> mHead{0}, mTail{0};
};

class KitPlugin final : public HostedPlugin {
public:
  KitPlugin(std::unique_ptr<kvhost::HostedPlugin> plugin, int32_t format)
      : mPlugin(std::move(plugin)), mFormat(format), mLatencyChanges(mPlugin->LatencyChanges())
  {
    // The owner's audio thread may be inside Process whenever a state arrives: restarts run only in
    // OnMainThreadIdle's restart, where the owner keeps the audio thread out.
    mPlugin->DeferRestarts(true);
  }

  ~KitPlugin() override
  {
    CloseEditor();
    StopStream();
    mPlugin->Deactivate();
  }

  bool Activate(double sampleRate, int maxBlockSize, int channels) override
  {
    (void)channels;  // the plug-in keeps the layout it declares; Process maps channels onto it
    StopStream();
    mActive = false;
    mMaxBlock = std::max(1, maxBlockSize);
    if (!mPlugin->Activate({sampleRate, mMaxBlock, false}).empty()) return false;
    Allocate(mIn, mInPtrs, mPlugin->NumInputChannels());
    Allocate(mOut, mOutPtrs, mPlugin->NumOutputChannels());
    mPosition = 0;
    mActive = true;
    return true;
  }

  int GetLatencySamples() override
  {
    if (!mPlugin->IsActive()) return 0;
    const kvhost::Result<int> latency = mPlugin->Latency();
    return latency.ok() ? std::max(latency.value, 0) : 0;
  }

  bool GetState(std::vector<uint8_t>& state) override
  {
    const auto parts = mPlugin->SaveStateParts();
    if (!parts.ok() || parts.value.empty()) return false;
    if (mFormat == kFormatClap) {
      state = parts.value[0];
      return true;
    }
    std::vector<uint8_t> block;
    for (size_t i = 0; i < 2; ++i) {
      const std::vector<uint8_t> empty;
      const std::vector<uint8_t>& part = i < parts.value.size() ? parts.value[i] : empty;
      PutU32(block, uint32_t(part.size()));
      block.insert(block.end(), part.begin(), part.end());
    }
    state = std::move(block);
    return true;
  }

  bool SetState(const std::vector<uint8_t>& state) override
  {
    if (mFormat == kFormatClap) return mPlugin->LoadStateParts({state}).empty();
    // Every length is checked against the bytes left before it is used.
    const uint64_t size = state.size();
    if (size < 4) return false;
    const uint64_t n1 = GetU32(state.data());
    if (size - 4 < n1 || size - 4 - n1 < 4) return false;
    const uint64_t n2 = GetU32(state.data() + 4 + n1);
    if (size - 8 - n1 < n2) return false;
    std::vector<uint8_t> component(state.begin() + 4, state.begin() + 4 + int64_t(n1));
    std::vector<uint8_t> controller(state.begin() + 8 + int64_t(n1), state.begin() + 8 + int64_t(n1 + n2));
    return mPlugin->LoadStateParts({std::move(component), std::move(controller)}).empty();
  }

  void OnMainThreadIdle() override
  {
    // Timers, descriptors and callbacks only: the plug-in's other requests touch what its audio side writes while it
    // streams.
    mPlugin->ServeAlongsideStream();
    PassEditsToProcessor();
    if (mPlugin->RestartPending()) {
      // Re-activation must not overlap Process: the owner stops the audio thread's use of this plug-in meanwhile.
      auto restart = [this] {
        StopStream();
        mPlugin->ServeAfterStream();
        Activate(mPlugin->Setup().sampleRate, mPlugin->Setup().maxBlockSize, 2);
      };
      if (runWithoutProcessing)
        runWithoutProcessing(restart);
      else
        restart();
    }
    const int changes = mPlugin->LatencyChanges();
    if (changes != mLatencyChanges) {
      mLatencyChanges = changes;
      if (onLatencyChanged) onLatencyChanged();
    }
    if (const auto [width, height] = mPlugin->TakeEditorResize(); width > 0 && height > 0 && onResizeRequest)
      onResizeRequest(width, height);
  }

  bool HasEditor() override { return mEditorOpen || mPlugin->HasEditor(); }

  bool OpenEditor(unsigned long parent, int& width, int& height) override
  {
    if (mEditorOpen) return false;
    int w = 0, h = 0;
    if (!mPlugin->OpenEditor(parent, w, h).empty()) return false;
    mEditorOpen = true;
    if (w > 0 && h > 0) {
      width = w;
      height = h;
    }
    return true;
  }

  void CloseEditor() override
  {
    if (!mEditorOpen) return;
    mPlugin->CloseEditor();
    mEditorOpen = false;
  }

  void Process(float** channels, int numChannels, int numSamples, const TransportInfo& transport) override
  {
    if (!mActive || numSamples <= 0 || numChannels < 1) return;
    if (!mStreaming.load(std::memory_order_acquire)) {
      if (!mPlugin->BeginStream()) return;
      mStreaming.store(true, std::memory_order_release);
    }
    const int n = std::min(mMaxBlock, numSamples);
    const int nIn = int(mIn.size()), nOut = int(mOut.size());
    for (int c = 0; c < nIn; ++c) std::memcpy(mIn[size_t(c)].data(), channels[std::min(c, numChannels - 1)], sizeof(float) * size_t(n));
    kvhost::TransportState state;
    state.playing = transport.playing;
    state.position = transport.samplePosition;
    state.tempo = transport.tempo;
    state.numerator = transport.timeSigNumerator;
    state.denominator = transport.timeSigDenominator;
    state.beats = transport.ppqPosition;  // the host's own, which its tempo map and timeline offset moved
    const size_t numChanges = mEdits.PopAll(mChangesForBlock);
    const std::span<const kvhost::HostedPlugin::NativeChange> changes(mChangesForBlock.data(), numChanges);
    kvhost::HostedPlugin::Block block{mInPtrs.data(), mOutPtrs.data(), nullptr, nullptr, n, mPosition, changes, &state};
    mPosition += n;
    if (!mPlugin->StreamBlock(block) || nOut == 0) return;
    for (int c = 0; c < numChannels; ++c)
      std::memcpy(channels[c], mOut[size_t(std::min(c, nOut - 1))].data(), sizeof(float) * size_t(n));
  }

private:
  // Edits made in the plug-in's own editor reach a separate processor only through the host: they go to the next
  // block at its first frame.
  void PassEditsToProcessor()
  {
    std::vector<kvhost::ParamChange> edits = mPlugin->TakePendingEdits();
    if (!edits.empty()) {
      const auto native = mPlugin->PrepareChanges(std::move(edits));
      // Values are absolute: the last one of each parameter is all the processor needs.
      if (native.ok())
        for (const kvhost::HostedPlugin::NativeChange& change : native.value) mUnsent[change.index] = change.value;
    }
    // While the audio thread takes nothing (no audio flows) the queue fills; what does not fit waits here.
    for (auto it = mUnsent.begin(); it != mUnsent.end();)
      it = mEdits.Push({0, it->first, it->second}) ? mUnsent.erase(it) : std::next(it);
  }

  void Allocate(std::vector<std::vector<float>>& buffers, std::vector<float*>& pointers, int count)
  {
    buffers.assign(size_t(std::max(count, 0)), std::vector<float>(size_t(mMaxBlock), 0.f));
    pointers.clear();
    for (auto& b : buffers) pointers.push_back(b.data());
  }

  // UI thread, while the owner's audio thread is not inside Process.
  void StopStream()
  {
    if (mStreaming.exchange(false)) mPlugin->EndStream();
  }

  std::unique_ptr<kvhost::HostedPlugin> mPlugin;
  int32_t mFormat;
  int mLatencyChanges;
  bool mActive = false;
  bool mEditorOpen = false;
  std::atomic<bool> mStreaming{false};
  int mMaxBlock = 512;
  int64_t mPosition = 0;
  std::vector<std::vector<float>> mIn, mOut;
  std::vector<float*> mInPtrs, mOutPtrs;
  EditQueue mEdits;
  std::map<int, double> mUnsent;  // UI thread: latest value per parameter index not yet queued
  std::vector<EditQueue::Change> mChangesForBlock = std::vector<EditQueue::Change>(EditQueue::kCapacity);
};

// The id of the effect to load: the requested one, or the file's first effect; empty with an error text when none.
std::string EffectId(const PluginRef& ref, const std::string& moduleFile, std::string& error)
{
  const kvhost::Result<std::vector<kvhost::PluginInfo>> infos = kvhost::TryListPlugins(ref.path, moduleFile);
  if (!infos.ok()) {
    error = LoadErrorText(ref.format, infos.error);
    return {};
  }
  const bool clap = ref.format == kFormatClap;
  for (const kvhost::PluginInfo& info : infos.value)
    if ((info.format == kvhost::PluginFormat::Clap) == clap && IsEffect(ref.format, info.categories) &&
        (ref.id.empty() || info.id == ref.id))
      return info.id;
  if (clap)
    error = infos.value.empty() ? "CLAP file contains no plugins" : "Plugin not found in this file";
  else
    error = ref.id.empty() ? "No effect in this file" : "Plugin class not found";
  return {};
}

}  // namespace

LoadResult LoadKitPlugin(const PluginRef& ref, const std::string& moduleFile, double sampleRate, int maxBlockSize,
                         int channels)
{
  // Hosted plug-ins meet Versamo as their host (VST3 host application, CLAP host record); the plug-in file's own
  // copy of the hosting layer keeps this name to itself.
  kvhost::SetPosedHostName("KV Versamo");
  std::string error;
  const std::string id = EffectId(ref, moduleFile, error);
  if (id.empty()) return {nullptr, error};
  kvhost::LoadResult loaded = kvhost::TryLoadPlugin(ref.path, id, moduleFile);
  if (!loaded.plugin) return {nullptr, LoadErrorText(ref.format, loaded.error)};
  const kvhost::PluginInfo& info = loaded.plugin->Info();
  if ((info.format == kvhost::PluginFormat::Clap) != (ref.format == kFormatClap))
    return {nullptr, ref.format == kFormatClap ? "Not a CLAP file" : "VST3 could not be loaded"};
  auto plugin = std::make_shared<KitPlugin>(std::move(loaded.plugin), ref.format);
  plugin->ref = ref;
  plugin->ref.id = info.id;
  plugin->ref.name = info.name;
  plugin->ref.vendor = info.vendor;
  if (NamesVersamo(info.name) || info.id == kVersamoClapId) return {nullptr, "Plugin could not be loaded"};
  if (!plugin->Activate(sampleRate, maxBlockSize, channels))
    return {nullptr, ref.format == kFormatClap ? "CLAP plugin failed to activate"
                                               : "VST3 does not support this channel layout / sample rate"};
  return {plugin, {}};
}

}  // namespace pc
