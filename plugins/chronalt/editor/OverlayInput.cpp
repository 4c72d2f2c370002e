// The overlay control: its draw, hit map, clicks, wheel and the text entries it opens.
#include <algorithm>

#include "Controls.h"
#include "OverlayText.h"
#include "WorkLog.h"
#include "kit/graphics/IGraphics.h"

namespace chronalt {

namespace {

// The right and bottom edges lie outside, so two boxes that share an edge can't both claim a
// point.
bool In(float x, float y, float left, float top, float right, float bottom)
{
  return x >= left && x < right && y >= top && y < bottom;
}

// Text positions of the six log columns; they repeat the x values in DrawWorkLogPage and must
// change with them. Column 4 is right-aligned, so its 462 is a right edge.
constexpr float kCellLeft[6] = {62.f, 168.f, 274.f, 338.f, 462.f, 480.f};

OverlayHit Hit(int32_t kind, int32_t index = -1, int32_t column = -1) { return {kind, index, column}; }

}  // namespace

// Tests the layers from the top down: language list, export menu, frame, then the current page. An
// open list or menu returns early, so nothing beneath it reacts. The boxes repeat the painters'
// coordinates and must move with them.
OverlayHit OverlayHitTest(const OverlayState& s, float x, float y)
{
  if (s.languageListOpen) {
    if (In(x, y, 212, 139, 392, 303)) {
      // Rows are 26 high from 143, so y = 200 gives 57 / 26, row 2. The cast rounds toward zero,
      // so the 4 pixels of padding above count as row 0; from 299 down the result is 6 and is
      // dropped.
      const int r = int((y - 143.f) / 26.f);
      if (r >= 0 && r <= 5) return Hit(kHitLanguageRow, r);
    }
    return {};
  }
  if (s.exportMenuOpen) {
    if (In(x, y, 470, 168, 782, 332)) {
      const int r = int((y - 170.f) / 40.f);
      if (r >= 0 && r <= 3) return Hit(x > 728.f ? kHitExportCopy : kHitExportRow, r);
    } else if (In(x, y, 654, 340, 782, 368)) {
      return Hit(kHitExport);
    }
    return {};
  }
  if (In(x, y, 690, 86, 786, 112)) return Hit(kHitClose);
  // Tab widths depend on the language, so the boxes come from what DrawOverlay stored when it last
  // ran.
  const OverlayTabGeometry& tabs = TabGeometry();
  for (int t = 0; t < 4; ++t)
    if (In(x, y, tabs.x[t] - 8.f, 85, tabs.x[t] + tabs.w[t], 113)) return Hit(kHitTab, t);

  switch (s.page) {
    case 0:
      if (In(x, y, 212, 309, 392, 335)) return Hit(kHitLanguageBox);
      // The remove zone exists only while a logo is set; without one the whole box opens the
      // dialog.
      if (In(x, y, 640, 213, 774, 239)) return Hit(!s.logoFileName.empty() && x > 748.f ? kHitLogoRemove : kHitLogo);
      break;
    case 1:
      if (y >= 340 && y < 368) {
        if (x >= 60 && x < 188) return Hit(kHitAddEntry);
        if (x >= 196 && x < 346) return Hit(kHitShowDeleted);
        if (x >= 654 && x < 782) return Hit(kHitExport);
      }
      if (In(x, y, 56, 146, 786, 328)) {
        // Adds the scroll offset, so the index is that of the entry and not of the visible row: y
        // = 200 is row 2, and with scroll 3 it means entry 5.
        const int i = s.scroll + int((y - 146.f) / 26.f);
        if (i < int(s.entries.size())) {
          if (x >= 750.f) return Hit(kHitLogIcon, i);
          // The first three limits lie 4 pixels left of the next column's text, which is also
          // where the text entries begin.
          const int column = x < 164 ? 0 : x < 270 ? 1 : x < 334 ? 2 : x < 396 ? 3 : x < 476 ? 4 : 5;
          return Hit(kHitLogCell, i, column);
        }
      }
      break;
    case 2:
      if (In(x, y, 200, 150, 400, 180)) return Hit(kHitOwnName);
      if (y >= 268 && y < 296) {
        if (x >= 66 && x < 174) return Hit(kHitTeamCreate);
        if (x >= 182 && x < 290) return Hit(kHitTeamJoin);
        if (x >= 298 && x < 400 && !s.teamFileText.empty()) return Hit(kHitTeamUnlink);
      }
      break;
    case 3:
      if (!s.albumName.empty()) {
        if (In(x, y, 71, 232, 401, 262)) return Hit(kHitSongTitle);
        if (y >= 280 && y < 308) {
          if (x >= 66 && x < 174) return Hit(kHitAlbumOpen);
          if (x >= 182 && x < 290) return Hit(kHitAlbumCsv);
          if (x >= 298 && x < 400) return Hit(kHitAlbumUnlink);
        }
      } else {
        if (y >= 268 && y < 296) {
          if (x >= 66 && x < 174) return Hit(kHitAlbumNew);
          if (x >= 182 && x < 290) return Hit(kHitAlbumChoose);
        }
        if (In(x, y, 66, 304, 400, 332) && !s.lastAlbumName.empty()) return Hit(kHitAlbumAddTo);
      }
      break;
    default: break;
  }
  return {};
}

OverlayControl::OverlayControl(const IRECT& rect, OverlayHost& host) : IControl(rect), mHost(host)
{
  SetText(EntryStyle(17.f, iplug::igraphics::EAlign::Near));
}

void OverlayControl::SetView(int32_t page, bool languageListOpen)
{
  if (mView.page == page && mView.languageListOpen == languageListOpen) return;
  mView.page = page;
  mView.languageListOpen = languageListOpen;
  if (!languageListOpen) mView.exportMenuOpen = mView.exportMenuOpen && page == 1;
  SetDirty(false);
}

// Copies the view's own fields first, so the host can see them while it fills in the rest. Also
// corrects mView.scroll, so calling this is not free of side effects.
OverlayState OverlayControl::Refresh()
{
  OverlayState s;
  s.page = mView.page;
  s.scroll = mView.scroll;
  s.showDeleted = mView.showDeleted;
  s.albumScroll = mView.albumScroll;
  s.exportMenuOpen = mView.exportMenuOpen;
  s.hoverKind = mView.hoverKind;
  s.hoverIndex = mView.hoverIndex;
  s.hoverColumn = mView.hoverColumn;
  s.languageListOpen = mView.languageListOpen;
  mHost.FillOverlayState(s);
  // Seven rows fit: 10 entries allow a scroll of 0 to 3, and 7 or fewer allow only 0. This catches
  // a list that shrank and a wheel that went too far.
  s.scroll = std::clamp(s.scroll, 0, std::max(int(s.entries.size()) - 7, 0));
  mView.scroll = s.scroll;
  return s;
}

// Compares fresh data with what Draw last painted, so a caller can skip a redraw that would look
// the same.
bool OverlayControl::PictureChanged() { return !(PictureOf(Refresh()) == mLastPicture); }

void OverlayControl::Draw(IGraphics& g)
{
  OverlayState s = Refresh();
  // Keeps the rows as painted: a click carries a row index, which must be looked up in the list
  // the user saw.
  mRows = s.entries;
  mLast = s;
  mLastPicture = PictureOf(s);
  NVGcontext* vg = g.GetDrawContext();
  nvgSave(vg);
  DrawOverlay(vg, mLast);
  nvgRestore(vg);
}

// The number comes back as valIdx in OnTextEntryCompletion and tells there what was edited: 1 user
// name, 2 song title, 100 plus the column for a log cell.
void OverlayControl::OpenEntry(const IRECT& rect, const std::string& text, float size, int number)
{
  IGraphics* g = GetUI();
  if (!g) return;
  iplug::igraphics::IText style = GetText();
  style.mSize = size;
  g->CreateTextEntry(*this, style, rect, text.c_str(), number);
}

void OverlayControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  (void)mod;
  // Data as last painted, but with the current view fields, since a click may already have changed
  // the page or opened a menu before the next Draw.
  OverlayState probe = mLast;
  probe.page = mView.page;
  probe.scroll = mView.scroll;
  probe.exportMenuOpen = mView.exportMenuOpen;
  probe.languageListOpen = mView.languageListOpen;
  const OverlayHit hit = OverlayHitTest(probe, x, y);

