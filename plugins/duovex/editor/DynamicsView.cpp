// The dynamics page: the peak-to-short-term ratio of both sides as measured live since the last reset, in figures
// and as a scrolling history with an optional guide line.
#include <algorithm>
#include <cmath>

#include "AnalysisFigures.h"
#include "AnalysisViews.h"
#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

namespace {
// Where the history's point i of m stands in the plot.
float HistoryPointX(const ig::IRECT& r, size_t i, size_t m, double capacity)
{
  // The newest point, i = m - 1, stands on the right edge and each older one W / capacity further
  // left. With m = 3 and a capacity of 600, point 0 lies 2/600 of the width from the right. Points
  // older than the capacity land left of r.L, where the callers skip them.
  return r.R - float(double(m - 1 - i) / capacity) * r.W();
}

std::string PsrText(double psr) { return std::isfinite(psr) ? FormatNumber("%.1f", psr) : std::string("--"); }
}  // namespace

// Hands v the texts and curve points that DrawDynamicsView shows, picked by the same formulas. The
// plot rectangle, the fallback length and the range of 24 to 0 dB are written out in both methods,
// so a change to one must be made in the other.
void MainView::NoteDynamicsView(ShownValues& v) const
{
  const CorrelationAnalyser& analysis = plug->Analysis();
  for (const MixAnalysis* record : {&analysis.sideA, &analysis.sideB}) {
    // Noted as printed text, so a change too small to show makes no difference: 12.31 and 12.34
    // both note 12.3.
    v.Note(PsrText(record->PsrDb()));
    v.Note(PsrDetailLine(record->PeakDb(), record->ShortTermLufs()));
  }
  v.Note(analysis.sideA.History().empty());  // the waiting hint
  const ig::IRECT r = R(326, 270, 916, 606);
  // A length of zero or below counts as 60, which at one point per 0.1 gives room for 600 points.
  const double length = analysis.settings.historyLength > 0.0 ? analysis.settings.historyLength : 60.0;
  const double capacity = length / 0.1;
  const VisibleSides sides = SidesShown(*this, 2);
  // The points each curve draws, as in the correlation history: their place from the newest and their value.
  for (int side : {0, 1}) {
    if (!(side == 0 ? sides.a : sides.b)) continue;
    const auto& history = (side == 0 ? analysis.sideA : analysis.sideB).History();
    const size_t m = history.size();
    // The distances noted below start at 0, so -1 cannot be one of them.
    v.Note(-1.0);  // where a curve's points begin
    for (size_t i = 0; i < m; ++i) {
      const float psr = history[i].psr;
      if (HistoryPointX(r, i, m, capacity) < r.L || !std::isfinite(psr)) continue;
      // Skipped points are not noted, but the distance from the newest jumps across them, so a gap
      // in the curve still shows in what is noted.
      v.Note(double(m - 1 - i));
      v.NoteLevel(psr, 24.0, 0.0);
    }
  }
}

