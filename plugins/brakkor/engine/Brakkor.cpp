/*
 * Runs the drum leveller as a live insert or, once an ARA document has given the instance a
 * playback renderer, as the player of that renderer's regions. ProcessBlock picks the path for
 * each block, and both paths share float scratch buffers that OnReset sizes, so a reset has to
 * come before audio. Parameters are read afresh for each insert block, while edits from the editor
 * go out as host parameter changes and reach the engine that way. Peaks travel from the audio side
 * to OnIdle in atomics, which it empties and turns into meter values while the editor is open.
 */
#include "Brakkor.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "BrakkorEditor.h"
#include "DocumentModel.h"
#include "PlaybackRenderer.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/CNumbers.h"

using namespace brakkor;

namespace {
constexpr int kEditorWidth = 1280;
constexpr int kEditorHeight = 760;
constexpr const char* kInsertStatus = "INSERT MODE (NO ARA): LIVE INPUT, PARAMETERS";

void RaisePeak(std::atomic<float>& stored, float peak)
{
  const float old = stored.load(std::memory_order_relaxed);
  if (peak > old) stored.exchange(peak, std::memory_order_relaxed);
}
}  // namespace

iplug::Config Brakkor::MakeConfig()
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  c.channelIO = "1-1 2-2";
  c.pluginName = "KV Brakkor";
  c.productName = "KV Brakkor";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = iplug::PackVersion(1, 0, 2);
  c.uniqueID = iplug::FourCC("Brkr");
  c.mfrID = iplug::FourCC("Kelv");
  // Only a starting value: OnReset replaces it with the engine's look-ahead when no document is
  // bound.
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = false;
  c.hasUI = true;
  c.editorWidth = kEditorWidth;
  c.editorHeight = kEditorHeight;
  c.hostResize = true;
  c.minWidth = 1100;
  c.maxWidth = 4096;
  c.minHeight = 440;
  c.maxHeight = 2400;
  c.vst3Category = "Fx|Dynamics";
  c.clapID = "com.kelvara-audio.brakkor";
  c.clapFeatures = {"audio-effect", "utility", "mixing"};
  c.clapDescription = "Beat-by-beat drum leveller (ARA2)";
  return c;
}

Brakkor::Brakkor(const iplug::InstanceInfo& info) : Plugin(info, MakeConfig())
{
  // Gives the engine a valid rate and channel count until the first OnReset brings the host's own.
  mEngine.Reset(48000.0, 1);
  DeclareParams();
  mStatusText = kInsertStatus;
  brakkor::InstallEditor(*this);
}

Brakkor::~Brakkor() = default;

void Brakkor::DeclareParams()
{
  // Relies on the setting controls being the first parameter indices, in the same order as the
  // rows, names and units tables.
  for (int i = 0; i < kNumSettingControls; ++i) {
    const SettingRow& row = kSettingRows[size_t(i)];
    // This parameter is in percent while the settings hold a fraction, so SetLevelSettings
    // multiplies by 100: 0.5 becomes 50 %.
    if (i == kLevelling) {
      GetParam(i)->InitDouble(kSettingParamNames[size_t(i)], 50.0, -100.0, 100.0, 1.0, "%");
      continue;
    }
    // A row's slider may run downwards, but a parameter range needs its minimum first: a slider
    // from 10 to 2 is declared as 2 to 10.
    GetParam(i)->InitDouble(kSettingParamNames[size_t(i)], row.defaultValue, std::min(row.sliderLeft, row.sliderRight),
                            std::max(row.sliderLeft, row.sliderRight), 0.1, kSettingUnits[size_t(i)]);
  }
  // The entry order is the stored meaning of focus, 0 to 4, and the default 2 selects Snare.
  GetParam(kFocus)->InitEnum("Focus", 2, {"Full", "Kick", "Snare", "Tom", "Hat"});
  GetParam(kMeasure)->InitEnum("Measure", 0, {"Peak", "RMS"});
  GetParam(kBypass)->InitBool("Bypass", false, "", 0, "", "off", "on");
  GetParam(kCeilingRange)->InitDouble("Ceiling Range", 6.0, 0.5, 30.0, 0.5, "dB");
}

// The caller's array must hold kNumParams values, which are written in index order and in plain
// units.
void Brakkor::ParamValues(double* out) const
{
  for (int i = 0; i < kNumParams; ++i) out[i] = GetParam(i)->Value();
}

