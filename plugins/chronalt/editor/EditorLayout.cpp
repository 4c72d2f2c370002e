/*
 * Turns the current view into control visibility, editor size and redraws. ApplyViewRules makes
 * the full pass over the controls, while RefreshEditor is the light one that carries a new display
 * record over and redraws only what looks different. Both find their controls by tag, skip an
 * absent one and share the DisplayState held by the display control. When RefreshEditor returns
 * true, its caller has to run ApplyViewRules again.
 */
#include "EditorLayout.h"

#include <cstring>
#include <utility>

#include "Controls.h"
#include "MainPageText.h"
#include "OverlayText.h"

namespace chronalt {

using iplug::igraphics::IGraphics;

void ApplyViewRules(IGraphics& g, const ViewFlags& v)
{
  const bool overlayShown = v.overlayOpen && !v.compact;
  const bool settingsShown = overlayShown && v.page == 0 && !v.languageListOpen;
  g.HideControlGroup(kGroupMain, overlayShown || v.compact);
  g.HideControlGroup(kGroupOverlay, !overlayShown);
  g.HideControlGroup(kGroupSettings, !settingsShown);
  // Comes after the group calls so that the steppers' own rule has the last word: with the
  // settings shown, exactly one of the two is visible.
  if (IControl* c = g.GetControlWithTag(kControlTagTimeBudget)) c->Hide(!(settingsShown && !v.moneyUnit));
  if (IControl* c = g.GetControlWithTag(kControlTagMoneyBudget)) c->Hide(!(settingsShown && v.moneyUnit));
  if (auto* overlay = dynamic_cast<OverlayControl*>(g.GetControlWithTag(kControlTagOverlay)))
    overlay->SetView(v.page, v.languageListOpen);

  const int width = v.compact ? kCompactWidth : kFullWidth, height = v.compact ? kCompactHeight : kFullHeight;
  if (g.Width() != width || g.Height() != height) g.Resize(width, height, g.GetDrawScale());
  auto* display = dynamic_cast<DisplayControl*>(g.GetControlWithTag(kControlTagDisplay));
  // Has to follow the resize, as it reads the new width and height.
  if (display) display->SetTargetAndDrawRECTs(IRECT(0.f, 0.f, float(g.Width()), float(g.Height())));
  if (IControl* c = g.GetControlWithTag(kControlTagCompactToggle)) c->Hide(v.compact);
  if (IControl* c = g.GetControlWithTag(kControlTagExpand)) c->Hide(!v.compact);
  g.ForAllControls([&](IControl& c) {
    if (c.GetTag() == iplug::igraphics::kNoTag && std::strlen(c.GetGroup()) == 0) c.Hide(v.compact);
    if (v.compact && std::strcmp(c.GetGroup(), kGroupAbout) == 0) c.Hide(true);
  });
  if (display) {
    display->State().compact = v.compact;
    display->State().overlayOpen = v.overlayOpen;
  }
  g.SetAllControlsDirty();
}

bool RefreshEditor(IGraphics& g, const DisplayState& d, bool moneyUnit)
{
  // A control whose disabled flag equals countdown is in the wrong state, so SetDisabled runs only
  // on a real change.
  for (int tag : {kControlTagBudgetUnit, kControlTagTimeBudget, kControlTagMoneyBudget})
    if (IControl* c = g.GetControlWithTag(tag); c && c->IsDisabled() == d.countdown) c->SetDisabled(!d.countdown);
  bool rulesStale = false;
  // The reset button is one of the settings controls: its visibility tells whether the settings page shows.
  IControl* time = g.GetControlWithTag(kControlTagTimeBudget);
  IControl* reset = g.GetControlWithTag(kControlTagReset);
  // The time stepper should show exactly when the reset button shows and the unit is not money. If
  // it is still visible after a switch to money, this compares false with true and reports stale
  // rules.
  if (time && reset) rulesStale = time->IsHidden() != !(!reset->IsHidden() && !moneyUnit);
  if (auto* button = dynamic_cast<ResetControl*>(reset)) button->Tick();
  // A refresh that keeps the picture (a stopped clock, a counting one between two seconds) costs no frame.
  if (auto* display = dynamic_cast<DisplayControl*>(g.GetControlWithTag(kControlTagDisplay))) {
    DisplayState next = d;
    // Hover is kept from the live display; otherwise each refresh would overwrite it with the
    // value in d.
    next.viewToggleHover = display->State().viewToggleHover;
    const bool changed = !(PictureOf(next) == PictureOf(display->State()));
    display->State() = std::move(next);
    if (changed) display->SetDirty(false);
  }
  if (auto* overlay = dynamic_cast<OverlayControl*>(g.GetControlWithTag(kControlTagOverlay));
      overlay && !overlay->IsHidden() && overlay->PictureChanged())
    overlay->SetDirty(false);
  return rulesStale;
}

}  // namespace chronalt
