#pragma once
// The hit lane's geometry, shared by its drawing, the pointer handling and the box selection: level scale, hit
// markers, picking, the time ruler and the hit inspector's place.
#include "EditorLayout.h"
#include "ViewModel.h"

namespace brakkor::ui {

struct HitMarkShape {
  float cx = 0.0f, radius = 0.0f, ringRadius = 0.0f, detectedY = 0.0f, levelledY = 0.0f, gainLength = 0.0f;
};

enum LevelLineKind : int { kNoLine = 0, kTargetLine = 1, kThresholdLine = 2, kCeilingLine = 3 };

using Snapshot = ViewModel::Snapshot;

// A column value's height on the level scale: 0 at the floor and below, 1 at 0 dB and above.
float LevelHeight(const Snapshot& s, float amplitude);
// Column values above it get the envelope's edge line.
float EdgeThreshold(const Snapshot& s);
// Two column values that draw alike: the same height and the same edge.
bool SameDrawnLevel(const Snapshot& s, float a, float b);
float LevelToY(const Snapshot& s, float amplitude, bool upperHalf);
float DbToY(const Snapshot& s, float db, bool upperHalf);
float YToLevelDb(const Snapshot& s, float y);
double SecondsPerPixel(const Snapshot& s);
bool ValidFocus(const Snapshot& s);
HitMarkShape ComputeHitMarkShape(const Snapshot& s, int index, bool highlighted);
int HitAt(const Snapshot& s, float x, float y);
int LevelLineAt(const Snapshot& s, float x, float y);
bool InTimeRuler(float x, float y);
Rect HitInspectorRect(const Snapshot& s);

// Set by each lane draw; zero while the playhead is outside the plot.
Rect& PlayheadLabelRect();
Rect& PlayheadHandleRect();

}  // namespace brakkor::ui
