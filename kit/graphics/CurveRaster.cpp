#include "kit/graphics/CurveRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <immintrin.h>

#include "kit/graphics/VectorFloat.h"

namespace iplug::igraphics {

namespace {

constexpr float kFar = std::numeric_limits<float>::max();
// A measure works down a column in whole vectors of rows; the distances end in as many spare floats.
constexpr int kMeasureBlock = 8;

// NanoVG's flattening of a cubic Bezier (recursive halving to a flatness of 0.25 pixel, ten levels at most),
// done in the same float operations so that the points come out the same.
void Flatten(CurvePoints& out, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
             int level)
{
  if (level > 10) return;
  const float x12 = (x1 + x2) * 0.5f, y12 = (y1 + y2) * 0.5f;
  const float x23 = (x2 + x3) * 0.5f, y23 = (y2 + y3) * 0.5f;
  const float x34 = (x3 + x4) * 0.5f, y34 = (y3 + y4) * 0.5f;
  const float x123 = (x12 + x23) * 0.5f, y123 = (y12 + y23) * 0.5f;
  const float dx = x4 - x1, dy = y4 - y1;
  const float d2 = std::fabs((x2 - x4) * dy - (y2 - y4) * dx);
  const float d3 = std::fabs((x3 - x4) * dy - (y3 - y4) * dx);
  if ((d2 + d3) * (d2 + d3) < 0.25f * (dx * dx + dy * dy)) {
    // Points closer than a hundredth of a pixel to the last one are one point.
    const CurvePoint& last = out.back();
    const float ex = x4 - last.x, ey = y4 - last.y;
    if (ex * ex + ey * ey >= 0.01f * 0.01f) out.push_back({x4, y4});
    return;
  }
  const float x234 = (x23 + x34) * 0.5f, y234 = (y23 + y34) * 0.5f;
  const float x1234 = (x123 + x234) * 0.5f, y1234 = (y123 + y234) * 0.5f;
  Flatten(out, x1, y1, x12, y12, x123, y123, x1234, y1234, level + 1);
  Flatten(out, x1234, y1234, x234, y234, x34, y34, x4, y4, level + 1);
}

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A premultiplied colour in fixed point, 255 * 256 for a whole channel: a pixel blends with it in integers.
struct FixedColour {
  std::array<uint32_t, 4> v;
};
FixedColour Fixed(const RasterPaint::Colour& c)
{
  FixedColour f;
  for (size_t k = 0; k < 4; ++k) f.v[k] = uint32_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 65280.0f));
  return f;
}

// A paint's colours in fixed point, looked up as RasterPaint::At does.
struct FixedPaint {
  // A solid paint takes nothing from the heap.
  explicit FixedPaint(const RasterPaint& paint)
    : kind(paint.table.empty() ? RasterPaint::Solid : paint.kind), origin(paint.origin)
  {
    if (kind == RasterPaint::Solid) solid = Fixed(paint.solid);
    else
      for (const RasterPaint::Colour& c : paint.table) colours.push_back(Fixed(c));
  }
  const FixedColour& At(int column, int row) const
  {
    if (kind == RasterPaint::Solid) return solid;
    return colours[size_t(std::clamp((kind == RasterPaint::ByRow ? row : column) - origin, 0, int(colours.size()) - 1))];
  }
  RasterPaint::Kind kind;
  int origin;
  FixedColour solid{};
  std::vector<FixedColour> colours;
};

// A rectangle's fill at a pixel centre `left` and `right` px inside its sides, `down` being the same from its top and
// bottom plus half a pixel: NanoVG's one-pixel fringe, whose mitred corners take the nearer side.
inline float RectFringe(float left, float right, float down)
{
  return Clamp01(std::min(0.5f + std::min(left, right), down));
}

// The coverage in 256ths.
inline uint32_t FixedCoverage(float coverage) { return uint32_t(coverage * 256.0f + 0.5f); }

// Source over, premultiplied, into 8 bits, rounded once at the end.
inline void BlendPixel(uint8_t* p, const FixedColour& c, uint32_t coverage)
{
  const uint32_t keep = 65280 - ((c.v[3] * coverage) >> 8);
  for (size_t k = 0; k < 4; ++k) {
    const uint32_t v = (((c.v[k] * coverage) >> 8) + uint32_t(p[k]) * keep / 255 + 128) >> 8;
    p[k] = uint8_t(v < 255 ? v : 255);
  }
}

// Squared distances from the pixel centres of `columns` columns `stride` floats apart (the first at device x
// `firstX`; rows `firstRow` on from the one at py0, by 1, both relative to the segment's start ax, ay) to a segment
// (dx, dy; inv = 1 / its squared length, 0 for a point), kept where they are nearer than what the column holds and
// within reach. `rows` is a whole number of vectors, which may run past the canvas's last row into the column's
// spare floats: the rows past the segment's reach keep what they hold. Compared through the bits, so that the loop
// runs in vectors; one call a segment, as most segments are short.
VECTOR_FLOAT_WIDE void NearerToSegment(float* first, size_t stride, int columns, int rows, int firstX, float ax,
                                       float py0, int firstRow, float dx, float dy, float inv, float reach2)
{
  const int32_t within = std::bit_cast<int32_t>(reach2), far = std::bit_cast<int32_t>(kFar);
  for (int c = 0; c < columns; ++c) {
    float* column = first + size_t(c) * stride;
    const float px = float(firstX + c) + 0.5f - ax;
    for (int r = 0; r < rows; ++r) {
      const float py = py0 + float(firstRow + r);
      const float t = vector_float::ClampMagnitude(vector_float::NonNegative((px * dx + py * dy) * inv), 1.0f);
      const float ex = t * dx - px, ey = t * dy - py;
      const int32_t d = std::bit_cast<int32_t>(ex * ex + ey * ey), kept = std::bit_cast<int32_t>(column[r]);
      const int32_t near = d <= within ? d : far;
      column[r] = std::bit_cast<float>(near < kept ? near : kept);
    }
  }
}

// The squared distances from the pixel centres of a column (x, rows from y by 1) to the nearest of the segments
// from `first` on that reach across [x - 0.5, x + 0.5], through the nearest point of each; far where none does.
VECTOR_FLOAT_WIDE void NearestSegmentDistances(const CurvePoints& line, size_t first, float x, float y, int rows,
                                               float* d2)
{
  for (int r = 0; r < rows; ++r) d2[r] = kFar;
  for (size_t k = first; k + 1 < line.size() && line[k].x <= x + 0.5f; ++k) {
    const CurvePoint &a = line[k], &b = line[k + 1];
    if (b.x < x - 0.5f) continue;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy, across = (x - a.x) * dx;
    const bool point = !(len2 > 0);
    for (int r = 0; r < rows; ++r) {
      const float py = y + float(r);
      const float t = point ? 0.0f
                            : vector_float::ClampMagnitude(vector_float::NonNegative((across + (py - a.y) * dy) / len2),
                                                           1.0f);
      const float ex = a.x + t * dx - x, ey = a.y + t * dy - py;
      const float e = ex * ex + ey * ey;
      d2[r] = vector_float::LessNonNegative(e, d2[r]) ? e : d2[r];
    }
  }
}

}  // namespace

