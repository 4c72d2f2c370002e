// The hit lane: header strip, level grid, envelope, level lines, hit markers, time ruler and playhead.
#include <algorithm>
#include <array>
#include <cmath>

#include "EditorDrawing.h"
#include "ColumnEnvelope.h"
#include "LaneGeometry.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace brakkor::ui {

namespace ig = iplug::igraphics;

namespace {
const NVGcolor kWhite = {{{240 / 255.f, 241 / 255.f, 243 / 255.f, 1.f}}};
// A grey with a slight blue cast. `v` may be 246 at most, since Rgb narrows v + 9 to a byte.
NVGcolor Grey(int v) { return Rgb(v, v + 3, v + 9); }

// `format` must take an int and then a double: 75.5 with "%d:%06.3f" gives "1:15.500".
std::string TimeText(const char* format, double t)
{
  const int m = int(std::trunc(t / 60));
  return kelvara::ui::FormatC(format, m, t - 60.0 * m);
}

struct LevelLine {
  int kind;
  const char* label;
  NVGcolor colour;
  float dash;
  float value;
};
// The order matters to LevelLineHandles, which moves a label away from the one before it, so the
// threshold's label keeps its place and later ones give way. The dashes are painted in the same
// order.
std::array<LevelLine, 3> LevelLinesOf(const Snapshot& s)
{
  return {{{kThresholdLine, "THRESHOLD", kCyan, 3, s.thresholdLine},
           {kCeilingLine, "CEILING", kRed, 3, s.ceilingLine},
           {kTargetLine, "TARGET", kAmber, 6, s.targetLine}}};
}

// The level lines' handles and labels, over their dashes.
void LevelLineHandles(NVGcontext* vg, const Snapshot& s, int activeLine)
{
  const Rect& plot = SharedLayout().lanePlot;
  float previous = -100;
  for (const LevelLine& l : LevelLinesOf(s)) {
    const bool active = l.kind == activeLine;
    for (bool upper : {true, false})
      FillRoundRect(vg, {plot.x - 2, DbToY(s, l.value, upper) - 4, 12, 8}, 4, WithAlpha(l.colour, active ? 1.0f : 0.75f));
    const std::string text = std::string(l.label) + " " + FormatSignedValue(l.value, true, 1);
    float y = DbToY(s, l.value, true);
    // Labels closer than 17 units to the previous one are pushed off it on the side they already
    // lie: after a label at 200, one at 205 goes to 217 and one at 195 to 183. The start value of
    // -100 lies far enough above the plot to leave the first label alone.
    if (std::fabs(y - previous) < 17) y = previous > y ? previous - 17 : previous + 17;
    y = std::max(y, plot.y + 8);
    previous = y;
    const float w = TextWidth(vg, text, "Saira", 16, 1.82f);
    const Rect box{plot.Right() - w - 16, y - 8, w + 12, 16};
    FillRoundRect(vg, box, 4, Rgb(12, 14, 17, 230));
    if (active) StrokeRoundRect(vg, box, 4, WithAlpha(l.colour, 0.8f));
    Text(vg, plot.Right() - 10, y + 0.5f, text, "Saira", 16, l.colour, 1.82f, 2);
  }
}

// Fill and stroke share one path, so the outline straddles the fill's edge. `fill` is ignored when
// `filled` is false, which is why callers then pass an empty colour.
void Ring(NVGcontext* vg, float x, float y, float r, NVGcolor fill, bool filled, NVGcolor stroke, float width)
{
  nvgBeginPath(vg);
  nvgCircle(vg, x, y, r);
  if (filled) {
    nvgFillColor(vg, fill);
    nvgFill(vg);
  }
  nvgStrokeColor(vg, stroke);
  nvgStrokeWidth(vg, width);
  nvgStroke(vg);
}

// Draws one hit in one of three forms: a bleed hit as a dashed stem with a ring, a hit that is not
// levelled as an open ring, and a levelled hit with its gain shading, arrow and dots. The first
// two return early, so the levelled values are used for the third form alone.
void HitMarker(NVGcontext* vg, const Snapshot& s, int i, int hoveredHit)
{
  const Rect& plot = SharedLayout().lanePlot;
  const HitPoint& p = s.points[size_t(i)];
  const bool highlighted = i == s.focusIndex || p.selected;
  // `spacing` is the gap to the nearer neighbour, 30 when they lie 30 to the left and 80 to the
  // right; the points must be in order of x for this. The last hit measures to the plot's right
  // edge, while the first gets a neighbour 1000 units outside the plot so that its left side does
  // not limit it.
  const float next = i + 1 < int(s.points.size()) ? s.points[size_t(i + 1)].x : plot.Right();
  const float previous = i > 0 ? s.points[size_t(i - 1)].x : plot.x - 1000;
  const float spacing = std::min(next - p.x, p.x - previous);
  const HitMarkShape m = ComputeHitMarkShape(s, i, highlighted);
  const float centre = plot.y + plot.h / 2;
  if (p.bleed) {
    nvgBeginPath(vg);
    // Dashes of 2.5 units every 5 run from the detected level down to just above the centre,
    // gathered in one path so that a single stroke draws them.
    for (float y = m.detectedY; y < centre - 2; y += 5) {
      nvgMoveTo(vg, p.x, y);
      nvgLineTo(vg, p.x, y + 2.5f);
    }
    nvgStrokeColor(vg, Rgb(150, 153, 160, 110));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
    Ring(vg, p.x + 4, m.detectedY, std::clamp(0.13f * spacing, 3.0f, 5.0f), Rgb(17, 19, 23, 220), true,
         Rgb(150, 153, 160, highlighted ? 255 : 170), 1.2f);
    return;
  }
  if (p.notLevelled) {
    Ring(vg, p.x, m.detectedY, 3.5f, {}, false, Rgb(150, 153, 160, 200), 1.2f);
    return;
  }
  const float f = highlighted ? 1.0f : 0.8f;
  for (bool upper : {true, false}) {
    const float yD = DbToY(s, p.level, upper), yL = DbToY(s, p.levelled, upper);
    // Levels within a unit of each other get no shading. Otherwise the area between them is
    // lightened for a boost and darkened for a cut, fading out to the right over `gainLength`. An
    // unhighlighted hit uses 0.8 of the alpha, so 110 becomes 88.
    if (std::fabs(yL - yD) > 1) {
      const bool boost = p.levelled > p.level;
      nvgBeginPath(vg);
      nvgRect(vg, p.x, std::min(yD, yL), m.gainLength, std::fabs(yL - yD));
      nvgFillPaint(vg, nvgLinearGradient(vg, p.x, 0, p.x + m.gainLength, 0,
                                         boost ? Rgb(255, 255, 255, int(110 * f)) : Rgb(8, 10, 12, int(200 * f)),
                                         boost ? Rgb(255, 255, 255, 0) : Rgb(8, 10, 12, 0)));
      nvgFill(vg);
    }
    nvgBeginPath(vg);
    nvgMoveTo(vg, p.x, yL);
    nvgLineTo(vg, p.x + m.gainLength, yL);
    nvgStrokePaint(vg, nvgLinearGradient(vg, p.x, 0, p.x + m.gainLength, 0, Rgb(255, 255, 255, int(240 * f)),
                                         Rgb(255, 255, 255, 30)));
    nvgStrokeWidth(vg, highlighted ? 2.0f : 1.5f);
    nvgStroke(vg);
  }
  if (i == hoveredHit) Ring(vg, m.cx, m.levelledY, m.radius + 4, {}, false, Rgb(255, 255, 255, 150), 1.2f);
  const NVGcolor arrow = Rgb(255, 183, 74, highlighted ? 240 : 200);
  // The arrow needs room between ring and dot: with radii 4 and 5 the two centres must be more
  // than 9 units apart.
  if (std::fabs(m.levelledY - m.detectedY) > m.ringRadius + m.radius) {
    // y grows downwards, so a boost has the detected level below the levelled one and points up
    // with -1. From 300 to 200 with radii 4 and 5 the shaft runs from 296 to 209.5 and the head
    // from 210.5 to 205: the shaft ends inside the head, and the tip touches the dot.
    const float dir = m.detectedY > m.levelledY ? -1.0f : 1.0f;
    Line(vg, m.cx, m.detectedY + dir * m.ringRadius, m.cx, m.levelledY - 1.9f * dir * m.radius, arrow,
         std::clamp(0.42f * m.radius, 1.6f, 3.2f));
    nvgBeginPath(vg);
    nvgMoveTo(vg, m.cx, m.levelledY - dir * m.radius);
    nvgLineTo(vg, m.cx - 0.8f * m.radius, m.levelledY - 2.1f * dir * m.radius);
    nvgLineTo(vg, m.cx + 0.8f * m.radius, m.levelledY - 2.1f * dir * m.radius);
    nvgClosePath(vg);
    nvgFillColor(vg, arrow);
    nvgFill(vg);
  }
  Ring(vg, m.cx, m.detectedY, m.ringRadius, Rgb(17, 19, 23, 200), true, Rgb(170, 174, 182),
       std::max(0.3f * m.ringRadius, 1.2f));
  // The glow goes down before the dot, which then covers its bright middle.
  if (highlighted) {
    nvgBeginPath(vg);
    nvgCircle(vg, m.cx, m.levelledY, 3 * m.radius);
    nvgFillPaint(vg, nvgRadialGradient(vg, m.cx, m.levelledY, 0.5f * m.radius, 3 * m.radius, WithAlpha(kAmber, 0.45f),
                                       WithAlpha(kAmber, 0)));
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  nvgCircle(vg, m.cx, m.levelledY, m.radius);
  nvgFillColor(vg, kAmber);
  nvgFill(vg);
  // A label needs 58 units of spacing to stay clear of its neighbours' labels. Its size follows
  // the spacing between 10 and 13: a spacing of 70 gives 11.2, and anything above 81.25 stays at
  // 13.
  if (spacing >= 58 && std::fabs(p.levelled - p.level) >= 0.05f) {
    const std::string text = FormatSignedValue(p.levelled - p.level, true, 1);
    const float size = std::clamp(0.16f * spacing, 10.0f, 13.0f);
    const float w = TextWidth(vg, text, "Rajdhani", 1.6f * size, 0.39f);
    // The label goes above the higher of the two marks, for a cut as for a boost, and is held
    // inside the plot's top when the hit is loud.
    const float y = std::max(std::min(m.levelledY, m.detectedY) - m.radius - 12, plot.y + 10);
    const Rect box{m.cx - w / 2 - 6, y - 0.85f * size, w + 12, 1.7f * size};
    FillRoundRect(vg, box, 4, Rgb(12, 14, 17, 225));
    StrokeRoundRect(vg, box, 4, Rgb(255, 183, 74, highlighted ? 230 : 120));
    Text(vg, m.cx, y + 0.5f, text, "Rajdhani", 1.6f * size, kAmber, 0.39f, 1);
  }
  // The dot for a manual hit and the ring for one with its own levelling sit 8 units apart in
  // height, so both can show on the same hit.
  if (p.manual) {
    nvgBeginPath(vg);
    nvgCircle(vg, p.x + 10, m.levelledY, 2.2f);
    nvgFillColor(vg, kAmber);
    nvgFill(vg);
  }
  if (p.ownLevelling) Ring(vg, p.x + 10, m.levelledY - 8, 2.4f, {}, false, kAmber, 1);
}

// The time ruler's step: the first of 0.1 to 30 seconds that gives at most 8 ticks over the plot, else a minute.
double RulerStep(const Snapshot& s)
{
  const double visible = SharedLayout().lanePlot.w * SecondsPerPixel(s);
  // With 12 seconds in view, a step of 1 would give 12 ticks and is passed over; a step of 2 gives
  // 6 and is taken.
  for (double candidate : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0})
    if (visible / candidate <= 8) return candidate;
  return 60;
}

// Calls `tick` with the time and x of each tick over the plot.
template <typename Tick>
void ForEachRulerTick(const Snapshot& s, double step, Tick&& tick)
{
  const Rect& plot = SharedLayout().lanePlot;
  const double spp = SecondsPerPixel(s), visible = plot.w * spp;
  // Ticks fall on multiples of the step in song time, not on fixed places in the view, so they
  // scroll with the hits: a view from 3.3 s with a step of 1 has its first tick at 4 s.
  for (double t = std::ceil(s.viewStartSong / step) * step; t < s.viewStartSong + visible; t += step)
    tick(t, plot.x + float((t - s.viewStartSong) / spp));
}

// The time ruler's labels and the selected hit's time, over its strip and ticks.
void TimeRulerLabels(NVGcontext* vg, const Snapshot& s)
{
  const EditorLayout& l = SharedLayout();
  const Rect& plot = l.lanePlot;
  const Rect& lane = l.laneRect;
  const double step = RulerStep(s);
  const bool focus = ValidFocus(s);
  const float focusX = focus ? s.points[size_t(s.focusIndex)].x : 0.0f;
  // Ticks within 60 units of the selected hit lose their label to make room for its time box. The
  // small tolerance below zero keeps the label of the zero tick, which adding up fractional steps
  // can leave a hair negative.
  ForEachRulerTick(s, step, [&](double t, float x) {
    // The live view starts before the first processed sample; those times have no label.
    if ((focus && std::fabs(x - focusX) < 60) || t < -1e-9) return;
    const int m = int(std::trunc(t / 60));
    const double sec = t - 60.0 * m;
    // Steps below a second show a decimal, so 65.3 reads "1:05.3". The tiny addend stops a zero
    // tick that is a hair negative from being printed with a minus sign.
    const std::string text = step < 1 ? kelvara::ui::FormatC("%d:%04.1f", m, sec + 0.000000001)
                                       : kelvara::ui::FormatC("%d:%02d", m, int(std::lround(sec)));
    Text(vg, x, lane.Bottom() - 11, text, "Rajdhani", 17.6f, Rgb(205, 210, 218), 0.39f, 1);
  });
  if (focus) {
    const std::string text = TimeText("%d:%06.3f", s.focusTime);
    const float w = TextWidth(vg, text, "Rajdhani", 19.2f, 0.39f);
    // The box is centred on the hit but held between the plot's edges, so a hit at the very side
    // still shows its whole time. The right edge is applied last and wins if the box is wider than
    // the plot.
    const float bx = std::min(std::max(focusX - w / 2 - 6, plot.x), plot.Right() - w - 12);
    FillRoundRect(vg, {bx, lane.Bottom() - 20, w + 12, 16}, 4, Rgb(40, 42, 46));
    Text(vg, bx + (w + 12) / 2, lane.Bottom() - 11.5f, text, "Rajdhani", 19.2f, kWhite, 0.39f, 1);
  }
}

void Playhead(NVGcontext* vg, const Snapshot& s)
{
  // Both grab areas are emptied first because the returns below draw no label or handle; an area
  // left from an earlier frame would still answer there. A negative playhead means there is none
  // to show.
  PlayheadLabelRect() = {};
  PlayheadHandleRect() = {};
  if (s.playhead < 0) return;
  const EditorLayout& l = SharedLayout();
  const Rect& plot = l.lanePlot;
  const Rect& lane = l.laneRect;
  const float px = plot.x + float((s.playhead - s.viewStartSong) / SecondsPerPixel(s));
  const NVGcolor c = Rgb(255, 255, 255, s.playing ? 245 : 200);
  const auto triangle = [&](float x0, float y0, float x1, float y1, float x2, float y2) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x0, y0);
    nvgLineTo(vg, x1, y1);
    nvgLineTo(vg, x2, y2);
    nvgClosePath(vg);
    nvgFillColor(vg, c);
    nvgFill(vg);
  };
  // A playhead outside the view is shown as a triangle at the edge it lies beyond, pointing
  // towards it.
  if (px < plot.x) {
    triangle(plot.x + 4, plot.y + 6, plot.x + 16, plot.y - 2, plot.x + 16, plot.y + 14);
    return;
  }
  if (px > plot.Right()) {
    triangle(plot.Right() - 4, plot.y + 6, plot.Right() - 16, plot.y - 2, plot.Right() - 16, plot.y + 14);
    return;
  }
  kelvara::ui::FillRect(vg, px - 2.5f, lane.y + 4, 5, lane.h - 8, Rgb(255, 255, 255, 28));
  Line(vg, px, lane.y + 4, px, lane.Bottom() - 4, c, 2);
  triangle(px - 8, plot.y - 12, px + 8, plot.y - 12, px, plot.y);
  const std::string text = TimeText("%d:%06.3f", s.playhead);
  const float w = TextWidth(vg, text, "Rajdhani", 17.6f, 0.39f);
  const float bx = std::min(std::max(px - w / 2 - 7, plot.x), plot.Right() - w - 14);
  FillRoundRect(vg, {bx, lane.Bottom() - 22, w + 14, 20}, 4, Rgb(235, 237, 240));
  Text(vg, bx + (w + 14) / 2, lane.Bottom() - 11.5f, text, "Rajdhani", 17.6f, Rgb(20, 22, 25), 0.39f, 1);
  // The grab areas are larger than what is drawn, by 4 units on each side for the label and 2 for
  // the triangle, so they must change together with the shapes above.
  PlayheadLabelRect() = {bx - 4, lane.Bottom() - 26, w + 22, 28};
  PlayheadHandleRect() = {px - 10, plot.y - 14, 20, 16};
}
}  // namespace

