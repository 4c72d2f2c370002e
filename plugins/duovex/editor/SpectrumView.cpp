// The spectrum and correlation pages: spectra of both played sides with decay and peak hold, and their stereo
// correlation per frequency, per band or over time, from the live analysis.
#include <algorithm>
#include <cmath>

#include "AnalysisFigures.h"
#include "AnalysisViews.h"
#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {
namespace {

constexpr double kGridFrequencies[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
const ig::IColor kNoValue = Colour(86, 99, 110);

}  // namespace

// Layout 0 plots only the side being heard, the other layouts both. The note methods ask here,
// while the drawing methods make the same choice with their local "single"; the two must agree, or
// a visible change brings no frame.
bool MainView::PlotsSide(int viewIndex, int side) const
{
  return viewLayout[size_t(std::clamp(viewIndex, 0, 5))] != 0 || side == (HearingB(*this) ? 1 : 0);
}

// Notes the curves that DrawSpectrumPage would draw. The selected signal and the layout are not
// noted here, as they change through input, which brings a frame anyway.
void MainView::NoteSpectrumPage(ShownValues& v) const
{
  const CorrelationAnalyser& analysis = plug->Analysis();
  const int signal = std::clamp(spectrumSelection, 0, 3);
  const bool hold = analysis.settings.peakHold > 0.0;
  for (int side : {0, 1}) {
    const MixAnalysis& record = side == 0 ? analysis.sideA : analysis.sideB;
    const bool shown = PlotsSide(1, side) && record.Analysed();
    // The flag is noted for hidden sides too, so a side that appears or vanishes changes the
    // record even before its curve is compared.
    v.Note(shown);
    if (!shown) continue;
    for (int i = 0; i < MixAnalysis::kBands; ++i) {
      if (hold) {
        // The same -199 limit as in the drawing turns an unset hold value into a gap.
        const float h = record.HoldDb()[size_t(signal)][size_t(i)];
        v.NoteLevel(h <= -199.f ? NAN : h, 0.0, -96.0);
      }
      // The range has to match the one given to DrawSpectrumCurve. -48 dB is noted as step 2048 of
      // 4096; -96 and -120 dB both as 4096, so a curve decaying below the plot causes no more
      // frames.
      v.NoteLevel(record.DisplayDb()[size_t(signal)][size_t(i)], 0.0, -96.0);
    }
  }
}

// Follows the three views of DrawCorrelationPage: the history has its own note method, the
// frequency view notes curve points, and the band view notes bars and their numbers.
void MainView::NoteCorrelationPage(ShownValues& v) const
{
  const CorrelationAnalyser& analysis = plug->Analysis();
  if (correlationSelection == 2) {
    NoteCorrelationHistory(v);
    return;
  }
  v.Note(!analysis.sideA.Analysed() && !analysis.sideB.Analysed());  // the waiting hint
  for (int side : {0, 1}) {
    const MixAnalysis& record = side == 0 ? analysis.sideA : analysis.sideB;
    if (!PlotsSide(4, side)) continue;
    v.Note(record.Analysed());
    if (!record.Analysed()) continue;
    if (correlationSelection == 0) {
      const auto& power = record.AveragePower();
      for (size_t i = 0; i < size_t(MixAnalysis::kBands); ++i)
        v.NoteLevel(BandCorrelation(power[0][i], power[1][i], power[2][i]), 1.0, -1.0);
    } else {
      const auto& p = record.BandPower();
      for (size_t i = 0; i < 6; ++i) {
        const double c = BandCorrelation(p[0][i], p[1][i], p[2][i]);
        v.NoteLevel(c, 1.0, -1.0);
        // The printed number can change while the bar stays on its step: 0.00499 and 0.00501 both
        // round to step 2038, but read "+0.00" and "+0.01". A value that is not finite is already
        // noted as a gap and draws "--".
        if (std::isfinite(c)) v.Note(FormatNumber("%+.2f", c));
      }
    }
  }
}

// Lays down the background of a plot, so it has to come before curves and labels. The tint covers
// the lower half, which is the negative part only on a scale with zero in the middle, such as +1
// to -1.
void MainView::DrawPlotFrame(ig::IGraphics& g, const ig::IRECT& panel, bool negativeTint, bool frequencyGrid)
{
  g.FillRect(kPlotFill, panel);
  if (negativeTint) g.FillRect(kNegativeTint, ig::IRECT(panel.L, panel.MH(), panel.R, panel.B));
  g.DrawRect(kFrameLine, panel, LineWidth(1));
  if (frequencyGrid)
    for (double f : kGridFrequencies) {
      const float x = FrequencyToX(panel, f);
      g.DrawLine(kGridLine, x, panel.T, x, panel.B, LineWidth(1));
    }
}

// Draws the controls, then for each panel the frame, the curves and the filter bands, and at last
// the shared axis and the filter panel. What the curves depend on must also be noted in
// NoteSpectrumPage.
void MainView::DrawSpectrumPage(ig::IGraphics& g)
{
  CorrelationAnalyser& analysis = plug->Analysis();
  LiveViewSettings& settings = analysis.settings;
  DrawSegmentedSelector(g, 30, 214, 46, {{"Mid", 78}, {"Side", 80}, {"L", 54}, {"R", 54}}, spectrumSelection,
                        [this](int i) { spectrumSelection = i; }, true);
  // The closure keeps a reference to the analyser's settings, not to a local copy. They outlive
  // the editor, so it is still valid when the click comes.
  DrawToggleButton(g, R(314, 214, 510, 260), SmoothingCaption(settings.smoothing).c_str(),
                   [&settings] { settings.smoothing = NextSmoothing(settings.smoothing); }, false);
  DrawToggleButton(g, R(518, 214, 714, 260), DecayCaption(settings.decay).c_str(),
                   [&settings] { settings.decay = NextDecay(settings.decay); }, false);
  // Unlike smoothing and decay, a new hold setting also resets both sides, so the page waits for
  // fresh analysis.
  DrawToggleButton(g, R(722, 214, 918, 260), PeakHoldCaption(settings.peakHold).c_str(), [&analysis] {
    analysis.settings.peakHold = NextPeakHold(analysis.settings.peakHold);
    analysis.sideA.Reset();
    analysis.sideB.Reset();
  }, settings.peakHold > 0.0);

  // Limited because it indexes the four signals, Mid, Side, L and R, of the records.
  const int signal = std::clamp(spectrumSelection, 0, 3);
  const int playing = HearingB(*this) ? 1 : 0;
  const bool single = viewLayout[1] == 0;
  for (const PlotPanel& panel : PlotPanels(1, 270, 336)) {
    const ig::IRECT& r = panel.rect;
    DrawPlotFrame(g, r, false, true);
    DrawScaleLabels(g, r, 0.0, -96.0, r.H() > S(200) ? 12.0 : 24.0, "%.0f", false);
    // panel.side is 0 or 1 for a panel of one side and 2 for a shared one. Layout 0 further limits
    // it to the side being heard.
    auto shownHere = [&](int side) { return (panel.side == 2 || panel.side == side) && (!single || side == playing); };
    const MixAnalysis* records[2] = {&analysis.sideA, &analysis.sideB};
    // Shown when this panel has nothing to plot, even if the other side has data. The rest of the
    // panel is still drawn around the message.
    if (!(shownHere(0) && records[0]->Analysed()) && !(shownHere(1) && records[1]->Analysed())) DrawWaitingMessage(g, r, nullptr);
    PaintedLayer& curves = painted.Next();
    curves.Begin(g, r, S(2.6f));
    // The heard side comes last and so lies on top: with B playing the order is A, B.
    for (int side : {1 - playing, playing}) {
      const MixAnalysis& record = *records[side];
      if (!shownHere(side) || !record.Analysed()) continue;
      const ig::IColor colour = side == 0 ? ThemeA() : ThemeB();
      // The hold curve goes below the live curve of its side, thinner and translucent, so the two
      // can be told apart.
      if (settings.peakHold > 0.0) {
        const auto& hold = record.HoldDb()[size_t(signal)];
        DrawSpectrumCurve(curves, r, record, [&hold](int i) {
          const float v = hold[size_t(i)];
          return v <= -199.f ? NAN : v;
        }, 0.f, -96.f, WithAlpha(colour, 140), 1.2f, false);
      }
      const auto& display = record.DisplayDb()[size_t(signal)];
      const bool isPlaying = side == playing;
      // In a shared panel the side not being heard gets the thinner line and the last flag off; in
      // a panel of its own the flag is on.
      DrawSpectrumCurve(curves, r, record, [&display](int i) { return display[size_t(i)]; }, 0.f, -96.f, colour,
                        isPlaying ? 2.6f : 1.8f, isPlaying || panel.side != 2);
    }
    curves.Show(g);
    DrawFilterBands(g, r);
    if (panel.side != 2)
      g.DrawText(Style(kFontLabelBold, 19.5f, panel.side == 0 ? ThemeA() : ThemeB(), ig::EAlign::Far),
                 panel.side == 0 ? "MIX A" : "MIX B", ig::IRECT(r.R - S(120), r.B - S(32), r.R - S(10), r.B - S(4)));
  }
  // One axis serves all panels, so it is drawn once over the full plot area after the loop.
  DrawFrequencyAxis(g, R(84, 270, 916, 606), true);
  ig::IText caption = Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Center);
  caption.mAngle = -90.f;
  g.DrawText(caption, "dB", R(4, 410, 30, 470));
  DrawFilterPanel(g);
}

