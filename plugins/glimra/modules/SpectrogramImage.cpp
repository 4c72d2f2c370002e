/*
 * Keeps a ring of dB columns, paints them into RGBA pixels and shows them as a scrolling image.
 * Update runs once per frame: it sizes the ring, sets the colours, has the curve computed with one
 * value per row, and lets Advance write the columns that are due. History and lift are kept apart
 * from the pixels, so a change of colours repaints old columns from their stored levels. The
 * drawer only uploads the pixels and shifts the pattern by writeColumn.
 */
#include "SpectrogramImage.h"

#include <algorithm>
#include <cmath>

#include "PiecewiseRamp.h"
#include "Snapshot.h"
#include "SpectrumCurveState.h"
#include "ViewState.h"

namespace glimra_modules {

namespace {

constexpr int kSpectrogramKind = 6;

// Clamps first, because converting an out-of-range double to an integer is undefined.
uint8_t Truncate(double v) { return uint8_t(int(std::clamp(v, 0.0, 255.0))); }
ByteRgb ToByteRgb(const Rgb& c) { return {c.r, c.g, c.b}; }

// The noise floor a spectrum of this FFT size shows; the picture lifts quiet columns by it.
double NoiseFloorEstimate(uint64_t fftSize)
{
  // Falls by 2.13 dB per doubling of the size: -45.6 at 16384, -41.34 at 4096. The minimum of 256
  // keeps a size of zero out of the logarithm.
  return -45.6 - 2.13 * std::log2(double(std::max<uint64_t>(fftSize, 256)) / 16384.0);
}

}  // namespace

// Needs at least two stops, as each entry is mixed from the pair around it.
Palette BuildPaletteFromStops(const PaletteStop* stops, int count)
{
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    int j = 1;
    while (j < count - 1 && t > stops[j].position) ++j;
    const PaletteStop& a = stops[j - 1];
    const PaletteStop& b = stops[j];
    // Entries outside the stops take the end colours, and the small minimum avoids a division by
    // zero between stops at one position.
    const double x = std::clamp((t - a.position) / std::max(b.position - a.position, 0.000001), 0.0, 1.0);
    auto mix = [x](uint8_t u, uint8_t v) { return uint8_t(int(u + (v - u) * x)); };
    p[size_t(i)] = {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b)};
  }
  return p;
}

Palette BuildSpectrogramPalette(const ColourSet& c, bool vintage)
{
  if (vintage) {
    static constexpr PaletteStop kVintage[6] = {{0.0, {6, 5, 3}},     {0.35, {34, 16, 3}},     {0.6, {150, 66, 10}},
                                                {0.8, {255, 146, 36}}, {0.93, {255, 206, 104}}, {1.0, {255, 246, 210}}};
    return BuildPaletteFromStops(kVintage, 6);
  }
  const PaletteStop modern[7] = {{0.0, {14, 15, 18}},         {0.3, {18, 20, 26}},          {0.5, ToByteRgb(c[15])},
                                 {0.61, ToByteRgb(c[16])},    {0.72, ToByteRgb(c[17])},    {0.88, ToByteRgb(c[18])},
                                 {1.0, ToByteRgb(c[19])}};
  return BuildPaletteFromStops(modern, 7);
}

std::vector<ByteRgb> VisibleLightRowColours(int rows, double top, bool piecewise)
{
  std::vector<ByteRgb> out(size_t(std::max(rows, 0)));
  const PiecewiseRamp axis = PiecewiseRamp::Set(20, top, 100, 0.4, 1000, 0.75);
  for (int r = 0; r < rows; ++r) {
    // Samples at the row's centre, from the top: of two rows, row 0 lies at 0.75, about 3557 Hz on
    // the logarithmic axis up to 20 kHz.
    const double p = 1.0 - (r + 0.5) / rows;
    const double f = piecewise ? axis.ValueAt(p) : 20.0 * std::pow(top / 20.0, p);
    out[size_t(r)] = VisibleLightColour(f);
  }
  return out;
}

bool SameColours(const std::vector<ByteRgb>& a, const std::vector<ByteRgb>& b) { return a == b; }

float PowerMeanDb(float a, float b)
{
  const double u = std::max(a, b);
  // Factoring out the louder level keeps the logarithm's argument between 0.5 and 1, so very low
  // levels cannot reach log of zero. Equal levels stay as they are; 0 and -100 dB give about -3
  // dB.
  return float(10.0 * std::log10((std::pow(10.0, (std::min(a, b) - u) * 0.1) + 1.0) * 0.5) + u);
}

// A plot of 300 by 100 at scale 2 gives 600 columns and 200 rows, or 200 columns and 600 rows as a
// waterfall. Each side stays within 2..kMaxSide, and a scale that is not finite counts as 1.
SpectrogramSize SpectrogramSizeFor(float w, float h, float deviceScale, bool waterfall)
{
  const double s = std::isfinite(deviceScale) ? std::clamp(double(deviceScale), 1.0, 4.0) : 1.0;
  auto cells = [&](float v) {
    const double n = std::isfinite(v) ? std::trunc(s * double(v)) : 0.0;
    return int(std::clamp(n, 2.0, double(SpectrogramImage::kMaxSide)));
  };
  return waterfall ? SpectrogramSize{cells(h), cells(w)} : SpectrogramSize{cells(w), cells(h)};
}