namespace {

// One edge of the outline (the upper or the lower columns) as runs along the columns above the edge threshold and
// their neighbours.
void AddEdgeRuns(const Snapshot& s, const std::vector<float>& values, bool upper, std::vector<ig::CurvePoints>& runs)
{
  // Columns are one unit apart, so the plot's width in units is also the largest number of columns
  // that can show.
  const Rect& plot = SharedLayout().lanePlot;
  const float t = EdgeThreshold(s);
  const size_t n = std::min(size_t(std::max(plot.w, 0.0f)), values.size());
  bool previousOn = false;
  for (size_t i = 0; i < n; ++i) {
    // A column belongs to a run when it or a direct neighbour is above the threshold. With a
    // threshold of 0.1 and columns 0, 0, 0.5, 0, 0 the run covers the second to the fourth, so
    // even a single loud column yields a line that rises and falls again; a one-point run would
    // not be stroked.
    const bool on = values[i] > t || (i > 0 && values[i - 1] > t) || (i + 1 < n && values[i + 1] > t);
    if (on && !previousOn) runs.emplace_back();
    if (on) runs.back().push_back({plot.x + float(i), LevelToY(s, values[i], upper)});
    previousOn = on;
  }
}

// The level lines' dashes across the plot, each a stroke one unit wide: dashes of the line's length starting at the
// plot's left every length + 3 units, the last one cut at the plot's right edge (an inactive target line: 6 every 10);
// an active line gets a solid band at half its alpha over them.
void AddLevelLineDashes(const Snapshot& s, int activeLine, std::vector<LaneFill>& fills)
{
  const Rect& plot = SharedLayout().lanePlot;
  for (const LevelLine& l : LevelLinesOf(s)) {
    const bool active = l.kind == activeLine, inactiveTarget = !active && l.kind == kTargetLine;
    const NVGcolor c = WithAlpha(l.colour, active ? 0.95f : inactiveTarget ? 0.65f : 0.45f);
    const float dash = inactiveTarget ? 6 : l.dash, step = inactiveTarget ? 10 : l.dash + 3;
    for (bool upper : {true, false}) {
      const float y = DbToY(s, l.value, upper);
      for (float x = plot.x; x < plot.Right(); x += step) {
        // The fill reaches half a unit to each side of the level, where a stroke one unit wide
        // would lie.
        fills.push_back({{x, y - 0.5f, std::min(x + dash, plot.Right()) - x, 1}, c, c});
      }
      if (active) {
        const NVGcolor band = WithAlpha(l.colour, 0.5f);
        fills.push_back({{plot.x, y - 0.5f, plot.w, 1}, band, band});
      }
    }
  }
}

}  // namespace

