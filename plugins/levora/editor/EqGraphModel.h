#pragma once
// The large EQ graph without drawing: where frequencies and gains sit, which point the pointer is on, and what a
// double click, a Ctrl-click or a right click does to the EQ.
#include <cstdint>

#include "Layout.h"
#include "ViewModel.h"

namespace levora::ui {

// The graph's rectangle in the EQ view.
constexpr Rect kEqGraphRect{20.0f, 80.0f, 1000.0f, 632.0f};

struct EqGraphFrame {
  Rect rect;
  float rangeDb = 15.0f;  // +-rangeDb spans the graph, 10 units inside the top and bottom edges

  float XOf(float frequencyHz) const;
  float FrequencyAt(float x) const;  // limited to 20..20000 Hz
  float YOf(float gainDb) const;
  float GainAt(float y) const;  // unrounded, unlimited
  float UnitsPerDb() const { return (rect.h / 2.0f - 10.0f) / rangeDb; }
};

// 30 once a shown band (own or keyed from another track) passes 14 dB either way, else 15.
float EqGraphRangeDb(const ViewModel& vm);

struct EqPointHit {
  int32_t point = -1;        // 0..7 own band, 8 + n keyed band n, -1 none
  bool ring = false;         // on the dynamic ring: the drag sets the depth
  bool rangeHandle = false;  // on the depth point
};

// Rings (9..19 units from a dynamic point) win over points; points are caught within 12 units.
EqPointHit HitTestPoint(const ViewModel& vm, const EqGraphFrame& frame, float x, float y);

// A double click beside every point: the first free own band becomes a Low Cut below 30 Hz, a High Cut above
// 16 kHz, else a Bell of Q 1 at the level under the pointer. The band index, or -1 when all eight are used.
int AddBandAt(eq::State& state, const EqGraphFrame& frame, float x, float y);

// Ctrl-click: the ring or depth point resets the range to -3 dB, the point itself its gain to 0 dB.
void ResetBandValue(eq::Band& band, bool ringOrHandle);

// What a press on a point caught: the marker's x, its gain (the depth point's level for a depth press) and range.
struct EqDragStart {
  float x = 0.0f, gain = 0.0f, range = 0.0f;
  bool onRing = false, onHandle = false;
};
// A drag moved dx, dy since the press: the ring sets the depth (10 units a dB), the depth point follows the
// pointer, the point moves frequency and, for the gain types, gain.
void DragBand(eq::Band& band, const EqGraphFrame& frame, const EqDragStart& start, float dx, float dy);
// A wheel turn over a point widens or narrows it.
void WheelBandQ(eq::Band& band, float delta, bool fine);

}  // namespace levora::ui
