/*
 * Draws the phase correlation module: a plot of stereo correlation against frequency, as a curve
 * or as bars, above an optional scrolling history. The main draw call works in two passes, a still
 * one for panel, grid and labels and a moving one for whatever follows the audio. Both plot styles
 * read the same band data. The curve uses twelfth-octave bands directly, while the bars and their
 * hover readout merge them into third octaves. Level weighting dims quiet bands in the curve, the
 * bars and the history, so that their unreliable correlation doesn't stand out. The frequency and
 * correlation mappings are shared, which keeps curve, grid, history and hover aligned.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Goniometer.h"
#include "HitTest.h"
#include "ModuleDrawers.h"
#include "PhaseCorrelation.h"
#include "ViewDrawing.h"
#include "kit/graphics/CurveRaster.h"
#include "shared/ui/DrawingHelpers.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

// Slots in the module's colour set: kOut tints the negative half and negative mono text, kHold the
// lowest-hold marks.
constexpr int kOut = 22, kHold = 23, kGridColour = 24;
constexpr double kGridFrequencies[10] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
constexpr const char* kGridLabels[10] = {"20", "50", "100", "200", "500", "1K", "2K", "5K", "10K", "20K"};

NVGcolor Colour(::Rgb c, float alpha = 1) { return nvgRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha); }
NVGcolor Colour(::Rgb c, int alpha) { return nvgRGBA(c.r, c.g, c.b, uint8_t(std::clamp(alpha, 0, 255))); }

// Logarithmic from 20 Hz at the left edge to 20 kHz at the right, so 200 Hz lands a third of the
// way across. Frequencies outside that range map beyond the edges and need clipping.
float FreqX(double f, const ViewRect& p) { return p.x + p.w * float(std::log(f / 20) / std::log(1000.0)); }
// +1 is the top edge, 0 the middle and -1 the bottom.
float CorrY(double c, const ViewRect& p) { return p.y + p.h * float(1 - (c + 1) / 2); }

// Turns the pointer's x back into a frequency with the inverse of FreqX, then reads the band the
// plot shows there, so the dot sits on the drawn value.
void DrawPhaseBandHover(NVGcontext* vg, const ViewState& st, const ViewRect& plot, const ViewRect& history,
                        const ColourSet& set)
{
  const BandCorrelationDisplay* d = st.bandCorrelation;
  if (st.hoverItem != HitPhasePlot || !d) return;
  const float hx = std::clamp(st.pointerX, plot.x, plot.x + plot.w);
  const double e = std::clamp(double(hx - plot.x) / std::max(double(plot.w), 1.0), 0.0, 1.0);
  double fz = 20 * std::pow(1000.0, e), v, low;
  // Parameter 57 picks curve (0) or bars (1), and any nonzero value of parameter 60 shows the
  // lowest holds. The drawing code below clamps them the same way, so the readout and the plot
  // agree on the mode.
  const bool bars = std::clamp(st.ParamInt(57), 0, 1) == 1, holds = std::clamp(st.ParamInt(60), 0, 3) != 0;
  if (bars) {
    // Rounds to the nearest bar centre: 1000 Hz gives 3 * log2(50) = 16.9, so j = 17, and the text
    // then shows that bar's centre, 1.02 kHz, instead of the pointer's frequency.
    const int j = std::clamp(int(std::lround(3 * std::log2(fz / 20))), 0, 30);
    fz = 20 * std::pow(2.0, j / 3.0);
    const ThirdOctaveBand b = ThirdOctaveOf(*d, j);
    v = b.correlation;
    low = b.lowest;
  } else {
    // Curve bands start at 20 * 2^(m/12), hence floor and not round: 1000 Hz gives 67.7, so band
    // 67. The right edge gives 119.6, still band 119.
    const int m = std::clamp(int(std::floor(12 * std::log2(std::max(fz, 1.0) / 20))), 0, 119);
    v = d->correlation[m];
    low = d->lowest[m];
  }
  // The hover line runs on through the history strip when there is one, as both share the
  // frequency scale.
  const float bottom = history.h > 0 ? history.y + history.h : plot.y + plot.h;
  const float lx = std::round(hx) + 0.5f;
  nvgBeginPath(vg);
  nvgMoveTo(vg, lx, plot.y);
  nvgLineTo(vg, lx, bottom);
  nvgStrokeColor(vg, Rgb(255, 255, 255, 60));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  kelvara::ui::DrawGlowDot(vg, hx, CorrY(v, plot), 3.5f, Rgb(245, 247, 250), true);

  char freq[32], value[32], mono[32], lowText[32] = "";
  if (fz >= 1000) std::snprintf(freq, sizeof freq, "%.2f kHz", fz / 1000);
  else std::snprintf(freq, sizeof freq, "%.0f Hz", fz);
  std::snprintf(value, sizeof value, "%+.2f", v);
  FormatMonoText(v, mono, sizeof mono);
  if (holds) std::snprintf(lowText, sizeof lowText, "LOW %+.2f", low);
  // The texts are measured first because the box width, the flip to the other side and each text's
  // start depend on them. The 40 is 10 units of padding at either end plus two gaps of 10; the
  // hold text brings its own gap in Hw.
  const float Dw = glimra_draw::TextWidth(vg, "Rajdhani", 13, 0.6f, freq);
  const float Ew = glimra_draw::TextWidth(vg, "Rajdhani", 13, 0.6f, value);
  const float Fw = glimra_draw::TextWidth(vg, "Rajdhani", 11, 0.8f, mono);
  const float Hw = holds ? glimra_draw::TextWidth(vg, "Rajdhani", 11, 0.8f, lowText) + 10 : 0;
  const float Bw = Dw + Ew + Fw + Hw + 40;
  float x = hx + 14;
  // Near the right edge the box flips to the left of the pointer. The left limit is applied last,
  // so in a plot narrower than the box the left side stays visible.
  if (x + Bw > plot.x + plot.w) x = hx - 14 - Bw;
  x = std::max(x, plot.x + 2);
  const float ky = std::clamp(st.pointerY, plot.y, bottom);
  float y = ky - 32;
  // The box normally sits above the pointer and drops below it near the top edge. The final limit
  // leaves 2 units under its height of 24.
  if (y < plot.y + 2) y = ky + 14;
  y = std::min(y, bottom - 26);
  glimra_draw::FillRoundRect(vg, {x, y, Bw, 24}, 6, Rgb(16, 17, 20, 225));
  glimra_draw::StrokeRoundRect(vg, {x, y, Bw, 24}, 6, Rgb(70, 73, 78), 1);
  const float ty = y + 12.5f;
  Text(vg, x + 10, ty, "Rajdhani", 13, 0.6f, 0, Rgb(214, 216, 220), freq);
  Text(vg, x + Dw + 20, ty, "Rajdhani", 13, 0.6f, 0, Colour(CorrelationColour(set, v)), value);
  Text(vg, x + Dw + Ew + 30, ty, "Rajdhani", 11, 0.8f, 0, v < 0 ? Colour(set[kOut]) : Rgb(140, 143, 149), mono);
  if (holds) Text(vg, x + Dw + Ew + Fw + 40, ty, "Rajdhani", 11, 0.8f, 0, Colour(set[kHold], 220), lowText);
}

void DrawHistoryStrip(NVGcontext* vg, const ViewState& st, const ViewRect& H, const ColourSet& set,
                      PhaseHistoryImage& img)
{
  glimra_draw::FillRoundRect(vg, H, 3, Rgb(14, 15, 18));
  const BandCorrelationDisplay* d = st.bandCorrelation;
  if (d && d->initialised) {
    FillPhaseHistoryImage(img, *d, set, {20, 22, 26});
    // An image handle belongs to the context that made it, so a different context needs a new
    // image. Otherwise the existing one only gets new pixels, which avoids creating a texture
    // every frame.
    if (img.image == 0 || img.imageContext != vg) {
      img.image = nvgCreateImageRGBA(vg, PhaseHistoryImage::kWidth, PhaseHistoryImage::kHeight, 0, img.pixels.data());
      img.imageContext = vg;
    } else {
      nvgUpdateImage(vg, img.image, img.pixels.data());
    }
    if (img.image != 0) {
      nvgSave(vg);
      // The image pattern is slightly wider than the strip, so the clip keeps the fill within it.
      nvgIntersectScissor(vg, H.x, H.y, H.w, H.h);
      nvgBeginPath(vg);
      nvgRoundedRect(vg, H.x, H.y, H.w, H.h, 3);
      // The image's 120 columns span 20 Hz to 20480 Hz on the plot's 20 Hz to 20 kHz scale.
      nvgFillPaint(vg, nvgImagePattern(vg, H.x, H.y, H.w * float(std::log(1024.0) / std::log(1000.0)), H.h, 0,
                                       img.image, 1));
      nvgFill(vg);
      nvgRestore(vg);
    }
  }
  nvgBeginPath(vg);
  for (double f : kGridFrequencies) {
    const float x = std::round(FreqX(f, H)) + 0.5f;
    nvgMoveTo(vg, x, H.y);
    nvgLineTo(vg, x, H.y + H.h);
  }
  nvgStrokeColor(vg, Rgb(0, 0, 0, 70));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  // Indexed by parameter 61, so a setting of 2 labels the bottom row "-10 S".
  static constexpr double kSeconds[4] = {0, 5, 10, 30};
  char span[16];
  std::snprintf(span, sizeof span, "-%.0f S", kSeconds[std::clamp(st.ParamInt(61), 0, 3)]);
  Text(vg, H.x + H.w + 10, H.y + 7, "Saira", 10, 1, 0, Rgb(88, 91, 97, 217), "NOW");
  Text(vg, H.x + H.w + 10, H.y + H.h - 7, "Rajdhani", 10, 0.5f, 0, Rgb(88, 91, 97, 217), span);
}

}  // namespace

// 36 dB below the loudest gives 18 / 36 = 0.5, and the floor of 0.12 is reached at about 49.7 dB
// below.
double PhaseLevelWeight(double level, double loudest) { return std::clamp((level - loudest + 54) / 36, 0.12, 1.0); }

// Adds up cross and channel power before dividing, so louder bands count for more than they would
// in an average of the band correlations.
ThirdOctaveBand ThirdOctaveOf(const BandCorrelationDisplay& d, int j)
{
  // The first and last bands are cut at the ends of the data: j = 0 has only bands 0 and 1.
  const int a = std::max(4 * j - 2, 0), b = std::min(4 * j + 1, BandCorrelationDisplay::kBands - 1);
  double C = 0, PL = 0, PR = 0, P = 0, lowest = 1;
  for (int k = a; k <= b; ++k) {
    C += d.cross[k];
    PL += d.powerL[k];
    PR += d.powerR[k];
    P += (d.powerL[k] + d.powerR[k]) / 2;
    lowest = std::min(lowest, double(d.lowest[k]));
  }
  // Only the level needs the mean. In the correlation the band count would cancel out, so it uses
  // the plain sums.
  P /= double(b - a + 1);
  const double norm = std::sqrt(PL * PR);
  ThirdOctaveBand band;
  // The power test comes first to keep log10 away from zero, and the norm test prevents a division
  // by zero when one channel is silent. A band at -110 dB reports +1 here but keeps its true level
  // below.
  band.correlation = P > 1e-30 && 10 * std::log10(P) > -100 && norm > 1e-30 ? std::clamp(C / norm, -1.0, 1.0) : 1.0;
  band.lowest = lowest;
  band.level = P > 1e-30 ? 10 * std::log10(P) : -200;
  return band;
}

// Rebuilds the whole picture from the history rings on each call. If the rings are too small it
// returns with the pixels untouched.
void FillPhaseHistoryImage(PhaseHistoryImage& img, const BandCorrelationDisplay& d, const ColourSet& set, ::Rgb bg)
{
  constexpr int rows = BandCorrelationDisplay::kHistoryRows, bands = BandCorrelationDisplay::kBands;
  if (d.correlationHistory.size() < size_t(rows * bands) || d.levelHistory.size() < size_t(rows * bands)) return;
  for (int i = 0; i < PhaseHistoryImage::kHeight; ++i) {
    // historyPos is the newest ring row and older rows lie before it. The double modulo wraps
    // negative results: with historyPos 2, picture row 3 reads ring row rows - 1.
    const int row = ((d.historyPos - std::clamp(i, 0, rows - 1)) % rows + rows) % rows;
    // Columns map one to one to bands while the ring's stride is the band count, so kWidth must
    // not exceed kBands.
    for (int j = 0; j < PhaseHistoryImage::kWidth; ++j) {
      const double c = d.correlationHistory[size_t(row * bands + j)], L = d.levelHistory[size_t(row * bands + j)];
      // The share of band colour over the background. It stays 0 for rows not yet recorded, which
      // therefore show plain background.
      double e = 0;
      if (i < d.historyCount) {
        // Trouble is bright: negative correlation 0.8..1, good correlation 0.16..0.28.
        if (c >= 0.5) e = (1 - c) * 0.24 + 0.16;
        else if (c >= 0) e = (0.5 - c) * 0.45 + 0.4;
        else e = std::min(-c, 1.0) * 0.2 + 0.8;
      }
      // A correlation of -0.5 gives 0.9, and at 36 dB below the maximum that halves to 0.45. The
      // current maximum is applied to old rows too, so the whole picture dims or brightens when it
      // changes.
      e = std::clamp(e * PhaseLevelWeight(L, d.maxLevel), 0.0, 1.0);
      const ::Rgb col = CorrelationColour(set, c);
      uint8_t* p = &img.pixels[(size_t(i) * PhaseHistoryImage::kWidth + size_t(j)) * 4];
      p[0] = uint8_t(std::lround(col.r * e + bg.r * (1 - e)));
      p[1] = uint8_t(std::lround(col.g * e + bg.g * (1 - e)));
      p[2] = uint8_t(std::lround(col.b * e + bg.b * (1 - e)));
      p[3] = 255;
    }
  }
}

void FormatMonoText(double v, char* out, size_t size)
{
  if (v <= -0.995) std::snprintf(out, size, "MONO CANCELS");
  else std::snprintf(out, size, "MONO %+.1f dB", 10 * std::log10((v + 1) / 2));
}

namespace {

// The plot's ground below the middle line, its grid and its labels.
void DrawPhasePlotFrame(NVGcontext* vg, const ViewRect& P, const ViewRect& H, const ColourSet& set)
{
  const float mid = CorrY(0, P);
  nvgBeginPath(vg);
  nvgRect(vg, P.x, mid, P.w, P.y + P.h - mid);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, mid, 0, P.y + P.h, Colour(set[kOut], 6), Colour(set[kOut], 22)));
  nvgFill(vg);
  nvgBeginPath(vg);
  for (double f : kGridFrequencies) {
    // Rounding and adding half a unit centres a one-unit line on a pixel at scale 1, which keeps
    // it sharp.
    const float x = std::round(FreqX(f, P)) + 0.5f;
    nvgMoveTo(vg, x, P.y);
    nvgLineTo(vg, x, P.y + P.h);
  }
  // Zero is left out here because the middle line is stroked separately and more strongly below.
  for (double c : {1.0, 0.5, -0.5, -1.0}) {
    const float y = std::round(CorrY(c, P)) + 0.5f;
    nvgMoveTo(vg, P.x, y);
    nvgLineTo(vg, P.x + P.w, y);
  }
  nvgStrokeColor(vg, Colour(set[kGridColour], 22));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  nvgBeginPath(vg);
  nvgMoveTo(vg, P.x, std::round(mid) + 0.5f);
  nvgLineTo(vg, P.x + P.w, std::round(mid) + 0.5f);
  nvgStrokeColor(vg, Colour(set[kGridColour], 70));
  nvgStroke(vg);
  static constexpr double kCorr[5] = {1, 0.5, 0, -0.5, -1};
  static constexpr const char* kCorrLabels[5] = {"+1", "+.5", "0", "-.5", "-1"};
  for (int i = 0; i < 5; ++i)
    Text(vg, P.x + P.w + 10, CorrY(kCorr[i], P), "Rajdhani", 13, 0, 0, Rgb(88, 91, 97, 217), kCorrLabels[i]);
  const float labelsY = (H.h > 0 ? H.y + H.h : P.y + P.h) + 15;
  for (int i = 0; i < 10; ++i) {
    // A narrow plot drops the labels 50, 200, 2K and 10K so the rest don't collide; their grid
    // lines stay.
    if (P.w < 420 && (i == 1 || i == 3 || i == 6 || i == 8)) continue;
    Text(vg, FreqX(kGridFrequencies[i], P), labelsY, "Rajdhani", 13, 0.5f, i == 0 ? 0 : i == 9 ? 2 : 1,
         Rgb(88, 91, 97, 217), kGridLabels[i]);
  }
}

}  // namespace

// Returns false without touching the raster when there is no data, the bars are chosen or the plot
// has no area. Layout units are multiplied by scale, as the raster works in scaled coordinates.
bool PaintPhaseCurve(const ViewState& st, const ViewLayout& l, const ColourSettings& colours, float scale,
                     CurveRaster& raster, const uint8_t* base, size_t stride)
{
  const BandCorrelationDisplay* d = st.bandCorrelation;
  const ViewRect& P = l.phasePlot;
  if (!d || !d->initialised || std::clamp(st.ParamInt(57), 0, 1) != 0 || !(P.w > 0 && P.h > 0)) return false;
  const ColourSet& set = colours.moduleColours[9];
  const bool holds = std::clamp(st.ParamInt(60), 0, 3) != 0;
  const float mid = CorrY(0, P);
  // The plot's clip, 3 units of slack above and below.
  const float cx0 = P.x * scale, cy0 = (P.y - 3) * scale, cx1 = (P.x + P.w) * scale, cy1 = (P.y + P.h + 3) * scale;
  raster.BeginClipped(cx0, cy0, cx1, cy1, base, stride);
  constexpr int n = BandCorrelationDisplay::kBands;
  float xs[n], ys[n], ws[n];
  for (int m = 0; m < n; ++m) {
    // Points sit at band centres, from about 20.6 Hz to 19.9 kHz, so the curve ends just inside
    // the plot's edges.
    xs[m] = FreqX(20 * std::pow(2.0, (m + 0.5) / 12), P) * scale;
    ys[m] = CorrY(d->correlation[m], P) * scale;
    ws[m] = float(PhaseLevelWeight(d->level[m], d->maxLevel));
  }
  // Under the curve to the middle line, band by band, without antialiasing.
  for (int m = 0; m + 1 < n; ++m) {
    const double c = (double(d->correlation[m]) + d->correlation[m + 1]) / 2;
    // The opacity follows both ends' weights: two loud bands give 110, two at the floor 13.
    raster.FillPolygon({{xs[m], mid * scale}, {xs[m], ys[m]}, {xs[m + 1], ys[m + 1]}, {xs[m + 1], mid * scale}},
                       RasterPaint::Of(Colour(CorrelationColour(set, c), int(55 * (ws[m] + ws[m + 1])))));
  }
  if (holds) {
    CurvePoints lowest(n);
    for (int m = 0; m < n; ++m) lowest[size_t(m)] = {xs[m], CorrY(d->lowest[m], P) * scale};
    // Measure gets half the width of the stroke that follows plus half a pixel, so the two widths
    // must be changed together.
    raster.Measure(lowest, 0.6f * scale + 0.5f);
    raster.Stroke(1.2f * scale, RasterPaint::Of(Colour(set[kHold], 160)));
  }
  // Each band's stretch of the curve a stroke of its own, round at its ends: a glow, then the line.
  for (int pass = 0; pass < 2; ++pass)
    for (int m = 0; m + 1 < n; ++m) {
      const float L = (ws[m] + ws[m + 1]) / 2;
      const ::Rgb c = CorrelationColour(set, (double(d->correlation[m]) + d->correlation[m + 1]) / 2);
      // A full-weight line is 2.4 units wide and opaque. At the floor of 0.12 it is about 1.34
      // units wide with an alpha of 97.
      const float width = (pass == 0 ? 6 * L : 1.2f + 1.2f * L) * scale;
      raster.Measure({{xs[m], ys[m]}, {xs[m + 1], ys[m + 1]}}, std::max(width, 1.0f) * 0.5f + 0.5f);
      raster.Stroke(width, RasterPaint::Of(pass == 0 ? Colour(c, int(60 * L)) : Colour(c, int((0.3f + 0.7f * L) * 255))));
    }
  return true;
}

void DrawPhaseCorrelationModern(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const LevelDisplayData& level,
                                PhaseHistoryImage& history, CurveLayer& layer)
{
  const ViewRect& F = l.moduleFrame[9];
  const ColourSet& set = CurrentModuleColours().moduleColours[9];
  const bool still = DrawsStill(), moving = DrawsMoving();
  if (still) {
    glimra_draw::DrawModulePanel(vg, F);
    glimra_draw::DrawModuleTitle(vg, F, "PHASE CORRELATION");
  }
  // Measured in both passes, though the title is drawn only in the still one, because the position
  // of SUM and its number depends on it.
  const float tw = glimra_draw::TextWidth(vg, "Saira", 13, 2.4f, "PHASE CORRELATION");
  // S is the room left between title and header buttons. Above 70 the label and number fit, and
  // above 200 the meter too, whose width grows from 90 to at most 180.
  const float b = F.x + 22 + tw + 30, S = FirstHeaderButtonX(l, 9) - 40 - b;
  if (S > 70 && still) Text(vg, b, F.y + 23, "Saira", 12, 1.2f, 0, Rgb(88, 91, 97, 204), "SUM");
  if (S > 70 && moving) {
    char value[16];
    if (level.correlationValid) std::snprintf(value, sizeof value, "%+.2f", level.correlation);
    else std::snprintf(value, sizeof value, "-.--");
    Text(vg, b + 40, F.y + 23, "Rajdhani", 15, 0.2f, 0,
         level.correlationValid ? Colour(CorrelationColour(set, level.correlation), 0.9f) : Rgb(88, 91, 97, 230),
         value);
    if (S > 200) {
      static constexpr const char* kEmpty[3] = {"", "", ""};
      DrawCorrelationMeter(vg, {b + 96, F.y + 20, std::min(S - 110, 180.0f), 6}, level.correlation,
                           level.correlationValid, Colour(CorrelationColour(set, level.correlation)), kEmpty);
    }
  }

  const ViewRect& P = l.phasePlot;
  const ViewRect& H = l.phaseHistory;
  const float mid = CorrY(0, P);
  if (still) DrawPhasePlotFrame(vg, P, H, set);
  if (!moving) return;

  const BandCorrelationDisplay* d = st.bandCorrelation;
  const bool valid = d && d->initialised;
  const bool holds = std::clamp(st.ParamInt(60), 0, 3) != 0;
  if (valid) {
    nvgSave(vg);
    // Uses the same 3 units of slack as PaintPhaseCurve, so strokes at +1 and -1 aren't cut in
    // half. The restore must come before the history and hover, which reach outside this clip.
    nvgIntersectScissor(vg, P.x, P.y - 3, P.w, P.h + 6);
    if (std::clamp(st.ParamInt(57), 0, 1) == 0) {
      // The curve: painted in software, put in with the backdrop in a window's live pass, else drawn here.
      DrawPaintedLayer(vg, layer, [&](float scale, CurveRaster& r) {
        return PaintPhaseCurve(st, l, CurrentModuleColours(), scale, r);
      });
    } else {
      for (int j = 0; j <= 30; ++j) {
        const ThirdOctaveBand band = ThirdOctaveOf(*d, j);
        const double weight = PhaseLevelWeight(band.level, d->maxLevel);
        // The edges lie a sixth of an octave either side of the centre. Bar 0 is centred on the
        // left edge and bar 30 just past the right one, so the clip cuts both.
        const float xl = FreqX(20 * std::pow(2.0, (j - 0.5) / 3), P), xr = FreqX(20 * std::pow(2.0, (j + 0.5) / 3), P);
        const float bw = std::max(0.72f * (xr - xl), 2.0f), left = (xl + xr) / 2 - bw / 2;
        const float yg = CorrY(band.correlation, P);
        // The minimum height keeps a bar near zero correlation visible as a thin line.
        glimra_draw::FillRoundRect(vg, {left, std::min(yg, mid), bw, std::max(std::fabs(yg - mid), 1.5f)}, 1.5f,
                                   Colour(CorrelationColour(set, band.correlation), int((0.75 * weight + 0.25) * 255)));
        // A hold mark appears only when it lies clearly below the bar's end, otherwise it would
        // merely cover it.
        if (holds && band.lowest < band.correlation - 0.01)
          glimra_draw::FillRoundRect(vg, {left, CorrY(band.lowest, P) - 1, bw, 2}, 0, Colour(set[kHold], 210));
      }
    }
    nvgRestore(vg);
  }
  if (H.h > 0) DrawHistoryStrip(vg, st, H, set, history);
  if (!valid)
    Text(vg, P.x + P.w / 2, P.y + P.h / 2 - 20, "Saira", 12, 3, 1, Rgb(88, 91, 97), "WAITING FOR AUDIO");
  // Drawn last so that the line and box lie over both plot and history.
  DrawPhaseBandHover(vg, st, P, H, set);
}

}  // namespace glimra_modules
