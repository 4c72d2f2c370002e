#include "AnalyzerView.h"

#include <algorithm>
#include <cmath>

#include "ColourSettings.h"
#include "FactoryPresets.h"
#include "Goniometer.h"
#include "ModuleDrawers.h"
#include "SettingsRows.h"
#include "SpectrumAnalyzer.h"
#include "Surround.h"
#include "VintageKit.h"
#include "kit/graphics/IGraphics.h"

namespace ig = iplug::igraphics;

AnalyzerView::AnalyzerView(const ig::IRECT& bounds, SpectrumAnalyzer& owner) : IControl(bounds), plugin(owner)
{
  SetTextEntryLength(32);
  const iplug::IHostBridge* host = plugin.GetHostBridge();
  state.formatName = SpectrumAnalyzer::IsStandaloneBuild() ? "Standalone"
                     : host && host->GetClapHost() ? "CLAP"
                                                   : "VST3";
  state.platformName = "Linux";
}

void AnalyzerView::SyncFromPlugin()
{
  if (ig::IGraphics* g = GetUI()) {
    state.width = float(g->Width());
    state.height = float(g->Height());
  }
  for (int i = 0; i < kGlimraNumParams; ++i) {
    const iplug::IParam* p = plugin.GetParam(i);
    state.params[i] = p ? p->Value() : 0.0;
  }
  state.layout = plugin.CopyLayout();
  state.layout.maximised = -1;
  state.colours = ColourSettingsInstance();
  state.userPresets = UserPresets();
  state.savedColourSets = SavedModuleColourSets();
  if (state.settingsOpen && state.settingsTab == 6) RefreshRemoteDisplay();
  if (!coloursSynced) {
    SyncColourEditor();
    coloursSynced = true;
  }
}

void AnalyzerView::SetParam(int index, double value)
{
  iplug::IParam* p = plugin.GetParam(index);
  if (!p) return;
  const double v = p->Constrain(value);
  plugin.BeginInformHostOfParamChange(index);
  plugin.SetParameterValue(index, p->ToNormalized(v));
  plugin.OnParamChangeUI(index, iplug::kUI);
  plugin.EndInformHostOfParamChange(index);
  state.params[index] = p->Value();
}

void AnalyzerView::StoreLayout(const ModuleLayout& layout)
{
  plugin.SetLayout(layout);
  state.layout = layout;
  state.layout.maximised = -1;
}

void AnalyzerView::UpdateDisplayStates(const spectrum::Snapshot& snap, double dt)
{
  // The rate the plug-in was activated at: the snapshot's is its last audio's (48 kHz before any), which a host that
  // came back at another rate has not sent yet.
  const double activated = plugin.GetSampleRate();
  state.sampleRate = activated > 0 ? activated : snap.sampleRate;
  state.droppedSamples = snap.droppedSamples;
  state.analysisValid = snap.ok;
  if (std::max(snap.samplePeakL, snap.samplePeakR) > -90.0) silenceSeconds = 0;
  else silenceSeconds += dt;
  if (LayoutShows(state.layout, 1)) {
    static constexpr double kHistorySpans[4] = {30, 60, 300, 0};
    const float graphWidth = BuildLayout(state).loudnessGraph.w;
    const size_t points = graphWidth > 0 ? size_t(0.5f * graphWidth) : 0;
    moduleMeters.loudness.Update(snap, &plugin.Analysis(), kHistorySpans[std::clamp(state.ParamInt(16), 0, 3)],
                                 points);
  }
  if (LayoutShows(state.layout, 2)) {
    const int channels = std::clamp(state.ParamInt(19), 0, 2);
    const double levels[3][2] = {{snap.vuL, snap.vuR}, {snap.vuMid, snap.vuMid}, {snap.vuMid, snap.vuSide}};
    const double peaks[3][2] = {{snap.peakL, snap.peakR}, {snap.peakMid, snap.peakMid}, {snap.peakMid, snap.peakSide}};
    const double smoothing = 1.0 - std::exp(-std::min(dt, 0.1) / 0.16);
    for (int i = 0; i < 2; ++i) {
      state.vuLevel[i] = levels[channels][i];
      state.vuPeak[i] = peaks[channels][i];
      const double d = state.vuLevel[i] - state.Param(1);
      const double target = std::isfinite(d) ? std::clamp(std::pow(10.0, (d - 3.0) / 20.0), 0.0, 1.05) : 0.0;
      state.vuNeedle[i] += float((target - state.vuNeedle[i]) * smoothing);
      // Settled well below what the dial can show: the needle stops instead of creeping on.
      if (std::fabs(target - state.vuNeedle[i]) < 1e-4) state.vuNeedle[i] = float(target);
    }
  }
  moduleMeters.level.Update(snap, state.Param(23), dt);
  if (LayoutShows(state.layout, 4)) moduleMeters.goniometer.Update(snap, state.ParamInt(25), state.ParamInt(51), dt);
  else moduleMeters.goniometer.blocks.clear();
  if (LayoutShows(state.layout, 5)) moduleMeters.scope.Update(snap, dt);
  if (LayoutShows(state.layout, 0)) UpdateSpectrumCurve(snap, dt);
  if (LayoutShows(state.layout, 9)) UpdateBandCorrelation(snap);
}

