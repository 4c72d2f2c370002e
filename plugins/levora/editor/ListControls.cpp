// The controls over lists of instances (mixer, session list, pink map), the view tabs, the page background and the
// overlays, and the corner resizer.
#include <algorithm>
#include <cmath>

#include "Controls.h"
#include "Draw.h"
#include "DrawEq.h"
#include "ValueText.h"
#include "kit/graphics/IGraphics.h"

namespace levora {

namespace {
NVGcontext* VG(IGraphics& g) { return g.GetDrawContext(); }
}  // namespace

// ---- mixer ---------------------------------------------------------------------------------------------------------

MixerControl::MixerControl(const ui::Rect& r, Editor& e) : GsControl(r), editor(&e) {}

// Worked out from the current window size on each call, because the master view can be resized.
// Before the control is attached to a UI, the rectangle from construction serves instead.
ui::Rect MixerControl::Area() const
{
  if (!GetUI()) return layoutRect;
  return ui::ComputeMainLayout(float(GetUI()->Width()), float(GetUI()->Height())).mixer;
}

// Finds the strip whose sub-rectangle holds the point and returns its index in the strips list,
// not its slot, or -1. Note the argument order: dx and w first, then dy and h, all relative to the
// strip's top left corner. Strips are 76 apart and shifted left by scroll: with scroll 38, strip 1
// starts at 38, so a point 100 into the area is 62 into that strip. The test against the area
// first keeps parts scrolled out of view from being hit.
int MixerControl::StripAt(float x, float y, float dx, float w, float dy, float h) const
{
  const ui::Rect a = Area();
  if (!a.Contains(x, y)) return -1;
  const size_t n = editor->Model().strips.size();
  for (size_t i = 0; i < n; ++i) {
    const float left = a.x + 76.0f * float(i) - scroll;
    if (x >= left + dx && x < left + dx + w && y >= a.y + dy && y < a.y + dy + h) return int(i);
  }
  return -1;
}

int MixerControl::StripHeaderAt(float x, float y) const { return StripAt(x, y, 2, 71, 2, 32); }
// The fader zone starts 86 below the top and ends 88 above the bottom, so it grows with the window
// while the fields above and below keep their size.
int MixerControl::StripFaderAt(float x, float y) const { return StripAt(x, y, 10, 56, 86, Area().h - 174); }
int MixerControl::StripPinkMixAt(float x, float y) const { return StripAt(x, y, 8, 60, Area().h - 34, 18); }

void MixerControl::ClampScroll()
{
  // Ten strips are 760 wide; in an area of 520 the scroll range is 240. When all strips fit, the
  // range is 0 and the scroll returns to the left edge.
  const float range = std::max(76.0f * float(editor->Model().strips.size()) - Area().w, 0.0f);
  scroll = std::clamp(scroll, 0.0f, range);
}

// Takes an index into the strips list, which must be valid, and turns it into a registry slot. A
// strip whose slot isn't valid is passed over silently, as in the two request methods below.
void MixerControl::SendParam(int strip, int index, float value)
{
  const int32_t slot = editor->Model().strips[size_t(strip)].slot;
  if (ValidSlot(slot)) editor->Reg().RequestParam(slot, index, value);
}

void MixerControl::RequestLevelPlane(int strip, float db)
{
  const int32_t slot = editor->Model().strips[size_t(strip)].slot;
  if (!ValidSlot(slot)) return;
  InstanceSlot& s = editor->Reg().slots[slot];
  // The value is stored before the flag, so a reader that sees the flag set finds this value or a
  // newer one. Swapping the two stores could hand it the previous value.
  s.levelPlaneRequestValue.store(std::clamp(db, -15.0f, 15.0f));
  s.levelPlaneRequest.store(1);
}

// Takes a fraction from 0 to 1, whereas the strip records hold percent; callers divide by 100.
void MixerControl::RequestPinkMix(int strip, float fraction)
{
  const int32_t slot = editor->Model().strips[size_t(strip)].slot;
  if (!ValidSlot(slot)) return;
  InstanceSlot& s = editor->Reg().slots[slot];
  s.pinkMixRequestValue.store(std::clamp(fraction, 0.0f, 1.0f));
  s.pinkMixRequest.store(1);
}

void MixerControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // Each press starts without a grab, so the early returns below can't leave a fader from an
  // earlier press attached to the mouse.
  faderSlot = pinkSlot = -1;
  const ui::Rect a = Area();
  const std::vector<StripRecord>& strips = editor->Model().strips;
  // Ctrl with the left button resets a fader to 0 or the pink mix to 100 %. It is tested before
  // the header can open a track, and it never starts a drag or toggles a button.
  const bool reset = mod.C && mod.L;
  if (const int h = StripHeaderAt(x, y); h >= 0 && !reset) {
    editor->OpenTrackFromMixer(strips[size_t(h)].slot);
    return;
  }
  if (reset) {
    if (const int f = StripFaderAt(x, y); f >= 0)
      RequestLevelPlane(f, 0.0f);
    else if (const int p = StripPinkMixAt(x, y); p >= 0)
      RequestPinkMix(p, 1.0f);
    scrollDrag = false;
    SetDirty(false);
    return;
  }
  // The lowest 10 units of the area act as a scroll bar. The flag is set before the button and
  // fader tests because both give way to it.
  scrollDrag = a.Contains(x, y) && y >= a.y + a.h - 10;
  struct Button {
    float dx, dy, w, h;
    int param;
  } buttons[3] = {{11, 39, 24, 18, kMute}, {41, 39, 24, 18, kSolo}, {8, 62, 60, 20, kBypass}};
  for (const Button& b : buttons) {
    const int i = StripAt(x, y, b.dx, b.w, b.dy, b.h);
    if (i < 0) continue;
    if (!scrollDrag) {
      const StripRecord& s = strips[size_t(i)];
      // The request is the opposite of the state in the model, so a click always toggles what the
      // strip record last reported. Bypass takes its state from silenced.
      const bool on = b.param == kMute ? s.mute : b.param == kSolo ? s.solo : s.silenced;
      SendParam(i, b.param, on ? 0.0f : 1.0f);
    }
    SetDirty(false);
    return;
  }
  if (scrollDrag) return;
  if (const int f = StripFaderAt(x, y); f >= 0) {
    // The slot is kept rather than the index, as the list may change during the drag; OnMouseDrag
    // looks the index up again each time.
    faderSlot = strips[size_t(f)].slot;
    faderValue = strips[size_t(f)].levelPlane;
  } else if (const int p = StripPinkMixAt(x, y); p >= 0) {
    pinkSlot = strips[size_t(p)].slot;
    pinkValue = strips[size_t(p)].pinkMixPercent;
  }
}

