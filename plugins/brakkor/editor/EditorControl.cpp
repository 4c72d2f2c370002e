/*
 * Turns mouse, wheel, key and text input into changes of a ViewModel and paints the editor from
 * that model's snapshot. Handlers call Begin first, which computes the layout for this editor's
 * size and fetches the model; hit tests then read the shared layout. A press stores a drag mode
 * with its start values, drags apply the movement since then, and the release ends the mode.
 * Painting has two stages: DrawBackdrop may put the still parts and the level plot into a cached
 * picture, and Draw then adds the live parts, or paints the whole editor when that picture could
 * not be used.
 */
#include "EditorControl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "Brakkor.h"
#include "LaneGeometry.h"
#include "kit/graphics/IGraphics.h"
#include "shared/ui/CNumbers.h"

namespace brakkor {

namespace ig = iplug::igraphics;
using ui::Rect;

namespace {
// The values of dragMode: what the held mouse button is moving, with kNone when nothing is held.
// OnMouseDrag and OnMouseUp branch on them.
constexpr int kNone = 0, kHitLevel = 2, kSelectionLevels = 3, kPan = 4, kOverview = 5, kLine = 6, kBar = 7,
              kValueBox = 8, kCell = 9, kLaneBand = 10, kPlayhead = 11, kChip = 12;

// Splits the rectangle into n equal parts and returns the index under x. The clamp matters at the
// right edge: with x from 100 to 350 and n = 5, x = 230 gives 2, while 350 would give 5 and is
// held at 4.
int Segment(const Rect& r, float x, int n) { return std::clamp(int((x - r.x) / (r.w / float(n))), 0, n - 1); }
// Rounds to the nearest multiple of step: -7.3 with a step of 0.5 becomes -7.5.
float RoundTo(float v, float step) { return std::round(v / step) * step; }
// These two keep band corners and seek positions inside the plot when the pointer is dragged
// beyond it.
float ClampX(float x) { return std::clamp(x, ui::SharedLayout().lanePlot.x, ui::SharedLayout().lanePlot.Right()); }
float ClampY(float y) { return std::clamp(y, ui::SharedLayout().lanePlot.y, ui::SharedLayout().lanePlot.Bottom()); }
}  // namespace

EditorControl::EditorControl(const ig::IRECT& bounds, SnapshotLink snapshot, MeterLink meter,
                             std::function<void()> meterReset)
    : IControl(bounds), snapshotLink(std::move(snapshot)), meterLink(std::move(meter)),
      meterResetAction(std::move(meterReset))
{
  // Limits the length of what can be typed into the value fields opened by OpenEntry.
  SetTextEntryLength(400);
}

// Must run before a handler reads SharedLayout(), so that the hit tests use this editor's size. It
// does not refresh the snapshot, and it may return null, which the callers check.
ViewModel* EditorControl::Begin()
{
  ui::ComputeEditorLayout(GetRECT().W(), GetRECT().H());
  // An empty link means no snapshot, never an exception thrown into the host.
  return snapshotLink ? snapshotLink() : nullptr;
}

double EditorControl::Now() const
{
  if (GetUI()) return GetUI()->Now();
  // Without a UI the steady clock steps in, also in seconds. FollowPlayhead works with differences
  // of this time, so the starting point of the clock does not matter.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool EditorControl::IsDirty()
{
  if (snapshotLink) {
    const ViewModel* vm = snapshotLink();
    // While the host plays, the playhead moves without any input, so the control asks for a new
    // frame each time it is queried.
    if (vm && vm->snapshot.playing && vm->snapshot.playhead >= 0) return true;
  }
  return IControl::IsDirty();
}

// ---- Drawing ----------------------------------------------------------------------------------------------------

void EditorControl::FollowPlayhead(ViewModel& vm)
{
  ViewModel::Snapshot& s = vm.snapshot;
  const double now = Now();
  // The first frame has no previous time and counts as zero. The cap of 0.25 seconds keeps a long
  // pause between frames from throwing the playhead far ahead.
  const double dt = vm.editorTime < 0 ? 0.0 : std::clamp(now - vm.editorTime, 0.0, 0.25);
  // Stored before the early return below, so that time spent stopped or dragging does not pile up
  // into the next step.
  vm.editorTime = now;
  // The lock is set while the user drags the playhead; without this test the smoothing would pull
  // against the hand.
  if (vm.interactionLock || !s.playing || vm.lastPlayhead < 0 || s.playhead < 0) return;
  const double age = std::clamp(now - vm.playheadChangedAt, 0.0, 0.5);
  // The expected position is the last reported one plus the time since it changed, at most half a
  // second, so the playhead does not run on for long when reports stop.
  const double target = vm.lastPlayhead + age;
  const double predicted = s.playhead + dt;
  const double error = target - predicted;
  // An error above half a second is taken as a jump and followed at once. A smaller one is closed
  // by a share of 2 * dt per frame: with dt = 0.02 and an error of 0.1 the correction is 0.004 on
  // top of the normal step.
  double next = std::fabs(error) > 0.5 ? target : predicted + std::min(2 * dt, 1.0) * error;
  // A small negative correction may hold the playhead still but must not make it step backwards,
  // which would look like jitter.
  if (next < s.playhead && std::fabs(error) <= 0.5) next = s.playhead;
  s.playhead = next;
  // The view counts from the start of the clip, so the offset is removed before comparing.
  const double relative = next - vm.clipOffset;
  const double length = vm.ClipLength();
  if (vm.viewSpan > 0 && (relative < vm.viewStart || relative > vm.viewStart + vm.viewSpan) && relative >= 0 &&
      relative <= length) {
    // Puts the playhead a tenth of the span in from the left, which leaves most of the view for
    // what comes next. The view turns only while the playhead is inside the clip.
    vm.viewStart = relative - 0.1 * vm.viewSpan;
    vm.ClampView(length);
    vm.dirty = true;
  }
}

ViewModel* EditorControl::PrepareFrame()
{
  ViewModel* vm = snapshotLink ? snapshotLink() : nullptr;
  if (!vm) return nullptr;
  // The first refresh brings the snapshot up to date before the playhead is moved. The second one,
  // after it, is needed because FollowPlayhead may scroll the view and mark the model dirty, which
  // changes where the hits lie.
  if (vm->NeedsRedraw()) vm->Refresh();
  FollowPlayhead(*vm);
  if (vm->NeedsRedraw()) vm->Refresh();
  return vm;
}

// During a line drag the dragged line stays lit even when the pointer has moved away from it. At
// other times the hovered one counts, and 0 means none.
int EditorControl::ActiveLine() const { return dragMode == kLine ? draggedLine : hoveredLine; }

bool EditorControl::RulerLit() const { return rulerHot || (dragMode == kLaneBand && rulerSelecting); }

// Prepares the picture that lies under the frame and returns whether it was put to use. On a false
// result backdropCopied stays false as well, and Draw then paints the frame and the whole lane
// itself.
bool EditorControl::DrawBackdrop(ig::IGraphics& g)
{
  backdropCopied = false;
  // The snapshot's refresh lays its columns out on the lane of this editor's size.
  const ui::EditorLayout& l = ui::ComputeEditorLayout(GetRECT().W(), GetRECT().H());
  ViewModel* vm = PrepareFrame();
  // Tells Draw that the frame is already prepared, so the playhead is not advanced a second time.
  // It is set even when there is no model.
  prepared = true;
  if (!vm) return false;
  const ViewModel::Snapshot& s = vm->snapshot;
  // In the window's pixels, as the frame over it is drawn.
  const int width = g.WindowWidth(), height = g.WindowHeight();
  const float scale = g.GetTotalScale();
  // Holds what the still part depends on: window size, scale, layout size, the lowest level shown
  // and whether a hint replaces the plot. Something new that is drawn into the still part and can
  // change must be added here, or the picture goes stale.
  const StillKey key{width, height, scale, l.width, l.height, s.levelFloor, !s.hintTitle.empty()};
  bool stillDrawn = false;
  if (!stillKey || !(*stillKey == key) || !backdrop.Valid()) {
    // Cleared before drawing and set again at the end, so a failure halfway leads to a fresh
    // attempt in the next frame instead of a half-finished picture being reused.
    stillKey.reset();
    if (!g.DrawIntoPicture(backdrop, GetRECT(), [&](NVGcontext* vg) {
          ui::DrawFrame(vg);
          ui::DrawHitLane(vg, s, laneEnvelope, ui::LanePart::Still, 0, -1, false);
        }))
      return false;
    // A copy of the plain picture is kept in memory, because the plot is blended over these pixels
    // and the area under an old plot is restored from them.
    if (!backdrop.Read(0, 0, width, height, stillPixels)) return false;
    // The new picture holds no plot yet, so there is no region to restore.
    paintedRegion.reset();
    stillKey = key;
    stillDrawn = true;
  }
  // The plot painted over the still pixels goes into the picture, only where it differs from what the picture holds.
  if (s.hintTitle.empty() && laneEnvelope.PaintOver(ui::LaneEnvelopeShape(s, ActiveLine(), RulerLit()), scale, stillPixels.data(),
                                                    width, height, stillDrawn)) {
    const ig::CurveRaster& r = laneEnvelope.Raster();
    const std::array<int, 4> region{r.X(), r.Y(), r.Width(), r.Height()};
    // If the plot now covers another region, the old one is first overwritten with still pixels;
    // otherwise parts of the old curve would remain outside the new region.
    if (paintedRegion && *paintedRegion != region) {
      const auto [x, y, w, h] = *paintedRegion;
      paintedRegion.reset();
      // Four bytes per pixel, with the picture's full width as the row length. For a region at x =
      // 10, y = 2 in a picture 800 wide, the copy starts at byte (2 * 800 + 10) * 4 = 6440.
      if (!backdrop.Write(x, y, w, h, stillPixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4, width))
        return false;
    }
    if (r.Width() > 0 && r.Height() > 0) {
      if (!backdrop.Write(r.X(), r.Y(), r.Width(), r.Height(), r.Pixels().data())) return false;
      // Recorded after the write has succeeded, so it names an area that really holds the plot.
      paintedRegion = region;
    }
  }
  backdropCopied = g.UseBackdrop(backdrop);
  return backdropCopied;
}

// Paints in layers from back to front: frame, selectors, lane, inspector and controls, then the
// menus, the tooltip and last the about page. What must cover something else has to come later.
// The about page is drawn even when there is no model.
void EditorControl::Draw(ig::IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  const ui::EditorLayout& l = ui::ComputeEditorLayout(GetRECT().W(), GetRECT().H());
  const iplug::IHostBridge* bridge = GetDelegate() ? GetDelegate()->GetHostBridge() : nullptr;
  // A host bridge that offers a CLAP host means CLAP; otherwise, and without a bridge, VST3 is
  // assumed. The about page picks its text from this name.
  about.pluginFormat = bridge && bridge->GetClapHost() ? "CLAP" : "VST3";
  about.osName = "Linux";
  about.buildText = __DATE__;
  // Over the backdrop only what lies over its still picture and the painted plot is drawn.
  const bool overBackdrop = backdropCopied;
  // Valid for one frame. If DrawBackdrop is not called before the next Draw, the full drawing path
  // is taken.
  backdropCopied = false;
  // After DrawBackdrop the model is just fetched again. Without it, this call has to do the
  // preparation, including the playhead step.
  ViewModel* vm = prepared ? (snapshotLink ? snapshotLink() : nullptr) : PrepareFrame();
  prepared = false;
  if (vm) {
    // The model may have been changed since DrawBackdrop prepared it, so it is checked once more
    // before its snapshot is drawn.
    if (vm->NeedsRedraw()) vm->Refresh();
    const ViewModel::Snapshot& s = vm->snapshot;
    if (!overBackdrop) ui::DrawFrame(vg);
    static const char* const focusLabels[] = {"FULL", "KICK", "SNARE", "TOM", "HAT"};
    ui::DrawSegmentedSelector(vg, l.focusSelector, focusLabels, 5, s.focus, hoveredFocus, 8.5f, ui::kCyan);
    if (!s.insertMode) {
      ui::DrawGroupSelector(vg, l.groupSelector, s.groupId, hoveredGroup, 8.5f);
      ui::DrawAnalyseButton(vg, l.analyseButton, l.compactTopBar ? "" : "ANALYSE", analyseHot, ui::kCyan);
      ui::DrawPhaseButton(vg, l.phaseButton, s.phaseState, s.phaseProgress, s.phaseCorrectionEnabled, phaseHot,
                          phaseHot && pointerX >= l.phaseButton.Right() - 26, s.phaseMenuOpen);
      ui::DrawSoloButton(vg, l.soloButton, s, soloHot, soloHot && pointerX >= l.soloButton.Right() - 24);
    }
    ui::DrawBypassButton(vg, l.bypassButton, s, bypassHot, bypassHot && pointerX >= l.bypassButton.Right() - 24);
    const int activeLine = ActiveLine();
    // While a hit is dragged it stays highlighted wherever the pointer is. In the other drag modes
    // no hit lights up.
    const int hovered = dragMode == kHitLevel ? s.focusIndex : dragMode == kNone ? hoveredHit : -1;
    ui::DrawHitLane(vg, s, laneEnvelope, overBackdrop ? ui::LanePart::Live : ui::LanePart::Whole, activeLine, hovered,
                    RulerLit());
    if (dragMode == kLaneBand) {
      const float x0 = std::min(bandX0, bandX1), y0 = std::min(bandY0, bandY1);
      const float w = std::fabs(bandX1 - bandX0), h = std::fabs(bandY1 - bandY0);
      // A box needs more than 3 pixels in one direction, a time band more than 3 in width, so a
      // click with a slightly unsteady hand does not flash a rectangle. OnMouseDrag starts
      // selecting at the same limit.
      if (bandIsBox && (w > 3 || h > 3)) {
        ui::FillRoundRect(vg, {x0, y0, w, h}, 0, ui::WithAlpha(ui::kGreen, 22 / 255.f));
        ui::StrokeRoundRect(vg, {x0, y0, w, h}, 0, ui::WithAlpha(ui::kGreen, 220 / 255.f));
      } else if (w > 3) {
        // A time band covers the plot's full height and runs on through the ruler below it, since
        // it selects by time alone.
        const Rect band{x0, l.lanePlot.y, w, l.laneRect.Bottom() - 1 - l.lanePlot.y};
        ui::FillRoundRect(vg, band, 0, ui::Rgb(255, 255, 255, 14));
        ui::StrokeRoundRect(vg, band, 0, ui::Rgb(255, 255, 255, 90));
      }
    }
    if (s.hintTitle.empty()) ui::DrawHitInspector(vg, s);
    ui::DrawOverviewStrip(vg, s);
    ui::DrawLevellingBar(vg, s, dragMode == kBar || hoveredControl == kLevelling,
                         barValueShown || dragMode == kValueBox);
    ui::DrawControlCells(vg, s, hoveredControl);
    static const char* const modeLabels[] = {"PEAK", "RMS"};
    ui::DrawSegmentedSelector(vg, l.detectionModeSelector, modeLabels, 2, s.measureRms, -1, 8, ui::kAmber);
    const ui::MeterView meters = meterLink ? meterLink() : ui::MeterView{};
    ui::DrawMeterBlock(vg, meters.inputDb, meters.outputDb, meters.inputClip, meters.outputClip);
    ui::DrawPhaseWindow(vg, s, phaseWindowHotRow);
    ui::DrawBypassMenu(vg, s, bypassMenuHotRow);
    ui::DrawSoloMenu(vg, s, soloMenuHotRow);
    ui::DrawSettingsButton(vg, settingsMenuOpen, settingsButtonHot);
    if (settingsMenuOpen) ui::DrawSettingsMenu(vg, s, settingsMenuHotRow);
    // Tooltips are held back during a drag and behind the settings menu or the about page, where
    // they would cover what the user is working with.
    if (dragMode == kNone && !settingsMenuOpen && !aboutOpen && ui::TooltipsEnabled() && !tooltipText.empty())
      ui::DrawTooltip(vg, tooltipText, tooltipAnchorX, tooltipAnchorY);
  }
  if (aboutOpen) ui::DrawAboutPage(vg, about, aboutHot);
  nvgRestore(vg);
}

// ---- Presses, drags and releases --------------------------------------------------------------------------------

void EditorControl::SetMenus(ViewModel& vm, bool phase, bool bypass, bool solo)
{
  // Written to the model and to its snapshot, so that hit tests and drawing see the new state
  // without waiting for a refresh. The function sets all three flags, and callers pass the present
  // value for a menu they want to leave as it is.
  vm.phaseMenuOpen = vm.snapshot.phaseMenuOpen = phase;
  vm.bypassMenuOpen = vm.snapshot.bypassMenuOpen = bypass;
  vm.soloMenuOpen = vm.snapshot.soloMenuOpen = solo;
  vm.dirty = true;
}

// Maps the levelling from -1 to 1 onto 0 to 1, the scale in which drags and wheel steps are
// counted. 0.5 becomes 0.75, and AmountWrite's callers map back with -1 + 2 * v.
float EditorControl::CurrentAmount01(const ViewModel& vm) const { return (vm.GetControlValue(kLevelling) + 1) / 2; }

// The common way to set the levelling from the bar, the value boxes, the wheel and typed text.
// With no hit in focus it changes the setting of the group, otherwise that of the selected hits.
// Nothing happens for a value that is not a number or when no settings can be read.
void EditorControl::AmountWrite(ViewModel& vm, float amount)
{
  GroupLevelSettings level;
  GroupDetectionSettings detection;
  if (std::isnan(amount) || !vm.GetSelectedGroupSettings(level, detection)) return;
  amount = std::clamp(amount, -1.0f, 1.0f);
  if (vm.focusHit == ViewModel::kNone) {
    level.levelling = amount;
    vm.WriteLevel(level);
  } else {
    vm.SetSelectedHitsAmount(amount);
  }
}

// Handles a press while the phase window is open. Every path returns true, since a press outside
// closes the window and does nothing else.
bool EditorControl::PressPhaseWindow(ViewModel& vm, float x, float y)
{
  const ViewModel::Snapshot& s = vm.snapshot;
  const ui::PhaseWindowLayout w = ui::ComputePhaseWindowLayout(s);
  if (!w.window.Contains(x, y) || w.closeBox.Contains(x, y)) {
    SetMenus(vm, false, vm.bypassMenuOpen, vm.soloMenuOpen);
    return true;
  }
  if (w.correctionButton.Contains(x, y)) {
    // The correction can be switched only in state 2, when a measurement is finished; a press
    // before that is swallowed.
    if (s.phaseState == 2) vm.TogglePhaseCorrection();
    return true;
  }
  if (w.measureButton.Contains(x, y)) {
    if (s.phaseState != 1 && vm.doc) {
      vm.doc->StartPhaseMeasurement();
      vm.dirty = true;
    }
    return true;
  }
  const int row = ui::PhaseWindowRowAt(s, x, y);
  if (row < 0) return true;
  // The switches are hit by their distance from the column's centre, 24 for the on switch and 30
  // for the spectral one. The first takes precedence, so a press cannot flip both.
  const bool onSwitch = std::fabs(x - w.onColumnX) < 24;
  const bool spectralSwitch = !onSwitch && std::fabs(x - w.spectralColumnX) < 30;
  if ((onSwitch || spectralSwitch) && s.phaseState == 2 && s.rows[size_t(row)].phaseStatus > 1) {
    // The row comes from the snapshot, which may be older than the track list, so the index is
    // checked against the list before use.
    if (vm.doc && row < int(vm.tracks.size())) {
      BrakkorAudioSource* t = vm.tracks[size_t(row)];
      const bool on = t->phase.enabled, spectral = t->phase.spectral;
      // Both options are passed together, so the one that was not pressed is handed over with its
      // present value.
      vm.doc->SetTrackPhaseOptions(t, onSwitch ? !on : on, spectralSwitch ? !spectral : spectral);
      vm.dirty = true;
    }
    return true;
  }
  vm.SelectTrackRow(row);
  return true;
}

void EditorControl::OnMouseDown(float x, float y, const ig::IMouseMod& mod)
{
  dragMode = kNone;
  ViewModel* vm = Begin();
  // The open about page takes every press: it closes, and on the link it also opens the address.
  // This comes before the model check so that the page can be closed without a model.
  if (aboutOpen) {
    if (ui::AboutPageHit(x, y) == 1 && GetUI()) GetUI()->OpenURL(ui::kWebAddress);
    aboutOpen = false;
    Redraw();
    return;
  }
  if (!vm) return;
  PressMain(*vm, x, y, mod);
}

// Tests the areas in order of priority and returns at the first one that takes the press. Open
// menus come first because they lie over other controls, and the lane comes last. Moving a block
// changes which control wins where areas overlap.
void EditorControl::PressMain(ViewModel& vm, float x, float y, const ig::IMouseMod& mod)
{
  const ui::EditorLayout& l = ui::SharedLayout();
  const ViewModel::Snapshot& s = vm.snapshot;
  Redraw();
  // The phase button itself is left out, so that a press on its chevron reaches the toggle further
  // down. Handled here, it would close the window as a press outside. The solo and bypass menus
  // below do the same with their buttons.
  if (s.phaseMenuOpen && !l.phaseButton.Contains(x, y)) {
    PressPhaseWindow(vm, x, y);
    return;
  }
  tooltipText.clear();
  if (l.settingsButton.Contains(x, y)) {
    settingsMenuOpen = !settingsMenuOpen;
    return;
  }
  if (settingsMenuOpen) {
    switch (ui::SettingsMenuHit(x, y)) {
      case 1: ui::TooltipsEnabled() = !ui::TooltipsEnabled(); break;
      case 3:
        if (GetUI()) GetUI()->OpenURL(ui::kManualAddress);
        break;
      case 4:
        settingsMenuOpen = false;
        aboutOpen = true;
        break;
      default:
        // A press inside the panel but beside the rows keeps the menu open.
        if (!ui::ComputeSettingsMenuLayout().panel.Contains(x, y)) settingsMenuOpen = false;
        break;
    }
    return;
  }
  // The GROUP rows of both menus work only while there is a group, which matches their disabled
  // look.
  const bool grouped = vm.ShownGroup() != nullptr;
  if (s.soloMenuOpen && !l.soloButton.Contains(x, y)) {
    const Rect box{l.soloButton.Right() - 300, l.soloButton.Bottom() + 6, 300, 84};
    if (!box.Contains(x, y)) {
      SetMenus(vm, vm.phaseMenuOpen, vm.bypassMenuOpen, false);
    } else if (const int row = ui::SoloMenuRowAt(x, y); row == 0 || (row == 1 && grouped)) {
      vm.soloScope = row;
      vm.ToggleSolo();
    }
    return;
  }
  if (s.bypassMenuOpen && !l.bypassButton.Contains(x, y)) {
    const Rect box{l.bypassButton.Right() - 300, l.bypassButton.Bottom() + 6, 300, 136};
    if (!box.Contains(x, y)) {
      SetMenus(vm, vm.phaseMenuOpen, false, vm.soloMenuOpen);
    } else if (const int row = ui::BypassMenuRowAt(x, y); row == 0 || row == 2 || (row == 1 && grouped)) {
      vm.bypassScope = row;
      vm.ToggleBypass();
    }
    return;
  }
  if (l.focusSelector.Contains(x, y)) {
    GroupLevelSettings level;
    GroupDetectionSettings detection;
    // The settings are read, one field is changed and the block is written back, so the other
    // detection values keep what they have.
    if (vm.GetSelectedGroupSettings(level, detection)) {
      detection.focus = Segment(l.focusSelector, x, 5);
      vm.WriteDetection(detection);
    }
    return;
  }
  if (!s.insertMode) {
    if (l.groupSelector.Contains(x, y)) {
      if (vm.target && vm.doc) vm.doc->SetTrackGroup(vm.target, Segment(l.groupSelector, x, 9));
      return;
    }
    if (l.analyseButton.Contains(x, y)) {
      if (DrumGroup* g = vm.ShownGroup()) vm.doc->ReanalyseGroup(g);
      return;
    }
  }
  if (l.bypassButton.Contains(x, y)) {
    // The right-hand zone opens the menu, the rest toggles. In insert mode there is no menu, so
    // the whole button toggles.
    if (!s.insertMode && x >= l.bypassButton.Right() - 24)
      SetMenus(vm, vm.phaseMenuOpen, !vm.bypassMenuOpen, vm.soloMenuOpen);
    else
      vm.ToggleBypass();
    return;
  }
  if (!s.insertMode) {
    if (l.soloButton.Contains(x, y)) {
      if (x >= l.soloButton.Right() - 24)
        SetMenus(vm, vm.phaseMenuOpen, vm.bypassMenuOpen, !vm.soloMenuOpen);
      else
        vm.ToggleSolo();
      return;
    }
    if (l.phaseButton.Contains(x, y)) {
      if (x >= l.phaseButton.Right() - 26) {
        // The chevron opens or closes the window in any state. The rest of the button depends on
        // the state: 0 starts a measurement and opens the window, 2 switches the correction, and a
        // press during a running measurement does nothing.
        SetMenus(vm, !vm.phaseMenuOpen, vm.bypassMenuOpen, vm.soloMenuOpen);
      } else if (s.phaseState == 0 && vm.doc) {
        vm.doc->StartPhaseMeasurement();
        SetMenus(vm, true, vm.bypassMenuOpen, vm.soloMenuOpen);
      } else if (s.phaseState == 2) {
        vm.TogglePhaseCorrection();
      }
      return;
    }
  }
  ui::StripState& strip = ui::SharedStrip();
  for (const auto& [rect, i] : strip.linkMarks) {
    if (!rect.Contains(x, y)) continue;
    const int n = int(vm.tracks.size());
    // A link mark with index i stands for the tie between track i and the one before it, so index
    // 0 has no partner. The upper check covers marks that were laid out for a longer track list.
    if (vm.doc && i > 0 && i < n) {
      BrakkorAudioSource* a = vm.tracks[size_t(i)];
      BrakkorAudioSource* b = vm.tracks[size_t(i - 1)];
      const DrumGroup* ga = a->group.load();
      // Both tracks must still be in the same real group at the time of the press; ids of zero or
      // below do not count as one.
      if (ga && ga->id > 0 && b->group.load() == ga) {
        const int g = ga->id;
        const int count = int(std::count_if(vm.tracks.begin(), vm.tracks.end(), [g](const BrakkorAudioSource* t) {
          const DrumGroup* tg = t->group.load();
          return tg && tg->id == g;
        }));
        vm.doc->SetTrackGroup(a, 0);
        // Pressing the mark takes track i out of the group. If the group had two members, the
        // other one is released too, so that no group of one remains; a group of three keeps its
        // other two. The count has to be taken before the first track leaves.
        if (count == 2) vm.doc->SetTrackGroup(b, 0);
        vm.dirty = true;
      }
    }
    strip.hoveredLink = -1;
    return;
  }
  for (size_t i = 0; i < strip.trackChips.size(); ++i) {
    if (!strip.trackChips[i].Contains(x, y)) continue;
    // With Ctrl held, the pressed track joins the one that is shown, at once. Without it a chip
    // drag begins, and the release decides between showing the track and grouping it with another.
    if (mod.C) {
      int shown = -1;
      for (size_t r = 0; r < s.rows.size(); ++r)
        if (s.rows[r].selected) shown = int(r);
      if (shown >= 0 && shown != int(i)) vm.JoinTrackRows(int(i), shown);
    } else {
      dragMode = kChip;
      strip.draggedChip = int(i);
      strip.dropChip = -1;
    }
    return;
  }
  if (l.meterBlock.Contains(x, y)) {
    if (meterResetAction) meterResetAction();
    return;
  }
  if (l.detectionModeSelector.Contains(x, y)) {
    GroupLevelSettings level;
    GroupDetectionSettings detection;
    if (vm.GetSelectedGroupSettings(level, detection)) {
      level.measure = Segment(l.detectionModeSelector, x, 2) == 1 ? 1 : 0;
      vm.WriteLevel(level);
    }
    return;
  }
  const Rect r = ui::HitInspectorRect(s);
  // The inspector is tested before the lane. A width of zero means that it is not shown.
  if (r.w > 0 && r.Contains(x, y)) {
    const ui::InspectorParts parts = ui::ComputeInspectorParts(s);
    // From two selected hits on, the inspector offers the shared amount, bleed and reset. Below
    // that it shows the level and switches of a single hit, so the two cases test different parts.
    if (s.selectionCount >= 2) {
      if (parts.amountBox.Contains(x, y)) {
        dragMode = kValueBox;
        valuePressX = x;
        pressY = y;
        startValue = CurrentAmount01(vm);
      } else if (parts.selectionBleed.Contains(x, y)) {
        vm.SetSelectedHitsBleed(!ui::SelectionAllBleed(s));
      } else if (parts.selectionReset.Contains(x, y)) {
        vm.ResetSelectedHits();
      } else {
        SetClean();
      }
      return;
    }
    if (parts.levelBox.Contains(x, y)) {
      dragMode = kHitLevel;
      pressY = y;
      startValue = vm.OverrideAt(vm.focusHit).manualLevel;
    } else if (parts.levelDown.Contains(x, y) || parts.levelUp.Contains(x, y)) {
      const float step = mod.S ? 0.1f : 0.5f;
      vm.NudgeSelectedHitLevel(parts.levelUp.Contains(x, y) ? step : -step);
    } else if ((parts.hitBleed.Contains(x, y) || parts.hitBypass.Contains(x, y)) && vm.ShownGroup() &&
               vm.focusHit != ViewModel::kNone) {
      HitOverride o = vm.OverrideAt(vm.focusHit);
      if (parts.hitBleed.Contains(x, y))
        o.bleed = ui::ValidFocus(s) && s.points[size_t(s.focusIndex)].bleed ? 0 : 1;
      else
        o.active = !o.active;
      vm.doc->SetHitOverride(vm.ShownGroup(), vm.focusHit, o);
    }
    return;
  }
  if (const int c = ui::ControlCellAt(x, y); c >= 0) {
    // The cell is remembered, so the drag goes on changing the same control after the pointer has
    // left it. The press already sets the value under the pointer.
    dragMode = kCell;
    dragTarget = c;
    vm.SetControlValueNormalised(c, ui::ControlValueFromX(c, x));
    return;
  }
  if (ui::LevellingScopeBadge().Contains(x, y)) {
    // Dropping focus and selection sends later levelling changes to the whole group again, because
    // AmountWrite decides by focusHit.
    if (vm.focusHit != ViewModel::kNone) {
      vm.focusHit = ViewModel::kNone;
      vm.selection.clear();
      vm.dirty = true;
      vm.Refresh();
    }
    return;
  }
  if (ui::LevellingValueBox().Contains(x, y)) {
    dragMode = kValueBox;
    valuePressX = x;
    pressY = y;
    startValue = CurrentAmount01(vm);
    return;
  }
  if (l.levellingBarRow.Contains(x, y)) {
    dragMode = kBar;
    // Position along the track to amount: the left end gives -1, the middle 0, the right end 1.
    // The clamp is needed because the row is tested here, not the track.
    AmountWrite(vm, -1 + 2 * std::clamp((x - l.levellingBarTrack.x) / l.levellingBarTrack.w, 0.0f, 1.0f));
    return;
  }
  if (l.overviewStrip.Contains(x, y)) {
    dragMode = kOverview;
    // The strip's content is inset by 4 on both sides, hence the 4 and the 8. The result is a
    // fraction of the strip from 0 to 1.
    vm.CentreViewAt(std::clamp((x - l.overviewStrip.x - 4) / (l.overviewStrip.w - 8), 0.0f, 1.0f));
    return;
  }
  if (s.hintTitle.empty()) {
    // A hit takes precedence over a level line that crosses it; otherwise hits lying near a line
    // could not be grabbed.
    const bool onHit = l.lanePlot.Contains(x, y) && !ui::InTimeRuler(x, y) && ui::HitAt(s, x, y) >= 0;
    if (!onHit) {
      if (const int k = ui::LevelLineAt(s, x, y); k > 0) {
        dragMode = kLine;
        draggedLine = k;
        return;
      }
    }
    if ((ui::PlayheadLabelRect().Contains(x, y) || ui::PlayheadHandleRect().Contains(x, y)) && vm.CanSeek()) {
      dragMode = kPlayhead;
      // Stops FollowPlayhead from moving the playhead during the drag. OnMouseUp releases it, so
      // the lock and the drag mode belong together.
      vm.interactionLock = true;
      vm.lastSeekTime = -1;
      return;
    }
  }
  PressLane(vm, x, y, mod);
}

// Decides what a press in the lane begins: a pan with Alt or Ctrl, a hit drag or an extended
// selection on a hit, and otherwise a band. The ruler starts a band that selects by time.
void EditorControl::PressLane(ViewModel& vm, float x, float y, const ig::IMouseMod& mod)
{
  const ui::EditorLayout& l = ui::SharedLayout();
  const ViewModel::Snapshot& s = vm.snapshot;
  const bool onRuler = ui::InTimeRuler(x, y);
  if (!onRuler || mod.A || mod.C) {
    if (!l.laneRect.Contains(x, y)) {
      SetClean();
      return;
    }
    if (mod.A || mod.C) {
      dragMode = kPan;
      lastX = x;
      return;
    }
    if (const int h = ui::HitAt(s, x, y); h >= 0) {
      // Shift extends an existing selection and needs a hit in focus as its starting point;
      // without one the press selects normally.
      if (mod.S && vm.focusHit != ViewModel::kNone) {
        vm.ExtendSelectionTo(h);
      } else if (s.selectionCount >= 2 && s.points[size_t(h)].selected) {
        dragMode = kSelectionLevels;
        pressY = y;
        vm.dragList.clear();
        // Stores the position and level of each selected hit at the moment of the press. The drag
        // then passes the whole distance from the start, so these levels are the base that the
        // change is counted from.
        if (vm.ShownGroup())
          for (int64_t p : vm.SelectedHitPositions()) vm.dragList.push_back({p, vm.OverrideAt(p).manualLevel});
      } else {
        // Pressing a hit outside a multiple selection selects it alone, and the level drag starts
        // from the manual level it has now. The selection must come first, since startValue is
        // read through focusHit.
        vm.SelectHit(h);
        dragMode = kHitLevel;
        pressY = y;
        vm.Refresh();
        startValue = vm.OverrideAt(vm.focusHit).manualLevel;
      }
      return;
    }
    int nearest = -1;
    if (l.lanePlot.Contains(x, y)) {
      // Looks for the closest hit by horizontal distance, less than 10 pixels away, so a click
      // above or below a hit still finds it. With hits 8 and 3 away the second one is taken.
      float best = 10;
      for (int i = 0; i < int(s.points.size()); ++i)
        if (std::fabs(s.points[size_t(i)].x - x) < best) {
          best = std::fabs(s.points[size_t(i)].x - x);
          nearest = i;
        }
    }
    if (mod.S && nearest >= 0 && vm.focusHit != ViewModel::kNone) {
      vm.ExtendSelectionTo(nearest);
      return;
    }
    // Whether this becomes a click or a band is not known until the mouse moves or is released, so
    // both outcomes are prepared here.
    dragMode = kLaneBand;
    // Above the ceiling a plain click moves the host's cursor instead of selecting a hit, and
    // clickedHit is set to -1 for that case.
    seekOnRelease = l.lanePlot.Contains(x, y) && !mod.S && ui::YToLevelDb(s, y) > s.ceilingLine && vm.CanSeek();
    clickedHit = seekOnRelease ? -1 : nearest;
    rulerSelecting = false;
    // Inside the plot the band is a box that selects by time and level; elsewhere in the lane it
    // covers time alone.
    bandIsBox = l.lanePlot.Contains(x, y);
    bandY0 = bandY1 = ClampY(y);
    // The raw position is kept beside the clamped band, because the release compares the unclamped
    // pointer with it to recognise a click.
    pressX = x;
    bandX0 = bandX1 = ClampX(x);
    return;
  }
  dragMode = kLaneBand;
  rulerSelecting = true;
  // On the ruler height has no meaning, so no vertical start is stored and the later checks skip
  // it.
  bandIsBox = false;
  seekOnRelease = vm.CanSeek();
  clickedHit = -1;
  pressX = x;
  bandX0 = bandX1 = ClampX(x);
}

void EditorControl::DragLevelLine(ViewModel& vm, float y)
{
  GroupLevelSettings level;
  GroupDetectionSettings detection;
  if (!vm.GetSelectedGroupSettings(level, detection)) return;
  const float db = RoundTo(ui::YToLevelDb(vm.snapshot, y), 0.5f);
  // The settings hold the threshold and ceiling as distances from the target, so their absolute
  // levels are worked out first.
  const float T = level.target, thr = T - level.thresholdRange, ceil = T + level.ceilingRange;
  switch (draggedLine) {
    case ui::kTargetLine: {
      // Moving the target leaves the other two lines where they are by adjusting both distances.
      // With the target at -12, ranges 12 and 6, the lines lie at -24 and -6; a drag to -10 gives
      // ranges 14 and 4. The limits keep the target 1 above the threshold, 0.5 below the ceiling
      // and within -30 to 0.
      const float lower = std::max(thr + 1, -30.0f), upper = std::min(ceil - 0.5f, 0.0f);
      const float t = db > upper ? upper : db < lower ? lower : db;
      level.target = t;
      level.thresholdRange = t - thr;
      level.ceilingRange = ceil - t;
      break;
    }
    // These two lines move alone. Their distance is held at 1 to 36 below the target and 0.5 to 30
    // above it, so they cannot cross it.
    case ui::kThresholdLine: level.thresholdRange = std::clamp(T - db, 1.0f, 36.0f); break;
    case ui::kCeilingLine: level.ceilingRange = std::clamp(db - T, 0.5f, 30.0f); break;
    default: return;
  }
  vm.WriteLevel(level);
}

// Replaces the selection with the hits inside the band's time range, leaving out those marked as
// bleed. It runs again on each drag step, which is why it begins by clearing the old result.
void EditorControl::SelectTimeBand(ViewModel& vm)
{
  vm.selection.clear();
  vm.focusHit = ViewModel::kNone;
  const float lo = std::min(bandX0, bandX1), hi = std::max(bandX0, bandX1);
  std::vector<int64_t> found;
  const auto& points = vm.snapshot.points;
  // A point and a visible hit with the same index belong together; the second bound guards against
  // lists of different length.
  for (size_t i = 0; i < points.size() && i < vm.visibleHits.size(); ++i)
    if (!points[i].bleed && points[i].x >= lo && points[i].x <= hi) found.push_back(vm.visibleHits[i]);
  std::sort(found.begin(), found.end());
  // After sorting, the earliest hit gets the focus. A single hit is held by the focus alone, and
  // the selection list is filled from two hits on.
  if (!found.empty()) vm.focusHit = found.front();
  if (found.size() >= 2) vm.selection = found;
  vm.dirty = true;
}

void EditorControl::OnMouseDrag(float x, float y, float, float, const ig::IMouseMod& mod)
{
  ViewModel* vm = Begin();
  if (!vm) return;
  const ui::EditorLayout& l = ui::SharedLayout();
  // Shift slows the vertical and value drags to a tenth.
  const float fine = mod.S ? 0.1f : 1.0f;
  switch (dragMode) {
    // Ten pixels up raise the level by 1 dB. Starting at -2 dB, 15 pixels give -0.5 dB. The value
    // is computed from the press, not from the last event, so rounding to 0.1 does not add up.
    case kHitLevel: vm->SetSelectedHitLevel(RoundTo((pressY - y) * 0.1f * fine + startValue, 0.1f)); break;
    case kSelectionLevels: vm->NudgeDraggedHits((pressY - y) * 0.1f * fine); break;
    case kPan:
      // The movement since the last event is converted from pixels to time. Dragging to the right
      // lowers the start, so the content follows the pointer.
      vm->viewStart -= double((x - lastX) / l.lanePlot.w) * vm->viewSpan;
      vm->dirty = true;
      lastX = x;
      break;
    case kOverview:
      vm->CentreViewAt(std::clamp((x - l.overviewStrip.x - 4) / (l.overviewStrip.w - 8), 0.0f, 1.0f));
      break;
    case kLine: DragLevelLine(*vm, y); break;
    case kBar:
      AmountWrite(*vm, -1 + 2 * std::clamp((x - l.levellingBarTrack.x) / l.levellingBarTrack.w, 0.0f, 1.0f));
      break;
    case kValueBox: {
      // Movement right and up both count, and 300 pixels cover the full range. From 0.75, 30
      // pixels to the right give 0.85, which is an amount of 0.7.
      const float v = std::clamp(((x - valuePressX) + (pressY - y)) / 300 * fine + startValue, 0.0f, 1.0f);
      AmountWrite(*vm, -1 + 2 * v);
      break;
    }
    case kCell: vm->SetControlValueNormalised(dragTarget, ui::ControlValueFromX(dragTarget, x)); break;
    case kLaneBand:
      bandX1 = ClampX(x);
      bandY1 = ClampY(y);
      // Nothing is selected until the band exceeds 3 pixels, so a click does not disturb the
      // selection before the release has handled it.
      if (!bandIsBox && std::fabs(bandX1 - bandX0) > 3)
        SelectTimeBand(*vm);
      else if (bandIsBox && (std::fabs(bandX1 - bandX0) > 3 || std::fabs(bandY1 - bandY0) > 3))
        vm->SelectHitsInBox(bandX0, bandX1, bandY0, bandY1);
      break;
    case kPlayhead: vm->SeekTo(ClampX(x)); break;
    case kChip: {
      ui::StripState& strip = ui::SharedStrip();
      // Reset on each move, so that leaving the chips cancels the drop target.
      strip.dropChip = -1;
      for (size_t i = 0; i < strip.trackChips.size(); ++i)
        if (strip.trackChips[i].Contains(x, y)) strip.dropChip = int(i);
      break;
    }
    default: return;
  }
  Redraw();
}

void EditorControl::OnMouseUp(float x, float y, const ig::IMouseMod&)
{
  ViewModel* vm = Begin();
  ui::StripState& strip = ui::SharedStrip();
  if (vm) {
    switch (dragMode) {
      case kPlayhead:
        vm->interactionLock = false;
        vm->lastSeekTime = -1;
        break;
      case kChip:
        // Releasing a chip on itself or beside the chips counts as a click and shows the track; on
        // another chip it groups the two.
        if (strip.dropChip < 0 || strip.dropChip == strip.draggedChip)
          vm->SelectTrackRow(strip.draggedChip);
        else
          vm->JoinTrackRows(strip.draggedChip, strip.dropChip);
        break;
      case kLaneBand:
        // Less than 3 pixels from the press counts as a click. The height is compared for a box
        // only, as a time band has no vertical start.
        if (std::fabs(x - pressX) < 3 && (!bandIsBox || std::fabs(ClampY(y) - bandY0) < 3)) {
          if (seekOnRelease) {
            vm->SeekTo(ClampX(pressX));
          } else if (!rulerSelecting) {
            vm->SelectHit(clickedHit);
            vm->Refresh();
          }
        }
        break;
      default: break;
    }
  }
  // Cleared even without a model, so that no drag state survives the release.
  seekOnRelease = rulerSelecting = false;
  clickedHit = -1;
  strip.draggedChip = strip.dropChip = -1;
  dragMode = kNone;
  Redraw();
}

// ---- Double clicks, wheel, keys and typed values ----------------------------------------------------------------

void EditorControl::OpenEntry(ViewModel& vm, const Rect& box, bool hitLevel)
{
  // The press before the double click began a drag on the same box; ending it keeps later mouse
  // moves from changing the value while the user types.
  dragMode = kNone;
  entryIsHitLevel = hitLevel;
  // A hit level is shown in dB with one decimal, the levelling as a whole percentage: 0.5 appears
  // as 50.
  const std::string initial = hitLevel ? kelvara::ui::FormatC("%.1f", double(vm.OverrideAt(vm.focusHit).manualLevel))
                                       : kelvara::ui::FormatC("%.0f", double(vm.GetControlValue(kLevelling)) * 100);
  if (!GetUI()) return;
  const ig::IText style(hitLevel ? 16.f : 18.f, ig::IColor(255, 255, 183, 74), "Rajdhani", ig::EAlign::Center,
                        ig::EVAlign::Middle, ig::IColor(255, 18, 20, 24), ig::IColor(255, 255, 183, 74));
  GetUI()->CreateTextEntry(*this, style, ig::IRECT(box.x, box.y, box.Right(), box.Bottom()), initial.c_str(), 0);
}

// Gives a second quick press its own meaning where there is one. Elsewhere it is passed on to
// OnMouseDown, so fast clicking on buttons does not lose every other press.
void EditorControl::OnMouseDblClick(float x, float y, const ig::IMouseMod& mod)
{
  ViewModel* vm = Begin();
  if (aboutOpen || !vm) {
    OnMouseDown(x, y, mod);
    return;
  }
  const ui::EditorLayout& l = ui::SharedLayout();
  const ViewModel::Snapshot& s = vm->snapshot;
  const Rect r = ui::HitInspectorRect(s);
  const ui::InspectorParts parts = ui::ComputeInspectorParts(s);
  if (s.selectionCount >= 2 && r.w > 0 && parts.amountBox.Contains(x, y)) {
    OpenEntry(*vm, parts.amountBox, false);
  } else if (ui::LevellingValueBox().Contains(x, y)) {
    OpenEntry(*vm, ui::LevellingValueBox(), false);
  } else if (r.w > 0 && r.Contains(x, y)) {
    // The amount box was tested above, so for several hits the rest of the inspector ignores a
    // double click; the bleed and reset buttons do not fire twice.
    if (s.selectionCount >= 2) return;
    if (parts.levelBox.Contains(x, y))
      OpenEntry(*vm, parts.levelBox, true);
    else
      OnMouseDown(x, y, mod);
    return;
  } else if (ui::LevellingScopeBadge().Contains(x, y)) {
    // The first press has already gone back to the whole track, so the second is swallowed.
    return;
  } else if (l.levellingBarRow.Contains(x, y)) {
    if (vm->focusHit == ViewModel::kNone) {
      GroupLevelSettings level;
      GroupDetectionSettings detection;
      if (vm->GetSelectedGroupSettings(level, detection)) {
        // With no hit in focus, a double click on the bar returns the levelling of the group to
        // its default of 50 percent.
        level.levelling = 0.5f;
        vm->WriteLevel(level);
      }
    } else {
      // This value lies outside the -1 to 1 that AmountWrite lets through, so a drag or typed text
      // cannot send it. It goes to the model directly for that reason.
      vm->SetSelectedHitsAmount(-2.0f);
    }
  } else if (const int c = ui::ControlCellAt(x, y); c >= 0) {
    vm->ResetControl(c);
  } else if (const int h = l.lanePlot.Contains(x, y) ? ui::HitAt(s, x, y) : -1; h >= 0) {
    // The hit is selected first, because the override to be cleared is found through focusHit.
    vm->SelectHit(h);
    vm->Refresh();
    if (DrumGroup* g = vm->ShownGroup(); g && vm->focusHit != ViewModel::kNone) vm->doc->ClearHitOverride(g, vm->focusHit);
  } else if (l.laneRect.Contains(x, y)) {
    dragMode = kNone;
    seekOnRelease = rulerSelecting = false;
    clickedHit = -1;
    // Elsewhere in the lane a double click moves the host's cursor. If that is not possible it
    // counts as an ordinary press.
    if (!vm->SeekTo(x)) {
      OnMouseDown(x, y, mod);
      return;
    }
  } else {
    OnMouseDown(x, y, mod);
    return;
  }
  Redraw();
}

// Reads the typed text leniently and writes it to the value chosen in OpenEntry. Text after the
// number is ignored, so "50 %" works.
void EditorControl::OnTextEntryCompletion(const char* text, int)
{
  ViewModel* vm = Begin();
  if (!vm || !text) return;
  std::string t = text;
  // Both a decimal comma and a point are accepted: "62,5" is read as 62.5 and written as an amount
  // of 0.625.
  std::replace(t.begin(), t.end(), ',', '.');
  static const char* const kMinus = "\xE2\x88\x92";
  if (t.size() > 2)
    if (const size_t at = t.find(kMinus); at != std::string::npos) t.replace(at, 3, "-");
  const char* end = nullptr;
  const float v = float(kelvara::ui::ParseLeadingNumberC(t.c_str(), &end));
  // "nan" reads as a number but means none.
  if (end == t.c_str() || std::isnan(v)) {
    entryIsHitLevel = false;
    return;
  }
  if (entryIsHitLevel) {
    entryIsHitLevel = false;
    // Out-of-range input is limited rather than refused: 40 becomes 24 dB.
    vm->SetSelectedHitLevel(RoundTo(std::clamp(v, -24.0f, 24.0f), 0.1f));
  } else {
    AmountWrite(*vm, std::clamp(v, -100.0f, 100.0f) / 100);
  }
  Redraw();
}

void EditorControl::OnMouseWheel(float x, float y, const ig::IMouseMod& mod, float d)
{
  ViewModel* vm = Begin();
  // A wheel value that is not a number would spread into the view and the settings, so it is
  // dropped here.
  if (aboutOpen || !vm || std::isnan(d)) return;
  const ui::EditorLayout& l = ui::SharedLayout();
  const ViewModel::Snapshot& s = vm->snapshot;
  const float step = mod.S ? 0.002f : 0.02f;
  const Rect r = ui::HitInspectorRect(s);
  const bool inInspector = r.w > 0 && r.Contains(x, y);
  if (inInspector && s.selectionCount < 2) {
    const float db = mod.S ? 0.1f : 0.5f;
    // For a single hit only the direction of the wheel counts, in steps of 0.5 dB or 0.1 dB with
    // Shift. For the amounts below, the size of the movement is used.
    vm->NudgeSelectedHitLevel(d > 0 ? db : -db);
  } else if (inInspector) {
    AmountWrite(*vm, -1 + 2 * std::clamp(CurrentAmount01(*vm) + d * step, 0.0f, 1.0f));
  } else if (l.laneRect.Contains(x, y) || l.overviewStrip.Contains(x, y)) {
    // Without a span there is nothing to zoom around.
    if (!vm->target || !(vm->viewSpan > 0)) return;
    if (!mod.S) {
      const double factor = d <= 0 ? 1.25 : 0.8;
      const double length = vm->ClipLength();
      // Zooming out stops at the length of the clip and zooming in at 0.05 seconds.
      const double span = vm->viewSpan * factor > length ? length : std::max(vm->viewSpan * factor, 0.05);
      const double t = vm->viewStart + vm->viewSpan * double(x - l.lanePlot.x) / l.lanePlot.w;
      // Keeps the time under the pointer in place. With start 10, span 4 and the pointer in the
      // middle at 12, zooming in gives a span of 3.2 and a start of 10.4, so 12 stays in the
      // middle. The start must be computed before the span is overwritten.
      vm->viewStart = t - (t - vm->viewStart) * span / vm->viewSpan;
      vm->viewSpan = span;
    } else {
      // With Shift the wheel scrolls, by the time that 40 pixels cover for one unit of wheel
      // movement.
      vm->viewStart -= double(d) * 40 / l.lanePlot.w * vm->viewSpan;
    }
    vm->dirty = true;
  } else if (const int c = ui::ControlCellAt(x, y); c >= 0) {
    vm->SetControlValueNormalised(c, vm->GetControlValueNormalised(c) + d * step);
  } else if (l.levellingBarRow.Contains(x, y)) {
    AmountWrite(*vm, -1 + 2 * std::clamp(CurrentAmount01(*vm) + d * step, 0.0f, 1.0f));
  } else {
    return;
  }
  Redraw();
}

// Left and right step through the hits, up and down change the level, finer with Shift. Returning
// false reports a key as unused.
bool EditorControl::OnKeyDown(float, float, const ig::IKeyPress& key)
{
  ViewModel* vm = Begin();
  if (aboutOpen || !vm) return false;
  switch (key.VK) {
    case ig::kVK_LEFT: vm->StepSelectedHit(-1); break;
    case ig::kVK_RIGHT: vm->StepSelectedHit(+1); break;
    case ig::kVK_UP: vm->NudgeSelectedHitLevel(key.S ? 0.1f : 0.5f); break;
    case ig::kVK_DOWN: vm->NudgeSelectedHitLevel(key.S ? -0.1f : -0.5f); break;
    default: return false;
  }
  Redraw();
  return true;
}

// ---- Hover and tooltips -------------------------------------------------------------------------------------------

void EditorControl::OnMouseOver(float x, float y, const ig::IMouseMod& mod)
{
  ViewModel* vm = Begin();
  const ui::EditorLayout& l = ui::SharedLayout();
  bool changed = false;
  // Writes a hover field and notes whether it changed, so that a mouse move within the same
  // control causes no redraw.
  const auto store = [&changed](auto& field, auto value) {
    if (field != value) {
      field = value;
      changed = true;
    }
  };
  const int control = l.levellingBarRow.Contains(x, y) ? int(kLevelling) : ui::ControlCellAt(x, y);
  const int focus = l.focusSelector.Contains(x, y) ? Segment(l.focusSelector, x, 5) : -1;
  const int group = l.groupSelector.Contains(x, y) ? Segment(l.groupSelector, x, 9) : -1;
  const auto crossed = [&](const Rect& b, float part) {
    // Detects the pointer passing between a button's main part and its chevron, which the plain
    // hover flags miss. With the phase button ending at 500 the limit is 474, and a move from 470
    // to 480 counts. It needs the old pointerX, so it must run before the new one is stored.
    return b.Contains(x, y) && ((x >= b.Right() - part) != (pointerX >= b.Right() - part));
  };
  if (crossed(l.phaseButton, 26) || crossed(l.bypassButton, 24) || crossed(l.soloButton, 24)) changed = true;
  pointerX = x;
  if (vm) {
    const ViewModel::Snapshot& s = vm->snapshot;
    store(phaseWindowHotRow, s.phaseMenuOpen ? ui::PhaseWindowRowAt(s, x, y) : -1);
    store(soloMenuHotRow, s.soloMenuOpen ? ui::SoloMenuRowAt(x, y) : -1);
    store(bypassMenuHotRow, s.bypassMenuOpen ? ui::BypassMenuRowAt(x, y) : -1);
    const bool inPlot = l.lanePlot.Contains(x, y) && !ui::InTimeRuler(x, y);
    const int hit = inPlot && s.hintTitle.empty() ? ui::HitAt(s, x, y) : -1;
    // Hit and line are not lit together: a hit under the pointer sets the line to 0, and with a
    // hint shown in place of the plot neither is lit. This order has to stay, because the next
    // line reads hoveredLine.
    store(hoveredLine, hit >= 0 || !s.hintTitle.empty() ? 0 : ui::LevelLineAt(s, x, y));
    store(hoveredHit, hoveredLine == 0 ? hit : -1);
    if (aboutOpen) {
      store(tooltipText, std::string());
    } else if (ui::TooltipsEnabled()) {
      const std::string text = ui::TooltipTextAt(s, x, y);
      // The anchor moves only with the text, so the tooltip stays where it appeared while the
      // pointer wanders over the same control.
      if (text != tooltipText) {
        tooltipText = text;
        tooltipAnchorX = x;
        tooltipAnchorY = y;
        changed = true;
      }
    }
    const bool multi = s.selectionCount >= 2 && ui::HitInspectorRect(s).w > 0;
    const ui::InspectorParts parts = ui::ComputeInspectorParts(s);
    ui::InspectorHover& inspector = ui::SharedInspectorHover();
    store(inspector.amountBoxHot, multi && parts.amountBox.Contains(x, y));
    // 1 stands for the bleed button, 2 for reset and 0 for neither. With fewer than two hits
    // selected the buttons do not exist, so the result is 0.
    store(inspector.selectionButtonHot, !multi                              ? 0
                                        : parts.selectionBleed.Contains(x, y) ? 1
                                        : parts.selectionReset.Contains(x, y) ? 2
                                                                              : 0);
    int link = -1;
    for (const auto& [rect, i] : ui::SharedStrip().linkMarks)
      if (rect.Contains(x, y)) link = i;
    store(ui::SharedStrip().hoveredLink, link);
  }
  store(rulerHot, ui::InTimeRuler(x, y));
  store(barValueShown, ui::LevellingValueBox().Contains(x, y));
  store(settingsButtonHot, l.settingsButton.Contains(x, y));
  store(settingsMenuHotRow, settingsMenuOpen ? ui::SettingsMenuHit(x, y) : 0);
  store(aboutHot, aboutOpen ? ui::AboutPageHit(x, y) : 0);
  store(hoveredControl, control);
  store(hoveredFocus, focus);
  store(hoveredGroup, group);
  store(analyseHot, l.analyseButton.Contains(x, y));
  store(bypassHot, l.bypassButton.Contains(x, y));
  store(soloHot, l.soloButton.Contains(x, y));
  store(phaseHot, l.phaseButton.Contains(x, y));
  if (changed) Redraw();
  IControl::OnMouseOver(x, y, mod);
}

void EditorControl::OnMouseOut()
{
  // Resets the hover marks to their neutral values, which is -1 for indexes and 0 for the level
  // line, whose numbers start at 1.
  hoveredFocus = hoveredGroup = hoveredControl = -1;
  hoveredLine = 0;
  rulerHot = false;
  hoveredHit = -1;
  barValueShown = false;
  ui::SharedInspectorHover().amountBoxHot = false;
  settingsButtonHot = false;
  tooltipText.clear();
  analyseHot = bypassHot = soloHot = phaseHot = false;
  Redraw();
  IControl::OnMouseOut();
}

namespace ui {

// Returns the help text for the control under the pointer, or an empty string where there is none.
// The first match wins, so smaller areas must be tested before the larger ones around them: hits
// and level lines before the general text of the plot, the badge and value box before the bar.
std::string TooltipTextAt(const ViewModel::Snapshot& s, float x, float y)
{
  const EditorLayout& l = SharedLayout();
  const bool live = s.insertMode;
  if (l.settingsButton.Contains(x, y)) return "Settings: tooltips, manual and about";
  if (l.focusSelector.Contains(x, y)) return "Focus: which drum the hit detection listens for (frequency band)";
  // These controls are not drawn in insert mode, so they give no text there although their areas
  // still exist in the layout.
  if (!live) {
    if (l.groupSelector.Contains(x, y))
      return "Group: mics of one drum share one hit list and one gain curve (phase stays intact)";
    if (l.analyseButton.Contains(x, y)) return "Analyse: detect the hits of this group again";
    if (l.phaseButton.Contains(x, y))
      return x >= l.phaseButton.Right() - 26 ? "Phase window: shift, polarity and spectral correction per track"
                                             : "Phase: line up all drum tracks in time and polarity (click = on / off)";
    if (l.soloButton.Contains(x, y))
      return x >= l.soloButton.Right() - 24 ? "Solo scope: choose Track or Group"
                                            : "Solo the chosen scope: only this track, or its whole group";
  }
  if (l.bypassButton.Contains(x, y)) {
    if (live) return "Bypass: no levelling";
    return x >= l.bypassButton.Right() - 24 ? "Bypass scope: choose Track, Group or All"
                                            : "Bypass the chosen scope (Track / Group / All), unlevelled";
  }
  for (const auto& [rect, i] : SharedStrip().linkMarks)
    if (rect.Contains(x, y)) return "Linked: edited together. Click to unlink";
  for (const Rect& chip : SharedStrip().trackChips)
    if (chip.Contains(x, y))
      return "Click: show this track  \xC2\xB7  Drag onto another track: group them  \xC2\xB7  Cmd/Ctrl-click: group "
             "with the shown track";
  if (l.laneRect.x <= x && x <= l.laneRect.Right() && l.lanePlot.Bottom() + 2 <= y && y <= l.laneRect.Bottom())
    return "Time ruler: click = DAW cursor, drag = select hits";
  if (l.lanePlot.Contains(x, y) && HitAt(s, x, y) >= 0)
    return "Hit: drag up / down to change its level  \xC2\xB7  double-click = back to auto";
  switch (LevelLineAt(s, x, y)) {
    case kTargetLine: return "Target: the level every hit is moved towards (drag)";
    case kThresholdLine: return "Threshold: hits below are not levelled (drag)";
    case kCeilingLine: return "Ceiling: no hit comes out louder (drag)";
    default: break;
  }
  if (l.lanePlot.Contains(x, y))
    return "Drag: select hits  \xC2\xB7  above the ceiling click = DAW cursor  \xC2\xB7  wheel = zoom, Shift-wheel = "
           "scroll";
  if (l.tall && l.overviewStrip.Contains(x, y)) return "Overview: click or drag to move the view";
  if (LevellingScopeBadge().Contains(x, y))
    return s.controls[kLevelling].secondText.empty()
               ? "Levelling works on the whole track"
               : "Levelling works on the selected hits only. Click: whole track again";
  if (LevellingValueBox().Contains(x, y)) return "Drag, turn the wheel or double-click to type a value";
  const Rect r = HitInspectorRect(s);
  if (r.w > 0 && r.Contains(x, y)) {
    const InspectorParts p = ComputeInspectorParts(s);
    if (s.selectionCount < 2 && p.levelBox.Contains(x, y))
      return "Manual level of this hit: drag, turn the wheel or double-click to type (dB)";
    if (s.selectionCount >= 2) {
      if (p.amountBox.Contains(x, y)) return "Levelling of the selected hits: drag, turn the wheel or double-click to type";
      if (p.selectionBleed.Contains(x, y))
        return "Mark all selected hits as bleed (they keep their level) / as hits again";
      if (p.selectionReset.Contains(x, y))
        return "Reset the selected hits: level, bleed, bypass and own levelling back to automatic";
    }
  }
  if (l.levellingBarRow.Contains(x, y))
    return "Levelling: how far hits move to the target. Below 0 = expansion  \xC2\xB7  double-click = default";
  if (l.detectionModeSelector.Contains(x, y)) return "Measure hits by their peak or by RMS";
  if (l.meterBlock.Contains(x, y)) return "Input / output meters. Click resets the clip lights";
  // The numbers are the cell indexes that ControlCellAt returns. Indexes without a case, including
  // -1 for no cell, give no tooltip.
  switch (ControlCellAt(x, y)) {
    case 0: return "Sensitivity: how quiet a hit may be and still be found";
    case 1: return "Bleed detection: how strictly hits of other drums are recognised and left alone";
    case 4: return "Max boost: the most a hit is raised";
    case 5: return "Max cut: the most a hit is lowered";
    case 7: return "Fade: how fast the gain moves into a hit";
    case 8: return "Output: level after KV Brakkor";
    case 9: return "Hold: how long the gain stays after a hit (top = until the next hit)";
    case 10: return "Recovery: how fast the gain returns after the hold";
    case 11: return "Retrigger: shortest time between two hits";
    default: return {};
  }
}

}  // namespace ui

}  // namespace brakkor