// In integers (x / 255 rounded as the renderer's blending does), so that the loop runs in vectors.
VECTOR_FLOAT_WIDE void BlendRun(uint8_t* p, size_t count, const RasterPaint::Colour& c)
{
  uint32_t s[4];
  for (size_t k = 0; k < 4; ++k) s[k] = uint32_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
  const uint32_t keep = 255 - s[3];
  for (size_t i = 0; i < count; ++i)
    for (size_t k = 0; k < 4; ++k) {
      const uint32_t v = s[k] + (uint32_t(p[4 * i + k]) * keep + 127) / 255;
      p[4 * i + k] = uint8_t(v < 255 ? v : 255);
    }
}

float EdgeCover(float at, float from, float to) { return Clamp01(0.5f + std::min(at - from, to - at)); }

RasterPaint::Colour Premultiplied(NVGcolor c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

RasterPaint RasterPaint::Of(NVGcolor colour)
{
  RasterPaint p;
  p.solid = Premultiplied(colour);
  return p;
}

RasterPaint RasterPaint::VerticalGradient(float y0, float y1, NVGcolor from, NVGcolor to, float scale, int firstRow,
                                          int rows)
{
  // NanoVG's linear gradient: the colours mix (premultiplied) over the distance between the two points, feathered
  // over at least one unit, and stay at the end colours beyond them.
  RasterPaint p;
  p.kind = ByRow;
  p.origin = firstRow;
  const Colour a = Premultiplied(from), b = Premultiplied(to);
  const float d = std::fabs(y1 - y0), feather = std::max(1.0f, d), sign = y1 >= y0 ? 1.0f : -1.0f;
  p.table.resize(size_t(std::max(rows, 0)));
  for (int r = 0; r < rows; ++r) {
    const float y = (float(firstRow + r) + 0.5f) / scale;
    const float t = Clamp01((sign * (y - y0) - d * 0.5f + feather * 0.5f) / feather);
    for (int k = 0; k < 4; ++k) p.table[size_t(r)][size_t(k)] = a[size_t(k)] + (b[size_t(k)] - a[size_t(k)]) * t;
  }
  return p;
}

RasterPaint RasterPaint::Faded(float alpha) const
{
  RasterPaint p = *this;
  for (float& v : p.solid) v *= alpha;
  for (Colour& c : p.table)
    for (float& v : c) v *= alpha;
  return p;
}

RasterPaint::Colour RasterPaint::At(int column, int row) const
{
  if (kind == Solid || table.empty()) return solid;
  const int i = std::clamp((kind == ByRow ? row : column) - origin, 0, int(table.size()) - 1);
  return table[size_t(i)];
}

CurvePoints SmoothCurvePolyline(const CurvePoints& p, float scale)
{
  CurvePoints out;
  if (p.empty()) return out;
  const size_t n = p.size();
  auto at = [&](size_t i) { return CurvePoint{p[i].x * scale, p[i].y * scale}; };
  out.push_back(at(0));
  for (size_t k = 0; k + 1 < n; ++k) {
    // The control points of AddSmoothCurvePath, made in view units and then taken to pixels, as NanoVG does.
    const CurvePoint& prev = p[k == 0 ? 0 : k - 1];
    const CurvePoint& next2 = p[std::min(k + 2, n - 1)];
    const float c1x = p[k].x + (p[k + 1].x - prev.x) / 8, c1y = p[k].y + (p[k + 1].y - prev.y) / 8;
    const float c2x = p[k + 1].x - (next2.x - p[k].x) / 8, c2y = p[k + 1].y - (next2.y - p[k].y) / 8;
    const CurvePoint start = out.back(), end = at(k + 1);
    Flatten(out, start.x, start.y, c1x * scale, c1y * scale, c2x * scale, c2y * scale, end.x, end.y, 0);
  }
  return out;
}

void CurveRaster::Begin(int x, int y, int width, int height, const uint8_t* base, size_t stride)
{
  ++revision;
  // Over the same rows of a base that still holds what it held, the rows the last painting left alone are the base's.
  const bool kept = baseKept && base && base == lastBase && stride == lastStride && x == x0 && y == y0 &&
                    std::max(width, 0) == w && std::max(height, 0) == h && pixels.size() == size_t(w) * size_t(h) * 4;
  const int from = kept ? paintedTop : 0;
  baseKept = false;
  overKeptBase = kept;
  if (!kept) {
    keptCoveredPaint.reset();
    lastFirstFill.reset();
  }
  lastBase = base;
  lastStride = stride;
  paintedTop = std::max(height, 0);
  x0 = x;
  y0 = y;
  w = std::max(width, 0);
  h = std::max(height, 0);
  const size_t row = size_t(w) * 4;
  if (base) {
    pixels.resize(row * size_t(h));
    for (int r = from; r < h; ++r)
      std::copy_n(base + size_t(r) * stride, row, pixels.begin() + std::ptrdiff_t(size_t(r) * row));
  } else {
    pixels.assign(row * size_t(h), 0);
  }
  clipX.assign(size_t(w), 1.0f);
  clipY.assign(size_t(h), 1.0f);
  // A canvas of the last one's size keeps its distances: only the rows the last measure wrote go back to far, as a
  // frame's curves touch a small part of a large canvas.
  if (distance.size() == size_t(w) * ColumnStride() && bandTop.size() == size_t(w)) {
    ForgetMeasure();
  } else {
    distance.assign(size_t(w) * ColumnStride(), kFar);
    bandTop.assign(size_t(w), h);
    bandBottom.assign(size_t(w), -1);
    bandLeft = w;
    bandRight = -1;
  }
}

size_t CurveRaster::ColumnStride() const { return size_t(h) + kMeasureBlock; }

void CurveRaster::ForgetMeasure()
{
  for (int c = std::max(bandLeft, 0); c <= std::min(bandRight, w - 1); ++c) {
    float* column = distance.data() + size_t(c) * ColumnStride();
    if (bandTop[size_t(c)] <= bandBottom[size_t(c)])
      std::fill(column + bandTop[size_t(c)], column + bandBottom[size_t(c)] + 1, kFar);
    bandTop[size_t(c)] = h;
    bandBottom[size_t(c)] = -1;
  }
  bandLeft = w;
  bandRight = -1;
}

void CurveRaster::BeginClipped(float cx0, float cy0, float cx1, float cy1, const uint8_t* base, size_t stride)
{
  const int x = int(std::floor(cx0)), y = int(std::floor(cy0));
  Begin(x, y, int(std::ceil(cx1)) - x, int(std::ceil(cy1)) - y,
        base ? base + size_t(y) * stride + size_t(x) * 4 : nullptr, stride);
  Clip(cx0, cy0, cx1, cy1);
}

void CurveRaster::Clip(float cx0, float cy0, float cx1, float cy1)
{
  for (int c = 0; c < w; ++c) clipX[size_t(c)] = EdgeCover(float(x0 + c) + 0.5f, cx0, cx1);
  for (int r = 0; r < h; ++r) clipY[size_t(r)] = EdgeCover(float(y0 + r) + 0.5f, cy0, cy1);
}


void CoverCanvas(const uint8_t* base, size_t stride, int x, int y, int w, int h, const RasterPaint& paint,
                 std::vector<uint8_t>& covered)
{
  const size_t row = size_t(std::max(w, 0)) * 4;
  covered.resize(row * size_t(std::max(h, 0)));
  for (int r = 0; r < h; ++r) {
    uint8_t* out = covered.data() + size_t(r) * row;
    std::memcpy(out, base + size_t(r) * stride, row);
    BlendRun(out, size_t(w), paint.At(x, y + r));
  }
}

const uint8_t* CurveRaster::KeptCovered(const RasterPaint& paint)
{
  // Nothing painted yet: the pixels are the base's.
  if (paint.kind == RasterPaint::ByColumn || !overKeptBase || paintedTop < h) return nullptr;
  if (keptCoveredPaint == paint) return keptCovered.data();
  // A paint that changes at every frame (levels that move the gradient) would make a canvas each time for nothing.
  const bool again = lastFirstFill == paint;
  lastFirstFill = paint;
  if (!again) return nullptr;
  CoverCanvas(pixels.data(), size_t(w) * 4, x0, y0, w, h, paint, keptCovered);
  keptCoveredPaint = paint;
  return keptCovered.data();
}

void CurveRaster::FillBelow(const CurvePoints& line, float bottom, const RasterPaint& paint, const uint8_t* covered)
{
  if (line.size() < 2 || w == 0 || h == 0) return;
  if (!covered) covered = KeptCovered(paint);
  const float left = line.front().x, right = line.back().x;
  // Per column: the rows above which nothing is covered, from which all is covered as far as the curve goes, and
  // between them the signed distances to the nearby segments (the first of them and the curve's height there).
  std::vector<int> firstRow(size_t(w), h), solidRow(size_t(w), h);
  std::vector<size_t> firstSegment(size_t(w), 0);
  std::vector<float> curveHeight(size_t(w), line.back().y);
  size_t segment = 0;
  for (int c = 0; c < w; ++c) {
    const float x = float(x0 + c) + 0.5f;
    if (x < left - 0.5f || x > right + 0.5f) continue;
    while (segment + 2 < line.size() && line[segment + 1].x < x - 0.5f) ++segment;
    float lo = kFar, hi = -kFar, curveY = line.back().y;
    for (size_t s = segment; s + 1 < line.size() && line[s].x <= x + 0.5f; ++s) {
      const CurvePoint &a = line[s], &b = line[s + 1];
      if (b.x < x - 0.5f) continue;
      lo = std::min({lo, a.y, b.y});
      hi = std::max({hi, a.y, b.y});
      if (a.x <= x && x <= b.x) curveY = b.x > a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : a.y;
    }
    if (lo > hi) lo = hi = x < left ? line.front().y : line.back().y;
    firstRow[size_t(c)] = std::clamp(int(std::floor(lo - 0.5f)) - y0, 0, h);
    solidRow[size_t(c)] = std::clamp(int(std::ceil(hi + 0.5f)) - y0, 0, h);
    firstSegment[size_t(c)] = segment;
    curveHeight[size_t(c)] = x < left ? line.front().y : curveY;
  }
  const int lastRow = std::clamp(int(std::ceil(bottom + 0.5f)) - y0, 0, h);
  const FixedPaint fixed(paint);
  const int top = *std::min_element(firstRow.begin(), firstRow.end());
  if (top < lastRow) paintedTop = std::min(paintedTop, top);
  // The cover of each column by the vertical edges and the clip; the row each column starts at (none where it is not
  // covered), and the row from which a wholly covered column is all inside (none for the others).
  std::vector<float> columnCover(static_cast<size_t>(w));
  std::vector<int> startRow(static_cast<size_t>(w)), insideRow(static_cast<size_t>(w));
  constexpr int kNever = std::numeric_limits<int>::max();
  int insideLeft = w, insideRight = 0, allInside = 0;  // the wholly covered columns, and where all of them are inside
  for (int c = 0; c < w; ++c) {
    const float x = float(x0 + c) + 0.5f;
    const float cover = Clamp01(0.5f + std::min(x - left, right - x)) * clipX[size_t(c)];
    columnCover[size_t(c)] = cover;
    startRow[size_t(c)] = cover > 0 ? firstRow[size_t(c)] : kNever;
    insideRow[size_t(c)] = cover == 1.0f ? solidRow[size_t(c)] : kNever;
    if (cover == 1.0f) {
      insideLeft = std::min(insideLeft, c);
      insideRight = c + 1;
      allInside = std::max(allInside, solidRow[size_t(c)]);
    }
  }
  // The wholly covered columns in one stretch: rows from allInside on are one run between the edge columns.
  for (int c = insideLeft; c < insideRight; ++c)
    if (insideRow[size_t(c)] == kNever) allInside = kNever;
  // Per column the row from which it is below the curve (none where it is not covered), and per block of columns the
  // row from which all of it is inside and the row above which none of it is below.
  std::vector<int> belowRow(static_cast<size_t>(w));
  constexpr int kBlockColumns = 32;
  std::vector<int> blockInside(size_t((w + kBlockColumns - 1) / kBlockColumns), 0),
      blockBelow(size_t((w + kBlockColumns - 1) / kBlockColumns), kNever);
  for (int c = 0; c < w; ++c) {
    belowRow[size_t(c)] = startRow[size_t(c)] == kNever ? kNever : solidRow[size_t(c)];
    int& inside = blockInside[size_t(c / kBlockColumns)];
    inside = std::max(inside, insideRow[size_t(c)]);
    int& below = blockBelow[size_t(c / kBlockColumns)];
    below = std::min(below, belowRow[size_t(c)]);
  }
  // Near the curve, column by column: the distance to it, positive below it, within the other edges' own.
  std::vector<float> near(static_cast<size_t>(h));
  for (int c = 0; c < w; ++c) {
    if (startRow[size_t(c)] == kNever) continue;
    const float x = float(x0 + c) + 0.5f;
    const int begin = std::max(firstRow[size_t(c)], top), end = std::min(solidRow[size_t(c)], lastRow);
    if (begin >= end) continue;
    NearestSegmentDistances(line, firstSegment[size_t(c)], x, float(y0 + begin) + 0.5f, end - begin, near.data());
    for (int r = begin; r < end; ++r) {
      const float y = float(y0 + r) + 0.5f, d2 = near[size_t(r - begin)];
      const float d = d2 < kFar ? std::sqrt(d2) : 1.0f;
      const float inside = std::min({bottom - y, x - left, right - x, y > curveHeight[size_t(c)] ? d : -d});
      const uint32_t cover = FixedCoverage(Clamp01(0.5f + inside) * clipX[size_t(c)] * clipY[size_t(r)]);
      if (cover > 0) BlendPixel(pixels.data() + (size_t(r) * size_t(w) + size_t(c)) * 4, fixed.At(x0 + c, y0 + r), cover);
    }
  }
  // Below it, row by row: runs of one colour wholly covered, and the pixels the edges and the clip cover in part.
  const bool byRow = paint.kind != RasterPaint::ByColumn;
  for (int r = top; r < lastRow; ++r) {
    const float y = float(y0 + r) + 0.5f;
    const float rowCover = Clamp01(0.5f + (bottom - y)) * clipY[size_t(r)];
    uint8_t* row = pixels.data() + size_t(r) * size_t(w) * 4;
    const RasterPaint::Colour rowColour = paint.At(x0, y0 + r);
    const bool runs = byRow && rowCover == 1.0f;
    const auto fill = [&](int c, int end) {
      if (covered)
        std::memcpy(row + size_t(c) * 4, covered + (size_t(r) * size_t(w) + size_t(c)) * 4, size_t(end - c) * 4);
      else
        BlendRun(row + size_t(c) * 4, size_t(end - c), rowColour);
    };
    const auto part = [&](int c) {
      const uint32_t cover = FixedCoverage(rowCover * columnCover[size_t(c)]);
      if (cover > 0) BlendPixel(row + size_t(c) * 4, fixed.At(x0 + c, y0 + r), cover);
    };
    if (runs && r >= allInside && insideLeft < insideRight) {
      for (int c = 0; c < insideLeft; ++c)
        if (r >= belowRow[size_t(c)]) part(c);
      fill(insideLeft, insideRight);
      for (int c = insideRight; c < w; ++c)
        if (r >= belowRow[size_t(c)]) part(c);
      continue;
    }
    // Block by block of columns: one all in one run or all above the fill at once, the others through masks of
    // their columns inside and below the curve (a branch a column mispredicts wherever steep edges alternate).
    int run = -1;
    const auto flush = [&](int end) {
      if (run >= 0) fill(run, end);
      run = -1;
    };
    for (int c0 = 0; c0 < w; c0 += kBlockColumns) {
      const size_t block = size_t(c0 / kBlockColumns);
      if (runs && r >= blockInside[block]) {
        if (run < 0) run = c0;
        continue;
      }
      if (r < blockBelow[block]) {
        flush(c0);
        continue;
      }
      const int n = std::min(kBlockColumns, w - c0);
      uint32_t inside = 0, below = 0;
      for (int i = 0; i < n; ++i) {
        inside |= uint32_t(r >= insideRow[size_t(c0 + i)]) << i;
        below |= uint32_t(r >= belowRow[size_t(c0 + i)]) << i;
      }
      if (!runs) inside = 0;
      for (uint32_t m = below & ~inside; m != 0; m &= m - 1) part(c0 + std::countr_zero(m));
      // The runs, which go on across blocks; a column's pixels belong to a run or to a part, never both.
      const uint64_t ends = ~uint64_t(inside) & ((uint64_t(1) << n) - 1);
      for (int i = 0; i < n;) {
        const uint64_t next = (run >= 0 ? ends : uint64_t(inside)) >> i;
        if (next == 0) break;
        i += std::countr_zero(next);
        if (run >= 0) flush(c0 + i);
        else run = c0 + i;
      }
    }
    flush(w);
  }
}

void CurveRaster::FillRect(float rx0, float ry0, float rx1, float ry1, const RasterPaint& paint)
{
  const int c0 = std::clamp(int(std::floor(rx0 - 0.5f)) - x0, 0, w), c1 = std::clamp(int(std::ceil(rx1 + 0.5f)) - x0, 0, w);
  const int r0 = std::clamp(int(std::floor(ry0 - 0.5f)) - y0, 0, h), r1 = std::clamp(int(std::ceil(ry1 + 0.5f)) - y0, 0, h);
  if (c0 < c1 && r0 < r1) paintedTop = std::min(paintedTop, r0);
  const FixedPaint fixed(paint);
  for (int r = r0; r < r1; ++r) {
    const float y = float(y0 + r) + 0.5f, ky = 0.5f + std::min(y - ry0, ry1 - y);
    for (int c = c0; c < c1; ++c) {
      const float x = float(x0 + c) + 0.5f;
      const uint32_t cover = FixedCoverage(RectFringe(x - rx0, rx1 - x, ky) * Coverage(c, r));
      if (cover > 0) BlendPixel(pixels.data() + (size_t(r) * size_t(w) + size_t(c)) * 4, fixed.At(x0 + c, y0 + r), cover);
    }
  }
}

RasterImage RasterImage::Pattern(const uint8_t* rgba, int width, int height, bool repeatX, float ox, float oy,
                                 float ex, float ey, float scale)
{
  RasterImage image;
  image.rgba = rgba;
  image.width = width;
  image.height = height;
  image.repeatX = repeatX;
  image.column = {float(width) / (ex * scale), -ox * float(width) / ex};
  image.row = {float(height) / (ey * scale), -oy * float(height) / ey};
  return image;
}

RasterImage RasterImage::TurnedPattern(const uint8_t* rgba, int width, int height, bool repeatX, float x, float y,
                                       float w, float h, float ox, float scale)
{
  RasterImage image;
  image.rgba = rgba;
  image.width = width;
  image.height = height;
  image.repeatX = repeatX;
  image.transposed = true;
  // In the turned frame a device pixel (px, py) lies at (y + h - py / scale, x + w - px / scale).
  image.column = {-float(width) / (h * scale), float(width) * (y + h - ox) / h};
  image.row = {-float(height) / (w * scale), float(height) * (x + w) / w};
  return image;
}

namespace {

// The two texels a linear filter takes along one axis of `size` texels at texel coordinate `at`, and the weight of
// the second.
struct Tap {
  int first, second;
  float weight;
};
Tap TapAt(float at, int size, bool repeat)
{
  const float u = std::isfinite(at) ? std::clamp(at - 0.5f, -float(1 << 24), float(1 << 24)) : 0.0f;
  const float f = std::floor(u);
  int first = int(f), second = first + 1;
  if (repeat) {
    first = ((first % size) + size) % size;
    second = ((second % size) + size) % size;
  } else {
    first = std::clamp(first, 0, size - 1);
    second = std::clamp(second, 0, size - 1);
  }
  return {first, second, u - f};
}

// One image row filtered across: for each canvas column the mean of the texels at `first` and `second` (byte
// offsets into the row) by `weight`, straight RGBA 0..255.
void FilterImageRow(const uint8_t* row, size_t count, const size_t* first, const size_t* second, const float* weight,
                    float* out)
{
  for (size_t c = 0; c < count; ++c)
    for (size_t k = 0; k < 4; ++k) {
      const float a = float(row[first[c] + k]), b = float(row[second[c] + k]);
      out[c * 4 + k] = a + (b - a) * weight[c];
    }
}

// A canvas row of the picture: the filtered image rows above and below mixed by `weight`, premultiplied, covered by
// the fringe (the nearer side's, per column and for the row, each 0..1) and the clip, source over into 8 bits.
VECTOR_FLOAT_WIDE void BlendImageRow(size_t count, const float* near, const float* far, float weight,
                                     const float* fringe, const float* clip, float rowFringe, float rowClip,
                                     uint8_t* pixels)
{
  using namespace vector_float;
  for (size_t c = 0; c < count; ++c) {
    float v[4];
    for (size_t k = 0; k < 4; ++k) v[k] = near[c * 4 + k] + (far[c * 4 + k] - near[c * 4 + k]) * weight;
    const float cover = (LessNonNegative(fringe[c], rowFringe) ? fringe[c] : rowFringe) * clip[c] * rowClip;
    const float alpha = v[3] * (1.0f / 255.0f), keep = 1.0f - alpha * cover;
    for (size_t k = 0; k < 4; ++k) {
      const float source = (k < 3 ? v[k] * alpha : v[k]) * cover;
      const float out = source + float(pixels[c * 4 + k]) * keep + 0.5f;
      pixels[c * 4 + k] = uint8_t(ClampMagnitude(NonNegative(out), 255.0f));
    }
  }
}

}  // namespace

void CurveRaster::FillRect(float rx0, float ry0, float rx1, float ry1, const RasterImage& given)
{
  if (!given.rgba || given.width < 1 || given.height < 1) return;
  const int c0 = std::clamp(int(std::floor(rx0 - 0.5f)) - x0, 0, w), c1 = std::clamp(int(std::ceil(rx1 + 0.5f)) - x0, 0, w);
  const int r0 = std::clamp(int(std::floor(ry0 - 0.5f)) - y0, 0, h), r1 = std::clamp(int(std::ceil(ry1 + 0.5f)) - y0, 0, h);
  if (c0 >= c1 || r0 >= r1) return;
  paintedTop = std::min(paintedTop, r0);
  // A turned image is turned back first: canvas columns then run along its rows, which are filtered across once
  // each and shared by the canvas rows between them.
  const bool turned = given.transposed;
  const int iw = turned ? given.height : given.width, ih = turned ? given.width : given.height;
  const uint8_t* texels = given.rgba;
  if (turned) {
    imageScratch.resize(size_t(iw) * size_t(ih) * 4);
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x)
        std::copy_n(given.rgba + (size_t(x) * size_t(given.width) + size_t(y)) * 4, 4,
                    imageScratch.begin() + std::ptrdiff_t((size_t(y) * size_t(iw) + size_t(x)) * 4));
    texels = imageScratch.data();
  }
  const RasterImage::Axis& acrossAxis = turned ? given.row : given.column;
  const RasterImage::Axis& downAxis = turned ? given.column : given.row;
  const bool repeatAcross = !turned && given.repeatX, repeatDown = turned && given.repeatX;
  const size_t n = size_t(c1 - c0), stride = size_t(iw) * 4;
  std::vector<size_t> first(n), second(n);
  std::vector<float> weight(n), fringe(n), clip(n);
  for (size_t k = 0; k < n; ++k) {
    const float centre = float(x0 + c0 + int(k)) + 0.5f;
    const Tap tap = TapAt(acrossAxis.scale * centre + acrossAxis.offset, iw, repeatAcross);
    first[k] = size_t(tap.first) * 4;
    second[k] = size_t(tap.second) * 4;
    weight[k] = tap.weight;
    fringe[k] = Clamp01(0.5f + std::min(centre - rx0, rx1 - centre));
    clip[k] = clipX[size_t(c0) + k];
  }
  std::vector<float> near(n * 4), far(n * 4);
  int nearRow = -1, farRow = -1;
  for (int r = r0; r < r1; ++r) {
    const float centre = float(y0 + r) + 0.5f;
    const Tap tap = TapAt(downAxis.scale * centre + downAxis.offset, ih, repeatDown);
    // The rows filtered for the last canvas row serve again where they are the same.
    if (tap.first == farRow && tap.first != nearRow) {
      std::swap(near, far);
      std::swap(nearRow, farRow);
    }
    if (tap.first != nearRow) {
      FilterImageRow(texels + size_t(tap.first) * stride, n, first.data(), second.data(), weight.data(), near.data());
      nearRow = tap.first;
    }
    if (tap.second != farRow) {
      FilterImageRow(texels + size_t(tap.second) * stride, n, first.data(), second.data(), weight.data(), far.data());
      farRow = tap.second;
    }
    BlendImageRow(n, near.data(), far.data(), tap.weight, fringe.data(), clip.data(),
                  Clamp01(0.5f + std::min(centre - ry0, ry1 - centre)), clipY[size_t(r)],
                  pixels.data() + (size_t(r) * size_t(w) + size_t(c0)) * 4);
  }
}

