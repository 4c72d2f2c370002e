/*
 * Connects the host to the chain engine. Audio blocks run through the engine in place in the
 * output buffers, while loading, saved state and hosted editor windows are handled apart from
 * them. ProcessBlock publishes its channel count in an atomic, from which OnIdle sees that the
 * engine must be prepared anew. OnReset, OnIdle and a restore pass the engine's compensation on to
 * the host. Editor windows are kept by slot position and close before the plug-in in that slot is
 * exchanged.
 */
#include "KVVersamo.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ChainBlob.h"
#include "PageTexts.h"
#include "Params.h"
#include "PluginWindow.h"
#include "hosting/Discovery.h"
#include "kit/graphics/IGraphics.h"
#include "kit/core/RatePace.h"

namespace {

// Stands between the parameters and the editor size in the saved state; where it is missing,
// UnserializeState stops after the parameters.
constexpr uint32_t kEditorMarker = 0x4B565A31;  // 'KVZ1'

// The engine runs one or two channels, limited by the narrower side: 2 in and 1 out give 1, 2 in
// and 6 out give 2. No input at all counts as one, so 0 in and 2 out give 1.
int ProcessedChannels(int nIn, int nOut) { return std::clamp(std::min(std::max(nIn, 1), nOut), 1, 2); }

int WindowKey(int chain, int slot) { return chain * pc::kSlotsPerChain + slot; }

bool ValidSlot(int chain, int slot)
{
  return chain >= 0 && chain < pc::kNumChains && slot >= 0 && slot < pc::kSlotsPerChain;
}

}  // namespace

iplug::Config KVVersamo::MakeConfig()
{
  iplug::Config c;
  c.nParams = pc::kNumParams;
  c.nPresets = 1;
  c.channelIO = "1-1 2-2";
  c.pluginName = "KV Versamo";
  c.productName = "KV Versamo";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = iplug::PackVersion(1, 2, 1);
  c.uniqueID = iplug::FourCC("Vrsm");
  c.mfrID = iplug::FourCC("Kelv");
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = true;
  c.hasUI = true;
  c.editorWidth = kEditorWidth;
  c.editorHeight = kEditorHeight;
  c.hostResize = false;
  // Pixel limits of the whole editor scaled by the grip, so no scale cuts off its bottom.
  c.minWidth = int(kEditorWidth * kMinScale);
  c.maxWidth = int(kEditorWidth * kMaxScale);
  c.minHeight = int(kEditorHeight * kMinScale);
  c.maxHeight = int(kEditorHeight * kMaxScale);
  c.vst3Category = "Fx|Tools";
  c.clapID = "com.kelvara-audio.versamo";
  c.clapFeatures = {"audio-effect", "utility", "analyzer"};
  c.clapDescription = "Compares chains of plug-ins, delay-compensated and matched in loudness";
  return c;
}

KVVersamo::KVVersamo(const iplug::InstanceInfo& info)
    : KVVersamo(info, [this](const pc::PluginRef& ref, double sampleRate, int maxBlockSize, int channels) {
        // LoadIntoSlot raises mLoadingPick around its load. With the flag down, the ref is checked
        // first, and a refusal comes back as an ordinary load error that the slot keeps and shows.
        if (mLoadingPick) return pc::LoadPlugin(ref, sampleRate, maxBlockSize, channels);
        // A project's state names plug-in files as data: only what the browser could offer runs from it, and exactly
        // the file that was checked.
        const pc::AcceptedModule accepted = pc::AcceptUnpicked(ref, pc::InstalledFolders(), ListedPlugins());
        if (!accepted.error.empty()) return pc::LoadResult{nullptr, accepted.error};
        return pc::LoadPluginFromFile(ref, accepted.file, sampleRate, maxBlockSize, channels);
      })
{
}

KVVersamo::KVVersamo(const iplug::InstanceInfo& info, pc::Loader loader)
    : Plugin(info, MakeConfig()), mEngine(std::move(loader)), mClock(iplug::SteadySeconds)
{
  pc::DeclareParams(*this);
  mMakeGraphicsFunc = [this] { return iplug::igraphics::MakeGraphics(*this, kEditorWidth, kEditorHeight, 30, 1.f); };
  mLayoutFunc = [this](iplug::igraphics::IGraphics* graphics) { LayoutEditor(graphics); };
  // A slot's editor window closes before its plug-in is exchanged.
  mEngine.onSlotChanging = [this](int chain, int slot) { mWindows.erase(WindowKey(chain, slot)); };
}

KVVersamo::~KVVersamo()
{
  // The windows go first because they were given shared plug-in pointers. Clearing the engine
  // here, not in its own destructor, matters as well: each cleared slot calls onSlotChanging,
  // which uses mWindows, and that member is destroyed before mEngine.
  mWindows.clear();
  mEngine.ClearAll();
}

