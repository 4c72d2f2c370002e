#include "ColumnEnvelope.h"

#include <algorithm>
#include <cmath>

namespace brakkor::ui {

namespace ig = iplug::igraphics;

namespace {

bool SameColour(const NVGcolor& a, const NVGcolor& b)
{
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool SameRect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SamePoints(const ig::CurvePoints& a, const ig::CurvePoints& b)
{
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ig::CurvePoint& p, const ig::CurvePoint& q) { return p.x == q.x && p.y == q.y; });
}

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A rectangle filled over premultiplied RGBA pixels as NanoVG fills it (its fringe, the nearer side's at the
// corners) under the clip's cover per column and row; source over. Rows wholly covered in one colour blend in
// integers, as the renderer does.
void FillLaneRect(std::vector<uint8_t>& pixels, int left, int top, int w, int h, const std::vector<float>& clipX,
               const std::vector<float>& clipY, const LaneFill& f, float scale, float dx, float dy)
{
  const float x0 = scale * f.rect.x + dx, x1 = scale * f.rect.Right() + dx;
  const float y0 = scale * f.rect.y + dy, y1 = scale * f.rect.Bottom() + dy;
  const int c0 = std::clamp(int(std::floor(x0 - 0.5f)) - left, 0, w), c1 = std::clamp(int(std::ceil(x1 + 0.5f)) - left, 0, w);
  const int r0 = std::clamp(int(std::floor(y0 - 0.5f)) - top, 0, h), r1 = std::clamp(int(std::ceil(y1 + 0.5f)) - top, 0, h);
  if (c0 >= c1 || r0 >= r1) return;
  const ig::RasterPaint::Colour a = ig::Premultiplied(f.from), b = ig::Premultiplied(f.to);
  const float g0 = scale * f.gradientX0 + dx, g1 = scale * f.gradientX1 + dx;
  const float span = std::max(std::fabs(g1 - g0), 1.0f), sign = g1 >= g0 ? 1.0f : -1.0f;
  std::vector<float> cover(size_t(c1 - c0));
  std::vector<ig::RasterPaint::Colour> colours(size_t(c1 - c0), a);
  for (int c = c0; c < c1; ++c) {
    const float x = float(left + c) + 0.5f;
    cover[size_t(c - c0)] = ig::EdgeCover(x, x0, x1) * clipX[size_t(c)];
    if (f.gradient) {
      const float t = Clamp01(sign * (x - g0) / span);
      for (size_t k = 0; k < 4; ++k) colours[size_t(c - c0)][k] = a[k] + (b[k] - a[k]) * t;
    }
  }
  // Rounded corners: within `radius` of two sides the cover is the distance to the corner's arc.
  const float radius = std::max(0.0f, std::min({f.radius * scale, (x1 - x0) / 2, (y1 - y0) / 2}));
  const size_t stride = size_t(w) * 4;
  for (int r = r0; r < r1; ++r) {
    const float y = float(top + r) + 0.5f;
    const float rowCover = ig::EdgeCover(y, y0, y1);
    if (!(rowCover > 0) || !(clipY[size_t(r)] > 0)) continue;
    const bool cornerRow = radius > 0 && (y < y0 + radius || y > y1 - radius);
    const float cy = std::clamp(y, y0 + radius, y1 - radius);
    uint8_t* row = pixels.data() + size_t(r) * stride;
    for (int c = c0; c < c1; ++c) {
      float k = std::min(cover[size_t(c - c0)], rowCover) * clipY[size_t(r)];
      if (cornerRow) {
        const float x = float(left + c) + 0.5f, cx = std::clamp(x, x0 + radius, x1 - radius);
        if (x != cx) k = std::min(k, Clamp01(0.5f + radius - std::hypot(x - cx, y - cy)) * clipY[size_t(r)]);
      }
      if (!(k > 0)) continue;
      if (!f.gradient && !cornerRow && k == 1.0f) {
        int end = c + 1;
        while (end < c1 && cover[size_t(end - c0)] == 1.0f) ++end;
        ig::BlendRun(row + size_t(c) * 4, size_t(end - c), a);
        c = end - 1;
        continue;
      }
      const ig::RasterPaint::Colour& colour = colours[size_t(c - c0)];
      uint8_t* p = row + size_t(c) * 4;
      const float keep = 1.0f - colour[3] * k;
      for (size_t j = 0; j < 4; ++j) {
        const float v = colour[j] * k * 255.0f + float(p[j]) * keep + 0.5f;
        p[j] = uint8_t(std::min(v, 255.0f));
      }
    }
  }
}

}  // namespace

bool LaneFill::operator==(const LaneFill& o) const
{
  return SameRect(rect, o.rect) && SameColour(from, o.from) && SameColour(to, o.to) && gradient == o.gradient &&
         gradientX0 == o.gradientX0 && gradientX1 == o.gradientX1 && radius == o.radius;
}

bool EnvelopeShape::operator==(const EnvelopeShape& o) const
{
  return under == o.under && left == o.left && upper == o.upper && lower == o.lower && centre == o.centre &&
         gradientTop == o.gradientTop && SameColour(from, o.from) && SameColour(to, o.to) &&
         std::equal(edges.begin(), edges.end(), o.edges.begin(), o.edges.end(), SamePoints) &&
         SameColour(edgeColour, o.edgeColour) && edgeWidth == o.edgeWidth && over == o.over && SameRect(clip, o.clip);
}

bool EnvelopeLayer::Holds(const EnvelopeShape& shape, float s, float x, float y, bool overFrame) const
{
  return hasPicture && paintedOverFrame == overFrame && shape == painted && s == scale && x == dx && y == dy;
}

void EnvelopeLayer::Draw(NVGcontext* vg, const EnvelopeShape& shape)
{
  float xform[6];
  nvgCurrentTransform(vg, xform);
  if (!(xform[0] > 0)) return;
  if (!Holds(shape, xform[0], xform[4], xform[5], false)) {
    painted = shape;
    scale = xform[0];
    dx = xform[4];
    dy = xform[5];
    Paint(nullptr, 0, 0, false);
  }
  ig::DrawCurveLayer(vg, layer);
}

bool EnvelopeLayer::PaintOver(const EnvelopeShape& shape, float s, const uint8_t* frame, int frameWidth,
                              int frameHeight, bool frameChanged)
{
  if (!(s > 0) || !frame) return false;
  if (!frameChanged && Holds(shape, s, 0, 0, true)) return false;
  painted = shape;
  scale = s;
  dx = dy = 0;
  Paint(frame, frameWidth, frameHeight, frameChanged);
  return true;
}

void EnvelopeLayer::Paint(const uint8_t* frame, int frameWidth, int frameHeight, bool frameChanged)
{
  hasPicture = true;
  paintedOverFrame = frame != nullptr;
  const EnvelopeShape& e = painted;
  const auto X = [&](float x) { return scale * x + dx; };
  const auto Y = [&](float y) { return scale * y + dy; };
  const size_t n = std::min(e.upper.size(), e.lower.size());

  // The canvas: the device pixels of the clip (within the frame when over one), its rows those the shape reaches.
  float yMin = e.centre, yMax = e.centre + 1;
  const auto reach = [&](float y0, float y1) {
    yMin = std::min(yMin, y0);
    yMax = std::max(yMax, y1);
  };
  for (const std::vector<LaneFill>* fills : {&e.under, &e.over})
    for (const LaneFill& f : *fills) reach(f.rect.y, f.rect.Bottom());
  for (size_t i = 0; i < n; ++i) reach(e.upper[i], e.lower[i]);
  for (const ig::CurvePoints& run : e.edges)
    for (const ig::CurvePoint& p : run) reach(p.y - e.edgeWidth, p.y + e.edgeWidth);
  const float cx0 = X(e.clip.x), cy0 = Y(e.clip.y), cx1 = X(e.clip.Right()), cy1 = Y(e.clip.Bottom());
  int left = int(std::floor(cx0)), right = int(std::ceil(cx1));
  int top = int(std::max(std::floor(cy0), std::floor(Y(yMin) - scale - 2)));
  int bottom = int(std::min(std::ceil(cy1), std::ceil(Y(yMax) + scale + 2)));
  if (frame) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, frameWidth);
    bottom = std::min(bottom, frameHeight);
  }
  const int w = right - left, h = bottom - top;
  ig::CurveRaster& raster = layer.raster;
  if (w <= 0 || h <= 0) {
    raster.Begin(std::max(left, 0), std::max(top, 0), 0, 0);
    return;
  }
  const size_t stride = size_t(w) * 4;
  // The clip's cover, as the raster's Clip has it.
  std::vector<float> clipX(static_cast<size_t>(w)), clipY(static_cast<size_t>(h));
  for (int c = 0; c < w; ++c) clipX[size_t(c)] = ig::EdgeCover(float(left + c) + 0.5f, cx0, cx1);
  for (int r = 0; r < h; ++r) clipY[size_t(r)] = ig::EdgeCover(float(top + r) + 0.5f, cy0, cy1);
  const int split = std::clamp(int(std::lround(Y(e.centre))), top, bottom);
  const int rows = bottom - split;

  // The canvas with what lies under the envelope, and its lower rows upside down, kept while they stay as they are
  // (they change with the frame's pixels, the grid, the band and the selected hit; the envelope scrolls over them).
  const UnderKey key{left, top, w, h, split, scale, dx, dy, frame != nullptr};
  if (!underValid || frameChanged || !(key == underKey) || !(e.under == underFills)) {
    under.resize(stride * size_t(h));
    if (frame) {
      const size_t frameStride = size_t(frameWidth) * 4;
      for (int r = 0; r < h; ++r)
        std::copy_n(frame + size_t(top + r) * frameStride + size_t(left) * 4, stride, under.data() + size_t(r) * stride);
    } else {
      std::fill(under.begin(), under.end(), 0);
    }
    for (const LaneFill& f : e.under) FillLaneRect(under, left, top, w, h, clipX, clipY, f, scale, dx, dy);
    underTurned.resize(stride * size_t(rows));
    for (int r = 0; r < rows; ++r)
      std::copy_n(under.data() + size_t(h - 1 - r) * stride, stride, underTurned.data() + size_t(r) * stride);
    underKey = key;
    underFills = e.under;
    underValid = true;
    baseHoldsUnder = false;
    coveredValid = false;
  }
  const ig::RasterPaint upperPaint =
      ig::RasterPaint::VerticalGradient(Y(e.gradientTop), Y(e.centre), e.from, e.to, 1.0f, top, h);
  const ig::RasterPaint lowerPaint = ig::RasterPaint::Of(e.to);
  if (!coveredValid || upperPaint != coveredUpperPaint || lowerPaint != coveredLowerPaint) {
    ig::CoverCanvas(under.data(), stride, left, top, w, h, upperPaint, coveredUpper);
    ig::CoverCanvas(underTurned.data(), stride, left, split - rows, w, rows, lowerPaint, coveredLower);
    coveredUpperPaint = upperPaint;
    coveredLowerPaint = lowerPaint;
    coveredValid = true;
  }

  // Above the centre row the fill is the area below the upper outline; below it the lower half is painted upside
  // down, where it too is the area below an outline, and comes in turned back as the canvas's lower rows. Each
  // pixel is painted in one of the halves.
  // The path covered an envelope thinner than a pixel as the whole row above the centre, and the row below it too
  // unless the envelope was flat all through (a path without area).
  const auto atCentre = [&](float y) { return y == e.centre; };
  const bool flat = std::all_of(e.upper.begin(), e.upper.begin() + std::ptrdiff_t(n), atCentre) &&
                    std::all_of(e.lower.begin(), e.lower.begin() + std::ptrdiff_t(n), atCentre);
  // Only the lower rows change from frame to frame while what lies under stays.
  if (!baseHoldsUnder || base.size() != stride * size_t(h)) {
    base.resize(stride * size_t(h));
    std::copy_n(under.begin(), stride * size_t(split - top), base.begin());
    baseHoldsUnder = true;
  }
  const uint8_t* lowerRows = underTurned.data();
  if (rows > 0 && n >= 2) {
    const float mirror = 2 * float(split);
    lowerHalf.Begin(left, split - rows, w, rows, underTurned.data(), stride);
    lowerHalf.Clip(cx0, mirror - cy1, cx1, mirror - cy0);
    ig::CurvePoints lower(n);
    for (size_t i = 0; i < n; ++i) {
      const float y = Y(e.lower[i]);
      lower[i] = {X(e.left + float(i)), mirror - (flat ? y : std::max(y, float(split + 1)))};
    }
    lowerHalf.FillBelow(lower, float(split), lowerPaint, coveredLower.data());
    lowerRows = lowerHalf.Pixels().data();
  }
  for (int r = 0; r < rows; ++r)
    std::copy_n(lowerRows + size_t(r) * stride, stride, base.data() + size_t(h - 1 - r) * stride);
  raster.Begin(left, top, w, h, base.data(), stride);
  raster.Clip(cx0, cy0, cx1, cy1);
  if (n >= 2) {
    ig::CurvePoints upper(n);
    for (size_t i = 0; i < n; ++i) upper[i] = {X(e.left + float(i)), std::min(Y(e.upper[i]), float(split - 1))};
    raster.FillBelow(upper, float(split), upperPaint, coveredUpper.data());
  }
  // The edges with round joins where NanoVG mitred them.
  const float width = e.edgeWidth * scale;
  const ig::RasterPaint edge = ig::RasterPaint::Of(e.edgeColour);
  ig::CurvePoints run;
  for (const ig::CurvePoints& points : e.edges) {
    if (points.size() < 2) continue;
    run.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) run[i] = {X(points[i].x), Y(points[i].y)};
    raster.Measure(run, 0.5f * std::max(width, 1.0f) + 0.5f);
    raster.Stroke(width, edge);
  }
  for (const LaneFill& f : e.over)
    raster.FillRect(X(f.rect.x), Y(f.rect.y), X(f.rect.Right()), Y(f.rect.Bottom()), ig::RasterPaint::Of(f.from));
}

}  // namespace brakkor::ui
