#include "Levora.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Clock.h"
#include "EditorView.h"
#include "kit/core/FloatChunks.h"
#include "kit/graphics/IGraphics.h"

using namespace levora;

// What the editor asks of its plug-in.
class Levora::EditorHost final : public levora::Editor::Host {
public:
  explicit EditorHost(Levora& p) : plug(&p) {}
  double GetParamValue(int index) const override { return plug->GetParamValue(index); }
  void SetParamValue(int index, float value) override { plug->SetParameterFromEditor(index, value); }
  void ResizeEditor(int width, int height, int view) override { plug->ResizeEditor(width, height, view); }
  std::string HostApiName() const override { return plug->PluginApiName(); }

private:
  Levora* plug;
};

iplug::Config Levora::MakeConfig()
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  c.channelIO = "1-1 2-2";
  c.pluginName = "KV Levora";
  c.productName = "KV Levora";
  c.mfrName = "Kelvara Audio";
  c.vendorVersion = iplug::PackVersion(1, 0, 4);
  c.uniqueID = iplug::FourCC("Lvra");
  c.mfrID = iplug::FourCC("Kelv");
  c.latency = 0;
  c.plugType = iplug::EPlugType::Effect;
  c.stateChunks = true;
  c.hostBypass = true;
  c.hasUI = true;
  c.editorWidth = kTrackWidth;
  c.editorHeight = kTrackHeight;
  c.hostResize = false;
  c.minWidth = 380;
  c.maxWidth = 2400;
  c.minHeight = 712;
  c.maxHeight = 1600;
  c.vst3Category = "Fx|Dynamics";
  c.clapID = "com.kelvara-audio.levora";
  c.clapFeatures = {"audio-effect", "compressor", "mixing", "utility"};
  c.clapDescription = "Automatic gain staging: every track on its target loudness, all instances work together";
  return c;
}

Levora::Levora(const iplug::InstanceInfo& info)
: Plugin(info, MakeConfig()), engine(ProcessRegistry()), editorHost(std::make_unique<EditorHost>(*this)),
  editor(engine, viewModel, *editorHost)
{
  DeclareParams();
  for (int i = 0; i < kNumParams; ++i) engine.StoreParam(i, float(GetParam(i)->Value()));
  engine.paramCallback = [this](int index, float value) { SetParameterFromEditor(index, value); };
  SetEditorSizeLimits(kTrackWidth, kTrackWidth, kTrackHeight, kTrackHeight);
  SetEditorSize(kTrackWidth, kTrackHeight, 1.0f);
  engine.PublishParams();

  mMakeGraphicsFunc = [this] {
    editor.eqViewOpen = editor.foldOpen = false;
    editor.masterActive = engine.IsMasterInstance();
    if (editor.masterActive) {
      const ui::Size size = ui::ViewSize(ui::kMasterView, engine.masterWidth, engine.masterHeight);
      SetEditorSizeLimits(ui::kMasterMinWidth, ui::kMasterMaxWidth, ui::kMasterMinHeight, ui::kMasterMaxHeight);
      SetEditorHostResize(true);
      // The wrappers open the window at the plug-in's remembered size, which may still be the track page's.
      SetEditorSize(size.width, size.height, 1.0f);
      auto* g = iplug::igraphics::MakeGraphics(*this, size.width, size.height, 30, 1.0f);
      g->SetSizeConstraints(ui::kMasterMinWidth, ui::kMasterMaxWidth, ui::kMasterMinHeight, ui::kMasterMaxHeight);
      return g;
    }
    const float scale = std::clamp(std::isfinite(engine.uiScale) ? engine.uiScale : 1.0f, 1.0f, 2.0f);
    SetTrackSizeLimits(scale);
    SetEditorSize(kTrackWidth, kTrackHeight, scale);
    auto* g = iplug::igraphics::MakeGraphics(*this, kTrackWidth, kTrackHeight, 30, scale);
    g->SetSizeConstraints(kTrackWidth, kTrackWidth, kTrackHeight, kTrackHeight);
    return g;
  };
  mLayoutFunc = [this](iplug::igraphics::IGraphics* graphics) { LayoutEditor(graphics); };
}

Levora::~Levora()
{
  view.reset();
  engine.paramCallback = nullptr;
}

iplug::igraphics::IGraphics* Levora::Graphics() const
{
  return dynamic_cast<iplug::igraphics::IGraphics*>(GetEditor());
}

void Levora::SetTrackSizeLimits(float uiScale)
{
  const ui::SizeRange r = ui::SizeLimits(ui::kTrackView, uiScale);
  // The window grows with the scale; the editor's units stay 380 x 724, and only the corner's zoom changes them.
  SetEditorSizeLimits(r.min.width, r.max.width, r.min.height, r.max.height);
  SetEditorHostResize(false);
}