void CurveRaster::FillPolygon(const CurvePoints& corners, const RasterPaint& paint)
{
  if (corners.size() < 3) return;
  float lo = kFar, hi = -kFar, left = kFar, right = -kFar;
  for (const CurvePoint& p : corners) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
    left = std::min(left, p.x);
    right = std::max(right, p.x);
  }
  const int r0 = std::clamp(int(std::floor(lo)) - y0, 0, h), r1 = std::clamp(int(std::ceil(hi)) - y0, 0, h);
  const int c0 = std::clamp(int(std::floor(left)) - x0, 0, w), c1 = std::clamp(int(std::ceil(right)) - x0, 0, w);
  if (c0 < c1 && r0 < r1) paintedTop = std::min(paintedTop, r0);
  const FixedPaint fixed(paint);
  for (int r = r0; r < r1; ++r) {
    const float y = float(y0 + r) + 0.5f;
    for (int c = c0; c < c1; ++c) {
      const float x = float(x0 + c) + 0.5f;
      // Non-zero winding: edges crossing the pixel centre's row, counted by direction where they pass left of it.
      int winding = 0;
      for (size_t i = 0; i < corners.size(); ++i) {
        const CurvePoint &a = corners[i], &b = corners[(i + 1) % corners.size()];
        if ((a.y <= y) == (b.y <= y)) continue;
        const float cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
        if (b.y > a.y ? cross > 0 : cross < 0) winding += b.y > a.y ? 1 : -1;
      }
      const uint32_t cover = winding != 0 ? FixedCoverage(Coverage(c, r)) : 0;
      if (cover > 0) BlendPixel(pixels.data() + (size_t(r) * size_t(w) + size_t(c)) * 4, fixed.At(x0 + c, y0 + r), cover);
    }
  }
}

