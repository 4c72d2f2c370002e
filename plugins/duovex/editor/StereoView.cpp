// The stereo image page: width or balance per band of both sides (apart, together or as B minus A, width with a
// held maximum) and the stereo scopes with the channel correlation.
#include <algorithm>
#include <cmath>
#include <limits>

#include "AnalysisFigures.h"
#include "AnalysisViews.h"
#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {
namespace {

// The difference belongs to neither side, so it has a neutral colour instead of a theme colour.
const ig::IColor kDifference = Colour(232, 238, 243);
constexpr double kGridFrequencies[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};

}  // namespace

// Notes what DrawStereoPage would draw and leaves at the same points: after the scopes, without
// any data, and for a difference without B. Ranges and conditions have to be changed in both
// methods together.
void MainView::NoteStereoPage(ShownValues& v) const
{
  const CorrelationAnalyser& analysis = plug->Analysis();
  const MixAnalysis* records[2] = {&analysis.sideA, &analysis.sideB};
  if (stereoMode == 2) {
    // The scopes: Layer shows the side being heard, the other layouts both.
    const int heard = HearingB(*this) ? 1 : 0;
    for (int side : {0, 1}) {
      if (viewLayout[3] == 2 && side != heard) continue;
      const MixAnalysis& record = *records[side];
      v.Note(record.Analysed());
      if (!record.Analysed()) continue;
      // The point count comes first, then the raw values. They are not rounded to plot steps
      // because DrawScope scales all points by the highest one, so a single new peak moves the
      // whole picture.
      v.Note(double(record.Scope().size()));
      for (const auto& [l, r] : record.Scope()) {
        v.Note(l);
        v.Note(r);
      }
      const double c = ChannelCorrelation(record);
      v.Note(std::isfinite(c) ? FormatNumber("%+.2f", c) : std::string("--"));
    }
    return;
  }
  const bool width = stereoMode == 0;
  const bool diff = stereoDiff != 0;
  // The scales of DrawStereoPage: width runs from 1 to 0, its difference from 0.5 to -0.5, and
  // balance from 1 to -1 with or without difference.
  const double top = width ? (diff ? 0.5 : 1.0) : 1.0;
  const double bottom = width ? (diff ? -0.5 : 0.0) : -1.0;
  const BandEnergies energies[2] = {EnergiesOf(analysis.sideA), EnergiesOf(analysis.sideB)};
  const bool hasData[2] = {analysis.sideA.Analysed(), analysis.sideB.Analysed()};
  v.Note(hasData[0]);
  v.Note(hasData[1]);
  // The held curves are not drawn in this case either, so nothing further needs noting.
  if (!hasData[0] && !hasData[1]) return;
  if (diff) {
    if (!hasData[1]) return;
    for (int i = 0; i < MixAnalysis::kBands; ++i)
      v.NoteLevel(BandBalanceValue(width, energies[1], i) - BandBalanceValue(width, energies[0], i), top, bottom);
    return;
  }
  for (int side : {0, 1}) {
    if (!PlotsSide(3, side)) continue;
    // Held values count on their own, whether or not the side has data now, just as the drawing
    // shows them.
    if (width && stereoHold)
      for (float held : stereoHoldCurves[size_t(side)]) v.NoteLevel(held, top, bottom);
    if (hasData[side])
      for (int i = 0; i < MixAnalysis::kBands; ++i)
        v.NoteLevel(BandBalanceValue(width, energies[side], i), top, bottom);
  }
}

