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

}  // namespace

bool EnvelopeShape::operator==(const EnvelopeShape& o) const
{
  return left == o.left && upper == o.upper && lower == o.lower && centre == o.centre && gradientTop == o.gradientTop &&
         SameColour(from, o.from) && SameColour(to, o.to) && SameRect(band, o.band) &&
         SameColour(bandColour, o.bandColour) && SameRect(clip, o.clip);
}

void EnvelopeLayer::Draw(NVGcontext* vg, const EnvelopeShape& shape)
{
  float xform[6];
  nvgCurrentTransform(vg, xform);
  if (!(xform[0] > 0)) return;
  if (!hasPicture || !(shape == painted) || xform[0] != scale || xform[4] != dx || xform[5] != dy) {
    painted = shape;
    scale = xform[0];
    dx = xform[4];
    dy = xform[5];
    Paint();
    hasPicture = true;
  }
  ig::DrawCurveLayer(vg, layer);
}

void EnvelopeLayer::Paint()
{
  const EnvelopeShape& e = painted;
  const auto X = [&](float x) { return scale * x + dx; };
  const auto Y = [&](float y) { return scale * y + dy; };
  const size_t n = std::min(e.upper.size(), e.lower.size());

  // Device pixels: the columns and rows of the clip that the outlines and the band reach.
  ig::CurvePoints upper(n), lower(n);
  float yMin = e.centre, yMax = e.centre;
  if (e.band.h > 0) {
    yMin = std::min(yMin, e.band.y);
    yMax = std::max(yMax, e.band.Bottom());
  }
  for (size_t i = 0; i < n; ++i) {
    const float x = X(e.left + float(i));
    upper[i] = {x, Y(e.upper[i])};
    lower[i] = {x, Y(e.lower[i])};
    yMin = std::min(yMin, e.upper[i]);
    yMax = std::max(yMax, e.lower[i]);
  }
  const float cx0 = X(e.clip.x), cy0 = Y(e.clip.y), cx1 = X(e.clip.Right()), cy1 = Y(e.clip.Bottom());
  const int left = int(std::floor(cx0)), right = int(std::ceil(cx1));
  const int top = int(std::max(std::floor(cy0), std::floor(Y(yMin) - scale - 2)));
  const int bottom = int(std::min(std::ceil(cy1), std::ceil(Y(yMax) + scale + 2)));
  const int w = right - left, h = bottom - top;
  ig::CurveRaster& raster = layer.raster;
  if (w <= 0 || h <= 0) {
    raster.Begin(left, top, 0, 0);
    return;
  }
  const ig::RasterPaint band = ig::RasterPaint::Of(e.bandColour);
  const bool hasBand = e.band.h > 0 && e.band.w > 0;

  // Above the centre row the fill is the area below the upper outline; below it the lower half is painted upside
  // down, where it too is the area below an outline, and comes in turned back as the canvas's lower rows. Each
  // pixel is painted in one of the halves, the band first.
  const int split = std::clamp(int(std::lround(Y(e.centre))), top, bottom);
  const int rows = bottom - split;
  const size_t stride = size_t(w) * 4;
  // The path covered an envelope thinner than a pixel as the whole row above the centre, and the row below it too
  // unless the envelope was flat all through (a path without area).
  const auto atCentre = [&](float y) { return y == e.centre; };
  const bool flat = std::all_of(e.upper.begin(), e.upper.begin() + std::ptrdiff_t(n), atCentre) &&
                    std::all_of(e.lower.begin(), e.lower.begin() + std::ptrdiff_t(n), atCentre);
  base.assign(stride * size_t(h), 0);
  if (rows > 0) {
    const float mirror = 2 * float(split);
    lowerHalf.Begin(left, split - rows, w, rows);
    lowerHalf.Clip(cx0, mirror - cy1, cx1, mirror - cy0);
    if (hasBand) lowerHalf.FillRect(X(e.band.x), mirror - Y(e.band.Bottom()), X(e.band.Right()), float(split), band);
    if (n >= 2) {
      ig::CurvePoints turned = lower;
      for (ig::CurvePoint& p : turned) p.y = mirror - (flat ? p.y : std::max(p.y, float(split + 1)));
      lowerHalf.FillBelow(turned, float(split), ig::RasterPaint::Of(e.to));
    }
    const uint8_t* turnedBack = lowerHalf.Pixels().data();
    for (int r = 0; r < rows; ++r)
      std::copy_n(turnedBack + size_t(r) * stride, stride, base.data() + size_t(h - 1 - r) * stride);
  }
  raster.Begin(left, top, w, h, base.data(), stride);
  raster.Clip(cx0, cy0, cx1, cy1);
  if (hasBand) raster.FillRect(X(e.band.x), Y(e.band.y), X(e.band.Right()), float(split), band);
  if (n < 2) return;
  for (ig::CurvePoint& p : upper) p.y = std::min(p.y, float(split - 1));
  raster.FillBelow(upper, float(split),
                   ig::RasterPaint::VerticalGradient(Y(e.gradientTop), Y(e.centre), e.from, e.to, 1.0f, top, h));
}

}  // namespace brakkor::ui