void MixerControl::OnMouseUp(float, float, const IMouseMod&)
{
  faderSlot = pinkSlot = -1;
  scrollDrag = false;
  SetDirty(false);
}

void MixerControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  const ui::Rect a = Area();
  const std::vector<StripRecord>& strips = editor->Model().strips;
  // Gives -1 once the grabbed slot has left the list, and the drag then changes no value.
  auto indexOf = [&](int32_t slot) {
    for (size_t i = 0; i < strips.size(); ++i)
      if (strips[i].slot == slot) return int(i);
    return -1;
  };
  if (scrollDrag) {
    // Works like a scroll bar: dragging across the full width moves by the full length of the
    // content. With ten strips in an area of 520, a drag of 52 scrolls by 76, one strip.
    scroll += 76.0f * float(strips.size()) * dX / std::max(a.w, 1.0f);
    ClampScroll();
  } else if (const int f = indexOf(faderSlot); f >= 0) {
    // The travel of a.h - 198 covers the whole 30 dB, and moving up raises the level because dY is
    // negative then. With a.h = 498, 10 units make 1 dB, or 0.12 dB with Shift. The unrounded
    // value stays in faderValue and just the request is rounded to 0.1, so slow movements add up
    // instead of being lost.
    faderValue = std::clamp(faderValue - dY * 30.0f / std::max(a.h - 198.0f, 1.0f) * (mod.S ? 0.12f : 1.0f), -15.0f, 15.0f);
    RequestLevelPlane(f, std::round(faderValue * 10.0f) / 10.0f);
  } else if (const int p = indexOf(pinkSlot); p >= 0) {
    // Right and up both raise the mix; 60 units, the width of the field, cover 0 to 100 %. As with
    // the fader, the unrounded value is carried on.
    pinkValue = std::clamp(pinkValue + (dX - dY) * 100.0f / 60.0f * (mod.S ? 0.12f : 1.0f), 0.0f, 100.0f);
    RequestPinkMix(p, std::round(pinkValue) / 100.0f);
  }
  SetDirty(false);
}