GroupLevelSettings Brakkor::ReadLevelSettings() const
{
  double v[kNumParams];
  ParamValues(v);
  return LevelSettingsFromParams(v);
}

GroupDetectionSettings Brakkor::ReadDetectionSettings() const
{
  double v[kNumParams];
  ParamValues(v);
  return DetectionSettingsFromParams(v);
}

void Brakkor::SetParameterFromEditor(int paramIdx, double value)
{
  iplug::IParam* param = GetParam(paramIdx);
  // The comparison is written negated so that a NaN value is dropped as well as one that barely
  // differs.
  if (!param || !(std::fabs(value - param->Value()) >= 1e-6)) return;
  BeginInformHostOfParamChange(paramIdx);
  SetParameterValue(paramIdx, param->ToNormalized(value));
  EndInformHostOfParamChange(paramIdx);
}

// Sends every field, yet the host sees a gesture only for those that differ, since
// SetParameterFromEditor skips the rest.
void Brakkor::RealtimeLink::SetLevelSettings(const GroupLevelSettings& s)
{
  plug.SetParameterFromEditor(kTarget, s.target);
  plug.SetParameterFromEditor(kLevelling, double(s.levelling) * 100.0);
  plug.SetParameterFromEditor(kMaxBoost, s.maxBoost);
  plug.SetParameterFromEditor(kMaxCut, s.maxCut);
  plug.SetParameterFromEditor(kThresholdRange, s.thresholdRange);
  plug.SetParameterFromEditor(kCeilingRange, s.ceilingRange);
  plug.SetParameterFromEditor(kFade, s.fade);
  plug.SetParameterFromEditor(kHold, s.hold);
  plug.SetParameterFromEditor(kRecovery, s.recovery);
  plug.SetParameterFromEditor(kOutput, s.output);
  plug.SetParameterFromEditor(kMeasure, s.measure == 1 ? 1.0 : 0.0);
  plug.SetParameterFromEditor(kBypass, s.bypass ? 1.0 : 0.0);
}

void Brakkor::RealtimeLink::SetDetectionSettings(const GroupDetectionSettings& s)
{
  plug.SetParameterFromEditor(kFocus, s.focus);
  plug.SetParameterFromEditor(kSensitivity, s.sensitivity);
  plug.SetParameterFromEditor(kBleedDetection, s.bleedThreshold);
  plug.SetParameterFromEditor(kRetrigger, s.retrigger);
}

BrakkorDocumentController* Brakkor::GetDocument() const
{
  // The cast holds because the factory's creation callback makes no other controller type; a null
  // pointer stays null.
  return static_cast<BrakkorDocumentController*>(mAra.GetDocumentController());
}

BrakkorPlaybackRenderer* Brakkor::GetRenderer() const
{
  return static_cast<BrakkorPlaybackRenderer*>(mAra.GetPlaybackRenderer());
}

const kvara::PlugInInstance* Brakkor::BindToAraDocument(kvara::DocumentController* controller, uint32_t knownRoles,
                                                        uint32_t assignedRoles)
{
  const kvara::PlugInInstance* instance = mAra.Bind(controller, knownRoles, assignedRoles);
  if (!instance) return nullptr;
  SetLatency(0);
  // OnReset may have run before this renderer existed, so it is prepared here. A rate of 0 means
  // there is nothing to prepare with yet, and OnReset will do it. A block size of 512 is raised to
  // 4096.
  if (BrakkorPlaybackRenderer* renderer = GetRenderer(); renderer && GetSampleRate() > 0.0)
    renderer->Prepare(GetSampleRate(), std::max(GetBlockSize(), 4096));
  // The editor may have opened before binding, when SetEditorOpen found no view to tell; the
  // remembered flag makes up for that.
  if (auto* view = static_cast<BrakkorEditorView*>(mAra.GetEditorView()); view && mEditorOpen) view->SetEditorOpen(true);
  return instance;
}

void Brakkor::SetEditorOpen(bool open)
{
  mEditorOpen = open;
  if (auto* view = static_cast<BrakkorEditorView*>(mAra.GetEditorView())) view->SetEditorOpen(open);
}

