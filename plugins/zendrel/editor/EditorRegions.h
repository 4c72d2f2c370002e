/*
 * Carries the table's layout from drawing to input. The drawer fills an EditorRegions, and the
 * control looks the pointer up in it and describes what it found as an EditorHit.
 */
#pragma once
// What the pointer can hit: the hit record and the click regions that the last drawing of the track table left.
#include <string>
#include <vector>

namespace zendrel {

enum HitKind : int {
  kHitNone = 0,
  kHitAlignButton = 1,
  kHitAlignToggle = 2,
  kHitSpectralToggle = 3,
  kHitPolarityButton = 4,
  kHitTrimKnob = 5,
  kHitGroupHeader = 6,
  kHitTableBody = 7,
  kHitSetMaster = 8,
  kHitSpectralSwitch = 9,
  kHitUnitSwitch = 10,
  kHitAlignSwitch = 11,
};

// Negative, so they cannot collide with slot numbers, which index an array from 0.
inline constexpr int kIdNothing = -3, kIdAllTracks = -2, kIdGroup = -1;

struct EditorHit {
  int kind = kHitNone;
  std::string key;
  int id = kIdNothing;
  // Key and id count too, so moving between two rows' switches of one kind is a change of hover.
  bool operator==(const EditorHit& o) const { return kind == o.kind && key == o.key && id == o.id; }
  bool operator!=(const EditorHit& o) const { return !(*this == o); }
};

// x, y, width, height; half-open.
struct RegionRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(float px, float py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

enum class SwitchColumn { Align, Spectral };

struct SwitchRegion {
  RegionRect rect;
  std::vector<int> slots;
  // The state as painted; a press commands its opposite for the slots.
  bool shownOn = false;
  std::string key;
  SwitchColumn column = SwitchColumn::Align;
  int id = kIdAllTracks;
};

struct GroupRegion {
  RegionRect rect;
  std::string key;
  bool selectable = true;
};

struct MasterRegion {
  RegionRect rect;
  int slot = -1;
};

struct EditorRegions {
  std::vector<SwitchRegion> switches;
  std::vector<GroupRegion> groups;
  std::vector<MasterRegion> masters;
  RegionRect unitSwitch;
  float contentHeight = 0.0f;
};

}  // namespace zendrel