bool SpectrogramImage::Resize(int columns, int rows)
{
  if (columns == T && rows == F) return false;
  T = columns;
  F = rows;
  writeColumn = 0;
  accumulator = 0;
  history.assign(size_t(T) * size_t(F), kEmpty);
  lift.assign(size_t(T), 0.0f);
  pixels.assign(size_t(T) * size_t(F) * 4, 0);
  // Row colours of the old height may still be set here; PaintPixel ignores them when their count
  // differs from F and uses the palette.
  Repaint();
  newImage = true;
  return true;
}

void SpectrogramImage::SetRowColours(std::vector<ByteRgb> colours)
{
  // Equal colours return early, since a repaint touches every pixel.
  if (SameColours(colours, rowColours)) return;
  rowColours = std::move(colours);
  Repaint();
}

void SpectrogramImage::SetColourState(const Palette& p, double range, float k)
{
  const double r = std::isfinite(range) ? std::clamp(range, 48.0, 144.0) : 90.0;
  // The new floor is always -48 or lower, so the first call never matches the initial 0 and does
  // paint.
  if (p == palette && -r == floor && ceiling == 0 && k == contrast) return;
  palette = p;
  floor = -r;
  ceiling = 0;
  contrast = k;
  Repaint();
}

void SpectrogramImage::PaintPixel(int r, int c)
{
  const size_t i = size_t(r) * size_t(T) + size_t(c);
  // With a floor of -90, a stored -50 dB and a lift of 5 give 0.5. The minimum of 1 avoids
  // dividing by zero while floor and ceiling are both still 0.
  const double level =
      std::clamp((history[i] + lift[size_t(c)] - floor) / std::max(ceiling - floor, 1.0), 0.0, 1.0);
  // The contrast bends the curve around 0.8, which stays put: a level of 0.4 becomes 0.15 at
  // contrast 2.4 and 0.48 at 0.75.
  const double g = std::min(0.8 * std::pow(level / 0.8, double(contrast)), 1.0);
  uint8_t* px = &pixels[i * 4];
  if (rowColours.size() == size_t(F)) {
    const ByteRgb k = rowColours[size_t(r)];
    // Up to g = 0.25 the pixel keeps the dark base colour, then a smooth step blends in the row's
    // colour.
    const double q = std::clamp((g - 0.25) / 0.75, 0.0, 1.0), m = q * q * (3 - 2 * q);
    // The loudest part also moves towards white, by 45 % at full level: a channel of 100 ends at
    // 169.
    const double white = std::max(q - 0.85, 0.0) / 0.15 * 0.45;
    const uint8_t channel[3] = {k.r, k.g, k.b};
    static constexpr double kBase[3] = {14, 15, 18};
    for (int j = 0; j < 3; ++j)
      px[j] = Truncate((255.0 - channel[j]) * white * m + (channel[j] - kBase[j]) * m + kBase[j]);
  } else {
    const ByteRgb k = palette[size_t(std::clamp(int(std::lround(255.0 * g)), 0, 255))];
    px[0] = k.r;
    px[1] = k.g;
    px[2] = k.b;
  }
  px[3] = 255;
}

void SpectrogramImage::Repaint()
{
  for (int r = 0; r < F; ++r)
    for (int c = 0; c < T; ++c) PaintPixel(r, c);
}

int SpectrogramImage::Advance(const std::vector<float>& column, float columnLift, double seconds, double dt)
{
  if (T <= 0 || F <= 0) return 0;
  const double step = seconds / T;
  // Waiting time is capped at one full image, so after a long pause no column is written twice.
  accumulator = std::min(T * step, accumulator + (std::isfinite(dt) ? std::max(dt, 0.0) : 0.0));
  // The small allowance keeps a whole number of steps from losing one to rounding.
  const int k = int(accumulator / step + 1e-9);
  // previous is left alone here, so the next interpolation starts from the last written step.
  if (k < 1) return 0;
  // On the first call or after a change of height there is nothing to interpolate from, so the
  // columns repeat the new curve.
  if (previous.size() != column.size()) previous = column;
  int written = 0;
  if (column.size() >= size_t(F)) {
    for (int i = 1; i <= k; ++i) {
      // For two due columns the shares are 0.5 and 1, so the last one equals the new curve.
      const float share = float(i) / float(k);
      // Stored per column and before painting, because PaintPixel reads it.
      lift[size_t(writeColumn)] = columnLift;
      for (int r = 0; r < F; ++r) {
        const size_t src = size_t(F - 1 - r);
        history[size_t(r) * size_t(T) + size_t(writeColumn)] = previous[src] + (column[src] - previous[src]) * share;
        PaintPixel(r, writeColumn);
      }
      writeColumn = (writeColumn + 1) % T;
      ++written;
    }
  }
  // Keeps the unused part of a step; the rounding allowance could otherwise leave it slightly
  // below zero.
  accumulator = std::max(accumulator - k * step, 0.0);
  previous = column;
  return written;
}

