#pragma once
// The editor's control tags and groups, and the view rules that hide, show and size its controls.
#include <cstdint>

#include "DisplayState.h"
#include "kit/graphics/IGraphics.h"

namespace chronalt {

enum ControlTag : int {
  kControlTagDisplay = 0,
  kControlTagMainButton = 1,
  kControlTagSettingsButton = 2,
  kControlTagReset = 3,
  kControlTagProjectName = 4,
  kControlTagOverlay = 5,
  kControlTagTimeBudget = 6,
  kControlTagMoneyBudget = 7,
  kControlTagBudgetUnit = 8,
  kControlTagCompactToggle = 11,
  kControlTagExpand = 12,
};

inline constexpr const char* kGroupMain = "main";
inline constexpr const char* kGroupOverlay = "overlay";
inline constexpr const char* kGroupSettings = "settings";
// The about layer keeps a group of its own so the compact view's rule for untagged controls leaves it hidden.
inline constexpr const char* kGroupAbout = "about";

inline constexpr int kFullWidth = 840, kFullHeight = 468;
inline constexpr int kCompactWidth = 330, kCompactHeight = 96;

struct ViewFlags {
  bool compact = false;
  bool overlayOpen = false;
  int32_t page = 0;
  bool languageListOpen = false;
  bool moneyUnit = false;  // "Budget unit" is Money
};

// Shows the groups and budget steppers for the view, sizes the editor to it at its scale and marks all dirty.
void ApplyViewRules(iplug::igraphics::IGraphics& g, const ViewFlags& v);

// One editor update after a counting tick: the display record, the budget controls' enabled state, the reset
// button's timeout, the overlay's redraw. True when the budget steppers no longer match the unit (the view rules
// must run again).
bool RefreshEditor(iplug::igraphics::IGraphics& g, const DisplayState& d, bool moneyUnit);

}  // namespace chronalt
