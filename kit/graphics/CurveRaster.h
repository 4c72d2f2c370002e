#pragma once
// Curves painted in software, in device pixels, the way NanoVG paints them: the same polyline through the smooth
// path's points, edges antialiased over one pixel, a stroke covering each pixel once with its width plus a pixel of
// fringe, clips with antialiased edges, source-over blending into 8-bit premultiplied RGBA. The spectrum's curves
// are long paths stroked several times over: a software GL renderer spends thousands of triangles on each stroke,
// here a stroke is a band of pixels along the curve.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <nanovg.h>

#include "kit/graphics/CurvePainting.h"

namespace iplug::igraphics {

// A premultiplied colour by device row or by device column (clamped at the table's ends), or one colour.
struct RasterPaint {
  enum Kind { Solid, ByRow, ByColumn };
  using Colour = std::array<float, 4>;
  Kind kind = Solid;
  Colour solid{};
  int origin = 0;  // device row or column of table[0]
  std::vector<Colour> table;

  static RasterPaint Of(NVGcolor colour);
  // NanoVG's linear gradient from y0 to y1 (logical units, `scale` device pixels each), two colours.
  static RasterPaint VerticalGradient(float y0, float y1, NVGcolor from, NVGcolor to, float scale, int firstRow,
                                      int rows);
  // The paint at alpha times its own (NanoVG's paint alpha).
  RasterPaint Faded(float alpha) const;
  Colour At(int column, int row) const;
  bool operator==(const RasterPaint&) const = default;
};
RasterPaint::Colour Premultiplied(NVGcolor c);

// An RGBA image (straight alpha, rows top down) as NanoVG's image pattern shows it: sampled bilinearly around the
// texel centres, clamped at its edges or repeated across, premultiplied after sampling. A device pixel centre (x, y)
// lands on the image's column `column.scale * x + column.offset` and row `row.scale * y + row.offset` (in texels,
// 0 at the image's left and top edges), or with x and y the other way round when `transposed` (a pattern turned a
// quarter).
struct RasterImage {
  struct Axis {
    float scale = 0, offset = 0;
  };
  const uint8_t* rgba = nullptr;
  int width = 0, height = 0;
  bool repeatX = false, transposed = false;
  Axis column, row;
  // nvgImagePattern(ox, oy, ex, ey, 0, image, 1) in logical units under a transform of `scale` device pixels each.
  static RasterImage Pattern(const uint8_t* rgba, int width, int height, bool repeatX, float ox, float oy, float ex,
                             float ey, float scale);
  // The same over the rectangle (x, y, w, h) turned by nvgTransform(0, -1, -1, 0, x + w, y + h): the pattern
  // nvgImagePattern(ox, 0, h, w, 0, image, 1) in the turned frame, its columns running up, its rows to the left.
  static RasterImage TurnedPattern(const uint8_t* rgba, int width, int height, bool repeatX, float x, float y,
                                   float w, float h, float ox, float scale);
};

// The cover of a pixel centre at `at` by the span [from, to] with NanoVG's one-pixel fringe: a scissor's, or a
// rectangle's along one axis.
float EdgeCover(float at, float from, float to);
// Source over, premultiplied, into 8 bits: `count` RGBA pixels wholly covered by one colour, as the renderer blends.
void BlendRun(uint8_t* pixels, size_t count, const RasterPaint::Colour& colour);

// The canvas (x, y, w, h) over `base` (rows `stride` bytes apart from its corner) as `paint` wholly covering it leaves
// it, rows top down: a fill's wholly covered runs over the same pixels, made once for them all (FillBelow's `covered`).
void CoverCanvas(const uint8_t* base, size_t stride, int x, int y, int w, int h, const RasterPaint& paint,
                 std::vector<uint8_t>& covered);

// The polyline NanoVG flattens the smooth path of `points` into (AddSmoothCurvePath), in device pixels at `scale`.
CurvePoints SmoothCurvePolyline(const CurvePoints& points, float scale);

class CurveRaster {
public:
  // The canvas: device pixels [x, x + w) x [y, y + h), starting from nothing or from `base`, RGBA rows top down
  // `stride` bytes apart whose first pixel is the canvas's corner; the clip is the whole canvas.
  void Begin(int x, int y, int w, int h, const uint8_t* base = nullptr, size_t stride = 0);
  // Whether the base the next Begin is given holds what the last one's did: over the same rows of it, Begin then
  // copies only the rows the last painting reached, and a fill that comes first with the paint of the last frames
  // copies its wholly covered runs from a covered canvas the raster keeps (as FillBelow's `covered`).
  void KeepBase(bool kept) { baseKept = kept; }
  // The clip in device pixels, its edges antialiased as NanoVG's scissor.
  void Clip(float x0, float y0, float x1, float y1);
  // Begin over the clip rounded out to whole pixels, then Clip to it; `base` is the pixel at the frame's corner.
  void BeginClipped(float x0, float y0, float x1, float y1, const uint8_t* base, size_t stride);
  // The area below an x-ordered polyline down to `bottom`, closed by vertical edges at its ends. With `covered`
  // (CoverCanvas over the pixels the canvas holds under the fill, with this paint) its wholly covered runs are copied
  // from there: the same pixels, without blending each again.
  void FillBelow(const CurvePoints& polyline, float bottom, const RasterPaint& paint, const uint8_t* covered = nullptr);
  void FillRect(float x0, float y0, float x1, float y1, const RasterPaint& paint);
  // The rectangle (device pixels, edges antialiased as NanoVG's fill) showing the image.
  void FillRect(float x0, float y0, float x1, float y1, const RasterImage& image);
  // A polygon without antialiasing (NanoVG's with its shape antialiasing off): the pixels whose centres it winds
  // around.
  void FillPolygon(const CurvePoints& corners, const RasterPaint& paint);
  // Rectangles filled as one NanoVG path, as the renderer fills a path of several (non-zero, through the stencil): the
  // pixels inside any of them shrunk by half a pixel covered once, the fringes of each, from one and a half pixels
  // inside its sides to half a pixel outside, laid over each other wherever they reach outside that. The corners are
  // NanoVG's mitred ones for sides of at least 1.42 px (it bevels the fringe's inner corners of smaller ones).
  struct Rect {
    float x0, y0, x1, y1;
  };
  void FillRects(const Rect* rects, size_t count, const RasterPaint& paint);
  // Measures the distances to a polyline out to `reach` pixels, for the strokes along it that follow.
  void Measure(const CurvePoints& polyline, float reach);
  // A stroke of `width` pixels with round joins and caps along the polyline measured last.
  void Stroke(float width, const RasterPaint& paint);
  // Several strokes along it, one over the other in this order, in one pass.
  struct StrokeLayer {
    float width;
    RasterPaint paint;
  };
  void Strokes(const std::vector<StrokeLayer>& layers);