namespace {

struct StripVertex {
  float x, y, u;
};

// Positive when (px, py) lies to the right of a -> b, seen along it on the screen (y down).
inline float EdgeSide(const StripVertex& a, const StripVertex& b, float px, float py)
{
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// The renderer places vertices on a grid of 1/256 px: a pixel centre within that of an edge lies on it.
inline float Snapped(float v) { return std::round(v * 256.0f) / 256.0f; }

// A pixel centre on an edge of a triangle turning clockwise on the screen belongs to it when the edge is a left or a
// bottom one (the renderer's top-left rule in its coordinates, which run up the screen), so that triangles sharing an
// edge cover each pixel once.
inline bool OwnsEdge(const StripVertex& a, const StripVertex& b) { return (a.y == b.y && b.x < a.x) || b.y < a.y; }

}  // namespace

void CurveRaster::FillRects(const Rect* rects, size_t count, const RasterPaint& paint)
{
  if (count == 0 || w == 0 || h == 0) return;
  // A path of one rectangle is convex: NanoVG draws it without the stencil, as FillRect does.
  if (count == 1) {
    FillRect(rects[0].x0, rects[0].y0, rects[0].x1, rects[0].y1, paint);
    return;
  }
  // The pixel centres x with a <= x < b, as canvas columns (or rows, for bounds).
  auto span = [](float a, float b, int origin, int size, int& first, int& end) {
    first = std::clamp(int(std::ceil(a - 0.5f)) - origin, 0, size);
    end = std::clamp(int(std::ceil(b - 0.5f)) - origin, 0, size);
  };
  // The stencil: each rectangle shrunk by half a pixel winds once around the pixel centres inside it (the other way
  // round when shrinking turned it over), counted only where they are drawn.
  int left = w, right = 0, top = h, bottom = 0;
  for (size_t i = 0; i < count; ++i) {
    const Rect& q = rects[i];
    int c0, c1, r0, r1;
    span(std::min(q.x0, q.x1) - 1.0f, std::max(q.x0, q.x1) + 1.0f, x0, w, c0, c1);
    span(std::min(q.y0, q.y1) - 1.0f, std::max(q.y0, q.y1) + 1.0f, y0, h, r0, r1);
    left = std::min(left, c0);
    right = std::max(right, c1);
    top = std::min(top, r0);
    bottom = std::max(bottom, r1);
  }
  if (left >= right || top >= bottom) return;
  paintedTop = std::min(paintedTop, top);  // the fringes reach no further than the bounds
  winding.resize(size_t(w) * size_t(h));
  for (int r = top; r < bottom; ++r)
    std::fill_n(winding.begin() + std::ptrdiff_t(size_t(r) * size_t(w) + size_t(left)), right - left, int16_t(0));
  for (size_t i = 0; i < count; ++i) {
    const Rect& q = rects[i];
    const float ax = Snapped(q.x0 + 0.5f), bx = Snapped(q.x1 - 0.5f), ay = Snapped(q.y0 + 0.5f), by = Snapped(q.y1 - 0.5f);
    const int16_t turn = int16_t((bx >= ax) == (by >= ay) ? 1 : -1);
    int c0, c1, r0, r1;
    span(std::min(ax, bx), std::max(ax, bx), x0, w, c0, c1);
    // Rows take the centres a < y <= b: the renderer's rows run up the screen.
    r0 = std::clamp(int(std::floor(std::min(ay, by) - 0.5f)) + 1 - y0, 0, h);
    r1 = std::clamp(int(std::floor(std::max(ay, by) - 0.5f)) + 1 - y0, 0, h);
    for (int r = r0; r < r1; ++r)
      for (int c = c0; c < c1; ++c) winding[size_t(r) * size_t(w) + size_t(c)] += turn;
  }

  const FixedPaint fixed(paint);
  // The fringes where the stencil is clear: per rectangle NanoVG's strip around it, corners in the order it walks
  // them (top left, bottom left, bottom right, top right), each one's vertex 1.5 px inside (u 0) and 0.5 px outside
  // (u 1) along its mitre; the renderer culls the strip's triangles turned over where small sides make it fold.
  for (size_t i = 0; i < count; ++i) {
    const Rect& q = rects[i];
    const float px[4] = {q.x0, q.x0, q.x1, q.x1}, py[4] = {q.y0, q.y1, q.y1, q.y0};
    const float mx[4] = {1, 1, -1, -1}, my[4] = {1, -1, -1, 1};
    StripVertex strip[10];
    for (int k = 0; k < 4; ++k) {
      strip[2 * k] = {Snapped(px[k] + mx[k] * 1.5f), Snapped(py[k] + my[k] * 1.5f), 0.0f};
      strip[2 * k + 1] = {Snapped(px[k] - mx[k] * 0.5f), Snapped(py[k] - my[k] * 0.5f), 1.0f};
    }
    strip[8] = strip[0];
    strip[9] = strip[1];
    for (int t = 0; t < 8; ++t) {
      // Every other triangle of a strip runs the other way; the ones facing the viewer turn clockwise on the screen.
      StripVertex a = strip[t + (t & 1)], b = strip[t + 1 - (t & 1)], c = strip[t + 2];
      const float area = EdgeSide(a, b, c.x, c.y);
      if (!(area < 0)) continue;
      std::swap(a, b);
      int c0, c1, r0, r1;
      span(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}) + 1.0f, x0, w, c0, c1);
      span(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}) + 1.0f, y0, h, r0, r1);
      const bool ab = OwnsEdge(a, b), bc = OwnsEdge(b, c), ca = OwnsEdge(c, a);
      for (int r = r0; r < r1; ++r) {
        const float y = float(y0 + r) + 0.5f;
        for (int col = c0; col < c1; ++col) {
          const float x = float(x0 + col) + 0.5f;
          const float wc = EdgeSide(a, b, x, y), wa = EdgeSide(b, c, x, y), wb = EdgeSide(c, a, x, y);
          if (wc < 0 || wa < 0 || wb < 0 || (wc == 0 && !ab) || (wa == 0 && !bc) || (wb == 0 && !ca)) continue;
          if (winding[size_t(r) * size_t(w) + size_t(col)] != 0) continue;
          const float u = (wa * a.u + wb * b.u + wc * c.u) / -area;
          const uint32_t cover = FixedCoverage(Clamp01(1.0f - std::fabs(2.0f * u - 1.0f)) * Coverage(col, r));
          if (cover > 0)
            BlendPixel(pixels.data() + (size_t(r) * size_t(w) + size_t(col)) * 4, fixed.At(x0 + col, y0 + r), cover);
        }
      }
    }
  }
  // The cover: what the stencil holds, once.
  for (int r = top; r < bottom; ++r)
    for (int c = left; c < right; ++c) {
      if (winding[size_t(r) * size_t(w) + size_t(c)] == 0) continue;
      const uint32_t cover = FixedCoverage(Coverage(c, r));
      if (cover > 0) BlendPixel(pixels.data() + (size_t(r) * size_t(w) + size_t(c)) * 4, fixed.At(x0 + c, y0 + r), cover);
    }
}