void AnalyzerView::UpdatePictures(const spectrum::Snapshot& snap, double dt)
{
  if (LayoutShows(state.layout, 4))
    glimra_modules::PrepareGoniometerGlow(moduleMeters.goniometer, state, BuildLayout(state).moduleFrame[4], dt);
  if (LayoutShows(state.layout, 6))
    moduleMeters.spectrogram.Update(state, spectrogramCurve, snap, dt, deviceScale);
  if (LayoutShows(state.layout, 7)) moduleMeters.stereoSpectrum.Update(state, stereoSpectrumCurve, snap, dt);
}

void AnalyzerView::UpdateSpectrumCurve(const spectrum::Snapshot& snap, double dt)
{
  static constexpr double kAverageSeconds[4] = {0, 3, 10, 30};
  SpectrumCurveSettings s;
  s.channel = state.ParamInt(2);
  s.tilt = state.Param(0);
  s.speed = state.ParamInt(3);
  s.smoothing = state.ParamInt(5);
  s.peakHold = state.ParamInt(7) != 0;
  s.holdSeconds = state.Param(8);
  s.averageSeconds = std::max(kAverageSeconds[std::clamp(state.ParamInt(40), 0, 3)], 0.5);
  s.lowFrequency = 20;
  s.highFrequency = 20000;
  const float plotWidth = BuildLayout(state).spectrumPlot.w;
  spectrumCurve.Update(snap, s, std::max(plotWidth > 0 ? int(0.5f * plotWidth) : 0, 2), dt);
}

void AnalyzerView::UpdateBandCorrelation(const spectrum::Snapshot& snap)
{
  if (!snap.bands.valid) return;
  // Its clock is the audio analysed: a restarted measurement starts the display anew.
  if (snap.measuredSeconds < lastBandTime) bandCorrelation.Reset();
  const double diff = snap.measuredSeconds - lastBandTime;
  if (!(diff > 0) && bandCorrelation.initialised) return;
  lastBandTime = snap.measuredSeconds;
  static constexpr double kTau[3] = {1.0, 0.3, 0.1}, kHold[4] = {0, 1, 3, 10}, kHistory[4] = {0, 5, 10, 30};
  static constexpr int kResolution[3] = {4, 2, 1};
  BandCorrelationSettings s;
  s.tau = kTau[std::clamp(state.ParamInt(59), 0, 2)];
  s.resolution = kResolution[std::clamp(state.ParamInt(58), 0, 2)];
  s.lowestHoldSeconds = kHold[std::clamp(state.ParamInt(60), 0, 3)];
  s.historySeconds = std::max(kHistory[std::clamp(state.ParamInt(61), 0, 3)], 1.0);
  bandCorrelation.Update(snap.bands, diff, s);
}

