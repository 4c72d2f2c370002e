/*
 * Runs the editor: it paints frames and turns pointer events into changes of parameters, tracks
 * and shared settings. Draw paints a fresh snapshot and receives the table's click regions, and
 * HitTest resolves later events against those regions and a fixed layout. IsDirty closes the loop
 * by comparing a new snapshot with the painted one. While the about page is open, presses go to it
 * and the main view gets neither wheel nor double clicks. A plain press on the trim knob begins a
 * host gesture that the release or a double click must end.
 */
#include "EditorControl.h"

#include <algorithm>

#include "AboutPage.h"
#include "EditorDrawing.h"
#include "Zendrel.h"
#include "kit/graphics/IGraphics.h"

namespace zendrel {

using iplug::igraphics::IMouseMod;

namespace {

// Visible height of the table body, shared by the scroll limit and the hit area so that the two
// agree.
constexpr float kBodyHeight = 404;

bool InRect(float px, float py, float x, float y, float w, float h)
{
  return x <= px && px < x + w && y <= py && py < y + h;
}

float DistanceSquared(float x, float y, float cx, float cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); }

// Without a bridge the answer is VST3.
const char* FormatName(const Zendrel& plugin)
{
  const iplug::IHostBridge* bridge = plugin.GetHostBridge();
  return bridge && bridge->GetClapHost() ? "CLAP" : "VST3";
}

}  // namespace

int HitTestFooter(float x, float y) { return InRect(x, y, 18, 546, 164, 24) ? 1 : 0; }

EditorControl::EditorControl(const iplug::igraphics::IRECT& bounds, Zendrel& plugin) : IControl(bounds), plugin(plugin)
{
  about.version.clear();
  about.format = "VST3";
  about.system = "Linux";
}

EditorSnapshot EditorControl::MakeSnapshot() const
{
  EditorSnapshot s;
  FillEditorSnapshot(s, plugin.Client());
  s.hostColour = plugin.TrackColour();
  // Switch parameters count as on from 0.5 upwards, the same threshold that ToggleParam uses to
  // choose the new value.
  s.alignOn = plugin.GetParam(Zendrel::kAlign)->Value() >= 0.5;
  s.spectralOn = plugin.GetParam(Zendrel::kSpectral)->Value() >= 0.5;
  s.polarityOn = plugin.GetParam(Zendrel::kPolarityFlip)->Value() >= 0.5;
  s.trim = float(plugin.GetParam(Zendrel::kDelayTrim)->Value());
  s.trimMaximum = float(plugin.GetParam(Zendrel::kDelayTrim)->GetMax());
  s.versionText = kVersionText;
  return s;
}

// Content 500 high can scroll by 500 - 404 = 96; content shorter than the body cannot scroll at
// all.
float EditorControl::MaxScroll() const { return std::max(0.0f, regions.contentHeight - kBodyHeight); }

void EditorControl::Draw(iplug::igraphics::IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  // Cuts the leading letter, so V1.0.3 becomes 1.0.3 behind the page's own word Version. The
  // constant must not be empty, as substr(1) would then throw.
  about.version = std::string(kVersionText).substr(1);
  about.format = FormatName(plugin);
  about.system = "Linux";
  drawn = MakeSnapshot();
  // The limit rests on the content height left by the previous frame, because DrawMainView
  // rebuilds the regions only afterwards.
  scroll = std::clamp(scroll, 0.0f, MaxScroll());
  nvgSave(vg);
  // An empty hit keeps the main view from highlighting anything beneath the about page.
  DrawMainView(vg, *drawn, aboutOpen ? EditorHit{} : hover, scroll, regions);
  if (aboutOpen) DrawAboutPage(vg, about, aboutHover);
  nvgRestore(vg);
}

bool EditorControl::IsDirty()
{
  if (IControl::IsDirty()) return true;
  // Before the first frame there is nothing to compare with, so the control is dirty; the test
  // also guards the dereference.
  return !drawn || MakeSnapshot() != *drawn;
}

