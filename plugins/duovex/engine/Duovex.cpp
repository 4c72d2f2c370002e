#include "Duovex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DuovexEditor.h"
#include "StateChunk.h"

namespace {
constexpr int kEditorWidth = 1584;
constexpr int kEditorHeight = 992;

float BlockPeak(const iplug::sample* x, int n)
{
  // NaN never wins a comparison.
  double peak = 0.0;
  int i = 0;
#if defined(__SSE2__)
  // maxpd keeps its second operand where the first is NaN; two registers so the maxima need not wait for each other.
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  __m128d m0 = _mm_setzero_pd(), m1 = _mm_setzero_pd();
  for (; i + 4 <= n; i += 4) {
    m0 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i), magnitude), m0);
    m1 = _mm_max_pd(_mm_and_pd(_mm_loadu_pd(x + i + 2), magnitude), m1);
  }
  const __m128d m = _mm_max_pd(m0, m1);
  peak = std::max(_mm_cvtsd_f64(m), _mm_cvtsd_f64(_mm_unpackhi_pd(m, m)));
#endif
  for (; i < n; ++i) {
    const double a = std::fabs(x[i]);
    peak = a > peak ? a : peak;
  }
  return float(peak);
}
}  // namespace

iplug::Config KVDuovex::MakeConfig()
{
  iplug::Config c;
  c.nParams = 0;
  c.nPresets = 1;
  c.channelIO = "2-2";
  c.pluginName = "KV Duovex";
  c.productName = "KV Duovex";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = iplug::PackVersion(1, 1, 2);
  c.uniqueID = iplug::FourCC("Dvex");
  c.mfrID = iplug::FourCC("Kelv");
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = true;
  c.hasUI = true;
  c.editorWidth = kEditorWidth;
  c.editorHeight = kEditorHeight;
  c.hostResize = false;
  c.minWidth = kEditorWidth / 3;
  c.maxWidth = kEditorWidth * 3;
  c.minHeight = kEditorHeight / 3;
  c.maxHeight = kEditorHeight * 3;
  c.vst3Category = "Fx|Analyzer";
  c.clapID = "com.kelvara-audio.duovex";
  c.clapFeatures = {"audio-effect", "analyzer", "stereo"};
  c.clapDescription = "Compares the mix with reference and version files, loudness-matched and aligned";
  return c;
}

KVDuovex::KVDuovex(const iplug::InstanceInfo& info) : KVDuovex(info, kelvara::PrepareFile) {}

KVDuovex::KVDuovex(const iplug::InstanceInfo& info, kelvara::EngineWorker::PrepareFunction prepare)
    : Plugin(info, MakeConfig()), mEngine(mPlayer, std::move(prepare))
{
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  mLiveIntegrated.store(kNone);
  mLiveMaxShortTerm.store(kNone);
  mLiveMaxMomentary.store(kNone);
  mLiveMeter.SetSampleRate(48000.0);
  mPresets.UseSettings(kelvara::Settings::Load(kelvara::SettingsFilePath()), kelvara::SettingsFilePath());
  mPlayer.SetHistory(mHistory.get());
  kelvara::ui::InstallEditor(*this);
  mPlayer.Init(48000.0, LiveInput());
  mEngine.SetSampleRate(48000.0, LiveInput());
}

void KVDuovex::OnReset()
{
  const iplug::IHostBridge* host = GetHostBridge();
  mLiveInput.store(!(host && host->IsAppWrapper()), std::memory_order_relaxed);
  const double rate = GetSampleRate();
  mPlayer.Init(rate, LiveInput());
  mLiveMeter.SetSampleRate(rate);
  mLiveSamples = 0;
  mPendingSampleRate.exchange(rate);
}

void KVDuovex::OnIdle()
{
  if (!mDefaultPresetDone) {
    // A host restores its project's state within the first idle ticks; the default preset must not overwrite it.
    std::lock_guard<std::mutex> lock(mStateMutex);
    const int32_t limit = LiveInput() ? 40 : 1;
    if (mStateRestored) {
      mDefaultPresetDone = true;
    } else if (++mIdleCounter > limit) {
      mDefaultPresetDone = true;
      mPresets.LoadDefaultPreset();
    }
  }
  UiTick();
}

