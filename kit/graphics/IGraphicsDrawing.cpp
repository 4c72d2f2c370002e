// The shape and path calls of the graphics layer, straight onto the NanoVG context of the frame being drawn.
#include <cmath>

#include "IGraphics.h"

namespace iplug::igraphics {

namespace {
// 0 up and clockwise, as the products give angles, to NanoVG's 0 right.
float ArcAngle(float degrees) { return nvgDegToRad(degrees - 90.f); }

// NanoVG keeps the path after a stroke, so each caller begins a new one first or the old shape
// would be drawn again.
void StrokeCurrentPath(NVGcontext* vg, const IColor& color, float thickness)
{
  nvgStrokeColor(vg, ToNVGColor(color));
  nvgStrokeWidth(vg, thickness);
  nvgStroke(vg);
}

void FillCurrentPath(NVGcontext* vg, const IColor& color)
{
  nvgFillColor(vg, ToNVGColor(color));
  nvgFill(vg);
}
}  // namespace

// Without a NanoVG context, as before OpenWindow, this and the other shape calls return without
// drawing.
void IGraphics::FillRect(const IColor& color, const IRECT& b)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgRect(mVG, b.L, b.T, b.W(), b.H());
  FillCurrentPath(mVG, color);
}

// The stroke is centred on the edge, so half the thickness lies outside: bounds from 0 to 10 with
// thickness 2 cover -1 to 11.
void IGraphics::DrawRect(const IColor& color, const IRECT& b, float thickness)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgRect(mVG, b.L, b.T, b.W(), b.H());
  StrokeCurrentPath(mVG, color, thickness);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& b, float cornerRadius)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgRoundedRect(mVG, b.L, b.T, b.W(), b.H(), cornerRadius);
  FillCurrentPath(mVG, color);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& b, float cornerRadius, float thickness)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgRoundedRect(mVG, b.L, b.T, b.W(), b.H(), cornerRadius);
  StrokeCurrentPath(mVG, color, thickness);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgCircle(mVG, cx, cy, r);
  FillCurrentPath(mVG, color);
}

void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float r, float thickness)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgCircle(mVG, cx, cy, r);
  StrokeCurrentPath(mVG, color, thickness);
}

// ArcAngle turns both ends back by a quarter turn, so 0 to 90 degrees becomes -90 to 0 for NanoVG
// and draws the arc from the top to the right.
void IGraphics::DrawArc(const IColor& color, float cx, float cy, float r, float fromDeg, float toDeg,
                        float thickness)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgArc(mVG, cx, cy, r, ArcAngle(fromDeg), ArcAngle(toDeg), NVG_CW);
  StrokeCurrentPath(mVG, color, thickness);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgMoveTo(mVG, x1, y1);
  nvgLineTo(mVG, x2, y2);
  StrokeCurrentPath(mVG, color, thickness);
}

// Walks the line in steps of two dash lengths and collects the dashes in one path for a single
// stroke. A length of 9 with dashes of 2 gives 0 to 2, 4 to 6 and 8 to 9.
void IGraphics::DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2, float thickness,
                               float dashLength)
{
  if (!mVG) return;
  const float length = std::hypot(x2 - x1, y2 - y1);
  // Ends here for a zero length, which the unit vector below would divide by; written as a
  // negation, the test also catches NaN.
  if (!(length > 0.f)) return;
  // A zero or negative dash would keep the loop from ever reaching the end.
  const float dash = dashLength > 0.f ? dashLength : 2.f;
  const float ux = (x2 - x1) / length, uy = (y2 - y1) / length;
  nvgBeginPath(mVG);
  for (float d = 0.f; d < length; d += 2.f * dash) {
    const float e = std::fmin(d + dash, length);
    nvgMoveTo(mVG, x1 + ux * d, y1 + uy * d);
    nvgLineTo(mVG, x1 + ux * e, y1 + uy * e);
  }
  StrokeCurrentPath(mVG, color, thickness);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgMoveTo(mVG, x1, y1);
  nvgLineTo(mVG, x2, y2);
  nvgLineTo(mVG, x3, y3);
  nvgClosePath(mVG);
  FillCurrentPath(mVG, color);
}

// The gradient points are separate from the bounds; beyond them NanoVG carries on with the plain
// start or end colour.
void IGraphics::FillRoundRectLinearGradient(const IColor& start, const IColor& end, float x1, float y1, float x2,
                                            float y2, const IRECT& b, float cornerRadius)
{
  if (!mVG) return;
  nvgBeginPath(mVG);
  nvgRoundedRect(mVG, b.L, b.T, b.W(), b.H(), cornerRadius);
  nvgFillPaint(mVG, nvgLinearGradient(mVG, x1, y1, x2, y2, ToNVGColor(start), ToNVGColor(end)));
  nvgFill(mVG);
}

// Dropping the flag makes the next point begin a fresh path, even when there is no context.
void IGraphics::PathClear()
{
  if (mVG) nvgBeginPath(mVG);
  mPathOpen = false;
}

// Only the first point after a clear, stroke or fill begins a path; later moves add separate
// pieces to it. The points live in the context's one current path, which the shape calls also
// restart, so finish a path before calling one of those.
void IGraphics::PathMoveTo(float x, float y)
{
  if (!mVG) return;
  if (!mPathOpen) nvgBeginPath(mVG);
  mPathOpen = true;
  nvgMoveTo(mVG, x, y);
}

void IGraphics::PathLineTo(float x, float y)
{
  if (!mVG) return;
  // With no open path the line's own end becomes the start, so a first PathLineTo acts as a move.
  if (!mPathOpen) PathMoveTo(x, y);
  nvgLineTo(mVG, x, y);
}

void IGraphics::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
  if (!mVG) return;
  // A curve with no open path starts at its first control point.
  if (!mPathOpen) PathMoveTo(c1x, c1y);
  nvgBezierTo(mVG, c1x, c1y, c2x, c2y, x, y);
}

// Leaves the path open for use, so it can still be stroked or filled.
void IGraphics::PathClose()
{
  if (mVG && mPathOpen) nvgClosePath(mVG);
}

// Uses up the path: a PathFill straight after finds none and does nothing, so a shape needing both
// has to be built twice.
void IGraphics::PathStroke(const IColor& color, float thickness, const IStrokeOptions& options)
{
  if (!mVG || !mPathOpen) return;
  // The limit and the join stay set on the context, so later strokes in the same NanoVG state use
  // them too.
  nvgMiterLimit(mVG, options.mMiterLimit);
  nvgLineJoin(mVG, NVG_MITER);
  StrokeCurrentPath(mVG, color, thickness);
  mPathOpen = false;
}

void IGraphics::PathFill(const IColor& color)
{
  if (!mVG || !mPathOpen) return;
  FillCurrentPath(mVG, color);
  mPathOpen = false;
}

}  // namespace iplug::igraphics
