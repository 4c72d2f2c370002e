#pragma once
// The hit lane's plot as one painted picture: the level grid, the selected hit's band, the quiet zone, the envelope
// with a vertex per column filled between an upper and a lower outline, the outline's edges and the level lines'
// dashes. As NanoVG paths
// they were rasterised over the whole lane at every frame while it scrolls (the envelope stencilled as a fan from
// its first point, the edges a vertex per column), which a software GL renderer pays for many times over; here they
// are painted in software at the window's device pixels, over nothing (shown as one image) or over the still
// picture beneath them (the editor's backdrop, which then holds the lane whole).
#include <nanovg.h>

#include <vector>

#include "EditorLayout.h"
#include "kit/graphics/CurveRaster.h"

namespace brakkor::ui {

// A rectangle filled in one colour, or with a horizontal linear gradient from `gradientX0` to `gradientX1`; its
// corners rounded by `radius`.
struct LaneFill {
  Rect rect;
  NVGcolor from{}, to{};
  bool gradient = false;
  float gradientX0 = 0, gradientX1 = 0;
  float radius = 0;
  bool operator==(const LaneFill& o) const;
};

struct EnvelopeShape {
  std::vector<LaneFill> under;      // filled in this order before the envelope
  float left = 0;                   // x of the first column; the columns are a unit apart
  std::vector<float> upper, lower;  // y of each column's outline above and below the centre
  float centre = 0;
  // The fill's linear gradient from `gradientTop` down to the centre; below the centre it is `to`.
  float gradientTop = 0;
  NVGcolor from{}, to{};
  // Stroked over the envelope, each run a polyline; the upper outline's runs, then the lower one's.
  std::vector<iplug::igraphics::CurvePoints> edges;
  NVGcolor edgeColour{};
  float edgeWidth = 1;
  // Filled in one colour in this order over the edges, their corners square: the level lines' dashes (each a
  // stroke one unit wide with butt ends, as NanoVG covers it) and the ruler's ticks.
  std::vector<LaneFill> over;
  Rect clip;  // the scissor the lane is painted in, the canvas
  bool operator==(const EnvelopeShape& o) const;
};

class EnvelopeLayer {
public:
  // Shows the shape at the scale and offset of the current transform, painting it again only when it changed.
  void Draw(NVGcontext* vg, const EnvelopeShape& shape);
  // Paints the shape at `scale` device pixels a unit over `frame` (its pixels, RGBA rows top down from its corner)
  // when the shape, the scale or the frame's pixels (`frameChanged`) changed; the raster then holds the clip's
  // pixels within the frame as the frame shows them. True when it painted.
  bool PaintOver(const EnvelopeShape& shape, float scale, const uint8_t* frame, int frameWidth, int frameHeight,
                 bool frameChanged);
  const iplug::igraphics::CurveRaster& Raster() const { return layer.raster; }

private:
  bool Holds(const EnvelopeShape& shape, float s, float x, float y, bool overFrame) const;
  // Over nothing (frame null) or over the frame, whose pixels bound the canvas.
  void Paint(const uint8_t* frame, int frameWidth, int frameHeight, bool frameChanged);

  EnvelopeShape painted;
  float scale = 0, dx = 0, dy = 0;  // of the painted picture
  bool hasPicture = false, paintedOverFrame = false;
  iplug::igraphics::CurveLayer layer;
  iplug::igraphics::CurveRaster lowerHalf;  // the envelope's lower half, painted upside down
  std::vector<uint8_t> base;                // the canvas before the envelope's upper half
  // The canvas with what lies under the envelope, its lower rows upside down, and what they were made for.
  struct UnderKey {
    int left = 0, top = 0, width = 0, height = 0, split = 0;
    float scale = 0, dx = 0, dy = 0;
    bool overFrame = false;
    bool operator==(const UnderKey&) const = default;
  };
  std::vector<uint8_t> under, underTurned;
  UnderKey underKey;
  std::vector<LaneFill> underFills;
  bool underValid = false;
  bool baseHoldsUnder = false;  // base's rows above the centre are under's, as they are now
  // under and underTurned as the envelope's fill wholly covering them leaves them, and the paints they were made with.
  std::vector<uint8_t> coveredUpper, coveredLower;
  iplug::igraphics::RasterPaint coveredUpperPaint, coveredLowerPaint;
  bool coveredValid = false;
};

}  // namespace brakkor::ui