void KVDuovex::UiTick()
{
  // The program's wrapper is attached after construction, and without an audio device (a screenshot, a device
  // that is gone) no reset ever comes: the program must not show and act as a plug-in meanwhile.
  if (const iplug::IHostBridge* host = GetHostBridge(); host && host->IsAppWrapper())
    mLiveInput.store(false, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mStateMutex);
    TakeRateAndStateLocked();
  }
  mEngine.liveIntegratedLufs = LiveIntegratedLufs();
  mEngine.liveSeconds = LiveSeconds();
  mEngine.liveMaxShortTermLufs = LiveMaxShortTermLufs();
  mEngine.liveMaxMomentaryLufs = LiveMaxMomentaryLufs();

  if (!(mEngine.sampleRate == mLastEngineRate)) {
    mLastEngineRate = mEngine.sampleRate;
    mAnalysis.SetRate(mLastEngineRate);
  }

  // The live views are fed only while an editor is shown: nothing else reads them, and they cost the
  // user-interface thread several times what the whole audio side costs. Meanwhile the audio side writes no
  // history. An editor that comes or shows again starts them afresh.
  const iplug::IEditorLink* editor = GetEditor();
  if (!editor || !editor->MayBeSeen()) {
    mHistory->SetWanted(false);
    mHistory->Skip();
    mSnapshotFrames.clear();
    mSnapshotPositions.clear();
    mSnapshotSeconds.clear();
    mLiveViewsFed = false;
    return;
  }
  if (!mLiveViewsFed) {
    mAnalysis.sideA.Reset();
    mAnalysis.sideB.Reset();
    mLiveViewsFed = true;
    if (!mHistory->Wanted()) {
      // What the history holds is from before it rested; its frames come again from the next block on.
      mHistory->SetWanted(true);
      mHistory->Skip();
    }
  }

  // Digital silence is not copied: a host with its transport stopped feeds it at every block.
  const bool silent = mHistory->SnapshotUnlessSilent(mSnapshotFrames, mSnapshotPositions);
  mSnapshotSeconds.resize(mSnapshotPositions.size());
  for (size_t i = 0; i < mSnapshotPositions.size(); ++i)
    mSnapshotSeconds[i] = double(mSnapshotPositions[i]) / mEngine.sampleRate;
  if (silent)
    mAnalysis.ProcessSilence(mSnapshotSeconds, mHistory->SideB());
  else
    mAnalysis.ProcessStereo(mSnapshotFrames, mSnapshotSeconds, mHistory->SideB());
}

void KVDuovex::TakeRateAndStateLocked()
{
  const double rate = mPendingSampleRate.exchange(0.0);
  if (rate > 0.0) {
    const std::filesystem::path selected = mEngine.selectedPath;
    mEngine.SetSampleRate(rate, LiveInput());
    // The files are prepared anew at the new rate; the version that was playing is selected again once it is.
    if (!selected.empty() && mEngine.selectedPath.empty() && mPresets.PendingSelection().empty())
      mPresets.PendingSelection() = selected.string();
  }
  if (mPendingTextFlag) {
    mPendingTextFlag = false;
    mPresets.ApplyStateText(mPendingText);
    mPendingText.clear();
    // The selected version is prepared first, so it joins soonest.
    if (const auto row = mEngine.RowNamed(mPresets.PendingSelection())) mEngine.worker.PrepareRowNext(*row);
  }
  mEngine.PollReplies();
  mEngine.SelectPendingName(mPresets.PendingSelection());
}