void AnalyzerView::ResetHeldValues() { bandCorrelation.ResetLowest(); }

void AnalyzerView::Advance(ig::IGraphics& g)
{
  advanced = true;
  SyncFromPlugin();
  const int64_t now = int64_t(std::llround(g.Now() * 1e9));
  const double dt = lastFrameTime ? double(now - *lastFrameTime) / 1e9 : 0.0;
  deviceScale = g.GetTotalScale();
  lastFrameTime = now;
  state.nowSeconds = double(now) / 1e9;
  // The meters hold still while the settings panel is open; the header keeps the last figures.
  if (!state.settingsOpen) {
    plugin.Analysis().CopySnapshot(analysis);
    UpdateDisplayStates(analysis, dt);
    UpdatePictures(analysis, dt);
  }
  RefreshAudioStatus(now, false);
  state.spectrumCurve = &spectrumCurve;
  state.spectrogramCurve = &spectrogramCurve;
  state.stereoSpectrumCurve = &stereoSpectrumCurve;
  state.bandCorrelation = &bandCorrelation;
}

PictureSources AnalyzerView::Sources() const
{
  return {state, moduleMeters, spectrumCurve, bandCorrelation, clockUse};
}

bool AnalyzerView::IsDirty()
{
  if (ig::IGraphics* g = GetUI()) Advance(*g);
  return IControl::IsDirty() || !shown.Matches(Sources());
}

namespace {

// The state as the still parts of a frame read it: without what only the moving parts show.
ViewState StillPartOf(const ViewState& s)
{
  ViewState still = s;
  still.nowSeconds = 0;
  still.pointerX = still.pointerY = 0;
  still.moveX = still.moveY = 0;
  for (int i = 0; i < 2; ++i) {
    still.vuLevel[i] = still.vuPeak[i] = 0;
    still.vuNeedle[i] = 0;
  }
  return still;
}

}  // namespace

bool AnalyzerView::DrawBackdrop(ig::IGraphics& g)
{
  // An offscreen render draws without asking first; a window's frame always follows its tick.
  if (!advanced) Advance(g);
  backdropCopied = false;
  // The settings pages hold the meters still, and a module on the move lies over everything: drawn whole.
  if (state.settingsOpen || state.movingModule >= 0) return false;
  const ViewLayout layout = BuildLayout(state);
  // In the window's pixels, as the live layers over it are drawn: the editor's own scale times the screen's.
  const int width = g.WindowWidth(), height = g.WindowHeight();
  const float scale = g.GetTotalScale();
  BackdropKey key{StillPartOf(state), glimra_modules::SpectrumShowsReadout(state, layout),
                  glimra_modules::SurroundShape(moduleMeters.level), width, height, scale};
  const bool sameBackdrop = backdropKey && *backdropKey == key && backdrop.Valid();
  if (!sameBackdrop) {
    backdropKey.reset();
    const bool drawn = g.DrawIntoPicture(backdrop, GetRECT(), [&](NVGcontext* vg) {
      // The still parts are laid out from the same meters as the live ones (the surround's channels).
      glimra_modules::SetFrameMeters(&moduleMeters);
      glimra_modules::SetDrawPass(glimra_modules::DrawPass::Backdrop);
      DrawAnalyzerFrame(vg, state);
      glimra_modules::SetDrawPass(glimra_modules::DrawPass::Whole);
      glimra_modules::SetFrameMeters(nullptr);
    });
    if (!drawn) return false;
    if (!backdrop.Read(0, 0, width, height, backdropPixels)) return false;
    for (auto& region : paintedRegions) region.reset();
    backdropKey = std::move(key);
  }
  // The modules' painted parts (the spectrum's curves, the scope's traces, the phase correlation's curve), painted
  // over the backdrop's pixels in memory, go into the backdrop's picture (where one was last, the backdrop's own
  // pixels go back first); the picture then comes into the frame as one copy, before anything drawn over them.
  for (int kind = 0; kind < kModuleKindCount; ++kind) {
    const bool shown = LayoutShows(state.layout, kind);
    glimra_modules::CurveRaster& r = moduleMeters.painted[size_t(kind)].raster;
    r.KeepBase(sameBackdrop);  // also where the last frame's painting stopped before it began
    const bool painted = shown && glimra_modules::PaintModuleLayer(kind, state, layout, state.colours, moduleMeters,
                                                                   scale, backdropPixels.data(), size_t(width) * 4);
    const std::array<int, 4> region{r.X(), r.Y(), r.Width(), r.Height()};
    std::optional<PaintedRegion>& last = paintedRegions[size_t(kind)];
    if (last && !(painted && last->rect == region)) {
      const auto [x, y, w, h] = last->rect;
      last.reset();
      if (!backdrop.Write(x, y, w, h, backdropPixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4, width))
        return false;
    }
    if (painted) {
      // Above the rows this painting and the last one reached, both hold the backdrop's own pixels: only the rows
      // from the higher of the two go in.
      const auto [x, y, w, h] = region;
      const int top = last ? std::min(last->top, r.PaintedTop()) : 0;
      if (top < h && !backdrop.Write(x, y + top, w, h - top, r.Pixels().data() + size_t(top) * size_t(w) * 4))
        return false;
      last = PaintedRegion{region, r.PaintedTop()};
    }
  }
  backdropCopied = g.UseBackdrop(backdrop);
  return backdropCopied;
}

