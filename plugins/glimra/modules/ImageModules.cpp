// The SPECTROGRAM and STEREO SPECTRUM modules in both looks: their frames around the pictures the view keeps,
// the axes, grid and hover readouts.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ModuleDrawers.h"
#include "PlotReadouts.h"
#include "SpectrogramImage.h"
#include "StereoSpectrumImage.h"
#include "StereoSpectrumScales.h"
#include "ViewDrawing.h"
#include "VintageKit.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

const char* SpectrogramChannelName(const ViewState& s)
{
  // The clamp keeps a parameter outside 0 to 4 from indexing past the table: -1 reads as MID and 7
  // as STEREO.
  static const char* const kNames[5] = {"MID", "SIDE", "LEFT", "RIGHT", "STEREO"};
  return kNames[std::clamp(s.ParamInt(32), 0, 4)];
}

// When true, time runs down the picture and frequency across it; otherwise time runs across and
// frequency upwards. Axes and picture must both ask this, or the labels would no longer match the
// pixels.
bool Waterfall(const ViewState& s) { return s.ParamInt(45) == 1; }

void ScanLines(NVGcontext* vg, const ViewRect& A)
{
  // All rows go into one path and are filled once. Rows are 1 high and 3 apart, and the last may
  // reach slightly past the bottom of A, so both callers set a scissor to A first.
  nvgBeginPath(vg);
  for (float y = A.y; y < A.y + A.h; y += 3) nvgRect(vg, A.x, y, A.w, 1);
  nvgFillColor(vg, Rgb(0, 0, 0, 55));
  nvgFill(vg);
}

}  // namespace

void DrawSpectrogramAxes(NVGcontext* vg, const ViewState& s, const ViewRect& A, NVGcolor colour)
{
  const bool waterfall = Waterfall(s);
  for (double f : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
    // Logarithmic position from 20 Hz at 0 to 20 kHz at 1, so each decade takes a third of the
    // axis: 200 Hz gives ln 10 / ln 1000 = 0.333.
    const float p = float(std::log(f / 20) / std::log(1000.0));
    char text[16];
    if (f >= 1000) std::snprintf(text, sizeof text, "%.0fK", f / 1000);
    else std::snprintf(text, sizeof text, "%.0f", f);
    if (waterfall) Text(vg, A.x + p * A.w, A.y + A.h + 13, "Rajdhani", 11, 1, 1, colour, text);
    else Text(vg, A.x - 8, A.y + A.h - p * A.h, "Rajdhani", 11, 1, 2, colour, text);
  }
  static constexpr double kSpans[4] = {5, 10, 20, 60};
  const double T = kSpans[std::clamp(s.ParamInt(31), 0, 3)];
  // A 5 second span is ticked every second, 10 and 20 every 5 seconds, 60 every 15.
  const double step = T <= 5 ? 1 : T <= 20 ? 5 : 15;
  // The small tolerance keeps rounding from dropping the tick that falls exactly on T.
  for (int i = 0; i * step <= T + 0.000001; ++i) {
    const double t = i * step;
    char text[16];
    if (i == 0) std::snprintf(text, sizeof text, "NOW");
    else std::snprintf(text, sizeof text, "-%.0fs", t);
    if (waterfall) {
      // NOW sits 6 below the top edge instead of on it. The tick at T lands on the bottom edge, so
      // the test on the next line drops its label, as it does for others within 10 of that edge.
      const float yy = i == 0 ? A.y + 6 : A.y + A.h * float(t / T);
      if (i == 0 || yy < A.y + A.h - 10) Text(vg, A.x - 8, yy, "Saira", 11, 1, 2, colour, text);
    } else {
      const float xx = A.x + A.w - A.w * float(t / T);
      // Labels within 16 of the left edge are left out, except NOW, which the second branch still
      // draws when the plot itself is 16 wide or less.
      if (xx > A.x + 16) Text(vg, xx, A.y + A.h + 13, "Saira", 11, 1, i == 0 ? 2 : 1, colour, text);
      else if (i == 0) Text(vg, xx, A.y + A.h + 13, "Saira", 11, 1, 2, colour, text);
    }
  }
}

// The picture is a ring of T columns. Shifting the repeating pattern back by writeColumn columns
// puts that column at the plot's start and the one before it at the end: with T 400, writeColumn
// 100 and a plot 800 wide, the pattern starts 200 left of the plot. The waterfall applies the same
// shift along the height.
bool PaintSpectrogram(const ViewState& s, const ViewLayout& l, const SpectrogramImage& im, float scale,
                      CurveRaster& raster, const uint8_t* base, size_t stride)
{
  const ViewRect& p = l.spectrogramPlot;
  // An image with no size, or with fewer than four bytes per pixel in its buffer, is refused
  // before the pointer is used. Widening each factor first keeps the product from overflowing int.
  if (im.T <= 0 || im.F <= 0 || im.pixels.size() < size_t(im.T) * size_t(im.F) * 4) return false;
  // As DrawSpectrogramImage shifts its repeating image by the write column.
  const RasterImage image =
      Waterfall(s) ? RasterImage::TurnedPattern(im.pixels.data(), im.T, im.F, true, p.x, p.y, p.w, p.h,
                                                -float(im.writeColumn) * p.h / float(im.T), scale)
                   : RasterImage::Pattern(im.pixels.data(), im.T, im.F, true,
                                          p.x - float(im.writeColumn) * p.w / float(im.T), p.y, p.w, p.h, scale);
  return PaintModuleImage(s, l, 6, p, image, scale, raster, base, stride);
}

