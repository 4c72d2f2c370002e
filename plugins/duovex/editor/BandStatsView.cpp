// The loudness page's band statistics: spread and middle of the level per band for A, B and the list of loaded
// files, as bars of the four broad bands, third-octave curves or both.
#include <algorithm>
#include <cmath>

#include "AnalysisViews.h"
#include "BandStatistics.h"
#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {
namespace {

const ig::IColor kListColumn = Colour(120, 136, 148);
const ig::IColor kListLine = Colour(150, 164, 174);

}  // namespace

// Each segment's control points lie a sixth of the distance between the neighbouring points away
// from its ends, so the curve passes through the points without corners. For (0,0), (6,6), (12,0)
// the first segment gets the control points (1,1) and (4,6).
void AddSmoothPath(ig::IGraphics& g, const std::vector<std::pair<float, float>>& points, bool startWithMove)
{
  if (points.empty()) return;
  if (startWithMove)
    g.PathMoveTo(points[0].first, points[0].second);
  else
    g.PathLineTo(points[0].first, points[0].second);
  const size_t n = points.size();
  for (size_t i = 1; i < n; ++i) {
    // At both ends the missing neighbour is replaced by the end point itself, which keeps the
    // index inside the vector.
    const auto& p0 = points[i >= 2 ? i - 2 : 0];
    const auto& p1 = points[i - 1];
    const auto& p2 = points[i];
    const auto& p3 = points[std::min(i + 1, n - 1)];
    g.PathCubicBezierTo(p1.first + (p2.first - p0.first) / 6.f, p1.second + (p2.second - p0.second) / 6.f,
                        p2.first - (p3.first - p1.first) / 6.f, p2.second - (p3.second - p1.second) / 6.f, p2.first,
                        p2.second);
  }
}