void Brakkor::OnReset()
{
  if (BrakkorPlaybackRenderer* renderer = GetRenderer()) renderer->Prepare(GetSampleRate(), GetBlockSize());
  // One input and two outputs give two channels; with nothing connected there is still one, so
  // mScratch[0] exists.
  const int channels = std::max({1, NInChansConnected(), NOutChansConnected()});
  mEngine.Reset(GetSampleRate(), channels);
  mScratch.assign(size_t(channels), std::vector<float>(size_t(std::max(1, GetBlockSize())), 0.0f));
  mScratchPtrs.resize(size_t(channels));
  // The pointers must be taken again after each assign, which may have moved the sample buffers.
  for (size_t c = 0; c < mScratch.size(); ++c) mScratchPtrs[c] = mScratch[c].data();
  SetLatency(GetDocument() ? 0 : int(mEngine.LookAhead()));
}

void Brakkor::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  // The renderer decides, not the document: an instance bound without that role still processes
  // its input.
  if (GetRenderer())
    ProcessRenderer(outputs, nFrames);
  else
    ProcessInsert(inputs, outputs, nFrames);
}

void Brakkor::ProcessRenderer(iplug::sample** outputs, int nFrames)
{
  const int nOut = NOutChansConnected();
  const int channels = std::min(nOut, int(mScratch.size()));
  const int64_t position = int64_t(GetSamplePos());
  const bool playing = GetTransportIsRunning();
  if (channels > 0 && nFrames <= int(mScratch[0].size())) {
    GetRenderer()->Render(mScratchPtrs.data(), channels, position, nFrames, playing);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = mScratch[size_t(c)][size_t(i)];
  }
  // Channels the scratch does not cover are silenced, so they carry no stale samples.
  for (int c = channels; c < nOut; ++c) std::fill_n(outputs[c], nFrames, 0.0);
  if (BrakkorDocumentController* doc = GetDocument(); doc && GetSampleRate() > 0.0) {
    doc->playheadSeconds.store(double(position) / GetSampleRate());
    doc->transportPlaying.store(playing);
  }
}

void Brakkor::ProcessInsert(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const int nIn = NInChansConnected();
  const int nOut = NOutChansConnected();
  float inPeak = 0.0f;
  for (int c = 0; c < nOut; ++c) {
    if (nIn > 0) {
      // With fewer inputs than outputs the last input is repeated: for mono in and stereo out,
      // both outputs take input 0.
      const iplug::sample* src = inputs[std::min(c, nIn - 1)];
      if (src != outputs[c]) std::copy_n(src, nFrames, outputs[c]);
    } else {
      std::fill_n(outputs[c], nFrames, 0.0);
    }
    // Measured on the copied input, so it must stay ahead of the engine, which overwrites these
    // samples.
    for (int i = 0; i < nFrames; ++i) inPeak = std::max(inPeak, float(std::fabs(outputs[c][i])));
  }

  mEngine.level = ReadLevelSettings();
  // The cap applies to the live engine alone; the parameter keeps its value, so a fade of 20 runs
  // here as 5.
  mEngine.level.fade = std::min(mEngine.level.fade, 5.0f);
  const GroupDetectionSettings d = ReadDetectionSettings();
  const GroupDetectionSettings& e = mEngine.detection;
  // The engine is told of a detection change only when a field really differs, not once per block.
  // NaN never equals itself, so it counts as a change.
  if (d.focus != e.focus || !(d.sensitivity == e.sensitivity) || !(d.floor == e.floor) ||
      !(d.retrigger == e.retrigger) || !(d.peakWindow == e.peakWindow) || !(d.bleedThreshold == e.bleedThreshold)) {
    mEngine.detection = d;
    mEngine.SetDetectionChanged();
  }

  // The engine works in single precision on its own copies; blocks are never larger than the size set on reset.
  const int channels = std::min(nOut, int(mScratch.size()));
  float outPeak = 0.0f;
  if (channels > 0 && nFrames <= int(mScratch[0].size())) {
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < nFrames; ++i) mScratch[size_t(c)][size_t(i)] = float(outputs[c][i]);
    mEngine.Process(mScratchPtrs.data(), channels, nFrames);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = mScratch[size_t(c)][size_t(i)];
  }
  for (int c = 0; c < nOut; ++c)
    for (int i = 0; i < nFrames; ++i) outPeak = std::max(outPeak, float(std::fabs(outputs[c][i])));
  RaisePeak(mInputPeak, inPeak);
  RaisePeak(mOutputPeak, outPeak);
}

