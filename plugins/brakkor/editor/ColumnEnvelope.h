#pragma once
// An envelope with a vertex per column (the hit lane's levels), filled between an upper and a lower outline over a
// band. As a NanoVG path it was stencilled as a fan from its first point, which a software
// GL renderer covers many times over in every frame; here it is painted in software at the window's device pixels
// and shown as one image. The outline's edges, where there are any, stay strokes.
#include <nanovg.h>

#include <vector>

#include "EditorLayout.h"
#include "kit/graphics/CurveRaster.h"

namespace brakkor::ui {

struct EnvelopeShape {
  float left = 0;                   // x of the first column; the columns are a unit apart
  std::vector<float> upper, lower;  // y of each column's outline above and below the centre
  float centre = 0;
  // The fill's linear gradient from `gradientTop` down to the centre; below the centre it is `to`.
  float gradientTop = 0;
  NVGcolor from{}, to{};
  // A rectangle filled under the envelope (none when empty).
  Rect band;
  NVGcolor bandColour{};
  Rect clip;  // the scissor the envelope is shown in
  bool operator==(const EnvelopeShape& o) const;
};

class EnvelopeLayer {
public:
  // Shows the shape at the scale and offset of the current transform, painting it again only when it changed.
  void Draw(NVGcontext* vg, const EnvelopeShape& shape);

private:
  void Paint();

  EnvelopeShape painted;
  float scale = 0, dx = 0, dy = 0;  // of the painted picture
  bool hasPicture = false;
  iplug::igraphics::CurveLayer layer;
  iplug::igraphics::CurveRaster lowerHalf;  // the envelope's lower half, painted upside down
  std::vector<uint8_t> base;                // the canvas before its upper half: the lower half turned back
};

}  // namespace brakkor::ui