// Draws the controls and then either the scopes or the band curves. The held curves are only shown
// and cleared here; Tick raises them while the Width view is open with Hold on.
void MainView::DrawStereoPage(ig::IGraphics& g)
{
  CorrelationAnalyser& analysis = plug->Analysis();
  DrawSegmentedSelector(g, 30, 214, 46, {{"Width", 100}, {"Balance", 116}, {"Scope", 96}}, stereoMode,
                        [this](int i) { stereoMode = i; }, true);
  DrawToggleButton(g, R(362, 214, 558, 260), AveragingCaption(analysis.settings.averaging).c_str(),
                   [&analysis] { analysis.settings.averaging = NextAveraging(analysis.settings.averaging); }, false);
  // Both directions of the switch clear both curves. NaN means "nothing held yet": Tick replaces
  // it with the first finite width, and it is drawn as a gap. A start value of 0 would show as a
  // line along the mono edge.
  DrawToggleButton(g, R(566, 214, 716, 260), stereoHold ? "Hold an" : "Hold aus", [this] {
    stereoHold = !stereoHold;
    for (auto& curve : stereoHoldCurves) curve.fill(std::numeric_limits<float>::quiet_NaN());
  }, stereoHold != 0);
  if (stereoMode != 2)
    DrawToggleButton(g, R(724, 214, 918, 260), "Differenz B − A", [this] { stereoDiff = !stereoDiff; }, stereoDiff != 0);

  if (stereoMode == 2) {
    DrawScopes(g);
    DrawFilterPanel(g);
    return;
  }

  const bool width = stereoMode == 0;
  const bool diff = stereoDiff != 0;
  const float top = width ? (diff ? 0.5f : 1.f) : 1.f;
  const float bottom = width ? (diff ? -0.5f : 0.f) : -1.f;
  const BandEnergies energies[2] = {EnergiesOf(analysis.sideA), EnergiesOf(analysis.sideB)};
  const bool hasData[2] = {analysis.sideA.Analysed(), analysis.sideB.Analysed()};

  const int playing = HearingB(*this) ? 1 : 0;
  // Layout 0 limits the curves to the heard side. The scopes use layout 2 for that instead.
  const bool single = viewLayout[3] == 0;
  for (const PlotPanel& panel : PlotPanels(3, 270, 336)) {
    const ig::IRECT& r = panel.rect;
    // A difference needs both sides, so the panel's own side is ignored; this also drops the "MIX
    // A" or "MIX B" label at the end.
    const int sides = diff ? 2 : panel.side;
    g.FillRect(kPlotFill, r);
    g.DrawRect(kFrameLine, r, LineWidth(1));
    for (double f : kGridFrequencies) {
      const float x = FrequencyToX(r, f);
      g.DrawLine(kGridLine, x, r.T, x, r.B, LineWidth(1));
    }
    // Four intervals in a tall panel and two in a low one: balance is labelled every 0.5 or every
    // 1.0.
    const double step = (top - bottom) / (r.H() > S(200) ? 4.0 : 2.0);
    DrawScaleLabels(g, r, top, bottom, step, width && !diff ? "%.2f" : "%+.1f", !width || diff);
    // The captions name the ends of a scale for one mix. In a difference the top means that B is
    // higher, so they are left out.
    if (!diff) {
      const ig::IText caption = Style(kFontLabel, 16.5f, kHintText);
      g.DrawText(caption, width ? "gegenphasig" : "rechts",
                 ig::IRECT(r.L + S(8), r.T + S(2), r.L + S(width ? 268 : 208), r.T + S(30)));
      g.DrawText(caption, width ? "mono" : "links", ig::IRECT(r.L + S(8), r.B - S(28), r.L + S(208), r.B - S(2)));
    }
    if (!hasData[0] && !hasData[1]) {
      DrawWaitingMessage(g, r, nullptr);
      continue;
    }
    if (diff) {
      // B is asked for separately because the check above passes as soon as either side has data.
      if (!hasData[1]) {
        DrawWaitingMessage(g, r, "Für die Differenz wird MIX B gebraucht.");
        continue;
      }
      PaintedLayer& curves = painted.Next();
      curves.Begin(g, r, S(2.4f));
      // Positive where B is higher: with 0.6 in B and 0.4 in A the point is +0.2, which on the
      // width scale lies 30 percent below the top. If either value is NaN, so is the difference,
      // and the curve has a gap.
      DrawSpectrumCurve(curves, r, analysis.sideA, [&](int i) {
        return BandBalanceValue(width, energies[1], i) - BandBalanceValue(width, energies[0], i);
      }, top, bottom, kDifference, 2.4f, false);
      curves.Show(g);
      g.DrawText(Style(kFontLabelBold, 19.5f, kDifference, ig::EAlign::Far), "B − A",
                 ig::IRECT(r.R - S(140), r.T + S(4), r.R - S(10), r.T + S(32)));
    } else {
      auto shownHere = [&](int side) { return (sides == 2 || sides == side) && (!single || side == playing); };
      PaintedLayer& curves = painted.Next();
      curves.Begin(g, r, S(2.4f));
      // Held curves come first, so the live ones lie over them.
      if (width && stereoHold)
        for (int side : {0, 1})
          if (shownHere(side)) {
            const auto& held = stereoHoldCurves[size_t(side)];
            DrawSpectrumCurve(curves, r, side == 0 ? analysis.sideA : analysis.sideB,
                              [&held](int i) { return held[size_t(i)]; }, top, bottom,
                              WithAlpha(side == 0 ? ThemeA() : ThemeB(), 120), 1.2f, false);
          }
      // The order is fixed, so in a shared panel B lies over A whichever is being heard.
      for (int side : {0, 1})
        if (shownHere(side) && hasData[side])
          DrawSpectrumCurve(curves, r, side == 0 ? analysis.sideA : analysis.sideB,
                            [&, side](int i) { return BandBalanceValue(width, energies[side], i); }, top, bottom,
                            side == 0 ? ThemeA() : ThemeB(), 2.4f, width && sides != 2);
      curves.Show(g);
    }
    DrawFilterBands(g, r);
    if (sides != 2)
      g.DrawText(Style(kFontLabelBold, 19.5f, sides == 0 ? ThemeA() : ThemeB(), ig::EAlign::Far),
                 sides == 0 ? "MIX A" : "MIX B", ig::IRECT(r.R - S(120), r.B - S(32), r.R - S(10), r.B - S(4)));
  }
  DrawFrequencyAxis(g, R(84, 270, 916, 606), true);
  DrawFilterPanel(g);
}