void KVVersamo::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  // With no output connected there is nowhere to put a result.
  if (nOut <= 0) return;
  const int n = ProcessedChannels(nIn, nOut);
  mAudioChannels.store(n, std::memory_order_relaxed);
  // Fills the outputs with the input first, since the engine then works in place. Outputs beyond
  // the inputs repeat the last input, and buffers the host already shares between both sides are
  // not copied.
  for (int i = 0; i < nOut; ++i) {
    if (i < nIn) {
      if (inputs[i] != outputs[i]) std::copy(inputs[i], inputs[i] + nFrames, outputs[i]);
    } else if (nIn > 0) {
      std::copy(inputs[nIn - 1], inputs[nIn - 1] + nFrames, outputs[i]);
    } else {
      std::fill(outputs[i], outputs[i] + nFrames, 0.0);
    }
  }

  const iplug::ITimeInfo& time = GetTimeInfo();
  pc::TransportInfo transport;
  transport.tempo = time.mTempo > 0.0 ? time.mTempo : 120.0;
  transport.ppqPosition = time.mPPQPos;
  // Converting NaN or infinity to an integer is undefined, so such a position becomes 0.
  transport.samplePosition = std::isfinite(time.mSamplePos) ? int64_t(time.mSamplePos) : 0;
  transport.timeSigNumerator = time.mNumerator;
  transport.timeSigDenominator = time.mDenominator;
  transport.playing = time.mTransportIsRunning;
  const pc::EngineSettings settings = pc::ReadSettings(*this);

  mEngine.ProcessBlock(outputs, outputs, n, nFrames, settings, transport);
  // Outputs the engine did not process repeat its last channel: with 1 in and 2 out, both sides
  // carry the processed mono signal.
  for (int i = n; i < nOut; ++i) std::copy(outputs[n - 1], outputs[n - 1] + nFrames, outputs[i]);
}

void KVVersamo::ReportLatency(int32_t latency)
{
  if (latency == GetLatency()) return;
  mLastReportedLatency = latency;
  SetLatency(latency);
}

void KVVersamo::OnReset()
{
  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  int channels = 2;
  // With no output connected, the width of the last processed block is used, and stereo if there
  // has been none.
  if (nOut > 0)
    channels = ProcessedChannels(nIn, nOut);
  else if (AudioChannelCount() > 0)
    channels = AudioChannelCount();
  const int blockSize = std::max(GetBlockSize(), 32);
  const double rate = GetSampleRate();
  // A reset with unchanged rate, block size and width does not prepare the engine again.
  if (channels != mEngine.Channels() || blockSize != mEngine.MaxBlockSize() || rate != mEngine.SampleRate())
    mEngine.Prepare(rate, blockSize, channels);
  ReportLatency(mEngine.UpdateLatencies());
}

void KVVersamo::OnIdle()
{
  const int audioChannels = AudioChannelCount();
  // The audio thread only notes a new channel count; the engine is prepared for it here. Nothing
  // happens until a block has run and the engine has a block size.
  if (audioChannels > 0 && mEngine.MaxBlockSize() > 0 && audioChannels != mEngine.Channels()) {
    mEngine.Prepare(mEngine.SampleRate(), mEngine.MaxBlockSize(), audioChannels);
    ReportLatency(mEngine.UpdateLatencies());
  }
  if (mEngine.Idle()) {
    ReportLatency(mEngine.UpdateLatencies());
    DirtyParametersFromUI();
    RequestViewRefresh();
  }
  // Hosted editor windows: their own events and size requests, and the ones the user closed go.
  for (auto it = mWindows.begin(); it != mWindows.end();) {
    // Events are handled before the check, so a window closed by them goes in the same pass.
    // Erasing yields the next iterator, which keeps the loop valid.
    it->second->OnIdle();
    it = it->second->IsClosed() ? mWindows.erase(it) : std::next(it);
  }
  if (mStatusText && Now() > mStatusExpiry) {
    mStatusText = nullptr;
    RequestViewRefresh();
  }
  EditorIdle();
}

// ---- Blind test, loading, scanning and hosted editor windows ---------------------------------------------------

void KVVersamo::ToggleBlindTest()
{
  if (mBlind.active) {
    mBlind.Reveal();
    ShowStatus(pc::status::kBlindRevealed);
    return;
  }
  // The current chain is read before the parameter is overwritten with the first of the shuffled
  // order below.
  mBlind.Start(int(GetParam(pc::kParamChain)->Value()), pc::SharedRandom);
  // Editor windows would tell which plug-in is heard.
  ClosePluginEditors();
  if (int(GetParam(pc::kParamMode)->Value()) != 0) SetParamFromUI(pc::kParamMode, 0, 3);
  SetParamFromUI(pc::kParamChain, mBlind.order[0], 3);
  ShowStatus(pc::status::kBlindShuffled);
}

void KVVersamo::LoadIntoSlot(int chain, int slot, const pc::PluginRef& ref)
{
  // The user picked this file in the browser: it loads wherever it lies.
  mLoadingPick = true;
  const std::string error = mEngine.LoadPlugin(chain, slot, ref, nullptr, false);
  mLoadingPick = false;
  ShowStatus(error.empty() ? pc::status::kPluginLoaded : pc::status::kPluginNotLoaded);
  // Committed after a failure too, because the failed load has already replaced what the slot
  // held.
  CommitChainChange();
  if (error.empty()) OpenPluginEditor(chain, slot);
}