bool AudioArrival::Update(double measuredSeconds, double dt)
{
  const bool moved = std::isfinite(measuredSeconds) && measuredSeconds != last;
  last = measuredSeconds;
  // Any change of the measured time restarts the count, a step backwards included.
  since = moved ? 0.0 : since + (std::isfinite(dt) ? std::max(dt, 0.0) : 0.0);
  return since < 0.5;
}

void SpectrogramImage::Update(const ViewState& s, SpectrumCurveState& curve, const spectrum::Snapshot& snap,
                              double dt, float deviceScale)
{
  const bool waterfall = std::clamp(s.ParamInt(45), 0, 1) == 1;
  const ViewRect plot = BuildLayout(s).spectrogramPlot;
  const SpectrogramSize size = SpectrogramSizeFor(plot.w, plot.h, deviceScale, waterfall);
  // Comes first: the row colours and the curve below are made for the new F.
  Resize(size.T, size.F);

  const bool vintage = s.colours.EffectiveSkin(kSpectrogramKind) == 1;
  const bool visibleLight = !vintage && std::clamp(s.ParamInt(43), 0, 1) == 1;
  SetRowColours(visibleLight ? VisibleLightRowColours(F, 20000, false) : std::vector<ByteRgb>{});

  static constexpr int kChannelCodes[5] = {2, 3, 0, 1, 4};
  const int channel = std::clamp(s.ParamInt(32), 0, 4);
  SpectrumCurveSettings request;
  request.channel = kChannelCodes[channel];
  request.tilt = s.Param(0);
  request.speed = 2;
  request.smoothing = 4;
  request.peakHold = false;
  request.holdSeconds = 2;
  request.averageSeconds = 6;
  request.lowFrequency = 20;
  request.highFrequency = 20000;
  curve.Update(snap, request, F, dt);

  static constexpr float kContrast[4] = {0.75f, 1.0f, 1.6f, 2.4f};
  const double range = std::clamp(s.Param(30), 48.0, 144.0);
  SetColourState(BuildSpectrogramPalette(s.colours.moduleColours[kSpectrogramKind], vintage), range,
                 kContrast[std::clamp(s.ParamInt(55), 0, 3)]);

  // Range 90 and an FFT size of 16384 give -10.8 + 21.6 = 10.8 dB.
  const float columnLift =
      float(std::clamp(-0.12 * range - (NoiseFloorEstimate(snap.fftSize) + 24.0), -12.0, 36.0));
  static constexpr double kSeconds[4] = {5, 10, 20, 60};
  std::vector<float> column = curve.display[0];
  // The two-curve channel is merged into one picture; without a second curve of equal size the
  // first stands alone.
  if (request.channel == 4 && curve.display[1].size() == column.size())
    for (size_t i = 0; i < column.size(); ++i) column[i] = PowerMeanDb(curve.display[0][i], curve.display[1][i]);
  // Runs last, so new columns are painted in the current colours. Without arriving audio no time
  // is added.
  Advance(column, columnLift, kSeconds[std::clamp(s.ParamInt(31), 0, 3)], arrival.Update(snap.measuredSeconds, dt) ? dt : 0.0);
}

void DrawSpectrogramImage(NVGcontext* vg, const SpectrogramImage& im, const ViewRect& p, bool waterfall)
{
  if (im.T <= 0 || im.F <= 0 || p.w <= 0 || p.h <= 0) return;
  if (!im.image || im.imageContext != vg || im.newImage) {
    // An image handle belongs to the context that made it, so it is deleted only there.
    if (im.image && im.imageContext == vg) nvgDeleteImage(vg, im.image);
    im.image = nvgCreateImageRGBA(vg, im.T, im.F, NVG_IMAGE_REPEATX, im.pixels.data());
    im.imageContext = vg;
    im.newImage = false;
  } else {
    nvgUpdateImage(vg, im.image, im.pixels.data());
  }
  if (!im.image) return;
  nvgSave(vg);
  nvgIntersectScissor(vg, p.x, p.y, p.w, p.h);
  nvgBeginPath(vg);
  if (waterfall) {
    // Local x now runs up from the plot's bottom and local y leftwards from its right edge, which
    // puts the newest column at the top and the highest frequency at the right.
    nvgTransform(vg, 0, -1, -1, 0, p.x + p.w, p.y + p.h);
    nvgRect(vg, 0, 0, p.h, p.w);
    nvgFillPaint(vg, nvgImagePattern(vg, -float(im.writeColumn) * p.h / float(im.T), 0, p.h, p.w, 0, im.image, 1));
  } else {
    nvgRect(vg, p.x, p.y, p.w, p.h);
    // The column about to be overwritten is the oldest and lands at the left edge; those before it
    // wrap round to the right.
    nvgFillPaint(vg, nvgImagePattern(vg, p.x - float(im.writeColumn) * p.w / float(im.T), p.y, p.w, p.h, 0, im.image,
                                     1));
  }
  nvgFill(vg);
  nvgRestore(vg);
}

}  // namespace glimra_modules