// Layout 2 gives the heard side the full area; the other layouts put both sides next to each
// other, each 410 units wide with a gap of 12.
void MainView::DrawScopes(ig::IGraphics& g)
{
  CorrelationAnalyser& analysis = plug->Analysis();
  const ig::IColor colourA = WithAlpha(ThemeA(), 200), colourB = WithAlpha(ThemeB(), 200);
  if (viewLayout[3] == 2) {
    if (HearingB(*this))
      DrawScope(g, R(84, 270, 916, 636), analysis.sideB, colourB, "MIX B");
    else
      DrawScope(g, R(84, 270, 916, 636), analysis.sideA, colourA, "MIX A");
    return;
  }
  DrawScope(g, R(84, 270, 494, 636), analysis.sideA, colourA, "MIX A");
  DrawScope(g, R(506, 270, 916, 636), analysis.sideB, colourB, "MIX B");
}

// Plots pairs of left and right samples turned by 45 degrees: equal channels fall on the vertical
// "M" line, opposite ones on the horizontal, and a lone channel on the diagonal marked "L" or "R".
void MainView::DrawScope(ig::IGraphics& g, const ig::IRECT& panel, const MixAnalysis& record,
                         const ig::IColor& colour, const char* title)
{
  const float cx = panel.MW(), cy = panel.MH();
  const float r = 0.46f * std::min(panel.W(), panel.H());
  // 0.707 is the sine of 45 degrees, so the diagonals end on the circle.
  const float d = 0.707f * r;
  g.FillRect(kPlotFill, panel);
  g.DrawRect(kFrameLine, panel, LineWidth(1));
  g.DrawCircle(kGridLine, cx, cy, r, LineWidth(1));
  g.DrawLine(kGridLine, cx - r, cy, cx + r, cy, LineWidth(1));
  g.DrawLine(kGridLine, cx, cy - r, cx, cy + r, LineWidth(1));
  g.DrawLine(kGridLine, cx - d, cy - d, cx + d, cy + d, LineWidth(1));
  g.DrawLine(kGridLine, cx + d, cy - d, cx - d, cy + d, LineWidth(1));
  g.DrawText(Style(kFontLabel, 16.5f, kHintText, ig::EAlign::Near), "L",
             ig::IRECT(cx - d - S(26), cy - d - S(26), cx - d, cy - d));
  g.DrawText(Style(kFontLabel, 16.5f, kHintText, ig::EAlign::Far), "R",
             ig::IRECT(cx + d, cy - d - S(26), cx + d + S(26), cy - d));
  g.DrawText(Style(kFontLabel, 16.5f, kHintText, ig::EAlign::Center), "M",
             ig::IRECT(cx - S(20), cy - r + S(2), cx + S(20), cy - r + S(28)));
  if (title)
    g.DrawText(Style(kFontLabelBold, 19.5f, colour), title,
               ig::IRECT(panel.L + S(10), panel.T + S(4), panel.L + S(140), panel.T + S(32)));
  // Axes and title stay visible without data; only the dots and the correlation text are left out.
  if (!record.Analysed()) return;
  // Starting just above zero avoids a division by zero in silence, where all dots then fall on the
  // centre.
  float peak = 1e-6f;
  for (const auto& [l, rr] : record.Scope()) peak = std::max({peak, std::abs(l), std::abs(rr)});
  // Scales the highest sample so that both channels at that peak reach the circle: 2 * peak *
  // 0.7071 * k is r. No dot lies outside it, but the size of the figure says nothing about the
  // level.
  const float k = r / (peak * 1.4142f);
  const float half = S(0.8f);
  PaintedLayer& dots = painted.Next();
  dots.Begin(g, panel, half);
  for (const auto& [l, rr] : record.Scope()) {
    // With only l positive, x falls and y falls, which is up and to the left on the screen,
    // towards "L".
    const float x = cx + (rr - l) * 0.7071f * k, y = cy - (rr + l) * 0.7071f * k;
    dots.FillRect(ig::IRECT(x - half, y - half, x + half, y + half), colour);
  }
  dots.Show(g);
  const double c = ChannelCorrelation(record);
  // The number format is the one NoteStereoPage notes, so a change in the printed digits brings a
  // frame.
  const std::string text = std::isfinite(c) ? "Korr. " + FormatNumber("%+.2f", c) : std::string("Korr. --");
  g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Far), text.c_str(),
             ig::IRECT(panel.R - S(200), panel.B - S(32), panel.R - S(10), panel.B - S(4)));
}

}  // namespace kelvara::ui