void MixerControl::OnMouseDblClick(float x, float y, const IMouseMod&)
{
  if (const int f = StripFaderAt(x, y); f >= 0)
    RequestLevelPlane(f, 0.0f);
  else if (const int p = StripPinkMixAt(x, y); p >= 0)
    RequestPinkMix(p, 1.0f);
}

void MixerControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  // Only the direction counts for the fader and the pink mix: one step per event, finer with
  // Shift. Scrolling further down uses the amount, one strip per unit of d. Steps start from the
  // model's value, and RequestLevelPlane keeps the level within -15 to 15.
  const float e = d > 0 ? 1.0f : -1.0f;
  const std::vector<StripRecord>& strips = editor->Model().strips;
  if (const int f = StripFaderAt(x, y); f >= 0)
    RequestLevelPlane(f, strips[size_t(f)].levelPlane + e * (mod.S ? 0.1f : 0.5f));
  else if (const int p = StripPinkMixAt(x, y); p >= 0)
    RequestPinkMix(p, std::clamp(strips[size_t(p)].pinkMixPercent + e * (mod.S ? 1.0f : 5.0f), 0.0f, 100.0f) / 100.0f);
  else {
    scroll -= 76.0f * d;
    ClampScroll();
  }
  SetDirty(false);
}

void MixerControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  hoverFader = StripFaderAt(x, y);
  hoverHeader = StripHeaderAt(x, y);
  const ui::Rect a = Area();
  // The badge band spans the strip's full width, 65 above the bottom and 20 high. The popup gets
  // the same rectangle as its anchor, so the numbers here and below have to change together.
  const int badge = StripAt(x, y, 0, 76, a.h - 65, 20);
  if (badge >= 0)
    editor->ShowOverlapPopup(editor->Model().strips[size_t(badge)].slot,
                             {a.x + 76.0f * float(badge) - scroll, a.y + a.h - 65, 76, 20});
  else
    editor->ShowOverlapPopup(-1, layoutRect);
  SetDirty(false);
}

void MixerControl::OnMouseOut()
{
  IControl::OnMouseOut();
  hoverHeader = hoverFader = -1;
  editor->ShowOverlapPopup(-1, layoutRect);
}

void MixerControl::Draw(IGraphics& g)
{
  // The strip count and the window size can change without a mouse event, so the scroll is limited
  // again before drawing.
  ClampScroll();
  // Works on a copy so that the grabbed strip can show the local drag value, while the model may
  // still hold the one from before the request.
  std::vector<StripRecord> strips = editor->Model().strips;
  for (StripRecord& s : strips) {
    if (s.slot == faderSlot) s.levelPlane = faderValue;
    if (s.slot == pinkSlot) s.pinkMixPercent = pinkValue;
  }
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawMixerStrips(vg, Area(), strips, scroll, GetMouseIsOver() ? hoverFader : -1, GetMouseIsOver() ? hoverHeader : -1);
  nvgRestore(vg);
}