// Collects the inputs, has BuildBandStatistics compute the records and draws them back to front:
// grid, list, A, B, then texts. The gains are passed through to the statistics, so the levels
// drawn already include them.
void MainView::DrawBandStatistics(ig::IGraphics& g, const PreparedFile* a, const PreparedFile* b, double gainA,
                                  double gainB, bool matched)
{
  const CompareEngine& engine = plug->Engine();
  // Clamped once here so that the comparisons with the style constants below cover whatever
  // bandStyle holds.
  const int style = std::clamp(bandStyle, 0, 2);
  const bool curves = style != kBandBars;
  BandStatsInput in;
  in.a = a, in.b = b, in.liveInput = plug->LiveInput();
  in.gainA = gainA, in.gainB = gainB, in.matched = matched, in.style = style;
  // Empty slots and files whose band series are not there yet stay out of the list. The pointers
  // are borrowed from the slots and used during this call.
  for (const auto& slot : engine.slots)
    if (slot && !slot->bandSeries[0].empty()) in.list.push_back(slot.get());
  BandStatsRecords rec;
  BuildBandStatistics(in, rec);
  // With live input A is missing from the records too, so its curves and its dynamics text are
  // dropped here as well.
  const bool showA = a && !in.liveInput;

  // The curve styles end the panel 24 units higher, which leaves room for the frequency labels
  // above the dynamics row.
  const ig::IRECT panel = R(100, 272, 924, style == kBandBars ? 494 : 470);
  g.FillRect(kPlotFill, panel);
  g.DrawRect(kFrameLine, panel, LineWidth(1));
  // Higher levels lie further up; levels beyond the scale stick to the panel's edge.
  // BuildBandStatistics keeps top at least 30 dB above bottom for finite levels, so the division
  // holds.
  auto y = [&](double level) {
    return std::clamp(panel.T + float((rec.top - level) / (rec.top - rec.bottom)) * panel.H(), panel.T, panel.B);
  };
  // The default range of -12 to -42 gets lines every 6 dB; a range of 48 dB or more gets them
  // every 12.
  const double step = rec.top - rec.bottom > 42.0 ? 12.0 : 6.0;
  for (double level = rec.top; level >= rec.bottom - 1e-9; level -= step) {
    const float ly = y(level);
    g.DrawLine(kGridLine, panel.L, ly, panel.R, ly, LineWidth(1));
    // The line at the very bottom of the scale is drawn without a label.
    if (std::abs(level - rec.bottom) > 1e-9)
      g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Far), FormatNumber("%.0f", level).c_str(),
                 ig::IRECT(X(52), ly - S(13), panel.L - S(10), ly + S(13)));
  }
  ig::IText lufs = Style(kFontLabelBold, 24, kBrightText, ig::EAlign::Center);
  lufs.mAngle = -90.f;
  g.DrawText(lufs, "LUFS", R(18, 336, 52, 426));

  auto x = [&](double f) { return FrequencyToX(panel, f); };
  if (curves) {
    for (double f : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
      const float fx = x(f);
      g.DrawLine(kGridLine, fx, panel.T, fx, panel.B, LineWidth(1));
      g.DrawText(Style(kFontLabel, 16.5f, kLightText, ig::EAlign::Center), FormatFrequency(f).c_str(),
                 ig::IRECT(fx - S(40), panel.B + S(2), fx + S(40), panel.B + S(26)));
    }
    g.DrawText(Style(kFontLabel, 16.5f, kHintText, ig::EAlign::Far), "Hz",
               ig::IRECT(panel.R - S(60), panel.B + S(2), panel.R, panel.B + S(26)));
  }
  // Band spans: on the frequency axis in the curve styles, quarters of the panel in bars.
  auto spanOf = [&](int j) {
    if (curves) return std::pair<float, float>(x(BroadBandLow(j)), x(BroadBandHigh(j)));
    return std::pair<float, float>(panel.L + panel.W() * float(j) / 4.f, panel.L + panel.W() * float(j + 1) / 4.f);
  };
  // Only the three inner borders; the outer ones coincide with the panel's frame.
  for (int j = 1; j < 4; ++j) {
    const float bx = spanOf(j).first;
    g.DrawLine(kFrameLine, bx, panel.T, bx, panel.B, LineWidth(curves ? 1.5f : 1.f));
  }

  if (curves) {
    // Drawn first so that A and B lie on top. A list of one file has no curve, column or legend.
    if (rec.listCount > 1) DrawThirdOctaveCurves(g, rec.list3, kListLine, 52, 170, 1.4f, panel, rec.top, rec.bottom);
    // A fainter fill when bars are added on top of the curves.
    const int fill = style == kBandCurves ? 34 : 22;
    if (showA) DrawThirdOctaveCurves(g, rec.a3, ThemeA(), fill, 120, 2.6f, panel, rec.top, rec.bottom);
    if (b) DrawThirdOctaveCurves(g, rec.b3, ThemeB(), fill, 120, 2.6f, panel, rec.top, rec.bottom);
  }
  for (int j = 0; j < 4; ++j) {
    const auto [l, r] = spanOf(j);
    const float c = (l + r) / 2.f;
    if (style != kBandCurves) {
      const LevelStats& list = rec.list[size_t(j)];
      // The wide grey column belongs to the bar style; with curves and bars together the list
      // already shows as a curve.
      if (style == kBandBars && rec.listCount > 1 && list.valid) {
        g.FillRoundRect(WithAlpha(kListColumn, 46), ig::IRECT(c - S(78), y(list.high), c + S(78), y(list.low)), S(4));
        g.DrawLine(WithAlpha(kListLine, 160), c - S(78), y(list.median), c + S(78), y(list.median), LineWidth(1.5f));
      }
      // A stands left and B right of the band's centre, both in front of the list column.
      const float apart = S(style == kBandBars ? 30.f : 14.f);
      DrawBandBar(g, rec.a[size_t(j)], c - apart, ThemeA(), panel, rec.top, rec.bottom);
      DrawBandBar(g, rec.b[size_t(j)], c + apart, ThemeB(), panel, rec.top, rec.bottom);
    }
    g.DrawText(Style(kFontLabelBold, 19.5f, kHeaderText, ig::EAlign::Center), BroadBandName(j),
               ig::IRECT(l, Y(276), r, Y(302)));
    g.DrawText(Style(kFontLabel, 15.5f, kLightText, ig::EAlign::Center), BroadBandRange(j),
               ig::IRECT(l, Y(300), r, Y(322)));
  }

  // The spread of each band under the panel.
  g.DrawText(Style(kFontLabel, 16.5f, kHintText), "Dynamik", R(24, 497, 100, 523));
  // Columns of 206 units are quarters of the panel in all styles. In the curve styles they do not
  // line up with the bands on the frequency axis, which is why DynamicsText puts the band's name
  // in front there.
  for (int j = 0; j < 4; ++j) {
    const float l = 100.f + 206.f * float(j);
    const std::string text = DynamicsText(style, j, showA ? rec.a[size_t(j)] : LevelStats{}, rec.b[size_t(j)]);
    g.DrawText(Style(kFontLabel, style == kBandBars ? 18.5f : 17.5f, kLightText, ig::EAlign::Center), text.c_str(),
               R(l, 497, l + 206, 523));
  }

  const float ly = panel.B - S(30);
  if (rec.listCount > 1) {
    const std::string legend = ListLegend(rec.listCount, matched);
    const ig::IText legendStyle = Style(kFontLabel, 15.5f, kLightText);
    // The text starts 28 units right of the colour swatch, and the same 28 are passed as extraLeft
    // so that the backing covers the swatch too.
    const ig::IRECT legendRect(X(136), ly, X(436), ly + S(26));
    if (curves) DrawTextBacking(g, legendStyle, legend, legendRect, S(28));
    g.FillRoundRect(WithAlpha(kListColumn, 90), ig::IRECT(X(108), ly + S(6), X(130), ly + S(20)), S(3));
    g.DrawText(legendStyle, legend.c_str(), legendRect);
  }
  const ig::IText noteStyle = Style(kFontLabel, 15.5f, kHintText, ig::EAlign::Far);
  const ig::IRECT noteRect(X(480), ly, X(918), ly + S(26));
  if (curves) DrawTextBacking(g, noteStyle, BandFootnote(style), noteRect, 0.f);
  g.DrawText(noteStyle, BandFootnote(style), noteRect);
}