void CurveRaster::Measure(const CurvePoints& line, float reach)
{
  ForgetMeasure();
  if (line.empty()) return;
  // Column by column (the buffer runs down the columns), so that the rows of a column are worked out side by side.
  const float reach2 = reach * reach;
  for (size_t s = 0; s < line.size(); ++s) {
    const CurvePoint& a = line[s];
    const CurvePoint& b = line[std::min(s + 1, line.size() - 1)];
    const int c0 = std::max(int(std::floor(std::min(a.x, b.x) - reach - 0.5f)) - x0, 0);
    const int c1 = std::min(int(std::ceil(std::max(a.x, b.x) + reach - 0.5f)) - x0, w - 1);
    // Rows from the segment's own first one (not the canvas's), so that a canvas of other rows measures them alike.
    const int reachStart = int(std::floor(std::min(a.y, b.y) - reach - 0.5f));
    const int r0 = std::max(reachStart - y0, 0);
    const int r1 = std::min(int(std::ceil(std::max(a.y, b.y) + reach - 0.5f)) - y0, h - 1);
    if (c0 > c1 || r0 > r1) continue;
    const float dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const float inv = len2 > 0 ? 1.0f / len2 : 0.0f;
    const int rows = (r1 - r0 + 1 + kMeasureBlock - 1) / kMeasureBlock * kMeasureBlock;
    NearerToSegment(distance.data() + size_t(c0) * ColumnStride() + size_t(r0), ColumnStride(), c1 - c0 + 1, rows,
                    x0 + c0, a.x, float(reachStart) + 0.5f - a.y, y0 + r0 - reachStart, dx, dy, inv, reach2);
    for (int c = c0; c <= c1; ++c) {
      bandTop[size_t(c)] = std::min(bandTop[size_t(c)], r0);
      bandBottom[size_t(c)] = std::max(bandBottom[size_t(c)], r1);
    }
    bandLeft = std::min(bandLeft, c0);
    bandRight = std::max(bandRight, c1);
  }
}