void Levora::LayoutEditor(iplug::igraphics::IGraphics* graphics)
{
  if (!graphics) return;
  if (view && &view->Graphics() == graphics && graphics->NControls() > 7) {
    view->Layout();
    return;
  }
  graphics->EnableMouseOver(true);
  graphics->EnableTooltips(true);
  EditorView::LoadFonts(*graphics);
  graphics->SetScaleConstraints(1.0f, 2.0f);
  view = std::make_unique<EditorView>(editor, *graphics);
  view->Layout();
  // Laid out again after every size change (the master page's corner or the host), which also keeps the master
  // page's size for the state.
  graphics->AttachCornerResizer(
      new CornerResizer(graphics->GetBounds(), [this] { return editor.ViewMode(); },
                        [this](float s) {
                          engine.uiScale = s;
                          SetTrackSizeLimits(s);
                        }),
      iplug::igraphics::EUIResizerMode::Scale, true);
}

void Levora::OnUIClose() { view.reset(); }

void Levora::ResizeEditor(int width, int height, int viewMode)
{
  iplug::igraphics::IGraphics* g = Graphics();
  if (!g) return;
  float scale = 1.0f;
  const ui::SizeRange r = ui::SizeLimits(viewMode, 1.0f);
  if (viewMode == ui::kTrackView) {
    scale = std::clamp(std::isfinite(engine.uiScale) ? engine.uiScale : 1.0f, 1.0f, 2.0f);
    SetTrackSizeLimits(scale);
    g->SetSizeConstraints(kTrackWidth, kTrackWidth, kTrackHeight, kTrackHeight);
  } else {
    SetEditorSizeLimits(r.min.width, r.max.width, r.min.height, r.max.height);
    // The host may resize the master page within its limits; the EQ view has one size.
    SetEditorHostResize(viewMode == ui::kMasterView);
    g->SetSizeConstraints(r.min.width, r.max.width, r.min.height, r.max.height);
  }
  g->Resize(width, height, scale);
}

void Levora::DeclareParams()
{
  for (int i = 0; i < kNumParams; ++i) {
    const ParamInfo& p = kParamTable[i];
    const int flags =
        i <= 17 && (kNotAutomatableMask >> i & 1u) && p.kind != kValue ? iplug::IParam::kFlagCannotAutomate : 0;
    iplug::IParam* param = GetParam(i);
    if (p.kind == kSwitch) {
      param->InitBool(p.name, p.defaultValue > 0.5f, "", flags, "", "Off", "On");
    } else if (p.kind == kList) {
      std::vector<std::string> texts;
      for (int j = 0; j <= int(p.maxValue); ++j)
        texts.push_back(i == kSource ? SourceName(j) : j == 0 ? std::string("Off") : std::to_string(j));
      param->InitEnum(p.name, int(p.defaultValue), texts, flags);
    } else {
      // The table's steps are floats; 0.1f counted from the minimum would move 0 dB off zero. The targets hold any
      // value typed into the target box (which keeps the group share); drags and the wheel snap in the editor.
      const bool target = i == kTargetLufs || i == kTargetPeak;
      const double step = target ? 0.0 : std::round(double(p.step) * 1e6) / 1e6;
      param->InitDouble(p.name, p.defaultValue, p.minValue, p.maxValue, step, p.unit);
    }
  }
}

double Levora::GetParamValue(int index) const
{
  const iplug::IParam* p = GetParam(index);
  return p ? p->Value() : 0.0;
}

void Levora::SetParameterFromEditor(int index, float value)
{
  iplug::IParam* p = GetParam(index);
  if (!p) return;
  const double normalized = p->ToNormalized(value);
  BeginInformHostOfParamChange(index);
  SetParameterValue(index, normalized);
  EndInformHostOfParamChange(index);
}

std::string Levora::PluginApiName() const
{
  const iplug::IHostBridge* host = GetHostBridge();
  return host && std::strcmp(host->FormatName(), "CLAP") == 0 ? "CLAP" : "VST3";
}

void Levora::OnParamChange(int paramIdx, iplug::EParamSource)
{
  if (const iplug::IParam* p = GetParam(paramIdx)) engine.StoreParam(paramIdx, float(p->Value()));
}

void Levora::OnReset() { engine.Reset(GetSampleRate(), std::clamp(NInChansConnected(), 1, 2)); }

void Levora::OnActivate(bool on) { active.exchange(on); }

void Levora::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  // The host's bypass is heard in the block that switches it (CLAP has none: the switch reads off there).
  engine.SetInactive(GetHostBypass() || !active.load());
  const bool running = GetTransportIsRunning();
  const int64_t position = iplug::RoundedSamplePosition(running, GetSamplePos());
  iplug::ProcessInFloatChunks(inputs, outputs, NInChansConnected(), NOutChansConnected(), nFrames, chunkBuffers,
                              [&](float* const* chans, int work, int n, int offset) {
                                engine.ProcessBlock(chans, work, n, running, position < 0 ? -1 : position + offset);
                              });
}