// ---- session list and pink map -----------------------------------------------------------------------------------

SessionListControl::SessionListControl(const ui::Rect& r, Editor& e) : GsControl(r), editor(&e) {}

// Rows are 20 high and only whole rows count. With a height of 90 four rows are visible; at
// firstRow 3 an offset of 45 gives row 5, while 85 falls in the cut-off fifth row and gives -1.
// Floor matters above the list, where a plain cast would turn a small negative offset into row 0.
int SessionListControl::RowAt(float y) const
{
  const int visible = std::max(int(layoutRect.h / 20.0f), 1);
  const int k = int(std::floor((y - layoutRect.y) / 20.0f));
  const int r = firstRow + k;
  const int rows = int(editor->Model().sessionSlots.size());
  return k >= 0 && r >= 0 && r < rows && r < firstRow + visible ? r : -1;
}

void SessionListControl::OnMouseDown(float, float y, const IMouseMod& mod)
{
  if (mod.R) return;
  const int r = RowAt(y);
  if (r < 0) return;
  const int32_t slot = editor->Model().sessionSlots[size_t(r)];
  editor->ViewSlot(slot);
  // Tab 0 is EQ in TabAt, so a click on a row shows that instance and leaves the session tab.
  editor->Eng().trackTab = 0;
  editor->ApplyPanelVisibility();
}

void SessionListControl::OnMouseWheel(float, float, const IMouseMod&, float d)
{
  const int visible = std::max(int(layoutRect.h / 20.0f), 1);
  const int rows = int(editor->Model().sessionSlots.size());
  // Moves one row per event, whatever the size of d. The inner max keeps the upper limit at 0 when
  // all rows fit, as clamp needs limits in order.
  firstRow = std::clamp(firstRow + (d > 0 ? -1 : 1), 0, std::max(rows - visible, 0));
  SetDirty(false);
}

void SessionListControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  hoverRow = RowAt(y);
  if (hoverRow >= 0)
    editor->ShowOverlapPopup(editor->Model().sessionSlots[size_t(hoverRow)],
                             {layoutRect.x, layoutRect.y + 20.0f * float(hoverRow - firstRow), layoutRect.w, 20});
  else
    editor->ShowOverlapPopup(-1, layoutRect);
}

void SessionListControl::OnMouseOut()
{
  IControl::OnMouseOut();
  hoverRow = -1;
  editor->ShowOverlapPopup(-1, layoutRect);
}

void SessionListControl::Draw(IGraphics& g)
{
  const int visible = std::max(int(layoutRect.h / 20.0f), 1);
  // Drawing counts sessionRows while RowAt indexes sessionSlots; the two must match in length and
  // order for a click to reach the row under it.
  firstRow = std::clamp(firstRow, 0, std::max(int(editor->Model().sessionRows.size()) - visible, 0));
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawSessionList(vg, layoutRect, editor->Model(), firstRow);
  nvgRestore(vg);
}

PinkMapControl::PinkMapControl(const ui::Rect& r, Editor& e) : GsControl(r), editor(&e) {}

void PinkMapControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  const ViewModel& vm = editor->Model();
  const int n = int(vm.overlapRows.size());
  // Without rows there is nothing to open, and the row height below divides by n.
  if (mod.R || n < 1) return;
  const ui::Rect& R = layoutRect;
  // Must be the same row height that ListRowCount uses, or the clicked row drifts away from the
  // count of visible rows.
  const float rh = std::clamp((R.h - 16) / float(n), 15.0f, 20.0f);
  const int v = R.ListRowCount(n);
  // Labels take 104 on the left, and 12 more are set aside when not all rows fit; the rest is
  // shared by 28 bands. At a width of 708 with all rows visible, a band is about 21.6 wide, so x =
  // 200 from the left falls in band 4.
  const float cw = (R.w - 104 - (v < n ? 12.0f : 0.0f)) / 28.0f;
  if (x < R.x + 104 || y < R.y || cw <= 0.0f) return;
  const int b = int(std::floor((x - R.x - 104) / cw));
  const int k = int(std::floor((y - R.y) / rh));
  const int r = k + firstRow;
  if (b < 0 || b > 27 || k >= v || r >= n) return;
  // Cells without an overlap don't react. What is passed on is the row in overlapRows, with the
  // scroll already added, and not a slot.
  if (!vm.overlapRows[size_t(r)].overlapBands[size_t(b)]) return;
  editor->OpenPinkMapTrack(r, b);
}

