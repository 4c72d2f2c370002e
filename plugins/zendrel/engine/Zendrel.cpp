#include "Zendrel.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "StateText.h"
#include "ZendrelEditor.h"
#include "kit/core/FloatChunks.h"
#include "kit/graphics/IGraphics.h"
#include "kit/core/RatePace.h"

namespace {

// The hub of this plug-in file: one per loaded module, shared by every instance in it.
zendrel::PhaseHub& ProcessHub()
{
  static zendrel::PhaseHub hub;
  return hub;
}

// The bytes of a length-prefixed item at pos, up to its first NUL; false when the chunk does not hold it whole.
bool ReadItem(const iplug::IByteChunk& chunk, int pos, std::string& text, int& next)
{
  int32_t length = 0;
  const int after = chunk.Get(&length, pos);
  if (after < 0) return false;
  if (length <= 0) {
    text.clear();
    next = after;
    return true;
  }
  if (length > chunk.Size() - after) return false;
  const char* bytes = reinterpret_cast<const char*>(chunk.GetData() + after);
  text.assign(bytes, strnlen(bytes, size_t(length)));
  next = after + length;
  return true;
}

bool PutItem(iplug::IByteChunk& chunk, const std::string& text)
{
  const int32_t length = int32_t(text.size());
  return chunk.Put(&length) >= 0 && (length == 0 || chunk.PutBytes(text.data(), length) >= 0);
}

}  // namespace

iplug::Config Zendrel::MakeConfig()
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  c.channelIO = "1-1 2-2";
  c.pluginName = "KV Zendrel";
  c.productName = "KV Zendrel";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = iplug::PackVersion(1, 0, 3);
  c.uniqueID = iplug::FourCC("Zndr");
  c.mfrID = iplug::FourCC("Kelv");
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = true;
  c.hasUI = true;
  c.editorWidth = Zendrel::kBaseWidth;
  c.editorHeight = Zendrel::kBaseHeight;
  c.hostResize = false;
  c.minWidth = 312;
  c.maxWidth = 2808;
  c.minHeight = 251;
  c.maxHeight = 2262;
  c.vst3Category = "Fx|Tools";
  c.clapID = "com.kelvara-audio.zendrel";
  c.clapFeatures = {"audio-effect", "utility"};
  c.clapDescription = "Time and phase matching of microphone tracks";
  return c;
}

Zendrel::Zendrel(const iplug::InstanceInfo& info) : Plugin(info, MakeConfig()), trackClient(ProcessHub())
{
  DeclareParams();
  for (int i = 0; i < kNumParams; ++i) OnParamChange(i, iplug::kReset);
  zendrel::InstallEditor(*this);
  SetEditorSizeLimits(int(kBaseWidth * kMinScale), int(kBaseWidth * kMaxScale), int(kBaseHeight * kMinScale),
                      int(kBaseHeight * kMaxScale));
  // Host windows open the editor at the plug-in's remembered size in units and scale.
  SetEditorSize(kBaseWidth, kBaseHeight, uiScale);
}

Zendrel::~Zendrel() = default;

void Zendrel::DeclareParams()
{
  GetParam(kAlign)->InitBool("Align", true, "", 0, "", "Off", "On");
  GetParam(kSpectral)->InitBool("Spectral", true, "", 0, "", "Off", "On");
  GetParam(kPolarityFlip)->InitBool("Polarity Flip", false, "", 0, "", "Off", "On");
  GetParam(kDelayTrim)->InitDouble("Delay Trim", 0.0, 0.0, 5.0, 0.01, "ms");
}

void Zendrel::TakeParam(int paramIdx)
{
  const iplug::IParam* param = GetParam(paramIdx);
  if (!param) return;
  const double v = param->Value();
  const bool on = v > 0.5;
  zendrel::TrackClient& c = trackClient;
  const bool hasSlot = zendrel::ValidSlot(c.slot);
  switch (paramIdx) {
  case kAlign:
    c.align = on;
    if (hasSlot) c.hub->slots[size_t(c.slot)].alignState.exchange(on);
    break;
  case kSpectral:
    c.spectral = on;
    if (hasSlot) c.hub->slots[size_t(c.slot)].spectralState.exchange(on);
    break;
  case kPolarityFlip: c.polarityFlip = on; break;
  case kDelayTrim: c.delayTrimMs = v > 0.0 ? float(v) : 0.0f; break;
  default: return;
  }
  c.SwitchesChanged();
}