// Draws the area between quiet and loud levels, its two edges and the median on top. The three
// point lists are filled together, so index i means the same third in each.
void MainView::DrawThirdOctaveCurves(ig::IGraphics& g, const std::array<LevelStats, kThirdOctaves>& records,
                                     const ig::IColor& colour, int fillAlpha, int edgeAlpha, float medianWidth,
                                     const ig::IRECT& panel, double top, double bottom)
{
  auto y = [&](double level) {
    return std::clamp(panel.T + float((top - level) / (top - bottom)) * panel.H(), panel.T, panel.B);
  };
  std::vector<std::pair<float, float>> upper, median, lower;
  for (int k = 0; k < kThirdOctaves; ++k) {
    const LevelStats& s = records[size_t(k)];
    // An invalid third is skipped, and the curve then runs straight on from its left neighbour to
    // its right one.
    if (!s.valid) continue;
    const float x = FrequencyToX(panel, ThirdOctaveCentre(k));
    upper.emplace_back(x, y(s.high));
    median.emplace_back(x, y(s.median));
    lower.emplace_back(x, y(s.low));
  }
  // One point makes neither an area nor a line.
  if (upper.size() < 2) return;
  // The outline goes along the loud edge from left to right and back along the quiet edge, so the
  // lower points are needed in reverse order.
  std::vector<std::pair<float, float>> lowerBack(lower.rbegin(), lower.rend());
  g.PathClear();
  AddSmoothPath(g, upper, true);
  AddSmoothPath(g, lowerBack, false);
  g.PathClose();
  g.PathFill(WithAlpha(colour, fillAlpha));
  for (const auto* line : {&upper, &lower}) {
    g.PathClear();
    AddSmoothPath(g, *line, true);
    g.PathStroke(WithAlpha(colour, edgeAlpha), LineWidth(1.4f));
  }
  g.PathClear();
  AddSmoothPath(g, median, true);
  g.PathStroke(colour, LineWidth(medianWidth));
}

// The bar spans the quiet to the loud level, with a wider tick at the median. The caller has to
// pass the scale of the same records, or bars and grid lines disagree.
void MainView::DrawBandBar(ig::IGraphics& g, const LevelStats& record, float centre, const ig::IColor& colour,
                           const ig::IRECT& panel, double top, double bottom)
{
  if (!record.valid) return;
  auto y = [&](double level) {
    return std::clamp(panel.T + float((top - level) / (top - bottom)) * panel.H(), panel.T, panel.B);
  };
  const bool bars = std::clamp(bandStyle, 0, 2) == kBandBars;
  const float half = S(bars ? 18.f : 10.f);
  const ig::IRECT bar(centre - half, y(record.high), centre + half, y(record.low));
  g.FillRoundRect(WithAlpha(colour, bars ? 150 : 190), bar, S(4));
  // Outlined in the panel's background colour so that the bar stands out from the curves behind
  // it.
  if (!bars) g.DrawRoundRect(kPlotFill, bar, S(4), LineWidth(1.5f));
  const float tick = S(bars ? 24.f : 15.f);
  g.DrawLine(colour, centre - tick, y(record.median), centre + tick, y(record.median), LineWidth(3));
}

// Puts a nearly opaque plate behind a text that would otherwise lie on the curves; the bar style
// needs none. The plate follows the measured text width from the side the text is aligned to, and
// extraLeft counts for left-aligned text only. It must be drawn before the text.
void MainView::DrawTextBacking(ig::IGraphics& g, const ig::IText& style, const std::string& text,
                               const ig::IRECT& rect, float extraLeft)
{
  if (std::clamp(bandStyle, 0, 2) == kBandBars) return;
  const float w = g.MeasureText(style, text.c_str());
  const float top = rect.T + S(2), bottom = rect.B - S(2);
  const ig::IRECT backing = style.mAlign == ig::EAlign::Far
                                ? ig::IRECT(rect.R - w - S(12), top, rect.R + S(6), bottom)
                                : ig::IRECT(rect.L - extraLeft - S(6), top, rect.L + w + S(12), bottom);
  g.FillRoundRect(Colour(15, 25, 34, 225), backing, S(4));
}

}  // namespace kelvara::ui
