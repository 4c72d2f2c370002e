// The correlation history: both sides' correlation since the last reset, the stretches that stayed negative for a
// second or more, and a chip per stretch that jumps to its start.
#include <algorithm>
#include <cmath>

#include "AnalysisFigures.h"
#include "AnalysisViews.h"
#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {
namespace {

const ig::IColor kSection = Colour(255, 120, 90);

// The newest point sits on the right edge and older ones move left by their distance from it. With
// a 60 s window the capacity is 600, so the point 150 places back lies a quarter of the width from
// the right. Needs i below m, as the subtraction is unsigned.
float HistoryX(const ig::IRECT& r, size_t i, size_t m, double capacity)
{
  return r.R - float(double(m - 1 - i) / capacity) * r.W();
}

// The value a correlation curve draws of a point: the whole band's, or the marked band's.
float CurveValue(const HistoryPoint& p, int32_t band)
{
  return band < 0 ? p.correlation : p.bandCorrelation[size_t(std::min(band, 5))];
}

}  // namespace

// Notes the values DrawCorrelationHistory draws from. Rectangle, length fallback, choice of source
// and the tests for visibility are repeated here and have to change together with the drawing.
void MainView::NoteCorrelationHistory(ShownValues& v) const
{
  const CorrelationAnalyser& analysis = plug->Analysis();
  const ig::IRECT r = R(84, 270, 916, 606);
  const auto& historyA = analysis.sideA.History();
  v.Note(historyA.empty());
  if (historyA.empty()) return;
  const double length = analysis.settings.historyLength > 0.0 ? analysis.settings.historyLength : 60.0;
  // History points are 0.1 s apart, so this is the number of points across the plot.
  const double capacity = length / 0.1;
  // The negative stretches belong to the side being heard; B without any points falls back to A.
  const auto& source = HearingB(*this) && !analysis.sideB.History().empty() ? analysis.sideB.History() : historyA;
  std::vector<NegativeSection> sections;
  FindNegativeSections(source, sections);
  const size_t m = source.size();
  for (const NegativeSection& section : sections) {
    const float xEnd = HistoryX(r, LastPointAtOrBefore(source, section.end), m, capacity);
    const float xStart = HistoryX(r, LastPointAtOrBefore(source, section.start), m, capacity);
    if (!(xEnd > r.L)) continue;
    v.Note(xStart);
    v.Note(xEnd);
    v.Note(FormatClockShort(section.start));
  }
  // The points each curve draws: where they stand from the newest and their value; a gap needs no note, as the
  // points on both sides of it are not neighbours.
  const VisibleSides sides = SidesShown(*this, 4);
  for (int side : {0, 1}) {
    if (!(side == 0 ? sides.a : sides.b)) continue;
    const auto& history = side == 0 ? historyA : analysis.sideB.History();
    const size_t n = history.size();
    // Distances from the newest point are never negative, so -1 cannot be mistaken for one.
    v.Note(-1.0);  // where a curve's points begin
    for (size_t i = 0; i < n; ++i) {
      const float value = CurveValue(history[i], correlationBand);
      if (HistoryX(r, i, n, capacity) < r.L || !std::isfinite(value)) continue;
      v.Note(double(n - 1 - i));
      v.NoteLevel(value, 1.0, -1.0);
    }
  }
}

