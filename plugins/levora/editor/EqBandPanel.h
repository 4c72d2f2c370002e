#pragma once
// The band panel of the EQ view without drawing: where the card sits next to its band, which of its 17 items a
// point hits, typed values, the type and side-chain menus' rules.
#include <cstdint>
#include <string>
#include <vector>

#include "Layout.h"
#include "Eq.h"

namespace levora {
class Registry;
}

namespace levora::ui {

enum BandPanelItem : int32_t {
  kItemTrack = 1, kItemOn, kItemType, kItemFrequency, kItemGain, kItemQ, kItemRange, kItemThreshold, kItemAttack,
  kItemRelease, kItemThresholdAuto, kItemAttackAuto, kItemReleaseAuto, kItemDynamic, kItemSource, kItemDelete,
  kItemListen
};
constexpr int kBandPanelItemCount = 17;

// Under the graph's middle, or above the curve when the band's points come within 14 units of that place.
Rect BandPanelRect(const eq::Band& band, float rangeDb);
// An item's rectangle in a panel; empty for an unknown id.
Rect BandPanelItemRect(const Rect& panel, int item);
// The item under a point, AUTO boxes before the tiles that hold them; 0 for none.
int BandPanelItemAt(const Rect& panel, float x, float y);

// A typed value: a comma reads as a point, a "k" right after the number multiplies by 1000; false for text that
// does not start with a finite number.
bool ParseTypedEqValue(const std::string& text, double& out);
// Stores a typed value in field 4..10, limited to the field's range; typed dynamics values leave automatic mode.
void ApplyTypedField(eq::Band& band, int field, double value);
// The text the field's box opens with.
std::string TypedFieldText(const eq::Band& band, int field);

// One drag or wheel step on field 4..10. Gain, range and threshold collect small steps in `accumulator` and move
// only once it reaches 0.1 dB (1 dB for the threshold); false when nothing changed.
bool StepBandField(eq::Band& band, int field, float delta, float& accumulator);

// The type menu's choice; the cuts lose dynamics and keying.
void SetBandType(eq::Band& band, int type);
// Side-chain menu: the track itself (-1) first, then every other track in use, never the owner or a master.
std::vector<int32_t> SourceMenuSlots(const Registry& registry, int32_t ownerSlot);
// The SC tile's text: the source's name, "SELBST" for a dynamic band on its own signal, "--" without dynamics.
std::string SourceTileText(const eq::Band& band, const std::string& sourceName);

}  // namespace levora::ui
