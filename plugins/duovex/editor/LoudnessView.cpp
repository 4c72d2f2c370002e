// The loudness page: short-term history over 90 s around the position (or the band statistics) and the table of
// whole-file figures and the loudness at the position, as measured or with the matching gains.
#include <algorithm>
#include <cmath>

#include "AnalysisFigures.h"
#include "AnalysisViews.h"
#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {
namespace {

// Paints the Loudness page from the current state of the engine and the view. DrawLoudnessView
// picks the two files, their gains and a position on the time axis, draws either the band
// statistics or the plots, and adds the figure table below in both cases. DrawLoudnessCurve turns
// one file's series into a polyline on the Timeline that the loop region and cues also use. The
// selectors just store flags in the view, which the next frame reads. Without live input, B's file
// time is the axis time plus offsetB.
constexpr double kWindow = 90.0;

}  // namespace

void MainView::DrawLoudnessView(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  const bool live = plug->LiveInput();
  const bool matching = engine.matching;
  // The stored choice survives while matching is off: the page falls back to the original values
  // and returns to the matched ones once matching is on again.
  const bool matched = loudnessShowMatched && matching;
  const double gainA = matched ? engine.ReferenceGainDb() : 0.0;
  const double gainB = matched ? engine.SourceGainDb() : 0.0;
  const PreparedFile* a = engine.reference.get();
  const PreparedFile* b = engine.SelectedFile();
  const double offsetB = engine.selected >= 0 ? engine.SourceOffset(size_t(engine.selected)) : 0.0;
  // With live input the axis runs in B's own file time, so the offset comes off here and B is
  // later drawn and read without it. Otherwise the axis is the player's time and the offset is
  // applied to B at each use.
  const double p = live ? PlayerSeconds(*this) - offsetB : PlayerSeconds(*this);

  g.DrawText(Style(kFontLabel, 24, kBrightText), "Anzeige", R(30, 214, 130, 260));
  DrawSegmentedSelector(g, 132, 214, 46, {{"Original", 132}, {"Matched", 136}}, matched ? 1 : 0,
                        [this](int i) { loudnessShowMatched = i == 1; }, matching);
  DrawSegmentedSelector(g, 700, 214, 46, {{"Verlauf", 106}, {"Bänder", 106}}, loudnessShowBands ? 1 : 0,
                        [this](int i) { loudnessShowBands = i == 1; }, true);

  if (loudnessShowBands) {
    DrawSegmentedSelector(g, 424, 214, 46, {{"Balken", 88}, {"Kurve", 86}, {"Beides", 92}}, bandStyle,
                          [this](int i) { bandStyle = i; }, true);
    DrawBandStatistics(g, a, b, gainA, gainB, matched);
  } else {
    g.DrawText(Style(kFontLabel, 19.5f, kHintText),
               matching ? "Short-Term, 90 s um die Position" : "Lautheitsabgleich ist aus", R(424, 214, 694, 260));
    const VisibleSides shown = SidesShown(*this, 5);
    const bool dual = viewLayout[5] == 1;
    const double start = LoudnessWindowStart(p, TimelineSeconds());
    struct Panel {
      ig::IRECT rect;
      int side;  // 0 A, 1 B, 2 both
    };
    // Two plots are 103 units high each, a single one 216. Without the dual layout the second
    // entry stays unused, and side 2 lets both curves into the first.
    const Panel panels[2] = {{dual ? R(100, 272, 924, 375) : R(100, 272, 924, 488), dual ? 0 : 2},
                             {R(100, 385, 924, 488), 1}};
    for (int n = 0; n < (dual ? 2 : 1); ++n) {
      const ig::IRECT& r = panels[n].rect;
      const int side = panels[n].side;
      g.FillRect(kPlotFill, r);
      g.DrawRect(kFrameLine, r, LineWidth(1));
      // The tall plot gets a line every 6 dB, the low ones every 12 dB (-6, -18, -30), which keeps
      // the labels apart.
      const double step = r.H() > S(150) ? 6.0 : 12.0;
      for (double level = -6.0; level >= -36.0 - 1e-9; level -= step) {
        // The scale runs from -6 at the top edge to -36 at the bottom, so -21 lies halfway.
        // DrawLoudnessCurve uses the same mapping and must change together with this one.
        const float y = r.T + r.H() * float((-6.0 - level) / 30.0);
        g.DrawLine(kGridLine, r.L, y, r.R, y, LineWidth(1));
        g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Far), FormatNumber("%.0f", level).c_str(),
                   ig::IRECT(X(52), y - S(13), r.L - S(10), y + S(13)));
      }
      const Timeline timeline{r, start, kWindow, offsetB};
      DrawLoopRegion(g, timeline);
      PaintedLayer& curves = painted.Next();
      curves.Begin(g, r, LineWidth(2.4f));
      // B goes first, so A's curve lies on top where they cross.
      if (b && shown.b && side != 0)
        DrawLoudnessCurve(curves, timeline, b->shortTermSeries, live ? 0.0 : offsetB, gainB, ThemeB());
      if (a && shown.a && side != 1 && !live)
        DrawLoudnessCurve(curves, timeline, a->shortTermSeries, 0.0, gainA, ThemeA());
      curves.Show(g);
      if (dual) {
        const ig::IRECT corner(r.R - S(120), r.B - S(32), r.R - S(10), r.B - S(4));
        g.DrawText(Style(kFontLabelBold, 19.5f, side == 0 ? ThemeA() : ThemeB(), ig::EAlign::Far),
                   side == 0 ? "MIX A" : "MIX B", corner);
      }
      DrawCueOverlay(g, timeline, r.T + S(2));
      // The position can lie outside the window, for instance below zero after the offset came
      // off, and then gets no line.
      if (start <= p && p <= start + kWindow) {
        const float x = r.L + float((p - start) / kWindow) * r.W();
        g.DrawLine(kBrightText, x, r.T, x, r.B, LineWidth(2));
      }
    }
    const float bottom = dual ? panels[1].rect.B : panels[0].rect.B;
    for (int i = 0; i <= 6; ++i) {
      const float x = X(100.f + 824.f * float(i) / 6.f);
      // Seven labels at 15 s steps span the 90 s of kWindow; a different window length needs a
      // different step here.
      const std::string label = TimelineLabel(start + 15.0 * i);
      const ig::EAlign align = i == 0 ? ig::EAlign::Near : i == 6 ? ig::EAlign::Far : ig::EAlign::Center;
      // The outer labels start or end at the plot's edge, while the inner ones are centred in a
      // box 50 units to either side.
      const float l = i == 0 ? x : x - S(50), rr = i == 6 ? x : x + S(50);
      g.DrawText(Style(kFontLabel, 19.5f, kLightText, align), label.c_str(),
                 ig::IRECT(l, bottom + S(2), rr, bottom + S(32)));
    }
    ig::IText lufs = Style(kFontLabelBold, 24, kBrightText, ig::EAlign::Center);
    lufs.mAngle = -90.f;
    g.DrawText(lufs, "LUFS", R(18, 336, 52, 426));
  }

  // Whole-file figures and the loudness at the position.
  const ig::IRECT table = R(24, 526, 924, 674);
  g.FillRoundRect(kSummaryFill, table, S(5));
  g.DrawRoundRect(kFrameLine, table, S(5), LineWidth(1));
  g.DrawText(Style(kFontLabel, 19.5f, kLightText), "Ganze Datei", R(40, 528, 210, 554));
  g.DrawText(Style(kFontLabel, 16.5f, kHintText), matched ? "angeglichen" : "original", R(40, 552, 210, 576));
  g.DrawLine(kSummarySeparator, X(214), table.T, X(214), table.B, LineWidth(1));
  g.DrawLine(kSummarySeparator, table.L, Y(580), table.R, Y(580), LineWidth(1));
  static const char* const kHeaders[5][2] = {
      {"Integrated", "LUFS"}, {"Short-Term", "LUFS"}, {"Momentary", "LUFS"}, {"LRA", "LU"}, {"True Peak", "dBTP"}};
  for (int c = 0; c < 5; ++c) {
    const float l = 214.f + 142.f * float(c);
    if (c > 0) g.DrawLine(kSummarySeparator, X(l), table.T, X(l), table.B, LineWidth(1));
    g.DrawText(Style(kFontLabel, 19.5f, kHeaderText, ig::EAlign::Center), kHeaders[c][0], R(l, 528, l + 142, 556));
    g.DrawText(Style(kFontLabel, 16.5f, kHintText, ig::EAlign::Center), kHeaders[c][1], R(l, 554, l + 142, 578));
  }
  // Fills one table row. Cells without a value keep their dashes: all five without a file, and all
  // but Integrated in the live row.
  auto row = [&](const PreparedFile* file, double gain, double t, float top, bool liveRow) {
    std::string cells[5] = {"--", "--", "--", "--", "--"};
    if (liveRow) {
      cells[0] = LoudnessFigure(engine.liveIntegratedLufs + gain);
    } else if (file) {
      cells[0] = LoudnessFigure(file->integratedLufs + gain);
      cells[1] = LoudnessFigure(SeriesValueAt(file->shortTermSeries, t) + gain);
      cells[2] = LoudnessFigure(SeriesValueAt(file->momentarySeries, t) + gain);
      // The range is a difference between levels, so a gain leaves it alone: at -2 dB an
      // integrated -14 becomes -16, but a range of 6.0 stays 6.0.
      cells[3] = FormatNumber("%.1f", file->loudnessRangeLu);
      cells[4] = FiniteFigure(file->truePeakDbtp + gain);
    }
    for (int c = 0; c < 5; ++c) {
      const float l = 214.f + 142.f * float(c);
      g.DrawText(Style(kFontDigits, 32, kBrightText, ig::EAlign::Center), cells[c].c_str(), R(l, top, l + 142, top + 44));
    }
  };
  row(a, gainA, p, 584, live);
  // Both cases pass B's own file time: at 10 s on the player's axis with an offset of 2 s, the
  // series are read at 12 s.
  row(b, gainB, live ? p : p + offsetB, 628, false);
  g.FillRoundRect(ThemeA(), R(40, 594, 64, 618), S(4));
  g.DrawText(Style(kFontLabelBold, 24, ThemeA()), "MIX A", R(76, 584, 210, 628));
  g.FillRoundRect(ThemeB(), R(40, 638, 64, 662), S(4));
  g.DrawText(Style(kFontLabelBold, 24, ThemeB()), "MIX B", R(76, 628, 210, 672));
  if (a && !live) {
    const double peakAt = a->truePeakSeconds;
    // A press on A's True Peak cell seeks to one second before the peak, or to the start for a
    // peak within the first second. The time is captured by value, so the action does not depend
    // on the file still being loaded.
    BindAction(*this, R(782, 584, 924, 628), [this, peakAt] { plug->Engine().PostSeek(std::max(0.0, peakAt - 1.0)); });
  }
}

// The series holds one value per 0.1 s, so index 120 with an offset of 2 s is drawn at 10 s on the
// axis.
void MainView::DrawLoudnessCurve(PaintedLayer& layer, const Timeline& timeline, const std::vector<float>& series,
                                 double offset, double gain, const ig::IColor& colour)
{
  const ig::IRECT& r = timeline.rect;
  PolylineRuns runs(layer, colour, LineWidth(2.4f));
  for (size_t i = 0; i < series.size(); ++i) {
    const double t = 0.1 * double(i) - offset;
    const double v = double(series[i]);
    // Breaking the run leaves a gap instead of a line across the missing stretch. The -100 limit
    // is tested before the gain, so matching does not change which values count as gaps.
    if (t < timeline.start || t > timeline.start + timeline.span || v < -100.0) {
      runs.Break();
      continue;
    }
    // Values beyond the scale run along the plot's edge: -20 with a gain of -1 lands at half
    // height, and -3 with no gain sticks to the top.
    runs.Add(r.L + float((t - timeline.start) / timeline.span) * r.W(),
             std::clamp(r.T + r.H() * float((-6.0 - (v + gain)) / 30.0), r.T, r.B));
  }
}

}  // namespace kelvara::ui