void MainView::DrawDynamicsView(ig::IGraphics& g)
{
  CorrelationAnalyser& analysis = plug->Analysis();
  LiveViewSettings& settings = analysis.settings;
  // analysis is itself a reference, so the capture reaches the analyser behind plug and not this
  // call's stack. The buttons can therefore run the action after the drawing has returned.
  auto resetBoth = [&analysis] {
    analysis.sideA.Reset();
    analysis.sideB.Reset();
  };
  // Changing the length only sets how much time the plot spans; unlike the band button, this
  // action resets nothing.
  DrawToggleButton(g, R(30, 214, 220, 260), HistoryLengthCaption(settings.historyLength).c_str(),
                   [&settings] { settings.historyLength = NextHistoryLength(settings.historyLength); }, false);
  DrawToggleButton(g, R(228, 214, 478, 260), MeasureBandCaption(settings.band).c_str(), [&settings, resetBoth] {
    settings.band = NextMeasureBand(settings.band);
    // Both sides start again with the new band, so that figures and history don't mix values
    // measured under different bands.
    resetBoth();
  }, settings.band != -1);
  DrawToggleButton(g, R(486, 214, 606, 260), "Reset", resetBoth, false);
  DrawToggleButton(g, R(614, 214, 804, 260), GuideLineCaption(psrGuideLineDb).c_str(),
                   [this] { psrGuideLineDb = NextGuideLine(psrGuideLineDb); }, psrGuideLineDb > 0.0);

  // The figures of both sides.
  const ig::IRECT cards = R(24, 270, 254, 636);
  g.FillRoundRect(kSummaryFill, cards, S(5));
  g.DrawRoundRect(kFrameLine, cards, S(5), LineWidth(1));
  g.DrawText(Style(kFontLabelBold, 24, kHeaderText), "PSR", R(40, 276, 140, 312));
  g.DrawText(Style(kFontLabel, 16.5f, kHintText), "Peak zu Short-Term", R(40, 306, 250, 332));
  for (int c = 0; c < 2; ++c) {
    const MixAnalysis& record = c == 0 ? analysis.sideA : analysis.sideB;
    const ig::IColor colour = c == 0 ? ThemeA() : ThemeB();
    const float h = 342.f + 146.f * float(c);
    g.DrawText(Style(kFontLabelBold, 19.5f, colour), c == 0 ? "MIX A" : "MIX B", R(40, h, 160, h + 30));
    const double psr = record.PsrDb();
    g.DrawText(Style(kFontDigits, 45, colour), PsrText(psr).c_str(), R(40, h + 26, 190, h + 86));
    g.DrawText(Style(kFontLabel, 19.5f, kLightText), "dB", R(184, h + 40, 234, h + 76));
    DrawFittedText(g, Style(kFontLabel, 15.5f, kHintText), PsrDetailLine(record.PeakDb(), record.ShortTermLufs()),
                   R(40, h + 88, 250, h + 114));
  }

  // The history.
  const ig::IRECT r = R(326, 270, 916, 606);
  g.FillRect(kPlotFill, r);
  g.DrawRect(kFrameLine, r, LineWidth(1));
  // Puts 24 dB on the top edge, 12 dB in the middle and 0 dB on the bottom. It does not clamp; the
  // curves do that for themselves.
  auto y = [&r](double v) { return r.T + float((24.0 - v) / 24.0) * r.H(); };
  for (int v = 24; v >= 0; v -= 4) {
    const float ly = y(v);
    g.DrawLine(kGridLine, r.L, ly, r.R, ly, LineWidth(1));
    g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Far), FormatNumber("%.0f", v).c_str(),
               ig::IRECT(X(262), ly - S(13), r.L - S(8), ly + S(13)));
  }
  if (psrGuideLineDb > 0.0)
    g.DrawDottedLine(kCueAmber, r.L, y(psrGuideLineDb), r.R, y(psrGuideLineDb), LineWidth(1.4f), S(6));
  const double length = settings.historyLength > 0.0 ? settings.historyLength : 60.0;
  const double capacity = length / 0.1;
  if (analysis.sideA.History().empty()) DrawWaitingMessage(g, r, nullptr);
  const VisibleSides shown = SidesShown(*this, 2);
  // Both curves go into one layer between Begin and Show, after the grid and the guide line so
  // that they appear over them.
  PaintedLayer& curves = painted.Next();
  curves.Begin(g, r, LineWidth(2.4f));
  if (shown.a) DrawLiveHistoryCurve(curves, r, analysis.sideA.History(), capacity, 24.0, 0.0, ThemeA());
  if (shown.b) DrawLiveHistoryCurve(curves, r, analysis.sideB.History(), capacity, 24.0, 0.0, ThemeB());
  curves.Show(g);
  for (int i = 0; i <= 4; ++i) {
    const float x = r.L + r.W() * float(i) / 4.f;
    // The outer labels are aligned inwards, the first starting at the plot's left edge and the
    // last ending at its right, while the middle three are centred on their quarter.
    const ig::EAlign align = i == 0 ? ig::EAlign::Near : i == 4 ? ig::EAlign::Far : ig::EAlign::Center;
    g.DrawText(Style(kFontLabel, 19.5f, kLightText, align), LiveTimeLabel(i, length).c_str(),
               ig::IRECT(i == 0 ? x : x - S(50), Y(608), i == 4 ? x : x + S(50), Y(636)));
  }
  ig::IText axis = Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Center);
  axis.mAngle = -90.f;
  g.DrawText(axis, "PSR dB", R(258, 400, 284, 490));
  const std::string footer = settings.band == -1 ? std::string("Messung live seit Reset · ganzes Spektrum")
                                                 : std::string("Messung live seit Reset · nur ") + LiveBandName(settings.band);
  g.DrawText(Style(kFontLabel, 16.5f, kHintText, ig::EAlign::Center), footer.c_str(), R(30, 640, 910, 674));
}

// Turns one side's history into line runs on the given layer; the caller has to have begun the
// layer and shows it afterwards.
void MainView::DrawLiveHistoryCurve(PaintedLayer& layer, const ig::IRECT& r, const std::deque<HistoryPoint>& history,
                                    double capacity, double top, double bottom, const ig::IColor& colour)
{
  const size_t m = history.size();
  PolylineRuns runs(layer, colour, LineWidth(2.4f));
  for (size_t i = 0; i < m; ++i) {
    const float x = HistoryPointX(r, i, m, capacity);
    // x grows with i, so points left of the plot all come before the first one drawn and need no
    // break in the run.
    if (x < r.L) continue;
    const float v = history[i].psr;
    if (!std::isfinite(v)) {
      // Without the break, the line would run straight across a stretch that has no value.
      runs.Break();
      continue;
    }
    // Values beyond the range are held at the plot's edge: with 24 to 0 dB, a value of 30 would
    // lie a quarter of the height above the top and is drawn on it.
    runs.Add(x, std::clamp(r.T + float((top - double(v)) / (top - bottom)) * r.H(), r.T, r.B));
  }
}

}  // namespace kelvara::ui