bool PaintStereoSpectrum(const ViewState& s, const ViewLayout& l, const StereoSpectrumImage& im, float scale,
                         CurveRaster& raster, const uint8_t* base, size_t stride)
{
  const ViewRect& p = l.stereoSpectrumPlot;
  if (im.W <= 0 || im.H <= 0 || im.pixels.size() < size_t(im.W) * size_t(im.H) * 4) return false;
  // Unlike the spectrogram this picture is no ring, so it starts at the plot's corner with no
  // column shift.
  const RasterImage image = RasterImage::Pattern(im.pixels.data(), im.W, im.H, false, p.x, p.y, p.w, p.h, scale);
  return PaintModuleImage(s, l, 7, p, image, scale, raster, base, stride);
}

void DrawSpectrogramModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const SpectrogramImage& image,
                           CurveLayer& layer)
{
  const ViewRect& F = l.moduleFrame[6];
  const ViewRect& A = l.spectrogramPlot;
  // The axes' labels lie around the picture: still parts.
  if (DrawsStill()) {
    glimra_draw::DrawModulePanel(vg, F);
    glimra_draw::DrawModuleTitle(vg, F, "SPECTROGRAM");
    char subtitle[64];
    std::snprintf(subtitle, sizeof subtitle, "%s  |  %.0f DB", SpectrogramChannelName(s), s.Param(30));
    const float w = glimra_draw::TextWidth(vg, "Saira", 11, 2, subtitle);
    // The subtitle is dropped when it would come within 10 of the settings button: 150 wide, it
    // needs the button more than 360 right of the frame's edge.
    if (l.moduleSettingsButton[6].x - 10 > F.x + 200 + w)
      Text(vg, F.x + 200, F.y + 23, "Saira", 11, 2, 0, Rgb(88, 91, 97), subtitle);
    glimra_draw::FillRoundRect(vg, A, 3, Rgb(14, 15, 18));
    DrawSpectrogramAxes(vg, s, A, Rgb(88, 91, 97));
  }
  // Picture and readout change between frames, so they stay out of the still pass.
  if (!DrawsMoving()) return;
  DrawPaintedLayer(vg, layer, [&](float scale, CurveRaster& r) { return PaintSpectrogram(s, l, image, scale, r); });
  DrawSpectrogramReadout(vg, s, A, &image);
}

void DrawSpectrogramVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const SpectrogramImage& image)
{
  const ViewRect C = DrawVintagePanel(vg, l.moduleFrame[6]);
  const ViewRect& A = l.spectrogramPlot;
  DrawVintageScreen(vg, A);
  DrawSpectrogramImage(vg, image, A, Waterfall(s));
  // Save and restore confine the scissor to the scan lines. The axis labels drawn next lie outside
  // A and would be cut off by it.
  nvgSave(vg);
  nvgIntersectScissor(vg, A.x, A.y, A.w, A.h);
  ScanLines(vg, A);
  nvgRestore(vg);
  DrawSpectrogramAxes(vg, s, A, Rgb(214, 205, 182, 180));
  char title[64];
  std::snprintf(title, sizeof title, "SPECTRUM HISTORY  %s", SpectrogramChannelName(s));
  Text(vg, C.x + 14, C.y + 20, "Saira", 10, 2, 0, Rgb(150, 144, 128, 210), title);
  DrawSpectrogramReadout(vg, s, A, &image);
  DrawVintageWear(vg, C, 23);
}

void DrawStereoSpectrumModern(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const StereoSpectrumImage& image,
                              CurveLayer& layer)
{
  const ViewRect& F = l.moduleFrame[7];
  const ViewRect& A = l.stereoSpectrumPlot;
  if (DrawsStill()) {
    glimra_draw::DrawModulePanel(vg, F);
    glimra_draw::DrawModuleTitle(vg, F, "STEREO SPECTRUM");
    glimra_draw::FillRoundRect(vg, A, 3, Rgb(14, 15, 18));
  }
  const NVGcolor grid = PaletteColour(s, 7, 4, 30 / 255.0f), centre = PaletteColour(s, 7, 4, 70 / 255.0f);
  // The grid has to lie over the picture. A pass without moving parts draws it at once; otherwise
  // it waits until the picture is painted, which would cover it. Either way one call draws it
  // once.
  if (!DrawsMoving()) {
    DrawStereoSpectrumScales(vg, A, grid, centre, Rgb(88, 91, 97));
    return;
  }
  DrawPaintedLayer(vg, layer, [&](float scale, CurveRaster& r) { return PaintStereoSpectrum(s, l, image, scale, r); });
  DrawStereoSpectrumScales(vg, A, grid, centre, Rgb(88, 91, 97));
  DrawStereoSpectrumReadout(vg, s, A);
}

void DrawStereoSpectrumVintage(NVGcontext* vg, const ViewState& s, const ViewLayout& l, const StereoSpectrumImage& image)
{
  const ViewRect C = DrawVintagePanel(vg, l.moduleFrame[7]);
  const ViewRect& A = l.stereoSpectrumPlot;
  DrawVintageScreen(vg, A);
  // Picture and scan lines share one scissor; the scales follow after the restore so that it
  // cannot clip them.
  nvgSave(vg);
  nvgIntersectScissor(vg, A.x, A.y, A.w, A.h);
  DrawStereoSpectrumImage(vg, image, A);
  ScanLines(vg, A);
  nvgRestore(vg);
  DrawStereoSpectrumScales(vg, A, Rgb(110, 255, 150, 28), Rgb(110, 255, 150, 70), Rgb(214, 205, 182, 180));
  DrawStereoSpectrumReadout(vg, s, A);
  Text(vg, C.x + 14, C.y + 20, "Saira", 10, 2, 0, Rgb(150, 144, 128, 210), "STEREO FIELD");
  DrawVintageWear(vg, C, 29);
}

}  // namespace glimra_modules