std::vector<pc::PluginRef> KVVersamo::ScanNow() const { return mScanner ? mScanner() : pc::ScanInstalledPlugins(); }

void KVVersamo::RescanPlugins()
{
  mPlugins = ScanNow();
  mScanned = true;
  ShowStatus(mPlugins.empty() ? pc::status::kNoPluginsFound : pc::status::kPluginListUpdated);
}

const std::vector<pc::PluginRef>& KVVersamo::ListedPlugins()
{
  // Scanned quietly: the browser still scans and reports on its first opening.
  if (!mScanned && !mListedForRestore) {
    mPlugins = ScanNow();
    // Lets all slots of one restore share a single scan. mScanned stays false, so GetPlugins still
    // runs its own scan later.
    mListedForRestore = true;
  }
  return mPlugins;
}

const std::vector<pc::PluginRef>& KVVersamo::GetPlugins()
{
  if (!mScanned) RescanPlugins();
  return mPlugins;
}

void KVVersamo::OpenPluginEditor(int chain, int slot)
{
  if (!ValidSlot(chain, slot)) return;
  const int key = WindowKey(chain, slot);
  if (const auto it = mWindows.find(key); it != mWindows.end()) {
    it->second->BringToFront();
    return;
  }
  std::shared_ptr<pc::HostedPlugin> plugin = mEngine.GetSlotPlugin(chain, slot);
  if (!plugin) return;
  const std::string title = pc::PluginWindowTitle(plugin->ref.name, chain, slot);
  const unsigned long parent = GetEditor() ? GetEditorWindowId() : 0;
  std::unique_ptr<pc::PluginWindow> window = pc::PluginWindow::Create(std::move(plugin), title, parent);
  if (window)
    mWindows[key] = std::move(window);
  else
    ShowStatus(pc::status::kNoEditor);
}

void KVVersamo::ClosePluginEditors() { mWindows.clear(); }

bool KVVersamo::IsPluginEditorOpen(int chain, int slot) const
{
  return ValidSlot(chain, slot) && mWindows.count(WindowKey(chain, slot)) > 0;
}

// Writes version, blob length, chain blob, parameters, marker and editor size, in that order.
// UnserializeState reads by these positions, so both must change together.
bool KVVersamo::SerializeState(iplug::IByteChunk& chunk) const
{
  // Collecting asks the running plug-ins for their current state, which is not a const operation of the engine.
  const std::vector<uint8_t> blob = pc::WriteChainBlob(const_cast<pc::ChainEngine&>(mEngine).CollectEntries());
  const int32_t version = 1;
  const int32_t length = int32_t(blob.size());
  chunk.Put(&version);
  chunk.Put(&length);
  chunk.PutBytes(blob.data(), length);
  if (!SerializeParams(chunk)) return false;
  chunk.Put(&kEditorMarker);
  return SerializeEditorSize(chunk);
}

int KVVersamo::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  const int64_t size = chunk.Size();
  int32_t version = 0, length = 0;
  if (startPos < 0 || startPos > size - 4 || chunk.Get(&version, startPos) < 0 || version != 1) return -1;
  // The sum is taken in 64 bits so that a huge length cannot wrap. In a chunk of 100 bytes read
  // from 0, a length of 92 just fits and 93 is refused.
  if (startPos > size - 8 || chunk.Get(&length, startPos + 4) < 0 || length < 0 || int64_t(startPos) + 8 + length > size) return -1;

  std::vector<pc::ChainEntry> entries;
  // An unreadable blob leaves the present chains alone; its length still leads to the parameters,
  // which are read either way.
  if (pc::ReadChainBlob(chunk.GetData() + startPos + 8, size_t(length), entries)) {
    mListedForRestore = false;  // without a browser scan, each restore scans afresh
    ClosePluginEditors();
    mEngine.LoadEntries(entries);
    ReportLatency(mEngine.UpdateLatencies());
  }
  RequestViewRefresh();

  const int p = UnserializeParams(chunk, startPos + 8 + length);
  if (p < 0) return chunk.Size();

  uint32_t marker = 0;
  // The tail takes 16 bytes: 4 for the marker and 12 for the editor size, whose last 4 are the
  // scale. A state without it ends at p.
  if (int64_t(p) + 16 > size || chunk.Get(&marker, p) < 0 || marker != kEditorMarker) return p;
  float scale = 0.f;
  chunk.Get(&scale, p + 12);
  const bool scaleOk = std::isfinite(scale) && scale >= kMinScale && scale <= kMaxScale;
  // While the editor is open, the stored size is not applied here; a usable scale is only left in
  // mPendingScale, and the tail counts as read.
  if (GetEditor()) {
    if (scaleOk) mPendingScale = scale;
    return p + 16;
  }
  // A closed editor opens at the stored size later, so an unusable scale is refused here as well.
  if (!scaleOk) return p;
  const int end = UnserializeEditorSize(chunk, p + 4);
  return end < 0 ? p : end;
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new KVVersamo(info); }