// Describes the lane's plot without drawing it. EnvelopeLayer compares the whole shape with the
// last one it painted and repaints on a difference, so whatever should change the picture has to
// end up in a field of the shape. Fills in `under` are cached apart from the envelope; items that
// move while scrolling belong in `over`, or that cache would be rebuilt at every frame.
EnvelopeShape LaneEnvelopeShape(const Snapshot& s, int activeLine, bool rulerHot)
{
  const EditorLayout& l = SharedLayout();
  const Rect &plot = l.lanePlot, &lane = l.laneRect;
  const size_t n = std::min(size_t(std::max(plot.w, 0.0f)), s.columnsTop.size());
  // When the two column sets differ in length the top one serves for both halves, giving a
  // mirrored outline and keeping the index valid in either.
  const std::vector<float>& lower = s.columnsBottom.size() == s.columnsTop.size() ? s.columnsBottom : s.columnsTop;
  EnvelopeShape e;
  const auto fill = [&](Rect r, NVGcolor c) { e.under.push_back({r, c, c}); };
  for (const float db : {0.0f, -12.0f, -24.0f, -36.0f})
    for (bool upper : {true, false}) fill({plot.x, DbToY(s, db, upper), plot.w, 1}, Rgb(255, 255, 255, db == 0 ? 10 : 7));
  const float centre = plot.y + plot.h / 2;
  fill({plot.x, centre, plot.w, 1}, Rgb(255, 255, 255, 14));
  if (ValidFocus(s)) {
    const float mx = s.points[size_t(s.focusIndex)].x;
    // The band starts 2 units left of the hit and is 70 wide. Its gradient runs from the hit
    // itself, so those first 2 units have the full colour and the rest fades out to the right.
    e.under.push_back({{mx - 2, lane.y + 2, 70, lane.h - 4}, Rgb(255, 255, 255, 16), Rgb(255, 255, 255, 0), true, mx,
                       mx + 70});
  }
  // The quiet zone is the strip between the threshold's upper and lower lines. It is pushed after
  // the grid and the band, so it darkens them too.
  const float thrUpper = DbToY(s, s.thresholdLine, true), thrLower = DbToY(s, s.thresholdLine, false);
  fill({plot.x, thrUpper, plot.w, thrLower - thrUpper}, Rgb(0, 0, 0, 60));
  // The time ruler's strip and its top line under the plot, its ticks (which scroll) over everything.
  LaneFill strip{{plot.x, plot.Bottom() + 2, plot.w, lane.Bottom() - plot.Bottom() - 3}, Rgb(255, 255, 255, rulerHot ? 30 : 16)};
  strip.to = strip.from;
  strip.radius = 4;
  e.under.push_back(strip);
  fill({plot.x, plot.Bottom() + 2, plot.w, 1}, Rgb(255, 255, 255, rulerHot ? 70 : 40));
  e.left = plot.x;
  for (size_t i = 0; i < n; ++i) {
    e.upper.push_back(LevelToY(s, s.columnsTop[i], true));
    e.lower.push_back(LevelToY(s, lower[i], false));
  }
  e.centre = centre;
  e.gradientTop = plot.y;
  e.from = WithAlpha(kCyan, 150 / 255.f);
  e.to = WithAlpha(kCyan, 70 / 255.f);
  AddEdgeRuns(s, s.columnsTop, true, e.edges);
  AddEdgeRuns(s, lower, false, e.edges);
  AddLevelLineDashes(s, activeLine, e.over);
  const NVGcolor tick = Rgb(255, 255, 255, 110);
  ForEachRulerTick(s, RulerStep(s), [&](double, float x) { e.over.push_back({{x, plot.Bottom() + 2, 1, 5}, tick, tick}); });
  e.edgeColour = WithAlpha(kCyan, 220 / 255.f);
  e.edgeWidth = 1;
  // The lane's clip, down to the ruler's strip.
  e.clip = {plot.x, lane.y + 2, plot.w, lane.h - 3};
  return e;
}