  if (mView.languageListOpen) {
    // A click anywhere closes the list; one on a row also picks that language.
    mView.languageListOpen = false;
    if (hit.kind == kHitLanguageRow) mHost.SetLanguage(hit.index);
    mHost.SetLanguageListOpen(false);
  } else if (mView.exportMenuOpen) {
    mView.exportMenuOpen = false;
    if (hit.kind == kHitExportRow || hit.kind == kHitExportCopy) mHost.RunExport(hit.index, hit.kind == kHitExportCopy);
  } else {
    const int rows = int(mRows.size());
    switch (hit.kind) {
      case kHitTab:
        mView.page = hit.index;
        mView.statusText = nullptr;
        mHost.SetPage(hit.index);
        break;
      case kHitClose: mHost.CloseOverlay(); break;
      case kHitLogCell:
        // Date and duration (columns 0 and 4) can't be edited, so a click there does nothing.
        if ((hit.column == 1 || hit.column == 2 || hit.column == 3 || hit.column == 5) && hit.index < rows) {
          const LogEntry& e = mRows[size_t(hit.index)];
          // Remembered by id, since the row's index may change while the text entry is open.
          mEditedEntryId = e.id;
          const int r = hit.index - mView.scroll;
          const float left = kCellLeft[hit.column] - 4.f;
          const float right = hit.column == 1 ? 266.f : hit.column == 5 ? 742.f : left + 62.f;
          // Back from entry index to visible row: index 5 with scroll 3 is row 2, so top is 198
          // and the entry spans 200 to 222.
          const float top = 146.f + 26.f * float(r);
          const std::string text = hit.column == 1   ? e.person
                                   : hit.column == 2 ? FormatClockTime(e.start)
                                   : hit.column == 3 ? FormatClockTime(e.end)
                                                     : e.comment;
          OpenEntry(IRECT(left, top + 2.f, right, top + 24.f), text, 17.f, 100 + hit.column);
        }
        break;
      case kHitLogIcon:
        if (hit.index < rows) mHost.ToggleDeleted(mRows[size_t(hit.index)].id);
        break;
      case kHitAddEntry:
        mHost.AddEntry();
        mView.scroll = 0;
        break;
      case kHitShowDeleted: mView.showDeleted = !mView.showDeleted; break;
      case kHitExport: mView.exportMenuOpen = true; break;
      case kHitOwnName: {
        // Asks the host again, so the entry starts with the current name and not the last painted
        // one.
        OverlayState fresh = Refresh();
        OpenEntry(IRECT(204, 153, 396, 177), fresh.userName, 16.f, 1);
        break;
      }
      case kHitTeamCreate: mHost.PromptCreateTeam(); break;
      case kHitTeamJoin: mHost.PromptJoinTeam(); break;
      case kHitTeamUnlink: mHost.UnlinkTeam(); break;
      case kHitLanguageBox:
        mView.languageListOpen = true;
        mHost.SetLanguageListOpen(true);
        break;
      case kHitLogo: mHost.PromptLogo(); break;
      case kHitLogoRemove: mHost.RemoveLogo(); break;
      case kHitAlbumNew: mHost.PromptCreateAlbum(); break;
      case kHitAlbumChoose: mHost.PromptJoinAlbum(); break;
      case kHitAlbumAddTo: mHost.ReconnectLastAlbum(); break;
      case kHitAlbumOpen: mHost.OpenAlbumTable(); break;
      case kHitAlbumCsv: mHost.ExportAlbumCsv(); break;
      case kHitAlbumUnlink: mHost.UnlinkAlbum(); break;
      case kHitSongTitle: {
        OverlayState fresh = Refresh();
        OpenEntry(IRECT(71, 232, 401, 262), fresh.songTitle, 16.f, 2);
        break;
      }
      default: break;
    }
  }
  SetDirty(false);
}

void OverlayControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl::OnMouseOver(x, y, mod);
  OverlayState probe = mLast;
  probe.page = mView.page;
  probe.scroll = mView.scroll;
  probe.exportMenuOpen = mView.exportMenuOpen;
  probe.languageListOpen = mView.languageListOpen;
  const OverlayHit hit = OverlayHitTest(probe, x, y);
  // Redraws only when the target changes, not on each movement within one cell.
  if (hit.kind != mView.hoverKind || hit.index != mView.hoverIndex || hit.column != mView.hoverColumn) {
    mView.hoverKind = hit.kind;
    mView.hoverIndex = hit.index;
    mView.hoverColumn = hit.column;
    SetDirty(false);
  }
}

void OverlayControl::OnMouseOut()
{
  IControl::OnMouseOut();
  mView.hoverKind = kHitNothing;
  mView.hoverIndex = -1;
  mView.hoverColumn = -1;
  SetDirty(false);
}

void OverlayControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  (void)x; (void)y; (void)mod;
  if (mView.page == 1 && !mView.exportMenuOpen) {
    // One row per event, whatever the size of d. Only the lower end is held here; Refresh applies
    // the upper one.
    mView.scroll = std::max(mView.scroll + (d > 0.f ? -1 : 1), 0);
  } else if (mView.page == 3) {
    const int maxScroll = std::max(int(mLast.albumSongs.size()) - 6, 0);
    mView.albumScroll = std::clamp(mView.albumScroll + (d > 0.f ? -1 : 1), 0, maxScroll);
  }
  SetDirty(false);
}

// Null text leaves everything unchanged. For log cells 100 is taken off again, so 103 edits field
// 3 of the entry remembered by OnMouseDown.
void OverlayControl::OnTextEntryCompletion(const char* text, int valIdx)
{
  if (!text) return;
  if (valIdx == 1) mHost.SetUserName(text);
  else if (valIdx == 2) mHost.SetSongTitle(text);
  else if (valIdx >= 100 && !mEditedEntryId.empty()) mHost.EditEntry(mEditedEntryId, valIdx - 100, text);
  SetDirty(false);
}

}  // namespace chronalt