void AnalyzerView::Draw(ig::IGraphics& g)
{
  if (!advanced) Advance(g);
  advanced = false;
  clockUse = {};
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  glimra_modules::SetFrameMeters(&moduleMeters);
  glimra_modules::SetFrameClockUse(&clockUse);
  glimra_modules::SetDrawPass(backdropCopied ? glimra_modules::DrawPass::Live : glimra_modules::DrawPass::Whole);
  DrawAnalyzerFrame(vg, state);
  glimra_modules::SetDrawPass(glimra_modules::DrawPass::Whole);
  glimra_modules::SetFrameClockUse(nullptr);
  glimra_modules::SetFrameMeters(nullptr);
  nvgRestore(vg);
  backdropCopied = false;
  shown.Take(Sources());
}

void AnalyzerView::ApplyPreset(int index)
{
  const std::vector<AnalyzerPreset>& user = UserPresets();
  if (index < 0 || size_t(index) >= kFactoryPresetCount + user.size()) return;
  const AnalyzerPreset preset =
      index < kFactoryPresetCount ? FactoryPresets()[size_t(index)] : user[size_t(index - kFactoryPresetCount)];
  for (const auto& [param, value] : preset.params) SetParam(param, value);
  ModuleLayout layout = preset.layout;
  layout.maximised = -1;
  StoreLayout(layout);
  state.currentPresetName = preset.name;
  spectrumCurve.ResetHold();
}

void AnalyzerView::StepSettingsRow(const HitResult& hit, int delta)
{
  const auto& rows = SettingsRows();
  if (hit.index < 0 || size_t(hit.index) >= rows.size()) return;
  const SettingsRow& row = rows[size_t(hit.index)];
  const double current = state.Param(row.param);
  switch (row.kind) {
    case kRowChoice: {
      const int count = int(row.values.size());
      int segment = hit.part;
      if (delta != 0) segment = std::clamp(std::max(ChoiceSegmentOf(row, current), 0) + delta, 0, count - 1);
      if (segment >= 0 && segment < count) SetParam(row.param, row.values[size_t(segment)]);
      break;
    }
    case kRowStepper: {
      const int d = delta != 0 ? delta : hit.part;
      if (d != 0) SetParam(row.param, current + d * row.step);
      break;
    }
    case kRowSwitch:
      if (delta == 0) SetParam(row.param, current > 0.5 ? 0.0 : 1.0);
      break;
    case kRowSlider:
      if (delta != 0) SetParam(row.param, current + delta * row.step);
      break;
    default:
      break;
  }
}