  int X() const { return x0; }
  int Y() const { return y0; }
  int Width() const { return w; }
  int Height() const { return h; }
  // RGBA premultiplied, rows top down.
  const std::vector<uint8_t>& Pixels() const { return pixels; }
  // The first canvas row that anything painted since Begin reached: the rows above it hold what Begin gave them.
  int PaintedTop() const { return paintedTop; }
  // Counts the paintings, each started by Begin: an image of the pixels is sent again only for a new one (an image
  // updated in place makes the layer redraw what shows it).
  uint64_t Revision() const { return revision; }

private:
  float Coverage(int column, int row) const { return clipX[size_t(column)] * clipY[size_t(row)]; }
  // Every distance back to far, through the rows the last measure wrote.
  void ForgetMeasure();
  // The covered canvas of the base for a fill with `paint` that paints first over a kept base, made when the same
  // paint came at the last Begin too; null where there is none.
  const uint8_t* KeptCovered(const RasterPaint& paint);
  // Floats from one column's distances to the next's: its rows and room for a measure's run past the last of them.
  size_t ColumnStride() const;

  int x0 = 0, y0 = 0, w = 0, h = 0;
  uint64_t revision = 0;
  int paintedTop = 0;
  const uint8_t* lastBase = nullptr;  // what the last Begin started from
  size_t lastStride = 0;
  bool baseKept = false;
  bool overKeptBase = false;  // the canvas began over a base that held what it held at the Begin before
  std::vector<uint8_t> keptCovered;
  std::optional<RasterPaint> keptCoveredPaint;  // what keptCovered was made with, while it holds
  std::optional<RasterPaint> lastFirstFill;     // the paint of the last fill that came first over the kept base
  std::vector<uint8_t> pixels;
  std::vector<float> clipX, clipY;
  // The measured polyline: squared distances per pixel within the reach, and the rows each column holds of them.
  std::vector<float> distance;
  std::vector<int> bandTop, bandBottom;
  int bandLeft = 0, bandRight = -1;  // the columns that hold rows of them
  std::vector<uint8_t> imageScratch;  // a turned image turned back
  std::vector<int16_t> winding;       // FillRects' stencil
};

// Painted pixels and the NanoVG image that shows them when a frame is drawn whole.
struct CurveLayer {
  CurveRaster raster;
  int image = 0;
  NVGcontext* imageContext = nullptr;
  int imageWidth = 0, imageHeight = 0;
  uint64_t imageRevision = 0;  // the painting the image holds
};
// Shows the layer's pixels as an image over their rectangle, unclipped (the clip is in the pixels).
void DrawCurveLayer(NVGcontext* vg, CurveLayer& layer);

}  // namespace iplug::igraphics
