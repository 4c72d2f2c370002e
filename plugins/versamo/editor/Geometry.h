#pragma once
// Where things stand in the comparison editor's fixed 1000 x 760 design space, and what lies under a point.
// Hover codes and kinds are shared by drawing and input.
#include <cstdint>

#include "ChainEngine.h"

namespace pc {

constexpr float kEditorWidth = 1000, kEditorHeight = 760;

// x, y, width, height; a point belongs to [x, x + w) x [y, y + h).
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  bool operator==(const Rect&) const = default;
};

constexpr Rect kContentArea{44, 96, 912, 578};

// Chain columns fill the content area with 12-unit gaps.
constexpr float ColumnLeft(int chain) { return 44.0f + 231.0f * static_cast<float>(chain); }
constexpr float kColumnWidth = 219;

Rect ChainHeaderRect(int chain);
Rect ChainBypassIconRect(int chain);
Rect SlotRect(int chain, int slot);
Rect MatchRect(int chain);
Rect TrimRect(int chain);
Rect DryWetRect(int chain);
Rect BlindColumnRect(int position);
// Where a pop-up menu opens: under the slot, or under the chain header for slot -1.
Rect MenuAnchor(int chain, int slot);

enum HitKind : int32_t {
  kHitNoKind = 0,
  kHitChainHeader = 1,
  kHitSlot = 2,
  kHitMatch = 3,
  kHitTrim = 4,
  kHitDryWet = 5,
  kHitChainBypass = 6,
  kHitBlindColumn = 7,
  kHitBrowserRow = 8,
  kHitGroupRow = 9,
};

enum HitCode : int32_t {
  kCodeNone = 0,
  kCodeRescan = 1,
  kCodeSettingsGear = 2,
  kCodeModeCompare = 3,
  kCodeModeRack = 4,
  kCodeBlind = 5,
  kCodeMeasure = 6,  // + measure 0..2
  kCodeResponseMinus = 9,
  kCodeResponsePlus = 10,
  kCodeRangeMinus = 11,
  kCodeRangePlus = 12,
  kCodeResetIntegrated = 13,
  kCodeBrowserClose = 14,
  kCodeSearchField = 15,
  kCodeFormatFilter = 16,  // + filter 0..3
  kCodeGroupByType = 20,
  kCodeGroupByVendor = 21,
  kCodeLogo = 35,
  kCodeWebLink = 36,
};

struct HitResult {
  int32_t chain = -1;
  int32_t slot = -1;  // slot, or row of a browser list
  int32_t kind = kHitNoKind;
  int32_t code = kCodeNone;
  bool onButton = false;  // the bypass button at the right end of a loaded slot
  bool operator==(const HitResult&) const = default;
};

// Slot status as shown: empty, loaded, loaded and bypassed, missing.
enum SlotStatus : int32_t { kSlotEmpty = 0, kSlotLoaded = 1, kSlotBypassed = 2, kSlotMissing = 3 };

// What the hit test needs of the editor's pages and lists.
struct HitContext {
  bool aboutOpen = false;
  bool browserOpen = false;
  bool settingsOpen = false;
  bool blindActive = false;
  int32_t mode = 0;  // 0 chain compare, 1 rack
  int32_t slotStatus[kNumChains][kSlotsPerChain] = {};
  int32_t groupScroll = 0, groupCount = 0;
  int32_t listScroll = 0, rowCount = 0;
};

HitResult HitTest(const HitContext& context, float x, float y);

}  // namespace pc
