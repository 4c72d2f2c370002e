/*
 * Connects the plug-in to its editor. InstallEditor stores two callbacks on the plug-in, one that
 * makes the graphics and one that lays them out; the layout attaches one EditorControl, which
 * reaches the plug-in through three callbacks. ResolveEditorTarget works out afresh at each call
 * which audio source the view model shows, so a changed selection is picked up without a
 * notification. EditorIdle resolves the same target, then compares transport, status text and
 * analysis state with what the view model last held to decide on a redraw.
 */
#include "BrakkorEditor.h"

#include <cmath>

#include "Brakkor.h"
#include "DocumentModel.h"
#include "EditorControl.h"
#include "PlaybackRenderer.h"
#include "kit/graphics/IGraphics.h"

namespace brakkor {

namespace ig = iplug::igraphics;

namespace {
// The clip selected in this instance's editor view, else the first region this instance renders.
BrakkorAudioSource* HostCandidate(const Brakkor& plugin)
{
  if (!plugin.GetDocument()) return nullptr;
  if (BrakkorEditorView* view = plugin.GetEditorView(); view && view->selectedModification)
    return static_cast<BrakkorAudioSource*>(&view->selectedModification->GetAudioSource());
  if (BrakkorPlaybackRenderer* r = plugin.GetRenderer(); r && !r->GetPlaybackRegions().empty())
    return static_cast<BrakkorAudioSource*>(&r->GetPlaybackRegions().front()->GetAudioModification().GetAudioSource());
  return nullptr;
}
}  // namespace

ig::IGraphics* MakeGraphics(Brakkor& plugin) { return ig::MakeGraphics(plugin, 1280, 760, 60, 1.0f); }

void LayoutEditor(ig::IGraphics* g, Brakkor& plugin)
{
  // Resizing runs the layout again. The control attached the first time is then stretched to the
  // new size; going on would attach a second control and a second resizer.
  if (g->NControls() > 0) {
    g->GetControl(0)->SetTargetAndDrawRECTs(ig::IRECT(0, 0, float(g->Width()), float(g->Height())));
    return;
  }
  g->SetLayoutOnResize(true);
  // A face that fails to load is replaced by the kit's fallback; the editor still works.
  g->LoadFont("Michroma", "Michroma-Regular.ttf");
  g->LoadFont("Saira", "Saira-Medium.ttf");
  g->LoadFont("Rajdhani", "Rajdhani-SemiBold.ttf");
  g->EnableMouseOver(true);
  Brakkor* p = &plugin;
  g->AttachControl(new EditorControl(
      ig::IRECT(0, 0, float(g->Width()), float(g->Height())), [p] { return p->ResolveEditorTarget(); },
      [p] { return p->GetMeterView(); }, [p] { p->ResetClips(); }));
  g->AttachCornerResizer(ig::EUIResizerMode::Size, true, ig::IColor(10, 0, 0, 0), ig::COLOR_BLACK, ig::COLOR_BLACK,
                         20.f);
}

void InstallEditor(Brakkor& plugin)
{
  plugin.GetViewModel().realtimeLink = &plugin.GetRealtimeLink();
  plugin.mMakeGraphicsFunc = [&plugin] { return MakeGraphics(plugin); };
  plugin.mLayoutFunc = [&plugin](ig::IGraphics* g) { LayoutEditor(g, plugin); };
}

bool EditorIdle(Brakkor& plugin, double now)
{
  ViewModel* vm = plugin.ResolveEditorTarget();
  if (!vm) return false;
  bool changed = false;
  if (BrakkorDocumentController* doc = vm->doc) {
    const double playhead = doc->playheadSeconds.load();
    const bool playing = doc->transportPlaying.load();
    // Half a column is the smallest move that counts: at 0.01 s per column the playhead must
    // travel more than 5 ms. lastPlayhead stays put below that, so slow moves add up. The floor
    // keeps the threshold above zero while the column width is still zero.
    const double pixel = std::max(vm->snapshot.secondsPerColumn, 1e-6);
    if (std::fabs(playhead - vm->lastPlayhead) > 0.5 * pixel || playing != vm->lastPlaying) {
      changed = true;
      vm->lastPlayhead = playhead;
      vm->playheadChangedAt = now;
      vm->lastPlaying = playing;
      vm->snapshot.playing = playing;
      if (!playing || vm->snapshot.playhead < 0) vm->snapshot.playhead = playhead;
    }
  }
  if (vm->snapshot.statusText != plugin.StatusText()) {
    vm->snapshot.statusText = plugin.StatusText();
    changed = true;
  }
  const bool running = vm->snapshot.analysing || vm->snapshot.phaseState == 1;
  // The tick is counted only when no redraw is due anyway, so a running analysis refreshes at
  // every sixth such idle step.
  if (vm->NeedsRedraw() || (running && ++vm->idleTicks % 6 == 0)) {
    vm->Refresh();
    changed = true;
  }
  return changed;
}

}  // namespace brakkor

brakkor::ViewModel* Brakkor::ResolveEditorTarget()
{
  brakkor::BrakkorDocumentController* doc = GetDocument();
  if (!mViewModel.Resolve(doc, brakkor::HostCandidate(*this))) return nullptr;
  return &mViewModel;
}