void CurveRaster::Stroke(float width, const RasterPaint& paint) { Strokes({{width, paint}}); }

namespace {

// Rows of a column worked on together: the column's arrays are padded to whole blocks, so that the loops over them
// run in vectors without a scalar tail.
constexpr int kBlock = 8;

// One column's stroke layers, down `rows` pixels (a multiple of kBlock) at distances d (beyond every layer: far)
// and clip coverages clip: each layer's colour (channel k of layer l at colours[4 * l + k][row]) at its coverage,
// folded over the ones before as source over folds them, into one premultiplied colour (fold[4 * row + k]) and
// the share of the pixel below that it leaves (keep[row]).
VECTOR_FLOAT_WIDE void FoldStrokeLayers(int rows, const float* d, const float* clip, size_t layers,
                                        const float* halfWidths, const float* const* colours, float* fold, float* keep)
{
  for (int b = 0; b < rows; b += kBlock) {
    float f0[kBlock] = {}, f1[kBlock] = {}, f2[kBlock] = {}, f3[kBlock] = {}, k[kBlock];
    for (int j = 0; j < kBlock; ++j) k[j] = 1;
    for (size_t l = 0; l < layers; ++l) {
      const float half = halfWidths[l];
      const float *c0 = colours[4 * l] + b, *c1 = colours[4 * l + 1] + b, *c2 = colours[4 * l + 2] + b,
                  *c3 = colours[4 * l + 3] + b;
      for (int j = 0; j < kBlock; ++j) {
        const float cover = vector_float::ClampMagnitude(vector_float::NonNegative(half - d[b + j]), 1.0f) * clip[b + j];
        const float left = 1.0f - c3[j] * cover;
        f0[j] = f0[j] * left + c0[j] * cover;
        f1[j] = f1[j] * left + c1[j] * cover;
        f2[j] = f2[j] * left + c2[j] * cover;
        f3[j] = f3[j] * left + c3[j] * cover;
        k[j] *= left;
      }
    }
    for (int j = 0; j < kBlock; ++j) {
      fold[4 * (b + j)] = f0[j];
      fold[4 * (b + j) + 1] = f1[j];
      fold[4 * (b + j) + 2] = f2[j];
      fold[4 * (b + j) + 3] = f3[j];
      keep[b + j] = k[j];
    }
  }
}

// The folded colours over a column's pixels (RGBA, `stride` bytes apart), source over, rounded once into 8 bits: a
// pixel's four channels side by side, clamped through the bits as vector_float does.
void BlendFolded(int rows, const float* fold, const float* keep, uint8_t* pixels, size_t stride)
{
  const __m128 full = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
  const __m128i most = _mm_set1_epi32(std::bit_cast<int32_t>(255.0f)), zero = _mm_setzero_si128();
  for (int r = 0; r < rows; ++r, pixels += stride) {
    int32_t word;
    std::memcpy(&word, pixels, 4);
    const __m128i bytes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(fold + 4 * r), full),
                                           _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(keep[r]))),
                                half);
    const __m128i bits = _mm_castps_si128(v), positive = _mm_andnot_si128(_mm_srai_epi32(bits, 31), bits);
    const __m128i over = _mm_cmpgt_epi32(positive, most);
    const __m128i clamped = _mm_or_si128(_mm_and_si128(over, most), _mm_andnot_si128(over, positive));
    const __m128i whole = _mm_cvttps_epi32(_mm_castsi128_ps(clamped));
    word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(whole, zero), zero));
    std::memcpy(pixels, &word, 4);
  }
}