void Zendrel::OnParamChange(int paramIdx, iplug::EParamSource source)
{
  if (paramIdx < 0 || paramIdx >= kNumParams) return;
  // Only atomic words here: host automation arrives on the audio thread, which applies it to the block it carries.
  TakeParam(paramIdx);
  if (source == iplug::kHost) {
    // The editor's copy of the correction in force is brought up to date by the idle thread.
    hostParamsChanged.store(true, std::memory_order_release);
    return;
  }
  trackClient.ApplySettings();
}

void Zendrel::OnReset() { trackClient.Restart(GetSampleRate()); }

void Zendrel::ProcessEngine(float* const* channels, int channelCount, int frameCount, bool playing, int64_t position)
{
  trackClient.ProcessEngine(channels, channelCount, frameCount, playing, position);
}

void Zendrel::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const bool running = GetTransportIsRunning();
  const int64_t position = iplug::RoundedSamplePosition(running, GetSamplePos());
  iplug::ProcessInFloatChunks(inputs, outputs, NInChansConnected(), NOutChansConnected(), nFrames, scratch,
                              [&](float* const* chans, int work, int n, int offset) {
                                ProcessEngine(chans, work, n, running, position < 0 ? -1 : position + offset);
                              });
}

void Zendrel::ServeCommand(std::atomic<int32_t>& command, int paramIdx)
{
  const int32_t c = command.exchange(-1);
  const iplug::IParam* param = GetParam(paramIdx);
  if (c < 0 || !param || param->Bool() == (c != 0)) return;
  BeginInformHostOfParamChange(paramIdx);
  SetParameterValue(paramIdx, c != 0 ? 1.0 : 0.0);
  EndInformHostOfParamChange(paramIdx);
}

void Zendrel::OnIdle()
{
  if (hostParamsChanged.exchange(false, std::memory_order_acq_rel)) trackClient.ApplySettings();

  const double now = iplug::SteadySeconds();
  if (now - lastNameQuery >= 1.0) {
    lastNameQuery = now;
    const iplug::TrackInfo& track = GetTrackInfo();
    trackClient.UpdateName(track.name);
    trackColour = track.hasColor && (track.r | track.g | track.b) != 0
                      ? 0x01000000u | uint32_t(track.r) << 16 | uint32_t(track.g) << 8 | uint32_t(track.b)
                      : 0u;
  }

  trackClient.PollMailbox();

  if (zendrel::ValidSlot(trackClient.slot)) {
    zendrel::TrackSlot& s = trackClient.hub->slots[size_t(trackClient.slot)];
    ServeCommand(s.spectralCommand, kSpectral);
    ServeCommand(s.alignCommand, kAlign);
  }

  if (GetEditor()) uiScale = std::clamp(GetEditorScale(), kMinScale, kMaxScale);
}

bool Zendrel::SerializeState(iplug::IByteChunk& chunk) const
{
  // A host may save before this instance's next idle tick (or never runs one): a result another instance learned
  // for it is taken now, so the saved state holds it. The kit asks for the state through a const call.
  const_cast<Zendrel*>(this)->trackClient.TakeMail();
  if (!SerializeParams(chunk)) return false;
  const int delays = trackClient.hub->delaysInSamples.load() ? 1 : 0;
  return PutItem(chunk, trackClient.SerializeText()) && PutItem(chunk, zendrel::FormatEditorLine(uiScale, delays));
}

int Zendrel::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  int pos = UnserializeParams(chunk, startPos);
  if (pos < 0) return pos;

  std::string text;
  int next = 0;
  if (ReadItem(chunk, pos, text, next) && text.size() >= 3 && text.compare(0, 3, "zd ") == 0) {
    trackClient.UnserializeText(text);
    pos = next;
    std::string line;
    if (ReadItem(chunk, pos, line, next)) {
      pos = next;
      if (line.compare(0, 3, "ui ") == 0) {
        zendrel::FieldReader f(std::string_view(line).substr(3));
        const auto scale = f.Number();
        const auto delays = f.Integer();
        if (scale && delays) trackClient.hub->delaysInSamples.exchange(*delays != 0);
        // Compared as the float it becomes, so that a saved 0.800 reads back.
        if (scale && float(*scale) >= kMinScale && float(*scale) <= kMaxScale) {
          uiScale = float(*scale);
          // An open editor takes the scale through its window, which knows the screen's scale as well.
          if (auto* ui = iplug::igraphics::GetUI(*this)) ui->Resize(kBaseWidth, kBaseHeight, uiScale);
          SetEditorSize(kBaseWidth, kBaseHeight, uiScale);
        }
      }
    }
  }
  for (int i = 0; i < kNumParams; ++i) OnParamChange(i, iplug::kPresetRecall);
  return pos;
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new Zendrel(info); }