void PinkMapControl::OnMouseWheel(float, float, const IMouseMod&, float d)
{
  const int n = int(editor->Model().overlapRows.size());
  firstRow = std::clamp(firstRow + (d > 0 ? -1 : 1), 0, std::max(n - layoutRect.ListRowCount(n), 0));
  SetDirty(false);
}

void PinkMapControl::Draw(IGraphics& g)
{
  const int n = int(editor->Model().overlapRows.size());
  // The row list may have shrunk or the rectangle grown since the last wheel event, so the first
  // row is limited again here.
  firstRow = std::clamp(firstRow, 0, std::max(n - layoutRect.ListRowCount(n), 0));
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawPinkMap(vg, layoutRect, editor->Model(), firstRow);
  nvgRestore(vg);
}

// ---- tabs ----------------------------------------------------------------------------------------------------------

TabsControl::TabsControl(const ui::Rect& r, Editor& e) : GsControl(r), editor(&e) {}

// The tab numbers don't follow the order on screen: SESSION stands last but is number 1. Each zone
// reaches from 6 before the label to 9 after it, which leaves 3 dead units between neighbours: EQ
// covers -4 to 34.2 from the left edge and PHASE begins at 37.2. A position outside the zones
// gives -1.
int TabsControl::TabAt(float x) const
{
  static const std::pair<int, const char*> kTabs[3] = {{0, "EQ"}, {2, "PHASE"}, {1, "SESSION"}};
  float cx = layoutRect.x + 2;
  for (const auto& [tab, label] : kTabs) {
    // Saira 11.5 with spacing 2.2: about 11.6 units per character.
    const float w = float(std::string(label).size()) * 11.6f;
    if (x >= cx - 6 && x < cx + w + 9) return tab;
    cx += w + 18;
  }
  return -1;
}

void TabsControl::OnMouseDown(float x, float, const IMouseMod& mod)
{
  if (mod.R) return;
  const int tab = TabAt(x);
  if (tab < 0) return;
  editor->Eng().trackTab = tab;
  editor->ApplyPanelVisibility();
  SetDirty(false);
}

void TabsControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  const int tab = TabAt(x);
  // Redraws when the pointer reaches another tab, not on each move.
  if (tab != hovered) {
    hovered = tab;
    SetDirty(false);
  }
}

void TabsControl::Draw(IGraphics& g)
{
  const int tab = editor->Eng().trackTab;
  // The note is empty unless the session tab is open or the EQ tab has keyed partners; three of
  // them give "UNMASK 3".
  std::string note;
  if (tab == 1) note = "APPLIED";
  if (tab == 0 && editor->Model().keyedPartnerCount != 0)
    note = "UNMASK " + std::to_string(editor->Model().keyedPartnerCount);
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawViewTabs(vg, layoutRect.x, layoutRect.y + layoutRect.h / 2, tab, GetMouseIsOver() ? hovered : -1, note);
  nvgRestore(vg);
}

// ---- page and overlays -------------------------------------------------------------------------------------------

BackgroundControl::BackgroundControl(Editor& e, std::string version_)
: GsControl({0, 0, float(ui::kTrackWidth), float(ui::kTrackHeight)}), editor(&e), version(std::move(version_))
{
  SetIgnoreMouse(true);
}

