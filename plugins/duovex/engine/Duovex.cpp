#include "Duovex.h"

#include "StateChunk.h"

namespace {
constexpr int kEditorWidth = 1584;
constexpr int kEditorHeight = 992;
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
  // The editor is built by its own issue; until it exists none is declared to hosts.
  c.hasUI = false;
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

KVDuovex::KVDuovex(const iplug::InstanceInfo& info) : Plugin(info, MakeConfig())
{
  mEngine.liveInput = mLiveInput;
}

void KVDuovex::OnReset() { mPendingSampleRate.exchange(GetSampleRate()); }

void KVDuovex::OnIdle() { UiTick(); }

void KVDuovex::UiTick()
{
  const double rate = mPendingSampleRate.exchange(0.0);
  if (rate > 0.0) mEngineSampleRate = rate;

  std::lock_guard<std::mutex> lock(mStateMutex);
  if (mPendingTextFlag) {
    mPendingTextFlag = false;
    mPresets.ApplyStateText(mPendingText);
    mPendingText.clear();
  }
  mEngine.SelectPendingName(mPresets.PendingSelection());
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
  return end;
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new KVDuovex(info); }