EditorHit EditorControl::HitTest(float x, float y) const
{
  EditorHit hit;
  auto kindOf = [](SwitchColumn c) { return c == SwitchColumn::Align ? kHitAlignSwitch : kHitSpectralSwitch; };
  if (InRect(x, y, 24, 74, 208, 70)) {
    hit.kind = kHitAlignButton;
  } else if (InRect(x, y, 24, 322, 100, 30)) {
    hit.kind = kHitAlignToggle;
  } else if (InRect(x, y, 136, 322, 96, 30)) {
    // 1764 is 42 squared, which gives the knob of radius 32 a margin of 10.
    hit.kind = kHitSpectralToggle;
  } else if (DistanceSquared(x, y, 78, 434) <= 1764) {
    // 676 is 26 squared, a margin of 6 around the button of radius 20.
    hit.kind = kHitTrimKnob;
  } else if (DistanceSquared(x, y, 182, 430) <= 676) {
    hit.kind = kHitPolarityButton;
  } else if (regions.unitSwitch.Contains(x, y)) {
    hit.kind = kHitUnitSwitch;
  } else {
    // Switches for all tracks are accepted wherever they were drawn. The other table regions count
    // only inside the visible body, so a row scrolled out of it cannot be hit.
    for (const SwitchRegion& r : regions.switches)
      if (r.id == kIdAllTracks && r.rect.Contains(x, y)) {
        hit.kind = kindOf(r.column);
        hit.id = kIdAllTracks;
        return hit;
      }
    if (!InRect(x, y, 248, 124, 448, kBodyHeight)) return hit;
    hit.kind = kHitTableBody;
    // Later matches overwrite earlier ones: a master region wins over the group header beneath it,
    // and a switch wins over both.
    for (const GroupRegion& r : regions.groups)
      if (r.rect.Contains(x, y)) hit = {kHitGroupHeader, r.key, kIdNothing};
    for (const MasterRegion& r : regions.masters)
      if (r.rect.Contains(x, y)) hit = {kHitSetMaster, "", r.slot};
    for (const SwitchRegion& r : regions.switches)
      if (r.id != kIdAllTracks && r.rect.Contains(x, y)) hit = {kindOf(r.column), r.key, r.id};
  }
  return hit;
}

// Wraps one change in a complete begin and end pair for the host. It must not be called while a
// trim drag still holds its own gesture open.
void EditorControl::SetParamFromUI(int paramIdx, double normalized)
{
  plugin.BeginInformHostOfParamChange(paramIdx);
  plugin.SetParameterValue(paramIdx, normalized);
  plugin.EndInformHostOfParamChange(paramIdx);
  SetDirty(false);
}

void EditorControl::ToggleParam(int paramIdx)
{
  SetParamFromUI(paramIdx, plugin.GetParam(paramIdx)->Value() >= 0.5 ? 0.0 : 1.0);
}

void EditorControl::SetHover(const EditorHit& hit)
{
  if (hit == hover) return;
  hover = hit;
  SetDirty(false);
}

void EditorControl::ClearHover()
{
  footerHover = 0;
  SetHover(EditorHit{});
  // SetHover returns early when the hover was already empty, yet opening or closing the page still
  // needs a repaint.
  SetDirty(false);
}

void EditorControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // Cleared first, so a press that goes to the about page or the footer leaves no drag for the
  // release to finish.
  drag = kHitNone;
  if (aboutOpen) {
    if (HitTestAbout(x, y) == 1) {
      if (GetUI()) GetUI()->OpenURL(kMakerWebAddress);
    } else {
      aboutOpen = false;
    }
    ClearHover();
    return;
  }
  if (HitTestFooter(x, y) == 1) {
    aboutOpen = true;
    aboutHover = 0;
    ClearHover();
    return;
  }
  PressMainView(x, y, mod);
  SetDirty(false);
}

void EditorControl::PressMainView(float x, float y, const IMouseMod& mod)
{
  const EditorHit hit = HitTest(x, y);
  drag = hit.kind;
  TrackClient& client = plugin.Client();
  switch (hit.kind) {
    case kHitAlignButton:
      client.PressAlign();
      break;
    case kHitAlignToggle:
      ToggleParam(Zendrel::kAlign);
      break;
    case kHitSpectralToggle:
      ToggleParam(Zendrel::kSpectral);
      break;
    case kHitPolarityButton:
      ToggleParam(Zendrel::kPolarityFlip);
      break;
    case kHitTrimKnob:
      if (mod.L && (mod.C || mod.R)) {
        SetParamFromUI(Zendrel::kDelayTrim, 0.0);
        // The reset has already sent its own begin and end, so the release must not end a gesture
        // again.
        drag = kHitNone;
      } else {
        // Stays open across the drag; OnMouseUp or OnMouseDblClick ends it.
        plugin.BeginInformHostOfParamChange(Zendrel::kDelayTrim);
      }
      break;
    case kHitGroupHeader:
      for (const GroupRegion& r : regions.groups)
        if (r.key == hit.key && r.selectable) client.ToggleFocusGroup(r.key);
      break;
    case kHitSetMaster:
      client.SetMaster(hit.id);
      break;
    case kHitAlignSwitch:
    case kHitSpectralSwitch:
      PressSwitch(hit, x, y);
      break;
    case kHitUnitSwitch: {
      std::atomic<bool>& flag = client.hub->delaysInSamples;
      bool seen = flag.load();
      // A failed exchange reloads seen with the current value, so a flip made elsewhere at the
      // same moment is not lost.
      while (!flag.compare_exchange_weak(seen, !seen)) {
      }
      break;
    }
    default:
      break;
  }
}

