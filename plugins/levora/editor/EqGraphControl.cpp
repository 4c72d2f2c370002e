// The large EQ graph's pointer: points are selected, dragged, reset with Ctrl, made dynamic with the right button,
// added and removed by double clicks and widened by the wheel.
#include <cmath>

#include "DrawEq.h"
#include "EqControls.h"
#include "kit/graphics/IGraphics.h"

namespace levora {

namespace {
// The band a point stands for inside a copy of its EQ.
eq::Band* PointBand(const ViewModel& vm, eq::State& state, int point)
{
  // Points from 8 on index keyedBands, so point 10 is entry 2, whose band field gives the slot
  // inside that other track's EQ. The state must therefore be the one fetched for the same point.
  // The result points into that copy, so it must not outlive it, and a change counts only once the
  // copy is applied.
  if (point < 0) return nullptr;
  if (point < eq::kBandCount) return &state.bands[point];
  const size_t n = size_t(point - eq::kBandCount);
  if (n >= vm.keyedBands.size()) return nullptr;
  const int b = vm.keyedBands[n].band;
  return b >= 0 && b < eq::kBandCount ? &state.bands[b] : nullptr;
}
}  // namespace

EqGraphControl::EqGraphControl(const ui::Rect& r, Editor& e) : GsControl(r), editor(&e) {}

ui::EqGraphFrame EqGraphControl::Frame() const { return {layoutRect, ui::EqGraphRangeDb(editor->Model())}; }

void EqGraphControl::Select(int32_t point)
{
  // Returning early on an unchanged selection keeps repeated presses on one point from running the
  // panel visibility pass again.
  if (point == editor->selectedBand) return;
  editor->selectedBand = point;
  editor->ApplyPanelVisibility();
}

void EqGraphControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  const ViewModel& vm = editor->Model();
  const ui::EqGraphFrame frame = Frame();
  const ui::EqPointHit hit = ui::HitTestPoint(vm, frame, x, y);
  eq::State state = EqTabs::StateFor(vm, hit.point);
  eq::Band* band = PointBand(vm, state, hit.point);

  if (mod.R) {
    if (!band) return;
    band->SetDynamic(!band->dynamic);
    Select(hit.point);
    editor->ApplyPointState(hit.point, state);
    return;
  }
  if (mod.C && mod.L) {
    // With no drag point, the moves that follow this press find no band in OnMouseDrag and leave
    // the reset value alone.
    dragPoint = -1;
    if (!band) return;
    ui::ResetBandValue(*band, hit.ring || hit.rangeHandle);
    Select(hit.point);
    editor->ApplyPointState(hit.point, state);
    return;
  }
  // A press on empty graph stores -1, which the Select call below turns into a cleared selection.
  dragPoint = band ? hit.point : -1;
  dragOnHandle = hit.ring || hit.rangeHandle;
  dragOnRing = hit.ring;
  Select(dragPoint);
  if (band) {
    dragDX = dragDY = 0.0f;
    start = {};
    start.x = frame.XOf(band->frequencyHz);
    // This has to be the level of the marker that was pressed, because DragBand subtracts the
    // pointer's travel from it. Types without gain sit on the 0 dB line, as in HitTestPoint.
    start.gain = hit.rangeHandle ? band->PeakGainDb() : band->HasGain() ? band->gainDb : 0.0f;
    start.range = band->rangeDb;
    start.onRing = dragOnRing;
    start.onHandle = hit.rangeHandle;
  }
  SetDirty(false);
}

void EqGraphControl::OnMouseUp(float, float, const IMouseMod&)
{
  dragPoint = -1;
  SetDirty(false);
}

void EqGraphControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  const ViewModel& vm = editor->Model();
  eq::State state = EqTabs::StateFor(vm, dragPoint);
  eq::Band* band = PointBand(vm, state, dragPoint);
  if (!band) return;
  const float fine = mod.S ? 0.15f : 1.0f;
  // Travel is summed since the press and DragBand works from the start values, so rounding to 0.1
  // dB cannot swallow a slow move. Shift scales only the new step: 20 units add 3, and pressing it
  // in the middle of a drag causes no jump.
  dragDX += dX * fine;
  dragDY += dY * fine;
  ui::DragBand(*band, Frame(), start, dragDX, dragDY);
  editor->ApplyPointState(dragPoint, state);
}

void EqGraphControl::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  if (mod.R) return;
  const ViewModel& vm = editor->Model();
  const ui::EqGraphFrame frame = Frame();
  const ui::EqPointHit hit = ui::HitTestPoint(vm, frame, x, y);
  dragPoint = -1;
  if (hit.point >= 0) {
    eq::State state = EqTabs::StateFor(vm, hit.point);
    eq::Band* band = PointBand(vm, state, hit.point);
    if (!band) return;
    *band = eq::Band{};
    Select(-1);
    editor->ApplyPointState(hit.point, state);
    return;
  }
  // A new band goes into the viewed track's own EQ, even while a keyed point is selected, hence
  // the commit for the viewed EQ instead of ApplyPointState.
  eq::State state = vm.eqState;
  const int added = ui::AddBandAt(state, frame, x, y);
  if (added < 0) return;
  Select(added);
  editor->CommitViewedEq(state);
}

void EqGraphControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  const ViewModel& vm = editor->Model();
  int32_t point = ui::HitTestPoint(vm, Frame(), x, y).point;
  // Away from every point the wheel acts on the selected one; with none selected PointBand gives
  // null and nothing happens.
  if (point < 0) point = editor->selectedBand;
  eq::State state = EqTabs::StateFor(vm, point);
  eq::Band* band = PointBand(vm, state, point);
  if (!band || (point < eq::kBandCount && !band->used)) return;
  ui::WheelBandQ(*band, d, mod.S);
  editor->ApplyPointState(point, state);
}

void EqGraphControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  GsControl::OnMouseOver(x, y, mod);
  const ui::EqPointHit hit = ui::HitTestPoint(editor->Model(), Frame(), x, y);
  const bool handle = hit.ring || hit.rangeHandle;
  if (hit.point == hoverPoint && handle == hoverHandle) return;
  hoverPoint = hit.point;
  hoverHandle = handle;
  SetDirty(false);
}

void EqGraphControl::OnMouseOut()
{
  GsControl::OnMouseOut();
  hoverPoint = -1;
  SetDirty(false);
}

void EqGraphControl::Draw(IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  const ViewModel& vm = editor->Model();
  // The dragged point keeps the focus even when the pointer runs ahead of its marker or crosses
  // another one.
  const int32_t focus = dragPoint >= 0 ? dragPoint : hoverPoint;
  const bool rangeEdit = dragPoint >= 0 ? dragOnHandle : hoverHandle;
  nvgSave(vg);
  const ui::EqGraphPicture picture = ui::BuildEqGraphPicture(vm, layoutRect, true, editor->selectedBand, focus);
  ui::DrawEqGraph(vg, picture, vm, editor->selectedBand, focus);
  if (EqTabs::IsOn(vm, focus))
    if (const eq::Band* band = EqTabs::BandFor(vm, focus)) ui::DrawEqBandBubble(vg, picture.frame, *band, rangeEdit);
  nvgRestore(vg);
}

}  // namespace levora