void Levora::SyncBypass()
{
  const bool hostBypass = GetHostBypass();
  const bool paramBypass = GetParamValue(kBypass) > 0.5;
  if (hostBypass != lastHostBypass) {
    lastHostBypass = lastParamBypass = hostBypass;
    if (paramBypass != hostBypass) SetParameterFromEditor(kBypass, hostBypass ? 1.0f : 0.0f);
  } else if (paramBypass != lastParamBypass) {
    lastParamBypass = paramBypass;
    if (paramBypass != hostBypass) {
      SetHostBypassFromPlugin(paramBypass);
      // The host now holds what we sent; its echo is no news that could undo a newer edit.
      lastHostBypass = paramBypass;
    }
  }
}

void Levora::OnIdle()
{
  const double now = Now();
  // CLAP has no host bypass switch: there the switch reads off.
  const bool hasHostBypass = PluginApiName() == "VST3";
  if (hasHostBypass) SyncBypass();
  engine.SetInactive((hasHostBypass && GetHostBypass()) || !active.load());

  if (now - lastTrackPoll >= 1.0) {
    lastTrackPoll = now;
    ReadTrackInfo();
  }

  if (now - lastEngineIdle >= 0.1) {
    lastEngineIdle = now;
    engine.OnIdle();
    if (engine.EqLatency() != GetLatency()) SetLatency(engine.EqLatency());
  }

  iplug::igraphics::IGraphics* g = Graphics();
  if (view && g && &view->Graphics() == g && g->NControls() > 0 && editorTicks.RunIfDue(now)) {
    const bool slow = slowTicks.RunIfDue(now);
    // Ticks that leave the model as it was would draw the same picture again; actions redraw on their own.
    const levora::ViewModel before = editor.Model();
    editor.Tick(slow);
    if (!(editor.Model() == before)) g->SetAllControlsDirty();
  }
}

void Levora::ReadTrackInfo()
{
  const iplug::TrackInfo& track = GetTrackInfo();
  engine.SetHostTrackName(track.name);
  const uint32_t colour = track.hasColor && (track.r | track.g | track.b) != 0
                              ? 0x01000000u + uint32_t(track.r) * 65536u + uint32_t(track.g) * 256u + track.b
                              : 0u;
  if (ValidSlot(engine.Slot())) {
    Registry& r = engine.Reg();
    if (r.slots[engine.Slot()].trackColour.exchange(colour) != colour) r.Changed();
  }
}

bool Levora::SerializeState(iplug::IByteChunk& chunk) const
{
  // A host may save before the next idle tick, or run none while the editor is closed: the track name it told and
  // what other instances asked of this one are taken now, so the state holds what the instance knows. The kit asks
  // for the state through a const call.
  auto* self = const_cast<Levora*>(this);
  self->ReadTrackInfo();
  self->engine.TakeNews();
  if (!SerializeParams(chunk)) return false;
  const std::string text = engine.WriteStateText();
  const int32_t length = int32_t(strnlen(text.c_str(), text.size()));
  return chunk.Put(&length) >= 0 && (length == 0 || chunk.PutBytes(text.data(), length) >= 0);
}

int Levora::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  // Older states carry fewer parameters.
  for (int count : {20, 18, 15, 13}) {
    double values[kNumParams] = {};
    int pos = startPos;
    bool complete = true;
    for (int k = 0; k < count && complete; ++k) {
      pos = chunk.Get(&values[k], pos);
      complete = pos >= 0;
    }
    if (!complete) continue;
    int32_t length = 0;
    const int after = chunk.Get(&length, pos);
    // A negative length can never be this layout's text: try the next count.
    if (after < 0 || length < 0) continue;
    std::string text;
    const int64_t end = int64_t(after) + length;
    if (end <= chunk.Size()) {
      const char* bytes = reinterpret_cast<const char*>(chunk.GetData() + after);
      text.assign(bytes, strnlen(bytes, size_t(length)));
    }
    if (text.compare(0, 4, "lvr ") != 0) continue;

    for (int k = 0; k < kNumParams; ++k) {
      iplug::IParam* p = GetParam(k);
      const double v = k < count && std::isfinite(values[k]) ? values[k] : p->GetDefault();
      p->Set(v);  // clamped to the range, switches and lists on a whole step
    }
    for (int k = 0; k < kNumParams; ++k) {
      OnParamChange(k, iplug::kPresetRecall);
      OnParamChangeUI(k, iplug::kPresetRecall);
    }
    engine.ReadStateText(text);
    // Hosts read the latency when they activate, often before the first idle after a project load.
    if (engine.EqLatency() != GetLatency()) SetLatency(engine.EqLatency());
    return int(end);
  }
  const int pos = UnserializeParams(chunk, startPos);
  if (pos >= 0)
    for (int k = 0; k < kNumParams; ++k) OnParamChange(k, iplug::kPresetRecall);
  return pos;
}

iplug::Plugin* iplug::MakePlug(const InstanceInfo& info) { return new Levora(info); }
