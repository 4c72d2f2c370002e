#include "LaneEnvelope.h"

#include <algorithm>
#include <cmath>

#include "EditorDrawing.h"
#include "LaneGeometry.h"

namespace brakkor::ui {

namespace ig = iplug::igraphics;

namespace {

// The columns the lane shows and the values its lower outline follows (the upper ones when there are no others).
size_t ShownColumns(const Snapshot& s)
{
  return std::min(size_t(std::max(SharedLayout().lanePlot.w, 0.0f)), s.columnsTop.size());
}
const std::vector<float>& LowerValues(const Snapshot& s)
{
  return s.columnsBottom.size() == s.columnsTop.size() ? s.columnsBottom : s.columnsTop;
}

}  // namespace

void EnvelopeLayer::Draw(NVGcontext* vg, const Snapshot& s)
{
  float xform[6];
  nvgCurrentTransform(vg, xform);
  const EditorLayout& l = SharedLayout();
  const Rect &plot = l.lanePlot, &lane = l.laneRect;
  const size_t n = ShownColumns(s);
  Source source;
  source.scale = xform[0];
  source.dx = xform[4];
  source.dy = xform[5];
  source.plot[0] = plot.x, source.plot[1] = plot.y, source.plot[2] = plot.w, source.plot[3] = plot.h;
  // The lane's scissor: the plot's columns, the lane's rows within its border.
  source.clip[0] = plot.x, source.clip[1] = lane.y + 2, source.clip[2] = plot.Right(), source.clip[3] = lane.Bottom() - 2;
  source.levelFloor = s.levelFloor;
  source.thresholdLine = s.thresholdLine;
  source.top.assign(s.columnsTop.begin(), s.columnsTop.begin() + std::ptrdiff_t(n));
  const std::vector<float>& lower = LowerValues(s);
  source.bottom.assign(lower.begin(), lower.begin() + std::ptrdiff_t(n));
  if (!(source.scale > 0)) return;
  if (!hasPicture || !(source == painted)) {
    Paint(source, s);
    painted = std::move(source);
    hasPicture = true;
  }
  ig::DrawCurveLayer(vg, layer);
}

void EnvelopeLayer::Paint(const Source& src, const Snapshot& s)
{
  const float k = src.scale;
  const auto X = [&](float x) { return k * x + src.dx; };
  const auto Y = [&](float y) { return k * y + src.dy; };
  const Rect& plot = SharedLayout().lanePlot;
  const float centre = plot.y + plot.h / 2;
  const float thrUpper = DbToY(s, s.thresholdLine, true), thrLower = DbToY(s, s.thresholdLine, false);

  // Device pixels: the outlines' columns, the threshold band and the envelope's rows, within the clip.
  const size_t n = src.top.size();
  ig::CurvePoints upper(n), lower(n);
  float yMin = std::min(thrUpper, centre), yMax = std::max(thrLower, centre);
  for (size_t i = 0; i < n; ++i) {
    const float x = X(plot.x + float(i));
    upper[i] = {x, Y(LevelToY(s, src.top[i], true))};
    lower[i] = {x, Y(LevelToY(s, src.bottom[i], false))};
    yMin = std::min(yMin, LevelToY(s, src.top[i], true));
    yMax = std::max(yMax, LevelToY(s, src.bottom[i], false));
  }
  const float cx0 = X(src.clip[0]), cy0 = Y(src.clip[1]), cx1 = X(src.clip[2]), cy1 = Y(src.clip[3]);
  const int left = int(std::floor(cx0)), right = int(std::ceil(cx1));
  const int top = int(std::max(std::floor(cy0), std::floor(Y(yMin) - k - 2)));
  const int bottom = int(std::min(std::ceil(cy1), std::ceil(Y(yMax) + k + 2)));
  const int w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0) {
    layer.raster.Begin(left, top, 0, 0);
    return;
  }
  const ig::RasterPaint band = ig::RasterPaint::Of(Rgb(0, 0, 0, 60));

  // Above the centre row the fill is the area below the upper outline; below it the lower half is painted upside
  // down, where it too is the area below an outline, and comes in turned back as the canvas's lower rows. Each
  // pixel is painted in one of the halves, the band first. The gradient ends at the centre: the lower half has its
  // last colour.
  const NVGcolor from = WithAlpha(kCyan, 150 / 255.f), to = WithAlpha(kCyan, 70 / 255.f);
  const int split = std::clamp(int(std::lround(Y(centre))), top, top + h);
  const int rows = top + h - split;
  const size_t stride = size_t(w) * 4;
  base.assign(stride * size_t(h), 0);
  if (rows > 0) {
    const float mirror = 2 * float(split);
    lowerHalf.Begin(left, split - rows, w, rows);
    lowerHalf.Clip(cx0, mirror - cy1, cx1, mirror - cy0);
    lowerHalf.FillRect(X(plot.x), mirror - Y(thrLower), X(plot.Right()), float(split), band);
    if (n >= 2) {
      // Below the centre, an envelope thinner than a pixel covered the row under it too, unless it was silent all
      // through (a path without area).
      const bool silent = std::all_of(src.top.begin(), src.top.end(), [&](float v) { return LevelHeight(s, v) == 0; }) &&
                          std::all_of(src.bottom.begin(), src.bottom.end(), [&](float v) { return LevelHeight(s, v) == 0; });
      ig::CurvePoints turned = lower;
      for (ig::CurvePoint& p : turned) p.y = mirror - (silent ? p.y : std::max(p.y, float(split + 1)));
      lowerHalf.FillBelow(turned, float(split), ig::RasterPaint::Of(to));
    }
    const uint8_t* turnedBack = lowerHalf.Pixels().data();
    for (int r = 0; r < rows; ++r)
      std::copy_n(turnedBack + size_t(r) * stride, stride, base.data() + size_t(h - 1 - r) * stride);
  }
  ig::CurveRaster& raster = layer.raster;
  raster.Begin(left, top, w, h, base.data(), stride);
  raster.Clip(cx0, cy0, cx1, cy1);
  raster.FillRect(X(plot.x), Y(thrUpper), X(plot.Right()), float(split), band);
  if (n < 2) return;
  // The paths' fill covered an envelope thinner than a pixel (silence) as the whole row above the centre.
  ig::CurvePoints fillOutline = upper;
  for (ig::CurvePoint& p : fillOutline) p.y = std::min(p.y, float(split - 1));
  raster.FillBelow(fillOutline, float(split),
                   ig::RasterPaint::VerticalGradient(Y(plot.y), Y(centre), from, to, 1.0f, top, h));
}

}  // namespace brakkor::ui