void KVDuovex::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const int nInputs = inputs ? NInChansConnected() : 0;
  if (LiveInput()) {
    // Looked at before it is taken: a locked exchange in every block would wait for the stores before it.
    if (mResetRequest.load(std::memory_order_relaxed) && mResetRequest.exchange(false)) {
      mLiveMeter.RestartIntegration();
      mLiveSamples = 0;
      mLiveMaxShortTerm.store(-std::numeric_limits<double>::infinity(), std::memory_order_relaxed);
      mLiveMaxMomentary.store(-std::numeric_limits<double>::infinity(), std::memory_order_relaxed);
      mLiveMaxShortTermMeanSquare = mLiveMaxMomentaryMeanSquare = 0.0;
    }
    float blockPeak[2] = {0.0f, 0.0f};
    if (nInputs > 0) {
      const iplug::sample* left = inputs[0];
      const iplug::sample* right = nInputs > 1 ? inputs[1] : inputs[0];
      blockPeak[0] = BlockPeak(left, nFrames);
      blockPeak[1] = BlockPeak(right, nFrames);
      if (GetTransportIsRunning()) MeasureLiveInput(left, right, nFrames);
    }
    for (int c = 0; c < 2; ++c)
      mInputPeak[c].store(std::max(mInputPeak[c].load(std::memory_order_relaxed) * 0.9f, blockPeak[c]),
                          std::memory_order_relaxed);
  }

  mPlayer.Process(inputs, nInputs, outputs, nFrames, GetTransportIsRunning(), GetSamplePos());

  for (int c = 0; c < 2; ++c) {
    const float held = mOutputPeak[c].load(std::memory_order_relaxed) * 0.9f;
    mOutputPeak[c].store(std::max(held, BlockPeak(outputs[c], nFrames)), std::memory_order_relaxed);
  }
}

void KVDuovex::MeasureLiveInput(const iplug::sample* left, const iplug::sample* right, int nFrames)
{
  // Fed straight from the host's buffers: a block with a sample that is not a number, or one far beyond full scale,
  // is measured as silence by the meter, which clears its filters then.
  const iplug::sample* channels[2] = {left, right};
  int done = 0;
  while (done < nFrames) {
    const int room = std::max(1, mLiveMeter.blockLength - mLiveMeter.samplesInBlock);
    const int n = std::min(room, nFrames - done);
    mLiveMeter.Process(channels, 2, done, n);
    done += n;
  }
  mLiveSamples += nFrames;
  const double seconds = double(mLiveSamples) / GetSampleRate();
  mLiveSeconds.store(seconds, std::memory_order_relaxed);
  // The loudness grows with the mean square, so the values are compared as mean squares and the logarithm is taken
  // only for a value that changes: the integrated one every 100 ms, a maximum when it is beaten.
  if (mLiveMeter.integratedMeanSquare != mLiveIntegratedMeanSquare) {
    mLiveIntegratedMeanSquare = mLiveMeter.integratedMeanSquare;
    mLiveIntegrated.store(mLiveMeter.IntegratedLufs(), std::memory_order_relaxed);
  }
  const auto takeMaximum = [](double meanSquare, double& maximum, std::atomic<double>& lufs) {
    if (!(meanSquare > maximum) || !std::isfinite(meanSquare)) return;
    maximum = meanSquare;
    lufs.store(kelvara::LoudnessMeter::LufsFromMeanSquare(meanSquare), std::memory_order_relaxed);
  };
  if (seconds >= 3.0) takeMaximum(mLiveMeter.ShortTermMeanSquare(), mLiveMaxShortTermMeanSquare, mLiveMaxShortTerm);
  if (seconds >= 0.4) takeMaximum(mLiveMeter.MomentaryMeanSquare(), mLiveMaxMomentaryMeanSquare, mLiveMaxMomentary);
}

bool KVDuovex::SerializeState(iplug::IByteChunk& chunk) const
{
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mStateMutex);
    // A state restored but not yet applied is still the one to save.
    text = mPendingTextFlag ? mPendingText : mPresets.StateText();
  }
  return kelvara::WriteStateChunk(chunk, text) && SerializeParams(chunk);
}

int KVDuovex::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  std::string text;
  const int pos = kelvara::ReadStateChunk(chunk, startPos, text);
  if (pos < 0) return -1;
  const int end = UnserializeParams(chunk, pos);
  if (end < 0) return -1;
  std::lock_guard<std::mutex> lock(mStateMutex);
  mPendingText = std::move(text);
  mPendingTextFlag = true;
  mStateRestored = true;
  mDefaultPresetDone = true;  // a project's state wins over the default preset
  return end;
}

void KVDuovex::OnRestoreState()
{
  Plugin::OnRestoreState();
  // Off the main thread the editor or the idle tick may be using the engine: the next tick applies the state.
  if (std::this_thread::get_id() != mMainThread) return;
  std::lock_guard<std::mutex> lock(mStateMutex);
  TakeRateAndStateLocked();
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new KVDuovex(info); }