void Brakkor::UpdateMeter(bool& changed, float& meterDb, bool& clip, float peak)
{
  // 1e-6 is -120 dB, so quieter peaks take that floor and log10 never sees 0.
  const float peakDb = peak > 1e-6f ? 20.0f * std::log10(peak) : -120.0f;
  // From -10 dB, a peak of 0.1 (-20 dB) gives -11, while a peak of 0.5 (about -6 dB) is shown at
  // once.
  const float next = std::max(meterDb - 1.0f, peakDb);
  // Only a change the meter shows is worth a frame: below its floor it looks the same.
  if (std::fabs(std::max(next, brakkor::kMeterFloorDb) - std::max(meterDb, brakkor::kMeterFloorDb)) > 0.05f)
    changed = true;
  meterDb = next;
  // Full scale sets the flag, which then stays until ResetClips; `changed` is raised only on the
  // first clip.
  if (peak >= 1.0f && !clip) {
    clip = true;
    changed = true;
  }
}

bool Brakkor::UpdateStatusText(double now)
{
  if (mLastStatusTime > 0.0 && now - mLastStatusTime < 0.5) return false;
  // The first call has no earlier time to measure from, so its block rates read 0.
  const double elapsed = mLastStatusTime > 0.0 ? now - mLastStatusTime : 0.0;
  mLastStatusTime = now;
  std::string text = kInsertStatus;
  if (BrakkorDocumentController* doc = GetDocument()) {
    uint64_t total = 0;
    for (kvara::PlaybackRenderer* r : doc->GetPlaybackRenderers())
      total += static_cast<BrakkorPlaybackRenderer*>(r)->blockCounter.load();
    const auto perSecond = [elapsed](uint64_t now, uint64_t before) {
      // 1200 blocks now against 1000 before, over 0.5 seconds, gives 400 per second.
      return elapsed > 0.0 ? int(std::lround(double(uint32_t(now - before)) / elapsed)) : 0;
    };
    const int renderers = int(doc->GetPlaybackRenderers().size());
    if (BrakkorPlaybackRenderer* own = GetRenderer()) {
      const uint64_t blocks = own->blockCounter.load();
      text = kelvara::ui::FormatC("ARA RENDERER \xC2\xB7 %d/%d REGIONS \xC2\xB7 %d BLOCKS/S \xC2\xB7 %d RENDERERS",
                                  int(own->regionsRendered), int(own->GetPlaybackRegions().size()),
                                  perSecond(blocks, mLastRendererBlocks), renderers);
      mLastRendererBlocks = blocks;
    } else {
      text = kelvara::ui::FormatC("ARA EDITOR ONLY (NO RENDERER HERE) \xC2\xB7 %d RENDERERS \xC2\xB7 %d BLOCKS/S", renderers,
                                  perSecond(total, mLastTotalBlocks));
    }
    mLastTotalBlocks = total;
  }
  // The limit counts bytes, and each middle dot takes two in UTF-8.
  if (text.size() > 159) text.resize(159);
  if (text == mStatusText) return false;
  mStatusText = std::move(text);
  return true;
}

void Brakkor::OnIdle()
{
  // With the editor closed the peaks are not taken, so they go on holding their maximum until it
  // opens.
  if (!mEditorOpen) return;
  const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  bool changed = UpdateStatusText(now);
  // An instance bound without the renderer role leaves its meters alone.
  if (BrakkorPlaybackRenderer* renderer = GetRenderer()) {
    // The exchange reads and clears in one step, so each call sees the loudest peak since the
    // previous one.
    UpdateMeter(changed, mMeterView.inputDb, mMeterView.inputClip, renderer->inputPeak.exchange(0.0f));
    UpdateMeter(changed, mMeterView.outputDb, mMeterView.outputClip, renderer->outputPeak.exchange(0.0f));
  } else if (!GetDocument()) {
    UpdateMeter(changed, mMeterView.inputDb, mMeterView.inputClip, mInputPeak.exchange(0.0f));
    UpdateMeter(changed, mMeterView.outputDb, mMeterView.outputClip, mOutputPeak.exchange(0.0f));
  }
  // EditorIdle stands left of the || so that it runs even when something has already changed.
  changed = brakkor::EditorIdle(*this, now) || changed;
  if (auto* graphics = dynamic_cast<iplug::igraphics::IGraphics*>(GetEditor()); graphics && changed)
    graphics->SetAllControlsDirty();
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new Brakkor(info); }
