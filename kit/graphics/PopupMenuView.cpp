/*
 * Lays out, hit-tests and paints a menu and its opened submenus as a stack of panels. The
 * constructor opens the first panel, hovering another row of a parent cuts the stack back to that
 * parent and may open the row's submenu on top, and Draw paints the stack from the bottom up. A
 * press or key comes back as an Outcome whose done flag tells the caller that the menu is over.
 * Rows are fixed when a panel opens and matched to menu items by index, so a menu must keep its
 * items while it is shown.
 */
#include "PopupMenuView.h"

#include <algorithm>

#include "IGraphics.h"

namespace iplug::igraphics {

namespace {
const IColor kPanelColor(250, 38, 40, 44);
const IColor kBorderColor(255, 78, 81, 87);
const IColor kTextColor(255, 214, 216, 220);
const IColor kDimTextColor(255, 112, 115, 121);
const IColor kTitleColor(255, 150, 153, 158);
const IColor kHoverColor(255, 64, 68, 75);
const IColor kSeparatorColor(255, 66, 69, 74);

constexpr float kTextLeft = 24.f;   // room for the check mark
constexpr float kTextRight = 22.f;  // room for the submenu arrow

IText ItemText(const IColor& color) { return IText(PopupMenuView::kTextSize, color, IGraphics::kUIFont, EAlign::Near); }
}  // namespace

PopupMenuView::PopupMenuView(IGraphics& g, IControl& owner, IPopupMenu& menu, const IRECT& anchor, int valIdx)
: mGraphics(g), mOwner(owner), mMenu(menu), mValIdx(valIdx)
{
  menu.SetChosenItemIdx(-1);
  OpenPanel(menu, anchor, false);
}

// Adds a panel on top of the stack. The first pass sums the heights and finds the widest text, the
// second cuts the rows once the position is known. Two plain rows and a separator give 2 * 22 + 9
// + 8 = 61.
void PopupMenuView::OpenPanel(IPopupMenu& menu, const IRECT& anchor, bool beside)
{
  Panel panel;
  panel.menu = &menu;
  float width = beside ? 0.f : anchor.W();
  float height = 0.f;
  for (int i = 0; i < menu.NItems(); ++i) {
    const IPopupMenu::Item* item = menu.GetItem(i);
    height += item->GetIsSeparator() ? kSeparatorHeight : kRowHeight;
    width = std::max(width, mGraphics.MeasureText(ItemText(kTextColor), item->GetText()) + kTextLeft + kTextRight);
  }
  height += 8.f;  // 4 above the first row and 4 below the last
  const float W = float(mGraphics.Width()), H = float(mGraphics.Height());

  float x, y;
  if (beside) {
    x = anchor.R - 2.f;
    // Flips to the other side when there is no room: with W 800, anchor.R 700 and width 150, 698 +
    // 150 passes 800, so x becomes anchor.L - 148.
    if (x + width > W) x = anchor.L - width + 2.f;
    // Lifts the panel by its top padding, so its first row lines up with the row that opened it.
    y = anchor.T - 4.f;
  } else {
    x = anchor.L;
    y = anchor.B;
    if (y + height > H) y = anchor.T - height;
  }
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a
  // panel larger than the view starts at 0.
  x = std::clamp(x, 0.f, std::max(0.f, W - width));
  y = std::clamp(y, 0.f, std::max(0.f, H - height));
  panel.rect = IRECT::MakeXYWH(x, y, width, height);

  float rowTop = y + 4.f;
  for (int i = 0; i < menu.NItems(); ++i) {
    const float h = menu.GetItem(i)->GetIsSeparator() ? kSeparatorHeight : kRowHeight;
    panel.rows.push_back(IRECT(x, rowTop, x + width, rowTop + h));
    rowTop += h;
  }
  mPanels.push_back(std::move(panel));
  mDirty = true;
}

// A point in a panel's padding is inside it but on no row, so this returns true with row -1.
bool PopupMenuView::Find(float x, float y, size_t& panel, int& row) const
{
  // Later panels (submenus) lie on top.
  for (size_t p = mPanels.size(); p-- > 0;) {
    if (!mPanels[p].rect.Contains(x, y)) continue;
    panel = p;
    row = -1;
    for (size_t r = 0; r < mPanels[p].rows.size(); ++r)
      if (mPanels[p].rows[r].Contains(x, y)) row = int(r);
    return true;
  }
  return false;
}

void PopupMenuView::OnMouseOver(float x, float y)
{
  size_t p = 0;
  int row = -1;
  if (!Find(x, y, p, row)) {
    // Only the top panel loses its highlight; the parents keep theirs, as those mark the rows
    // whose submenus are open.
    if (mPanels.back().hover != -1) {
      mPanels.back().hover = -1;
      mDirty = true;
    }
    return;
  }
  Panel& panel = mPanels[p];
  if (panel.hover == row && p + 1 == mPanels.size()) return;
  const IPopupMenu::Item* item = row >= 0 ? panel.menu->GetItem(row) : nullptr;
  // Hovering another row of a parent closes the submenus opened from it.
  const bool keepChild = p + 1 < mPanels.size() && panel.hover == row;
  if (!keepChild) mPanels.resize(p + 1);
  // Set before OpenPanel, whose push_back may move the panels and leave this reference dangling.
  panel.hover = row;
  if (!keepChild && item && item->GetSubmenu() && item->GetEnabled())
    OpenPanel(*item->GetSubmenu(), panel.rows[size_t(row)], true);
  mDirty = true;
}

PopupMenuView::Outcome PopupMenuView::Choose(size_t p, int row)
{
  IPopupMenu* menu = mPanels[p].menu;
  const IPopupMenu::Item* item = menu->GetItem(row);
  if (!item) return {};
  if (item->GetSubmenu()) {
    OnMouseOver(mPanels[p].rows[size_t(row)].MW(), mPanels[p].rows[size_t(row)].MH());
    return {};
  }
  if (!item->GetIsChoosable()) return {};
  menu->SetChosenItemIdx(row);
  return {true, menu};
}

PopupMenuView::Outcome PopupMenuView::OnMouseDown(float x, float y)
{
  size_t p = 0;
  int row = -1;
  if (!Find(x, y, p, row)) return {true, nullptr};
  return row >= 0 ? Choose(p, row) : Outcome{};
}

PopupMenuView::Outcome PopupMenuView::OnKeyDown(const IKeyPress& key)
{
  Panel& panel = mPanels.back();
  const int n = panel.menu->NItems();
  auto step = [&](int dir) {
    // With nothing hovered, the start is chosen so that the first step lands on row 0 going down
    // or row n - 1 going up.
    int row = panel.hover >= 0 ? panel.hover : (dir > 0 ? n - 1 : 0);
    for (int k = 0; k < n; ++k) {
      // Adding n keeps the remainder from going negative: up from row 0 of 5 gives (0 - 1 + 5) % 5
      // = 4. After n tries with nothing to stop on, hover stays as it was.
      row = (row + dir + n) % n;
      const IPopupMenu::Item* item = panel.menu->GetItem(row);
      if (item->GetIsChoosable() || (item->GetSubmenu() && item->GetEnabled())) {
        panel.hover = row;
        mDirty = true;
        return;
      }
    }
  };
  switch (key.VK) {
    case kVK_ESCAPE: return {true, nullptr};
    case kVK_DOWN: if (n > 0) step(+1); return {};
    case kVK_UP: if (n > 0) step(-1); return {};
    case kVK_RETURN:
      if (panel.hover >= 0) return Choose(mPanels.size() - 1, panel.hover);
      return {};
    default: return {};
  }
}

void PopupMenuView::Draw(IGraphics& g) const
{
  NVGcontext* vg = g.GetDrawContext();
  for (const Panel& panel : mPanels) {
    const IRECT& r = panel.rect;
    nvgBeginPath(vg);
    nvgRect(vg, r.L + 2.f, r.T + 3.f, r.W(), r.H());
    nvgFillColor(vg, nvgRGBA(0, 0, 0, 90));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgRect(vg, r.L, r.T, r.W(), r.H());
    nvgFillColor(vg, ToNVGColor(kPanelColor));
    nvgFill(vg);
    nvgBeginPath(vg);
    // The half-unit inset keeps the 1-wide stroke inside the panel's rectangle instead of
    // straddling its edge.
    nvgRect(vg, r.L + 0.5f, r.T + 0.5f, r.W() - 1.f, r.H() - 1.f);
    nvgStrokeColor(vg, ToNVGColor(kBorderColor));
    nvgStrokeWidth(vg, 1.f);
    nvgStroke(vg);

    for (int i = 0; i < panel.menu->NItems(); ++i) {
      const IPopupMenu::Item* item = panel.menu->GetItem(i);
      const IRECT& row = panel.rows[size_t(i)];
      if (item->GetIsSeparator()) {
        nvgBeginPath(vg);
        nvgRect(vg, row.L + 6.f, row.MH(), row.W() - 12.f, 1.f);
        nvgFillColor(vg, ToNVGColor(kSeparatorColor));
        nvgFill(vg);
        continue;
      }
      const bool active = item->GetEnabled() && !item->GetIsTitle();
      if (active && i == panel.hover) {
        nvgBeginPath(vg);
        nvgRect(vg, row.L + 2.f, row.T, row.W() - 4.f, row.H());
        nvgFillColor(vg, ToNVGColor(kHoverColor));
        nvgFill(vg);
      }
      const IColor color = item->GetIsTitle() ? kTitleColor : active ? kTextColor : kDimTextColor;
      g.DrawText(ItemText(color), item->GetText(), IRECT(row.L + kTextLeft, row.T, row.R - kTextRight, row.B));
      // The check mark and arrow take the row's text colour and sit in the margins kept by
      // kTextLeft and kTextRight.
      nvgStrokeColor(vg, ToNVGColor(color));
      nvgStrokeWidth(vg, 1.5f);
      if (item->GetChecked()) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, row.L + 8.f, row.MH());
        nvgLineTo(vg, row.L + 11.f, row.MH() + 3.5f);
        nvgLineTo(vg, row.L + 17.f, row.MH() - 4.f);
        nvgStroke(vg);
      }
      if (item->GetSubmenu()) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, row.R - 14.f, row.MH() - 4.f);
        nvgLineTo(vg, row.R - 10.f, row.MH());
        nvgLineTo(vg, row.R - 14.f, row.MH() + 4.f);
        nvgStroke(vg);
      }
    }
  }
}

}  // namespace iplug::igraphics