void BackgroundControl::Draw(IGraphics& g)
{
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  const int mode = editor->ViewMode();
  if (mode == ui::kMasterView) {
    ui::DrawMasterPage(vg, ui::ComputeMainLayout(float(g.Width()), float(g.Height())), editor->Model(), version);
  } else if (mode == ui::kEqView) {
    ui::DrawEqPage(vg, editor->Model(), version);
  } else {
    // The track page shows the zoom proposed during a corner drag. The value is 0 when no drag is
    // running or when the resizer is of another type.
    auto* resizer = dynamic_cast<CornerResizer*>(g.GetCornerResizer());
    ui::DrawTrackPage(vg, editor->Model(), version, resizer ? resizer->pendingZoom : 0.0f);
  }
  nvgRestore(vg);
}

HintControl::HintControl(Editor& e) : GsControl({0, 0, 1, 1}), editor(&e) { SetIgnoreMouse(true); }

// Places the box 6 below the anchor with right edges aligned, then pushes it back to stay 8 inside
// the window. An anchor at 600, 22 of 96 x 28 gives x = 446, y = 56. The height depends on how the
// text wraps at 230, so the drawing context is needed for measuring. The max calls keep the upper
// limit from falling below 8 in a small window.
ui::Rect HintControl::Box(float W, float H, NVGcontext* vg) const
{
  const Notice& n = editor->notice;
  const float h = std::ceil(ui::TextBoxHeight(vg, 230, n.text, 12.5f, 1.2f)) + 14;
  float x = n.anchor.x + n.anchor.w - 250, y = n.anchor.y + n.anchor.h + 6;
  x = std::clamp(x, 8.0f, std::max(W - 8 - 250, 8.0f));
  y = std::clamp(y, 8.0f, std::max(H - 8 - h, 8.0f));
  return {x, y, 250, h};
}

void HintControl::Draw(IGraphics& g)
{
  if (!editor->notice.visible) return;
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawNotice(vg, Box(float(g.Width()), float(g.Height()), vg), editor->notice.text);
  nvgRestore(vg);
}

OverlapPopupControl::OverlapPopupControl(Editor& e) : GsControl({0, 0, 1, 1}), editor(&e) { SetIgnoreMouse(true); }

void OverlapPopupControl::Draw(IGraphics& g)
{
  const OverlapPopupState& p = editor->overlapPopup;
  // A slot without an entry, such as the -1 that the lists pass when nothing is hovered, draws
  // nothing.
  const auto it = editor->Model().overlapInfo.find(p.slot);
  if (!p.visible || it == editor->Model().overlapInfo.end()) return;
  const float W = float(g.Width()), H = float(g.Height());
  // One line of 19 per partner and at least one line even without partners; three partners give
  // 103. If that doesn't fit below the anchor, the popup goes above it, and the clamp has the last
  // word.
  const float h = float(std::max<size_t>(it->second.partners.size(), 1)) * 19 + 46;
  float y = p.anchor.y + p.anchor.h + 4;
  if (y + h > H - 8) y = p.anchor.y - 4 - h;
  const float x = std::clamp(p.anchor.x, 8.0f, std::max(W - 8 - 300, 8.0f));
  y = std::clamp(y, 8.0f, std::max(H - 8 - h, 8.0f));
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawOverlapPopup(vg, {x, y, 300, h}, it->second);
  nvgRestore(vg);
}

AboutOverlayControl::AboutOverlayControl(Editor& e) : GsControl({0, 0, 1, 1}), editor(&e) {}

// Unlike the hint and the popup, this overlay takes the mouse. A click on the link opens the
// address and keeps the page; a click anywhere else sets the page back to 0.
void AboutOverlayControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  if (!GetUI()) return;
  if (ui::AboutLinkRect(float(GetUI()->Width()), float(GetUI()->Height())).Contains(x, y)) {
    editor->OpenWebAddress();
    return;
  }
  editor->aboutPage = 0;
  editor->ApplyPanelVisibility();
}