// The distances of a column's rows within the strokes' reach (the squared ones in d2, beyond it: far) and the clip's
// coverage of them. Four rows at a time (d2 holds the rows up to the next multiple of four, d and clip room for them):
// the library's square root keeps the loop scalar, the processor's gives the same results.
VECTOR_FLOAT_WIDE void ColumnDistances(int rows, const float* d2, const float* clipY, float clipColumn, float reach2,
                                       float far, float* d, float* clip)
{
  const __m128 within = _mm_set1_ps(reach2), beyond = _mm_set1_ps(far);
  for (int r = 0; r < rows; r += 4) {
    const __m128 v = _mm_loadu_ps(d2 + r), near = _mm_cmplt_ps(v, within);
    _mm_storeu_ps(d + r, _mm_or_ps(_mm_and_ps(near, _mm_sqrt_ps(v)), _mm_andnot_ps(near, beyond)));
  }
  for (int r = 0; r < rows; ++r) clip[r] = clipColumn * clipY[r];
}

}  // namespace

void CurveRaster::Strokes(const std::vector<StrokeLayer>& layers)
{
  // NanoVG draws a stroke thinner than a pixel a pixel wide and fades it by the square of its width.
  std::vector<StrokeLayer> used = layers;
  std::vector<float> halfWidths;
  float reach = 0;
  for (StrokeLayer& l : used) {
    if (l.width < 1) {
      const float w2 = std::max(l.width, 0.0f);
      l.paint = l.paint.Faded(w2 * w2);
      l.width = 1;
    }
    halfWidths.push_back(l.width * 0.5f + 0.5f);  // the half width with its fringe
    reach = std::max(reach, halfWidths.back());
  }
  if (used.empty() || w == 0 || h == 0) return;
  // The colours down the canvas's rows, per layer and channel: a paint by rows as it is, any other filled in
  // column by column.
  const size_t count = used.size(), rowsAll = size_t(h);
  const size_t section = rowsAll + kBlock;  // room for a column's last block
  std::vector<float> rowColours(count * 4 * section);
  for (size_t l = 0; l < count; ++l)
    if (used[l].paint.kind == RasterPaint::ByRow)
      for (int r = 0; r < h; ++r) {
        const RasterPaint::Colour c = used[l].paint.At(x0, y0 + r);
        for (size_t k = 0; k < 4; ++k) rowColours[(l * 4 + k) * section + size_t(r)] = c[k];
      }
  for (size_t l = 0; l < count; ++l)
    if (used[l].paint.kind == RasterPaint::Solid || used[l].paint.table.empty())
      for (size_t k = 0; k < 4; ++k)
        std::fill_n(rowColours.begin() + std::ptrdiff_t((l * 4 + k) * section), section, used[l].paint.solid[k]);
  const float reach2 = reach * reach, far = 2 * reach + 2;
  const size_t padded = (rowsAll + kBlock - 1) / kBlock * kBlock;
  std::vector<float> d(padded), clip(padded), fold(4 * padded), keep(padded);
  std::vector<const float*> colours(count * 4);
  // Only the columns the last measure reached hold distances, and of them only the rows within the strokes' reach
  // change.
  for (int c = std::max(bandLeft, 0); c <= std::min(bandRight, w - 1); ++c) {
    const float clipColumn = clipX[size_t(c)];
    const int bandRows = bandBottom[size_t(c)] - bandTop[size_t(c)] + 1;
    if (!(clipColumn > 0) || bandRows <= 0) continue;
    const float* band = distance.data() + size_t(c) * ColumnStride() + size_t(bandTop[size_t(c)]);
    int first = 0, last = bandRows - 1;
    while (first <= last && !(band[first] < reach2)) ++first;
    while (last > first && !(band[last] < reach2)) --last;
    if (first > last) continue;
    const int top = bandTop[size_t(c)] + first, rows = last - first + 1;
    paintedTop = std::min(paintedTop, top);
    ColumnDistances(rows, band + first, clipY.data() + top, clipColumn, reach2, far, d.data(), clip.data());
    const int blockRows = (rows + kBlock - 1) / kBlock * kBlock;
    for (int r = rows; r < blockRows; ++r) d[size_t(r)] = far, clip[size_t(r)] = 0;
    for (size_t l = 0; l < count; ++l) {
      const RasterPaint& paint = used[l].paint;
      if (paint.kind == RasterPaint::ByRow && !paint.table.empty()) {
        for (size_t k = 0; k < 4; ++k) colours[l * 4 + k] = rowColours.data() + (l * 4 + k) * section + size_t(top);
      } else if (paint.kind == RasterPaint::ByColumn && !paint.table.empty()) {
        const RasterPaint::Colour colour = paint.At(x0 + c, y0 + top);
        for (size_t k = 0; k < 4; ++k) {
          float* fill = rowColours.data() + (l * 4 + k) * section;
          std::fill_n(fill, blockRows, colour[k]);
          colours[l * 4 + k] = fill;
        }
      } else {
        for (size_t k = 0; k < 4; ++k) colours[l * 4 + k] = rowColours.data() + (l * 4 + k) * section;
      }
    }
    FoldStrokeLayers(blockRows, d.data(), clip.data(), count, halfWidths.data(), colours.data(), fold.data(),
                     keep.data());
    BlendFolded(rows, fold.data(), keep.data(), pixels.data() + (size_t(top) * size_t(w) + size_t(c)) * 4,
                size_t(w) * 4);
  }
}

