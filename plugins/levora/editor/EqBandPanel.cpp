/*
 * Places the band card, maps points to its items and changes band values, all without drawing or
 * committing anything. A caller gets the card from BandPanelRect, passes that rectangle to
 * BandPanelItemAt, and uses the returned id as the field for typing or stepping. The editing
 * functions change only the band they are given, so the caller works on a copy and stores it
 * afterwards. The one state kept between calls is the step accumulator, which the caller owns.
 */
#include "EqBandPanel.h"

#include <algorithm>
#include <cmath>

#include "EqGraphModel.h"
#include "ValueText.h"
#include "Registry.h"
#include "shared/ui/CNumbers.h"

namespace levora::ui {

namespace {
constexpr float kPanelW = 352.0f, kPanelH = 164.0f;
constexpr float kBelowY = 540.0f, kAboveY = 88.0f;

// Hit order: the header items, the AUTO boxes before their tiles, then the tiles.
constexpr int kHitOrder[kBandPanelItemCount] = {1, 2, 16, 17, 11, 12, 13, 3, 4, 5, 6, 14, 15, 7, 8, 9, 10};
}  // namespace

// The rangeDb argument is the graph's vertical scale, not the band's own range. The card is
// centred on the band's frequency and then limited sideways, so near the edges it no longer sits
// centred.
Rect BandPanelRect(const eq::Band& band, float rangeDb)
{
  const EqGraphFrame frame{kEqGraphRect, rangeDb};
  float gainY = frame.YOf(0.0f), depthY = gainY;
  if (band.HasGain()) {
    gainY = frame.YOf(band.gainDb);
    // A dynamic band also reaches down to its gain plus range: 3 dB with a range of -6 dB spans
    // from 3 to -3 dB.
    depthY = frame.YOf(band.dynamic ? band.gainDb + band.rangeDb : band.gainDb);
  }
  const float top = std::min(gainY, depthY) - 14.0f, bottom = std::max(gainY, depthY) + 14.0f;
  const float x = std::clamp(frame.XOf(band.frequencyHz) - kPanelW / 2.0f, 28.0f, 660.0f);
  // The lower place spans 540 to 704. Points covering 500 to 550 overlap it and send the card to
  // 88; points ending at 530 do not.
  const bool coversPoints = bottom > kBelowY && top < kBelowY + kPanelH;
  return {x, coversPoints ? kAboveY : kBelowY, kPanelW, kPanelH};
}

Rect BandPanelItemRect(const Rect& p, int item)
{
  // Four equal columns between 14 unit margins: a 352 wide card gives 81 per column, and each tile
  // is 6 narrower to leave a gap.
  const float c = (p.w - 28.0f) / 4.0f;
  const float X = p.x, Y = p.y, W = p.w;
  switch (item) {
    case kItemTrack: return {X + 54, Y + 4, W - 118, 22};
    case kItemOn: return {X + 6, Y + 5, 20, 20};
    case kItemDelete: return {X + W - 28, Y + 4, 22, 22};
    case kItemListen: return {X + W - 58, Y + 4, 26, 22};
    // The AUTO boxes lie inside their value tiles and share the tile's right edge, which is why
    // the hit order tests them first.
    case kItemThresholdAuto: return {X + 14 + c + 40, Y + 133, c - 46, 18};
    case kItemAttackAuto: return {X + 14 + 2 * c + 40, Y + 133, c - 46, 18};
    case kItemReleaseAuto: return {X + 14 + 3 * c + 40, Y + 133, c - 46, 18};
    case kItemType: return {X + 14, Y + 36, c - 6, 42};
    case kItemFrequency: return {X + 14 + c, Y + 36, c - 6, 42};
    case kItemGain: return {X + 14 + 2 * c, Y + 36, c - 6, 42};
    case kItemQ: return {X + 14 + 3 * c, Y + 36, c - 6, 42};
    case kItemDynamic: return {X + 14, Y + 84, 110, 24};
    case kItemSource: return {X + 14 + 2 * c, Y + 82, 2 * c - 6, 28};
    case kItemRange: return {X + 14, Y + 114, c - 6, 42};
    case kItemThreshold: return {X + 14 + c, Y + 114, c - 6, 42};
    case kItemAttack: return {X + 14 + 2 * c, Y + 114, c - 6, 42};
    case kItemRelease: return {X + 14 + 3 * c, Y + 114, c - 6, 42};
    default: return {};
  }
}

int BandPanelItemAt(const Rect& panel, float x, float y)
{
  for (int item : kHitOrder)
    if (BandPanelItemRect(panel, item).Contains(x, y)) return item;
  return 0;
}

// "1,5k" is read as 1.5 and becomes 1500. On failure `out` keeps its old value.
bool ParseTypedEqValue(const std::string& text, double& out)
{
  std::string s = text;
  std::replace(s.begin(), s.end(), ',', '.');
  const char* end = nullptr;
  double v = kelvara::ui::ParseLeadingNumberC(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(v)) return false;
  if (*end == 'k' || *end == 'K') v *= 1000.0;
  // Checked again because multiplying by 1000 can overflow a huge but finite number.
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

// Out of range input is limited, not refused: 25000 typed for the frequency stores 20000.
void ApplyTypedField(eq::Band& band, int field, double value)
{
  const float v = float(value);
  switch (field) {
    case kItemFrequency: band.frequencyHz = std::clamp(v, 20.0f, 20000.0f); break;
    case kItemGain: band.gainDb = std::clamp(v, -15.0f, 15.0f); break;
    case kItemQ: band.q = std::clamp(v, 0.1f, 18.0f); break;
    case kItemRange: band.rangeDb = std::clamp(v, -30.0f, 0.0f); break;
    case kItemThreshold:
      band.thresholdDb = std::clamp(v, -70.0f, 0.0f);
      band.autoThreshold = false;
      break;
    case kItemAttack:
      band.attackMs = std::clamp(v, 0.5f, 200.0f);
      band.autoAttack = false;
      break;
    case kItemRelease:
      band.releaseMs = std::clamp(v, 5.0f, 2000.0f);
      band.autoRelease = false;
      break;
    default: break;
  }
}

std::string TypedFieldText(const eq::Band& band, int field)
{
  switch (field) {
    // Rounded first, so %g prints 1234.6 as 1235. Up to 20000 this stays below the size at which
    // %g changes to exponent form.
    case kItemFrequency: return FormatRounded("%g", std::round(band.frequencyHz));
    case kItemGain: return FormatRounded("%.1f", band.gainDb);
    case kItemQ: return FormatRounded("%.2f", band.q);
    case kItemRange: return FormatRounded("%.1f", band.rangeDb);
    case kItemThreshold: return FormatRounded("%.0f", band.thresholdDb);
    case kItemAttack: return FormatRounded("%.0f", band.attackMs);
    case kItemRelease: return FormatRounded("%.0f", band.releaseMs);
    default: return {};
  }
}

// Frequency, Q and the times step by ratio, so a drag feels the same at both ends of their scale;
// the dB fields step by addition. The caller should store the band only on true.
bool StepBandField(eq::Band& band, int field, float delta, float& accumulator)
{
  // The range test relies on the enum keeping the seven value fields in one run from frequency to
  // release.
  if (delta == 0.0f || field < kItemFrequency || field > kItemRelease || !band.IsFieldActive(field)) return false;
  switch (field) {
    case kItemFrequency:
      // 120 units double the frequency, so 1000 Hz becomes 2000 Hz.
      band.frequencyHz = std::clamp(band.frequencyHz * std::exp2(delta / 120.0f), 20.0f, 20000.0f);
      return true;
    case kItemQ: band.q = std::clamp(band.q * std::exp2(delta / 150.0f), 0.1f, 18.0f); return true;
    case kItemAttack:
      band.autoAttack = false;
      band.attackMs = std::clamp(band.attackMs * std::exp2(delta / 120.0f), 0.5f, 200.0f);
      return true;
    case kItemRelease:
      band.autoRelease = false;
      band.releaseMs = std::clamp(band.releaseMs * std::exp2(delta / 120.0f), 5.0f, 2000.0f);
      return true;
    case kItemThreshold:
      // Steps of 1.6 units collect 0.4, 0.8 and 1.2; the third moves -30 to -29 dB and drops the
      // remainder.
      accumulator += delta * 0.25f;
      if (std::fabs(accumulator) < 1.0f) return false;
      band.thresholdDb = std::clamp(std::round(band.thresholdDb + accumulator), -70.0f, 0.0f);
      band.autoThreshold = false;
      accumulator = 0.0f;
      return true;
    case kItemGain:
    case kItemRange: {
      // One unit is 0.1 dB. Fine steps of 0.15 units add 0.015 each, so the seventh moves the
      // value from 2.0 to 2.1.
      accumulator += delta * 0.1f;
      if (std::fabs(accumulator) < 0.1f) return false;
      float& value = field == kItemGain ? band.gainDb : band.rangeDb;
      const float lo = field == kItemGain ? -15.0f : -30.0f, hi = field == kItemGain ? 15.0f : 0.0f;
      value = std::clamp(std::round((value + accumulator) * 10.0f) / 10.0f, lo, hi);
      accumulator = 0.0f;
      return true;
    }
    default: return false;
  }
}

// An unknown type leaves the band as it was.
void SetBandType(eq::Band& band, int type)
{
  if (type < eq::kBell || type > eq::kHighShelf) return;
  band.type = type;
  if (type == eq::kHighPass || type == eq::kLowPass) {
    band.dynamic = false;
    band.unmask = false;
  }
}

std::vector<int32_t> SourceMenuSlots(const Registry& registry, int32_t ownerSlot)
{
  // -1 is also the sourceSlot of a band that listens to its own track, so a menu entry can be
  // stored directly.
  std::vector<int32_t> slots{-1};
  for (int32_t slot : registry.UsedSlots())
    if (slot != ownerSlot && registry.slots[slot].isMaster.load(std::memory_order_relaxed) == 0)
      slots.push_back(slot);
  return slots;
}

std::string SourceTileText(const eq::Band& band, const std::string& sourceName)
{
  if (!band.dynamic) return "--";
  return band.sourceSlot >= 0 ? sourceName : "SELBST";
}

}  // namespace levora::ui