// Still draws the panel and the dB scale, which do not depend on scrolling; Live draws the moving
// items, and Whole draws both. The envelope is drawn here for Whole alone: with Live the caller
// must have it in the picture beneath already, as EnvelopeLayer::PaintOver can provide.
void DrawHitLane(NVGcontext* vg, const Snapshot& s, EnvelopeLayer& envelope, LanePart part, int activeLine,
                 int hoveredHit, bool rulerHot)
{
  const EditorLayout& l = SharedLayout();
  const Rect& lane = l.laneRect;
  const Rect& plot = l.lanePlot;
  const bool still = part != LanePart::Live, moving = part != LanePart::Still;
  if (still) kelvara::ui::DrawInsetPanel(vg, lane.x, lane.y, lane.w, lane.h, 10);
  // A hint takes the place of the lane's content. The still part keeps just the empty panel, and
  // the text comes with the moving part, so it is not drawn twice when the two are drawn
  // separately.
  if (!s.hintTitle.empty()) {
    if (!moving) return;
    const float cx = lane.x + lane.w / 2, cy = lane.y + lane.h / 2;
    Text(vg, cx, cy - 12, s.hintTitle, "Saira", 27.2f, Grey(176), 3.9f, 1);
    Text(vg, cx, cy + 16, s.hintText, "Saira", 18.4f, Grey(140), 2.34f, 1);
    return;
  }
  const float centre = plot.y + plot.h / 2;
  if (still) {
    for (const float db : {0.0f, -12.0f, -24.0f, -36.0f})
      Text(vg, lane.x + 50, DbToY(s, db, true), db == 0 ? std::string("0") : FormatSignedValue(db, false, 0),
           "Rajdhani", 16, Grey(88), 0.39f, 2);
    Text(vg, lane.x + 50, centre, "dB", "Saira", 12.8f, Grey(88), 0.65f, 2);
  }
  if (!moving) return;
  DrawTrackStrip(vg, s);
  // The scissor cuts off markers and labels of hits near or past the plot's sides. It is lifted
  // before the ruler labels and the playhead, which keep their boxes within the plot by their own
  // limits.
  nvgSave(vg);
  nvgScissor(vg, plot.x, lane.y + 2, plot.w, lane.h - 4);
  // The grid, the selected hit's band, the quiet zone, the envelope and its edges, painted as one picture.
  if (part == LanePart::Whole) envelope.Draw(vg, LaneEnvelopeShape(s, activeLine, rulerHot));
  LevelLineHandles(vg, s, activeLine);
  for (int i = 0; i < int(s.points.size()); ++i) HitMarker(vg, s, i, hoveredHit);
  if (ValidFocus(s)) {
    const float mx = s.points[size_t(s.focusIndex)].x;
    Line(vg, mx, lane.y + 4, mx, lane.Bottom() - 4, Rgb(255, 255, 255, 120), 1);
    nvgBeginPath(vg);
    nvgCircle(vg, mx, centre, 3);
    nvgFillColor(vg, kWhite);
    nvgFill(vg);
  }
  nvgRestore(vg);
  TimeRulerLabels(vg, s);
  Playhead(vg, s);
}