void DrawCurveLayer(NVGcontext* vg, CurveLayer& layer)
{
  const CurveRaster& raster = layer.raster;
  const int w = raster.Width(), h = raster.Height();
  if (w <= 0 || h <= 0) return;
  if (layer.imageContext != vg || layer.image == 0 || layer.imageWidth != w || layer.imageHeight != h) {
    if (layer.image != 0 && layer.imageContext == vg) nvgDeleteImage(vg, layer.image);
    layer.image = nvgCreateImageRGBA(vg, w, h, NVG_IMAGE_PREMULTIPLIED | NVG_IMAGE_NEAREST, raster.Pixels().data());
    layer.imageContext = vg;
    layer.imageWidth = w;
    layer.imageHeight = h;
  } else if (layer.imageRevision != raster.Revision()) {
    nvgUpdateImage(vg, layer.image, raster.Pixels().data());
  }
  layer.imageRevision = raster.Revision();
  if (layer.image == 0) return;
  nvgSave(vg);
  nvgResetScissor(vg);
  nvgResetTransform(vg);
  const float x = float(raster.X()), y = float(raster.Y());
  nvgBeginPath(vg);
  nvgRect(vg, x, y, float(w), float(h));
  nvgFillPaint(vg, nvgImagePattern(vg, x, y, float(w), float(h), 0, layer.image, 1));
  nvgFill(vg);
  nvgRestore(vg);
}

}  // namespace iplug::igraphics