// Draws one of three views under shared controls: a curve over frequency, bars for six bands, or
// the history, which has its own method. NoteCorrelationPage has to follow each change to what is
// shown here.
void MainView::DrawCorrelationPage(ig::IGraphics& g)
{
  CorrelationAnalyser& analysis = plug->Analysis();
  CompareEngine& engine = plug->Engine();
  DrawSegmentedSelector(g, 30, 214, 46, {{"Frequency", 140}, {"Bands", 100}, {"History", 112}}, correlationSelection,
                        [this](int i) { correlationSelection = i; }, true);
  DrawToggleButton(g, R(400, 214, 590, 260), AveragingCaption(analysis.settings.averaging).c_str(),
                   [&analysis] { analysis.settings.averaging = NextAveraging(analysis.settings.averaging); }, false);
  // The closure reads engine.mono at the click, not the value this frame was drawn with, so it
  // toggles the current state.
  DrawToggleButton(g, R(598, 214, 728, 260), "Mono", [&engine] { engine.SetMono(!engine.mono); }, engine.mono);
  if (correlationSelection == 2) {
    // -1 stands for the full range; higher values are capped at 5, the last of the six bands.
    const std::string band =
        correlationBand == -1 ? std::string("Band: Full") : std::string("Band: ") + LiveBandName(std::min(correlationBand, 5));
    DrawToggleButton(g, R(736, 214, 918, 260), band.c_str(), [this] { correlationBand = NextMarkedBand(correlationBand); },
                     false);
  }

  // True only while neither side has data. If one has, the plots are drawn and the other side is
  // simply absent.
  const bool waiting = !analysis.sideA.Analysed() && !analysis.sideB.Analysed();
  const int playing = HearingB(*this) ? 1 : 0;
  const bool single = viewLayout[4] == 0;
  const MixAnalysis* records[2] = {&analysis.sideA, &analysis.sideB};
  if (correlationSelection == 0) {
    for (const PlotPanel& panel : PlotPanels(4, 270, 336)) {
      const ig::IRECT& r = panel.rect;
      DrawPlotFrame(g, r, true, true);
      DrawScaleLabels(g, r, 1.0, -1.0, r.H() > S(200) ? 0.5 : 1.0, "%+.1f", true);
      if (waiting) {
        DrawWaitingMessage(g, r, nullptr);
        continue;
      }
      PaintedLayer& curves = painted.Next();
      curves.Begin(g, r, S(2.4f));
      for (int side : {0, 1}) {
        const MixAnalysis& record = *records[side];
        // A panel with side 2 never equals 1 - side, so it takes both curves. An unanalysed B is
        // skipped here, while an unanalysed A passes and yields NaN for each point in the closure
        // below.
        if (panel.side == 1 - side || (single && side != playing) || (side == 1 && !record.Analysed())) continue;
        const auto& power = record.AveragePower();
        DrawSpectrumCurve(curves, r, record, [&power, &record](int i) {
          if (!record.Analysed()) return float(NAN);
          return float(BandCorrelation(power[0][size_t(i)], power[1][size_t(i)], power[2][size_t(i)]));
        }, 1.f, -1.f, side == 0 ? ThemeA() : ThemeB(), 2.4f, false);
      }
      curves.Show(g);
      DrawFilterBands(g, r);
      if (panel.side != 2)
        g.DrawText(Style(kFontLabelBold, 19.5f, panel.side == 0 ? ThemeA() : ThemeB(), ig::EAlign::Far),
                   panel.side == 0 ? "MIX A" : "MIX B", ig::IRECT(r.R - S(120), r.B - S(32), r.R - S(10), r.B - S(4)));
    }
    DrawFrequencyAxis(g, R(84, 270, 916, 606), true);
  } else if (correlationSelection == 1) {
    // The band view uses one plot in every layout; layout 0 merely leaves out the side not being
    // heard.
    const ig::IRECT r = R(84, 270, 916, 606);
    DrawPlotFrame(g, r, true, false);
    DrawScaleLabels(g, r, 1.0, -1.0, 0.5, "%+.1f", true);
    const float w = r.W() / 6.f, z = r.MH();
    for (int i = 0; i < 6; ++i) {
      const float x = r.L + w * float(i);
      if (i > 0) g.DrawLine(kGridLine, x, r.T, x, r.B, LineWidth(1));
      g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Center), LiveBandName(i),
                 ig::IRECT(x, Y(608), x + w, Y(636)));
      for (int side : {0, 1}) {
        if (single && side != playing) continue;
        const MixAnalysis& record = *records[side];
        // The bars take 18 to 48 and 52 to 82 percent of a band's width. A side keeps its place
        // when shown alone, so the bar does not jump when playback switches.
        const float left = x + w * (side == 0 ? 0.18f : 0.52f), right = x + w * (side == 0 ? 0.48f : 0.82f);
        const auto& p = record.BandPower();
        const double c = record.Analysed() ? BandCorrelation(p[0][size_t(i)], p[1][size_t(i)], p[2][size_t(i)]) : NAN;
        const ig::IColor colour = side == 0 ? ThemeA() : ThemeB();
        if (std::isfinite(c)) {
          // Maps +1 to the top and -1 to the bottom: c = 0.5 lies a quarter of the way down. The
          // bar runs from there to the zero line z, and min and max order its edges for both
          // signs. The added 1 keeps a bar at zero visible.
          const float yc = r.T + float((1.0 - c) / 2.0) * r.H();
          g.FillRect(colour, ig::IRECT(left, std::min(z, yc), right, std::max(z, yc) + 1.f));
          // The number goes to the other side of the zero line from the bar, so the bar cannot
          // cover it.
          const ig::IRECT label = c >= 0.0 ? ig::IRECT(left - S(10), z + S(2), right + S(10), z + S(28))
                                           : ig::IRECT(left - S(10), z - S(28), right + S(10), z - S(2));
          g.DrawText(Style(kFontDigits, 16.5f, colour, ig::EAlign::Center), FormatNumber("%+.2f", c).c_str(), label);
        } else {
          g.DrawText(Style(kFontLabel, 16.5f, kNoValue, ig::EAlign::Center), "--",
                     ig::IRECT(left, z - S(30), right, z - S(4)));
        }
      }
    }
    // Drawn last, since the "--" labels are already in the plot at this point.
    if (waiting) DrawWaitingMessage(g, r, nullptr);
  } else {
    DrawCorrelationHistory(g);
  }
  DrawFilterPanel(g);
}

}  // namespace kelvara::ui