// One state for all callers in the module. DrawTrackStrip writes the rectangles of chips and links
// into it and reads the hover and drag fields from it, so the rectangles describe the strip as
// last drawn.
StripState& SharedStrip()
{
  static StripState strip;
  return strip;
}

void DrawTrackStrip(NVGcontext* vg, const Snapshot& s)
{
  const Rect& lane = SharedLayout().laneRect;
  StripState& strip = SharedStrip();
  // The rectangles are rebuilt at every draw. A chip's place in `trackChips` equals its row's
  // index, while a link mark carries its row's index, since not every row has one.
  strip.trackChips.clear();
  strip.linkMarks.clear();
  const float A = lane.y + 18, D = lane.Right() - 14;

  std::string status;
  NVGcolor colour = Grey(140);
  const bool soloedAway = s.soloElsewhere;
  // The first state that applies wins, so a track silenced by another's solo reads as muted even
  // while it is being analysed.
  if (soloedAway) {
    status = "MUTED BY SOLO";
    colour = kYellow;
  } else if (s.groupBypass) {
    status = "BYPASSED";
    colour = kRed;
  } else if (s.analysing) {
    status = kelvara::ui::FormatC("ANALYSING  %d%%", int(std::lround(s.progress * 100)));
    colour = kAmber;
  } else if (s.hitCount > 0) {
    status = kelvara::ui::FormatC("%d HITS  \xC2\xB7  %d BLEED", int(s.hitCount), int(s.bleedCount));
    colour = kCyan;
  } else {
    status = "NOT ANALYSED";
  }
  const float sw = Text(vg, D, A + 0.5f, status, "Saira", 16, colour, 2.34f, 2);
  // `left` is the left end of what has been placed from the right so far. The phase text moves it
  // further, and the chips, laid out from the other side, must stop short of it.
  float left = D - sw;
  kelvara::ui::DrawGlowDot(vg, left - 10, A, 3, colour, !s.analysing && s.hitCount > 0);
  if (s.phaseState == 2 && s.phaseStatus > 0) {
    std::string phase;
    NVGcolor pc = Grey(140);
    const char* inv = s.invertPolarity ? "  \xC3\x98" : "";
    if (s.phaseStatus == 1) {
      phase = "NOT PART OF THE KIT";
    } else if (s.phaseCorrectionEnabled) {
      // The sign is turned round for display: an advance of 1.25 ms reads "-1.25 MS", a delay has
      // a plus. Status 2 is the track the others refer to and shows no time.
      phase = s.phaseStatus == 2 ? kelvara::ui::FormatC("PHASE KEY%s", inv)
                                 : kelvara::ui::FormatC("PHASE  %+.2f MS%s", double(-s.advanceMs), inv);
      pc = kCyan;
    } else {
      phase = "PHASE OFF";
    }
    const float pw = Text(vg, left - 30, A + 0.5f, phase, "Saira", 16, pc, 2.08f, 2);
    Line(vg, left - 30 - pw - 12 + 0.5f, A - 6, left - 30 - pw - 12 + 0.5f, A + 6, Rgb(64, 67, 72), 1);
    left -= pw + 30;
  }

  std::vector<TrackRow> rows = s.rows;
  // Without a list of rows the strip shows this track alone, built from the snapshot's own name
  // and group.
  if (rows.empty()) {
    TrackRow r;
    r.name = s.trackName;
    r.group = s.groupId;
    r.selected = true;
    rows.push_back(r);
  }
  float C = lane.x + 10;
  float running = C;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TrackRow& row = rows[i];
    const bool grouped = row.group > 0;
    const float N = TextWidth(vg, row.name, "Saira", 16, 0.78f);
    // 20 units are the padding at both ends, 14 more hold the group letter and 12 the phase mark:
    // a grouped name 40 wide with a phase mark gives 86. The 12 must match the shift of `nameX`
    // below.
    const float W = (grouped ? 34.0f : 20.0f) + N + (row.phaseStatus >= 1 ? 12.0f : 0.0f);
    const NVGcolor gc = GroupColour(row.group);
    // Neighbouring rows of one group are joined by two overlapping rings in a gap widened by 12.
    // The mark is stored under the right-hand row's index, and hovering it pulls the rings 2 units
    // apart each.
    if (grouped && i > 0 && rows[i - 1].group == row.group) {
      C += 12;
      const bool hovered = strip.hoveredLink == int(i);
      for (int j = 0; j < 2; ++j) {
        const float dx = hovered ? (j == 0 ? -2.0f : 2.0f) : 0.0f;
        StrokeRoundRect(vg, {C - 13 + 6.0f * float(j) + dx, A - 3, 8, 6}, 3,
                        hovered ? kWhite : WithAlpha(gc, (row.soloedAway ? 120 : 230) / 255.f), 1.4f);
      }
      strip.linkMarks.push_back({{C - 14, A - 9, 16, 18}, int(i)});
    }
    // The first chip that does not fit ends the row. The count includes it: with 12 rows and 9
    // drawn it reads "+3". Rows from here on get no rectangle, so they cannot be hit.
    if (C + W > left - 24) {
      Text(vg, C + 2, A + 0.5f, kelvara::ui::FormatC("+%d", int(rows.size() - i)), "Saira", 16, Grey(140), 0.78f, 0);
      running = C + 2 + 22;
      break;
    }
    const Rect body{C, A - 9, W, 18};
    FillRoundRect(vg, body, 9,
                  grouped ? WithAlpha(gc, (row.soloedAway ? 45 : 110) / 255.f)
                  : row.selected ? WithAlpha(kCyan, 36 / 255.f)
                                 : Rgb(30, 32, 36));
    // Selection shows in the outline, which leaves a grouped chip's fill free for the group's
    // colour.
    if (row.selected)
      StrokeRoundRect(vg, body, 9, WithAlpha(kCyan, 240 / 255.f), 2);
    else
      StrokeRoundRect(vg, body, 9, grouped ? WithAlpha(gc, 150 / 255.f) : Rgb(58, 61, 66), 1);
    float nameX = C + 10;
    // A cross stands for a track outside the kit, an open ring for the phase key and a filled one
    // for a higher status, in line with the phase text on the right.
    if (row.phaseStatus >= 1) {
      const float px = C + 11;
      if (row.phaseStatus == 1) {
        Line(vg, px - 3, A - 3, px + 3, A + 3, Grey(140), 1.3f);
        Line(vg, px - 3, A + 3, px + 3, A - 3, Grey(140), 1.3f);
      } else {
        nvgBeginPath(vg);
        nvgCircle(vg, px, A, 3.5f);
        if (row.phaseStatus >= 3) {
          nvgFillColor(vg, kCyan);
          nvgFill(vg);
        }
        nvgStrokeColor(vg, kCyan);
        nvgStrokeWidth(vg, 1.3f);
        nvgStroke(vg);
      }
      nameX += 12;
    }
    Text(vg, nameX, A + 0.5f, row.name, "Saira", 16,
         row.soloedAway ? Grey(88) : grouped || row.selected ? kWhite : Grey(176), 0.78f, 0);
    if (grouped) Text(vg, C + W - 10, A + 0.5f, GroupLabel(row.group), "Saira", 15.2f, kWhite, 0, 2);
    if (row.bypassed) kelvara::ui::FillRect(vg, C + 9, A + 6.5f, W - 18, 2, WithAlpha(kRed, 220 / 255.f));
    // The outline marks the chip a drag would drop on; the dragged chip itself gets none.
    if (strip.draggedChip >= 0 && strip.dropChip == int(i) && strip.draggedChip != int(i))
      StrokeRoundRect(vg, {C - 3, A - 12, W + 6, 24}, 11, kWhite, 1.5f);
    strip.trackChips.push_back(body);
    C += W + 6;
    running = C;
  }
  if (!ValidFocus(s)) {
    const std::string hint = s.insertMode
                                 ? "LIVE  \xC2\xB7  26 MS LOOK-AHEAD  \xC2\xB7  SAME GAIN FOR ALL CHANNELS"
                                 : "DRAG A HIT'S DOT TO CHANGE IT  \xC2\xB7  DRAG ANYWHERE ELSE OR IN THE TIME RULER TO SELECT";
    const float w = TextWidth(vg, hint, "Saira", 14.4f, 2.08f);
    const float cx = lane.x + lane.w / 2;
    // The hint is centred on the lane and left out rather than moved when space is short. At 300
    // wide around 640 it spans 490 to 790, so the chips must end before 470 and the status begin
    // after 820.
    if (cx - w / 2 > running + 20 && cx + w / 2 < left - 30) Text(vg, cx, A + 0.5f, hint, "Saira", 14.4f, Grey(88), 2.08f, 1);
  }
}

}  // namespace brakkor::ui