void AboutOverlayControl::Draw(IGraphics& g)
{
  ui::AboutTexts t;
  t.version = kVersionText;
  t.build = kBuildText;
  t.address = editor->webAddress;
  t.lines = editor->AboutLines();
  NVGcontext* vg = VG(g);
  nvgSave(vg);
  ui::DrawAboutPage(vg, float(g.Width()), float(g.Height()), t);
  nvgRestore(vg);
}

// ---- corner resizer ------------------------------------------------------------------------------------------------

CornerResizer::CornerResizer(const iplug::igraphics::IRECT& bounds, std::function<int()> viewMode_,
                             std::function<void(float)> setScale_)
: ICornerResizerControl(bounds, 22.0f), viewMode(std::move(viewMode_)), setScale(std::move(setScale_))
{
}

// Passes the new scale to the callback first, then applies it to the window. Width and height are
// handed back unchanged, so the scale alone is altered.
void CornerResizer::ResetScale()
{
  setScale(1.0f);
  if (GetUI()) GetUI()->Resize(GetUI()->Width(), GetUI()->Height(), 1.0f);
}

// The view mode decides what the corner does: nothing in the EQ view, whose size is fixed, a
// change of window size through the base class in the master view, and a zoom in the track view.
// Clearing zooming first makes the drag and release handlers take the right branch.
void CornerResizer::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  zooming = false;
  const int mode = viewMode();
  if (mode == ui::kEqView) return;
  if (mode == ui::kMasterView) {
    SetMode(iplug::igraphics::EUIResizerMode::Size);
    ICornerResizerControl::OnMouseDown(x, y, mod);
    return;
  }
  if (mod.C && mod.L) {
    ResetScale();
    return;
  }
  if (!GetUI()) return;
  zooming = true;
  startScale = GetUI()->GetDrawScale();
  accumX = accumY = 0.0f;
  // From here on the zoom is merely proposed and shown; the window keeps its size until OnMouseUp.
  pendingZoom = startScale;
  GetUI()->SetAllControlsDirty();
}

void CornerResizer::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (!zooming) {
    if (viewMode() == ui::kMasterView) ICornerResizerControl::OnMouseDrag(x, y, dX, dY, mod);
    return;
  }
  if (!GetUI()) return;
  const float scale = GetUI()->GetDrawScale();
  // Mouse steps arrive in unscaled units and ProposedZoom wants scaled pixels: at scale 1.5 a step
  // of 10 counts as 15. The scale holds still meanwhile, since Resize comes at the release.
  accumX += dX * scale;
  accumY += dY * scale;
  pendingZoom = ui::ProposedZoom(startScale, float(GetUI()->Width()), float(GetUI()->Height()), accumX, accumY);
  GetUI()->SetAllControlsDirty();
}

void CornerResizer::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  if (!zooming) {
    if (viewMode() == ui::kMasterView) ICornerResizerControl::OnMouseUp(x, y, mod);
    return;
  }
  zooming = false;
  // The proposal is copied and cleared before the redraw, so that the track page stops showing it.
  const float f = pendingZoom;
  pendingZoom = 0.0f;
  if (!GetUI()) return;
  // Proposals come in steps of 0.05, so a difference under 0.005 is rounding noise and needs no
  // resize.
  if (f >= 1.0f && std::fabs(f - GetUI()->GetDrawScale()) >= 0.005f) {
    setScale(f);
    GetUI()->Resize(GetUI()->Width(), GetUI()->Height(), f);
  }
  GetUI()->SetAllControlsDirty();
}

void CornerResizer::OnMouseDblClick(float, float, const IMouseMod&)
{
  if (viewMode() == ui::kTrackView) ResetScale();
}

}  // namespace levora
