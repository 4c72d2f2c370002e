// Pointer, wheel, key and text-entry handling of the editor: presses go to the topmost hit region, drags move the
// value their press started.
#include <algorithm>
#include <cmath>

#include "Duovex.h"
#include "MainView.h"
#include "shared/ui/CNumbers.h"

namespace kelvara::ui {

// Turns pointer, wheel, key and text input into changes of the engine, the presets and the view's
// own state, and marks the view dirty so the next frame shows them. A press clears any old drag
// and runs the action of the region it hits; OnMouseDrag and OnMouseUp then work from the
// DragState until the release clears it. Text entry works in two steps: trimEntry,
// namingFilterPreset and renameBank hold what the text is for until OnTextEntryCompletion reads
// them.
void MainView::OnMouseDown(float x, float y, const ig::IMouseMod& mod)
{
  SetDirty(false);  // whatever the press changes shows in the next frame
  ClearDrag();
  // The press that closes the settings is used up, so it does not also trigger what lies beneath.
  // The trim popover below follows the same rule, and with both open one press closes just the
  // settings.
  if (settingsOpen && !settingsRect.Contains(x, y)) {
    settingsOpen = 0;
    return;
  }
  if (trimPopoverRow >= 0 && !trimPopoverRect.Contains(x, y)) {
    trimPopoverRow = -1;
    return;
  }
  for (size_t i = hitRegions.size(); i-- > 0;) {
    if (!hitRegions[i].rect.Contains(x, y)) continue;
    // Copied first: an action may lead to a redraw that rebuilds the list under it.
    HitAction action = hitRegions[i].action;
    // A region with an empty action still swallows the press, so nothing drawn under it reacts.
    if (action) action(x, y, mod);
    return;
  }
}

void MainView::OnMouseDrag(float x, float y, float, float, const ig::IMouseMod& mod)
{
  CompareEngine& engine = plug->Engine();
  const double fine = mod.S ? 0.1 : 1.0;
  if (drag.mode != kDragNone) SetDirty(false);
  switch (drag.mode) {
    case kDragNone: return;
    case kDragTrim:
      // The value is worked out from the start of the press, not added up per event. Dividing by
      // scale gives design units: 32 units up add 3, or 0.3 with Shift.
      engine.SetTrim(drag.target == 1, drag.startValue + double(drag.startPos - y) * 0.09375 / scale * fine);
      return;
    case kDragSourceTrim:
      engine.SetFileTrim(size_t(drag.target), drag.startValue + double(drag.startPos - y) * 0.08 / scale * fine);
      return;
    default: break;
  }
  drag.lastX = x;
  const float width = drag.area.R - drag.area.L;
  // A range drag changes no cue here; OnMouseUp sets it. The width test keeps the division from a
  // zero divisor.
  if (drag.mode == kDragCueMarker && drag.target >= 0 && drag.target < 4 && width > 0.f) {
    const double f = std::clamp(double(x - drag.area.L) / width, 0.0, 1.0);
    engine.cues[size_t(drag.target)] = std::max(0.0, drag.base + f * drag.span);
  } else if (drag.mode == kDragBandEdge && drag.target >= 0 && drag.target < 5) {
    ListeningFilterSettings s = engine.filter;
    const size_t k = size_t(drag.target);
    const double f = XToFrequency(drag.area, x);
    // Neighbouring edges stay at least a factor of 1.26 apart, about a third of an octave: between
    // edges at 200 and 800 Hz this one can move from 252 to about 635 Hz.
    const double lower = k == 0 ? 25.0 : s.edges[k - 1] * 1.26;
    const double upper = k == 4 ? 16000.0 : s.edges[k + 1] / 1.26;
    // Neighbours that leave no room (a loaded preset may hold such edges) keep the edge where it is.
    if (lower > upper) return;
    s.edges[k] = f > upper ? upper : f < lower ? lower : f;
    SetFilterAndEdges(s);
  }
}

void MainView::OnMouseUp(float x, float, const ig::IMouseMod&)
{
  if (drag.mode != kDragNone) SetDirty(false);
  if (drag.mode == kDragTimelineRange) {
    CompareEngine& engine = plug->Engine();
    const float width = drag.area.R - drag.area.L;
    const double fs = width > 0.f ? std::clamp(double(drag.startPos - drag.area.L) / width, 0.0, 1.0) : 0.0;
    const double fe = width > 0.f ? std::clamp(double(x - drag.area.L) / width, 0.0, 1.0) : 0.0;
    const double ts = std::max(0.0, drag.base + fs * drag.span);
    const double te = std::max(0.0, drag.base + fe * drag.span);
    // Less than 5 design units of travel counts as a click and seeks to the release point: base
    // 60, span 90 and a release at mid-width give 105 s. Live input seeks at any distance and sets
    // no range.
    if (std::fabs(x - drag.startPos) < 5.f * scale || plug->LiveInput()) {
      if (plug->LiveInput())
        engine.PostSeekB(te + drag.extra);
      else
        engine.PostSeek(te);
    } else {
      // Ordering the ends makes a drag to the left set the same range as one to the right.
      engine.SetCueRange(true, std::min(ts, te), std::max(ts, te));
    }
  }
  ClearDrag();
}

void MainView::OnMouseDblClick(float x, float y, const ig::IMouseMod&)
{
  SetDirty(false);
  CompareEngine& engine = plug->Engine();
  if (trimPopoverRow >= 0 && trimPopoverRect.Contains(x, y)) {
    engine.SetFileTrim(size_t(trimPopoverRow), 0.0);
    // Ends a drag that the press may have started, so further movement does not overwrite the
    // reset.
    ClearDrag();
    return;
  }
  for (int side = 0; side < 2; ++side) {
    if (trimRects[size_t(side)].GetPadded(4.f * scale).Contains(x, y) || trimValueRects[size_t(side)].Contains(x, y)) {
      engine.SetTrim(side == 1, 0.0);
      ClearDrag();
      trimEntry = -1;
      return;
    }
  }
}

void MainView::OnMouseWheel(float x, float y, const ig::IMouseMod&, float delta)
{
  SetDirty(false);
  CompareEngine& engine = plug->Engine();
  const double step = delta > 0.f ? 0.1 : -0.1;
  if (trimPopoverRow >= 0 && trimPopoverRect.Contains(x, y)) {
    engine.SetFileTrim(size_t(trimPopoverRow), engine.FileTrimDb(size_t(trimPopoverRow)) + step);
  } else if (trimRects[0].Contains(x, y)) {
    engine.SetTrim(false, engine.trimA + step);
  } else if (trimRects[1].Contains(x, y)) {
    engine.SetTrim(true, engine.trimB + step);
  } else if (sourcesListRect.Contains(x, y)) {
    const int count = int(engine.rows.size());
    // The list shows eight rows, so with 12 rows the top one ranges from 0 to 4, and with eight or
    // fewer it stays at 0.
    listTop = std::clamp(listTop + (delta > 0.f ? -1 : 1), 0, std::max(0, count - 8));
  }
}

void MainView::OpenTextEntry(const ig::IText& style, const ig::IRECT& rect, const std::string& text, int length)
{
  SetTextEntryLength(length);
  if (ig::IGraphics* g = GetUI()) g->CreateTextEntry(*this, style, rect, text.c_str(), 0);
}

void MainView::OnTextEntryCompletion(const char* text, int)
{
  SetDirty(false);
  const std::string typed = text ? text : "";
  // No trim entry is pending, so the text is a name. A filter preset name takes precedence over a
  // bank rename, and empty text changes nothing but still ends the naming.
  if (trimEntry < 0) {
    PresetStore& presets = plug->Presets();
    if (namingFilterPreset) {
      if (!typed.empty()) presets.SaveFilterPreset(typed);
      namingFilterPreset = 0;
      return;
    }
    // The index is checked again because the list of banks may have changed while the entry was
    // open.
    if (!typed.empty() && renameBank >= 0 && renameBank < int(presets.Banks().size()))
      presets.RenameBank(renameBank, typed);
    renameBank = -1;
    return;
  }
  std::string number = typed;
  // Accepts a decimal comma: "-1,5" is read as -1.5.
  std::replace(number.begin(), number.end(), ',', '.');
  const char* end = nullptr;
  const double value = ParseLeadingNumberC(number.c_str(), &end);
  // "nan" and "inf" read as numbers but are no trim: the trim stays as it was.
  if (end != number.c_str() && std::isfinite(value)) plug->Engine().SetTrim(trimEntry == 1, value);
  trimEntry = -1;
}

void MainView::BeginBankRename(int bank)
{
  PresetStore& presets = plug->Presets();
  if (bank < 0 || bank >= int(presets.Banks().size())) return;
  renameBank = bank;
  // Falls back to a fixed place as long as no name rectangle has been set.
  const ig::IRECT rect = bankNameRect.W() > 0.f ? bankNameRect : R(1244, 140, 1524, 180);
  ig::IText style = Style(kFontLabel, 24, kEntryText);
  OpenTextEntry(style, rect, presets.Banks()[size_t(bank)].name, 40);
}

void MainView::MoveSelection(int step)
{
  CompareEngine& engine = plug->Engine();
  const int n = int(engine.rows.size());
  const int m = n < 2 ? 1 : n;
  const int cur = engine.selected;
  // With nothing selected, a step down begins at the first row and a step up at the last.
  const int start = cur >= 0 ? cur : (step > 0 ? -1 : 0);
  for (int k = 1; k <= n; ++k) {
    // Wraps around at both ends: with five rows, a step down from row 4 gives 25 % 5, which is row
    // 0. An empty list makes m 1, which avoids a modulo by zero.
    const int c = ((4 * n + step * k + start) % m + m) % m;
    const size_t row = size_t(c);
    // Rows without a loaded slot and the row serving as reference are passed over. A row that
    // SelectSource refuses is skipped as well, and the search goes on.
    if (row >= engine.slots.size() || !engine.slots[row] || engine.IsReferencePath(row)) continue;
    const int status = engine.rows[row].status;
    if (status != 2 && status != 3) continue;
    if (!engine.SelectSource(row, true)) continue;
    // Scrolls just far enough to show the row: row 10 with the list at 0 moves the top to 3.
    if (c < listTop)
      listTop = c;
    else if (c >= listTop + 8)
      listTop = c - 7;
    return;
  }
}

void MainView::AddFiles(const std::vector<std::string>& paths)
{
  CompareEngine& engine = plug->Engine();
  bool first = true;
  for (const std::string& path : paths) {
    // Going through u8string makes the path read the bytes as UTF-8 and not in the platform's
    // narrow encoding.
    const std::u8string utf8(path.begin(), path.end());
    if (!engine.AddFile(std::filesystem::path(utf8))) continue;
    // Just the first file the engine accepts becomes the pending selection; refused ones before it
    // do not count.
    if (first) plug->Presets().PendingSelection() = path;
    first = false;
  }
  listTop = std::max(0, int(engine.rows.size()) - 8);
}

void MainView::OnAddFileChosen(const std::string& path)
{
  if (!path.empty()) AddFiles({path});
}

// Returns false for keys the editor leaves alone: releases, any key while the about card is open,
// and those not listed.
bool HandleEditorKey(MainView& view, const ig::IKeyPress& key, bool isUp)
{
  if (isUp || view.aboutOpen) return false;
  KVDuovex& plug = *view.plug;
  switch (key.VK) {
    case ig::kVK_SPACE:
      if (plug.LiveInput()) return false;  // the host's transport key
      plug.Engine().SetPlaying(!plug.GetPlayer().PublishedPlaying());
      break;
    case ig::kVK_LEFT: plug.Engine().SelectSide(0); break;
    case ig::kVK_RIGHT: plug.Engine().SelectSide(1); break;
    case ig::kVK_UP: view.MoveSelection(-1); break;
    case ig::kVK_DOWN: view.MoveSelection(+1); break;
    default: return false;
  }
  view.SetDirty(false);  // the next frame shows what the key changed
  return true;
}

}  // namespace kelvara::ui
