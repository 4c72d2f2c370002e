/*
 * Maps the levels and hits of a view snapshot to lane coordinates, and pointer positions back to
 * hits and level lines. Decibels go through amplitude to a clamped height, then to a y mirrored
 * about the plot's centre. Picking rebuilds the marker shapes from the snapshot, so it tests the
 * same geometry that drawing gets. Positions come from the shared layout and hold only until that
 * changes.
 */
#include "LaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace brakkor::ui {

float LevelHeight(const Snapshot& s, float amplitude)
{
  // The cutoff keeps zero out of the logarithm; 0.000001 is itself -120 dB, so the scale has no
  // jump there.
  const float level = amplitude > 0.000001f ? 20.0f * std::log10(amplitude) : -120.0f;
  return std::clamp((level - s.levelFloor) / -s.levelFloor, 0.0f, 1.0f);
}

// One dB above the floor, as an amplitude: a floor of -48 gives about 0.0045.
float EdgeThreshold(const Snapshot& s) { return std::pow(10.0f, (s.levelFloor + 1) / 20); }

bool SameDrawnLevel(const Snapshot& s, float a, float b)
{
  const float t = EdgeThreshold(s);
  return LevelHeight(s, a) == LevelHeight(s, b) && (a > t) == (b > t);
}

float LevelToY(const Snapshot& s, float amplitude, bool upperHalf)
{
  const float n = LevelHeight(s, amplitude);
  const Rect& plot = SharedLayout().lanePlot;
  const float half = plot.h / 2, centre = plot.y + half;
  // Full height stops 4 units inside the plot: with y 114 and height 426, 0 dB lands at 118 in the
  // upper half.
  return upperHalf ? centre - (half - 4) * n : centre + (half - 4) * n;
}

float DbToY(const Snapshot& s, float db, bool upperHalf) { return LevelToY(s, std::pow(10.0f, db / 20.0f), upperHalf); }

float YToLevelDb(const Snapshot& s, float y)
{
  const Rect& plot = SharedLayout().lanePlot;
  const float half = plot.h / 2, centre = plot.y + half;
  // The distance from the centre folds both halves together, so mirrored positions give the same
  // level.
  const float n = std::clamp(std::fabs(y - centre) / (half - 4), 0.0f, 1.0f);
  return s.levelFloor - s.levelFloor * n;
}

// The lower bound keeps callers from dividing by zero.
double SecondsPerPixel(const Snapshot& s) { return std::max(s.secondsPerColumn, 0.000001); }

bool ValidFocus(const Snapshot& s) { return s.focusIndex >= 0 && s.focusIndex < int(s.points.size()); }

HitMarkShape ComputeHitMarkShape(const Snapshot& s, int i, bool highlighted)
{
  const Rect& plot = SharedLayout().lanePlot;
  const HitPoint& p = s.points[size_t(i)];
  const float next = i + 1 < int(s.points.size()) ? s.points[size_t(i + 1)].x : plot.Right();
  const float previous = i > 0 ? s.points[size_t(i - 1)].x : plot.x - 1000;
  HitMarkShape m;
  // 15 ms wide, but ending 2 short of the next hit and never under 8: at 0.001 s per pixel with
  // the next hit 12 away, 15 becomes 10.
  m.gainLength = std::min(std::max(float(0.015 / SecondsPerPixel(s)), 8.0f), std::max(next - p.x - 2, 8.0f));
  const float spacing = std::min(next - p.x, p.x - previous);
  m.radius = std::clamp(0.2f * spacing, 3.0f, 7.5f) * (highlighted ? 1.15f : 1.0f);
  m.ringRadius = 0.72f * m.radius;
  m.cx = p.x + std::min(0.3f * m.gainLength + 0.5f * m.radius, m.radius + 1);
  m.detectedY = DbToY(s, p.level, true);
  m.levelledY = DbToY(s, p.levelled, true);
  if (p.bleed) {
    m.cx = p.x + 4;
    m.radius = 4;
    m.levelledY = m.detectedY;
  } else if (p.notLevelled) {
    m.cx = p.x;
    m.radius = 4;
    m.levelledY = m.detectedY;
  }
  return m;
}

int HitAt(const Snapshot& s, float x, float y)
{
  float best = 1000000000.0f;
  int result = -1;
  for (int i = 0; i < int(s.points.size()); ++i) {
    const HitMarkShape m = ComputeHitMarkShape(s, i, i == s.focusIndex);
    const float dx = std::fabs(x - m.cx);
    if (dx > std::max(6.0f, m.radius + 3)) continue;
    if (y < std::min(m.levelledY, m.detectedY) - (m.radius + 5) || y > std::max(m.levelledY, m.detectedY) + (m.radius + 5))
      continue;
    // Sideways distance counts four times as much as vertical; on a tie the earlier hit stays.
    const float score = 0.25f * std::fabs(y - m.levelledY) + dx;
    if (score < best) {
      best = score;
      result = i;
    }
  }
  return result;
}

int LevelLineAt(const Snapshot& s, float x, float y)
{
  const Rect& plot = SharedLayout().lanePlot;
  if (x < plot.x || x >= plot.Right()) return kNoLine;
  float best = 5.0f;
  int result = kNoLine;
  // The order must match LevelLineKind, whose values start at 1.
  const float levels[] = {s.targetLine, s.thresholdLine, s.ceilingLine};
  for (int kind = 1; kind <= 3; ++kind)
    for (bool upper : {true, false}) {
      const float d = std::fabs(DbToY(s, levels[kind - 1], upper) - y);
      if (d < best) {
        best = d;
        result = kind;
      }
    }
  return result;
}

bool InTimeRuler(float x, float y)
{
  const EditorLayout& l = SharedLayout();
  return l.laneRect.x <= x && x <= l.laneRect.Right() && l.lanePlot.Bottom() + 2 <= y && y <= l.laneRect.Bottom();
}

Rect HitInspectorRect(const Snapshot& s)
{
  if (!ValidFocus(s)) return {};
  const EditorLayout& l = SharedLayout();
  const float centre = s.selectionCount < 2 ? s.points[size_t(s.focusIndex)].x
                                            : (s.selectionLeftX + s.selectionRightX) / 2;
  // Needs a lane at least 472 wide, or the clamp's bounds cross.
  const float left = std::clamp(centre - 228, l.laneRect.x + 8, l.laneRect.Right() - 8 - 456);
  return {left, l.lanePlot.Bottom() - 84 - 8, 456, 84};
}

Rect& PlayheadLabelRect()
{
  static Rect r;
  return r;
}

Rect& PlayheadHandleRect()
{
  static Rect r;
  return r;
}

}  // namespace brakkor::ui