// Draws the tinted stretches and their chips first, then the curves over them in one layer.
// Without points on side A it stops after the scale and the waiting message.
void MainView::DrawCorrelationHistory(ig::IGraphics& g)
{
  CorrelationAnalyser& analysis = plug->Analysis();
  const ig::IRECT r = R(84, 270, 916, 606);
  DrawPlotFrame(g, r, true, false);
  DrawScaleLabels(g, r, 1.0, -1.0, 0.5, "%+.1f", false);
  const auto& historyA = analysis.sideA.History();
  if (historyA.empty()) {
    DrawWaitingMessage(g, r, nullptr);
    return;
  }
  const double length = analysis.settings.historyLength > 0.0 ? analysis.settings.historyLength : 60.0;
  const double capacity = length / 0.1;
  const bool hearingB = HearingB(*this);
  const auto& source = hearingB && !analysis.sideB.History().empty() ? analysis.sideB.History() : historyA;

  std::vector<NegativeSection> sections;
  FindNegativeSections(source, sections);
  const size_t m = source.size();
  bool anyShown = false;
  for (const NegativeSection& section : sections) {
    const float xEnd = HistoryX(r, LastPointAtOrBefore(source, section.end), m, capacity);
    const float xStart = HistoryX(r, LastPointAtOrBefore(source, section.start), m, capacity);
    // The stretch ended before the window's left edge. One that merely began before it is kept and
    // cut off below.
    if (!(xEnd > r.L)) continue;
    anyShown = true;
    const float left = std::max(xStart, r.L);
    // From the middle of the plot, which is correlation 0, down to -1.
    g.FillRect(WithAlpha(kSection, 46), ig::IRECT(left, r.MH(), xEnd, r.B));
    // At least 96 units wide so that the clock text fits, even when the stretch itself is
    // narrower.
    const ig::IRECT chip(left, r.B - S(30), std::max(left + S(96), xEnd), r.B - S(2));
    g.FillRoundRect(WithAlpha(kSection, 200), chip, S(4));
    g.DrawText(Style(kFontLabelBold, 15.5f, Colour(40, 10, 0), ig::EAlign::Center),
               FormatClockShort(section.start).c_str(), chip);
    const double start = section.start;
    // The start is captured by value because the list of sections ends with this call. The player
    // jumps half a second ahead of the stretch, so 12.0 leads to 11.5 and 0.3 to 0; with live
    // input B is sent to the start itself.
    BindAction(*this, chip, [this, start] {
      if (plug->LiveInput())
        plug->Engine().PostSeekB(start);
      else
        plug->Engine().PostSeek(std::max(start - 0.5, 0.0));
    });
  }

  const VisibleSides shown = SidesShown(*this, 4);
  PaintedLayer& curves = painted.Next();
  curves.Begin(g, r, LineWidth(2.2f));
  if (shown.a) DrawCorrelationCurve(curves, r, historyA, capacity, ThemeA());
  if (shown.b) DrawCorrelationCurve(curves, r, analysis.sideB.History(), capacity, ThemeB());
  curves.Show(g);

  // With a length of 60 s the labels are -60, -45, -30 and -15 s and "jetzt". The outer two are
  // aligned inwards to stay within the plot's width.
  for (int i = 0; i <= 4; ++i) {
    const float x = r.L + r.W() * float(i) / 4.f;
    const ig::EAlign align = i == 0 ? ig::EAlign::Near : i == 4 ? ig::EAlign::Far : ig::EAlign::Center;
    g.DrawText(Style(kFontLabel, 19.5f, kLightText, align), LiveTimeLabel(i, length).c_str(),
               ig::IRECT(i == 0 ? x : x - S(50), Y(608), i == 4 ? x : x + S(50), Y(636)));
  }
  if (anyShown)
    g.DrawText(Style(kFontLabel, 16.5f, kLightText, ig::EAlign::Far), "Negativ-Abschnitt anklicken: hinspringen",
               ig::IRECT(r.R - S(520), r.T + S(4), r.R - S(10), r.T + S(30)));
}

void MainView::DrawCorrelationCurve(PaintedLayer& layer, const ig::IRECT& r, const std::deque<HistoryPoint>& history,
                                    double capacity, const ig::IColor& colour)
{
  const size_t m = history.size();
  // Its destructor strokes the last run when this method returns, which is before the caller shows
  // the layer.
  PolylineRuns runs(layer, colour, LineWidth(2.2f));
  for (size_t i = 0; i < m; ++i) {
    const float x = HistoryX(r, i, m, capacity);
    // Points left of the window come before all visible ones, so skipping them needs no break.
    if (x < r.L) continue;
    const float v = CurveValue(history[i], correlationBand);
    if (!std::isfinite(v)) {
      runs.Break();
      continue;
    }
    // Correlation 1 is the top edge and -1 the bottom; 0.5 lies a quarter of the way down.
    runs.Add(x, std::clamp(r.T + (1.f - v) / 2.f * r.H(), r.T, r.B));
  }
}

}  // namespace kelvara::ui
