/*
 * Paints rectangles and curves into a pixel buffer in memory, uploads it as one NanoVG image and
 * draws that image. Each picture runs through Begin, the fill and stroke calls, then Show; when
 * Begin finds the last picture still valid, the painting calls return at once and Show reuses the
 * image. Positions arrive in view units and are scaled by the factor Begin took, so Begin has to
 * come first. PictureKey hashes what a picture depends on into the key Begin compares, and
 * PaintedLayers pairs each place in the call order with one layer.
 */
#include "PaintedLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelvara::ui {
namespace {

ig::RasterPaint PaintOf(const ig::IColor& c)
{
  return ig::RasterPaint::Of(nvgRGBA(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B), uint8_t(c.A)));
}

}  // namespace

bool PaintedLayer::Begin(ig::IGraphics& g, const ig::IRECT& rect, float margin, size_t key)
{
  pixelsPerUnit = g.GetTotalScale() > 0.f ? g.GetTotalScale() : 1.f;
  const float s = pixelsPerUnit;
  // Edges round outwards so no partly covered pixel is lost: at scale 1.5, L 10.5 with margin 2
  // gives 12.75 and x0 = 12.
  const int x0 = int(std::floor((rect.L - margin) * s)), y0 = int(std::floor((rect.T - margin) * s));
  const int x1 = int(std::ceil((rect.R + margin) * s)), y1 = int(std::ceil((rect.B + margin) * s));
  const ig::CurveRaster& r = layer.raster;
  // The context counts too, because an image handle is only valid in the context that created it.
  const bool same = key != 0 && key == lastKey && uploaded && s == lastScale && x0 == lastX && y0 == lastY &&
                    x1 - x0 == r.Width() && y1 - y0 == r.Height() && layer.imageContext == g.GetDrawContext();
  lastKey = key;
  lastScale = s;
  lastX = x0;
  lastY = y0;
  painting = !same;
  if (painting) {
    layer.raster.Begin(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
    uploaded = false;
  }
  return painting;
}

ig::CurvePoints PaintedLayer::Pixels(const ViewPoints& points) const
{
  ig::CurvePoints out(points.size());
  for (size_t i = 0; i < points.size(); ++i) out[i] = {points[i].x * pixelsPerUnit, points[i].y * pixelsPerUnit};
  return out;
}

void PaintedLayer::FillRect(const ig::IRECT& rect, const ig::IColor& colour)
{
  if (!painting) return;
  const float s = pixelsPerUnit;
  layer.raster.FillRect(rect.L * s, rect.T * s, rect.R * s, rect.B * s, PaintOf(colour));
}

void PaintedLayer::FillBelow(const ViewPoints& points, float bottom, const ig::IColor& colour)
{
  if (!painting || points.size() < 2) return;
  layer.raster.FillBelow(Pixels(points), bottom * pixelsPerUnit, PaintOf(colour));
}

void PaintedLayer::Stroke(const ViewPoints& points, float width, const ig::IColor& colour)
{
  if (!painting || points.empty()) return;
  const float w = width * pixelsPerUnit;
  // The points reach the raster only through Measure, so it must run before Stroke. The reach is
  // half the width plus half a pixel: 2 units at scale 1.5 give w = 3 and a reach of 2.
  layer.raster.Measure(Pixels(points), 0.5f * w + 0.5f);
  layer.raster.Stroke(w, PaintOf(colour));
}

void PaintedLayer::FindPaintedSpans()
{
  constexpr int kBand = 32;
  const ig::CurveRaster& r = layer.raster;
  const int w = r.Width(), h = r.Height();
  const uint8_t* px = r.Pixels().data();
  spans.clear();
  for (int left = 0; left < w; left += kBand) {
    const int right = std::min(left + kBand, w);
    // These start values leave bottom below top when no row has a non-zero alpha byte, which skips
    // the band. Empty rows between painted ones stay inside the span.
    int top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = px + (size_t(y) * size_t(w) + size_t(left)) * 4;
      bool any = false;
      for (int x = 0; x < right - left && !any; ++x) any = row[size_t(x) * 4 + 3] != 0;
      if (any) {
        top = std::min(top, y);
        bottom = y;
      }
    }
    if (bottom < top) continue;
    // A band painted over the same rows as the one before it widens that one: one quad fewer.
    if (!spans.empty() && spans.back().x + spans.back().w == r.X() + left && spans.back().y == r.Y() + top &&
        spans.back().h == bottom - top + 1) {
      spans.back().w += right - left;
      continue;
    }
    spans.push_back({r.X() + left, r.Y() + top, right - left, bottom - top + 1});
  }
}

void PaintedLayer::Show(ig::IGraphics& g)
{
  NVGcontext* vg = g.GetDrawContext();
  ig::CurveRaster& r = layer.raster;
  if (!vg || r.Width() <= 0 || r.Height() <= 0) return;
  if (painting || !uploaded) {
    FindPaintedSpans();
    if (layer.imageContext != vg || layer.image == 0 || layer.imageWidth != r.Width() ||
        layer.imageHeight != r.Height()) {
      // An image from another context is not deleted here, since its number could name a different
      // image in this one.
      if (layer.image != 0 && layer.imageContext == vg) nvgDeleteImage(vg, layer.image);
      layer.image = nvgCreateImageRGBA(vg, r.Width(), r.Height(), NVG_IMAGE_PREMULTIPLIED | NVG_IMAGE_NEAREST,
                                       r.Pixels().data());
      layer.imageContext = vg;
      layer.imageWidth = r.Width();
      layer.imageHeight = r.Height();
    } else {
      nvgUpdateImage(vg, layer.image, r.Pixels().data());
    }
    // NanoVG returns 0 when it can't create the image; uploaded then stays false and the next Show
    // tries again.
    uploaded = layer.image != 0;
    painting = false;
  }
  if (!uploaded || spans.empty()) return;
  nvgSave(vg);
  nvgResetScissor(vg);
  // Spans are already in scaled pixels, so the caller's transform must not scale them a second
  // time. nvgRestore brings it and the scissor back.
  nvgResetTransform(vg);
  const NVGpaint image =
      nvgImagePattern(vg, float(r.X()), float(r.Y()), float(r.Width()), float(r.Height()), 0, layer.image, 1);
  for (const Span& s : spans) {
    nvgBeginPath(vg);
    nvgRect(vg, float(s.x), float(s.y), float(s.w), float(s.h));
    nvgFillPaint(vg, image);
    nvgFill(vg);
  }
  nvgRestore(vg);
}

PaintedLayer& PaintedLayers::Next()
{
  // Growing a deque at its end leaves references to earlier layers valid.
  if (next == layers.size()) layers.emplace_back();
  return layers[next++];
}

PictureKey& PictureKey::Add(double v)
{
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  // Multiplying after each xor makes the order of the values count.
  hash = (hash ^ size_t(bits)) * 1099511628211ull;
  return *this;
}

PictureKey& PictureKey::Add(const ig::IRECT& r) { return Add(r.L).Add(r.T).Add(r.R).Add(r.B); }

// Channels from 0 to 255 fill separate bytes of a 32-bit integer, which a double holds exactly.
PictureKey& PictureKey::Add(const ig::IColor& c) { return Add(double(c.A << 24 | c.R << 16 | c.G << 8 | c.B)); }

}  // namespace kelvara::ui