void EditorControl::PressSwitch(const EditorHit& hit, float x, float y)
{
  // The hit carries no slot list, so the region is looked up again by position.
  for (const SwitchRegion& r : regions.switches) {
    if (!r.rect.Contains(x, y)) continue;
    PhaseHub& hub = *plugin.Client().hub;
    for (int slot : r.slots) {
      if (!hub.IsActive(slot)) continue;
      // All slots of the region get the same command, the opposite of the state shown, so tracks
      // with mixed states end up alike.
      TrackSlot& s = hub.slots[size_t(slot)];
      (hit.kind == kHitAlignSwitch ? s.alignCommand : s.spectralCommand).exchange(r.shownOn ? 0 : 1);
    }
    return;
  }
}

void EditorControl::OnMouseUp(float, float, const IMouseMod&)
{
  if (drag == kHitTrimKnob) plugin.EndInformHostOfParamChange(Zendrel::kDelayTrim);
  drag = kHitNone;
}

void EditorControl::OnMouseDrag(float, float, float, float dY, const IMouseMod& mod)
{
  if (drag != kHitTrimKnob) return;
  const iplug::IParam* trim = plugin.GetParam(Zendrel::kDelayTrim);
  // Moving up gives a negative dY and raises the value. The full range takes 200 units, or 800
  // with mod.S: from 0.5, moving up by 20 gives 0.6.
  const double n = std::clamp(trim->GetNormalized() - double(dY) / (mod.S ? 800.0 : 200.0), 0.0, 1.0);
  plugin.SetParameterValue(Zendrel::kDelayTrim, n);
  SetDirty(false);
}

void EditorControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  if (aboutOpen) return;
  // Anywhere but on the knob, the second click of a fast pair acts as a normal press, so quick
  // toggling loses no click.
  if (HitTest(x, y).kind != kHitTrimKnob) {
    OnMouseDown(x, y, mod);
    return;
  }
  // The gesture of a preceding press must end before the reset opens its own, or the host would
  // see them nested.
  if (drag == kHitTrimKnob) plugin.EndInformHostOfParamChange(Zendrel::kDelayTrim);
  drag = kHitNone;
  SetParamFromUI(Zendrel::kDelayTrim, 0.0);
}

void EditorControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  if (aboutOpen) return;
  const EditorHit hit = HitTest(x, y);
  if (hit.kind == kHitTrimKnob) {
    const double n = plugin.GetParam(Zendrel::kDelayTrim)->GetNormalized() + double(d) * (mod.S ? 0.002 : 0.01);
    SetParamFromUI(Zendrel::kDelayTrim, std::clamp(n, 0.0, 1.0));
  } else if (hit.kind == kHitGroupHeader || hit.kind == kHitTableBody) {
    // A positive d moves towards the top, 24 units for each step.
    scroll = std::clamp(scroll - d * 24.0f, 0.0f, MaxScroll());
    SetDirty(false);
  }
}

void EditorControl::OnMouseOver(float x, float y, const IMouseMod&)
{
  if (aboutOpen) {
    const int h = HitTestAbout(x, y);
    if (h != aboutHover) {
      aboutHover = h;
      SetDirty(false);
    }
    SetHover(EditorHit{});
    return;
  }
  const int f = HitTestFooter(x, y);
  if (f != footerHover) {
    footerHover = f;
    SetDirty(false);
  }
  SetHover(HitTest(x, y));
}

void EditorControl::OnMouseOut()
{
  footerHover = 0;
  SetHover(EditorHit{});
}

}  // namespace zendrel
