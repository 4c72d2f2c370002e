// The analysis area: the layout selector, the A/B header with the source names and file buttons, the selected page
// and what the pages share.
#include <algorithm>
#include <cmath>
#include <limits>

#include "AnalysisFigures.h"
#include "AnalysisViews.h"
#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

// In the Single layout (0) only the side being heard is shown; the others return the default
// VisibleSides. The clamp keeps the index inside viewLayout for any page number.
VisibleSides SidesShown(const MainView& view, int page)
{
  if (view.viewLayout[size_t(std::clamp(page, 0, 5))] != 0) return {};
  const bool b = HearingB(view);
  return {!b, b};
}

bool HearingB(const MainView& view) { return view.plug->GetPlayer().PublishedSide() == 1; }

// Turns the player's sample position into seconds: 96000 samples at 48000 Hz give 2.0. With live
// input the position in B is used in place of the timeline. The negated test also catches a NaN
// rate, so there is no division by an unusable one.
double PlayerSeconds(const MainView& view)
{
  const double rate = view.plug->Engine().sampleRate;
  if (!(rate > 0.0)) return 0.0;
  const Player& player = view.plug->GetPlayer();
  return double(view.plug->LiveInput() ? player.PublishedBPosition() : player.PublishedTimeline()) / rate;
}

// Draws the header from left to right, then the page, then the parts that stand beside every page.
// The click areas are bound along with the boxes they belong to, so both come from the same
// rectangles.
void MainView::DrawAnalysisArea(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  const bool live = plug->LiveInput();
  g.FillRoundRect(kAreaPanel, R(12, 140, 1218, 744), S(5));

  const int layoutPage = std::clamp(page, 0, 5);
  // Each page keeps its own layout. The page number is captured by value, so a click changes the
  // layout of the page the selector was drawn for.
  DrawSegmentedSelector(g, 26, 150, 50, {{"Single", 104}, {"Dual", 88}, {"Layer", 98}},
                        viewLayout[size_t(layoutPage)], [this, layoutPage](int i) { viewLayout[size_t(layoutPage)] = i; },
                        true);

  // Side A: the host's mix or the reference file.
  g.DrawText(Style(kFontLabelBold, 24, ThemeA()), engine.mode == 1 ? "MIX" : "MIX A", R(330, 150, 418, 200));
  const ig::IRECT nameA = R(420, 150, 688, 200), fileA = R(694, 150, 746, 200);
  for (const ig::IRECT& box : {nameA, fileA}) {
    g.FillRoundRect(kSegmentFill, box, S(6));
    g.DrawRoundRect(kFrameLine, box, S(6), LineWidth(1));
  }
  std::string name = live ? "DAW-Eingang"
                     : !engine.referencePath.empty() ? engine.referencePath.filename().string()
                                                     : "Datei wählen …";
  // An error replaces whichever name was chosen above, live input included.
  if (!engine.referenceError.empty()) name = "Fehler: " + engine.referenceError;
  DrawFittedText(g, Style(kFontLabel, 24, live || !engine.referencePath.empty() ? kBrightText : kHintText), name,
                 R(434, 150, 678, 200));
  DrawFileIcon(g, fileA, false);
  // With live input, side A comes from the host, so its two boxes stay visible but open no dialog.
  if (!live) {
    BindAction(*this, nameA, [this] { OpenReferenceDialog(); });
    BindAction(*this, fileA, [this] { OpenReferenceDialog(); });
  }
  g.DrawLine(Colour(44, 60, 72), X(762), Y(154), X(762), Y(196), LineWidth(1));

  // Side B: the selected version.
  g.DrawText(Style(kFontLabelBold, 24, ThemeB()), engine.mode == 1 ? "REF" : "MIX B", R(774, 150, 862, 200));
  const ig::IRECT nameB = R(864, 150, 1094, 200), addB = R(1100, 150, 1152, 200), folderB = R(1158, 150, 1210, 200);
  for (const ig::IRECT& box : {nameB, addB, folderB}) {
    g.FillRoundRect(kSegmentFill, box, S(6));
    g.DrawRoundRect(kFrameLine, box, S(6), LineWidth(1));
  }
  // Null when no version is selected; the name box then shows the hint in the fainter colour.
  const PreparedFile* b = engine.SelectedFile();
  DrawFittedText(g, Style(kFontLabel, 24, b ? kBrightText : kHintText), b ? b->path.filename().string() : "rechts wählen",
                 R(878, 150, 1084, 200));
  DrawFileIcon(g, addB, true);
  DrawFolderIcon(g, folderB);
  BindAction(*this, addB, [this] { OpenVersionDialog(); });
  BindAction(*this, folderB, [this] { OpenFolderDialog(); });

  // Uses the page number as it is, not the clamped one: 4 and anything outside 0 to 5 end up on
  // the correlation page.
  switch (page) {
    case 0: DrawPlaybackView(g); break;
    case 1: DrawSpectrumPage(g); break;
    case 2: DrawDynamicsView(g); break;
    case 3: DrawStereoPage(g); break;
    case 5: DrawLoudnessView(g); break;
    default: DrawCorrelationPage(g); break;
  }

  // The meter column stands beside every page, so the TRIM faders are always where the wheel and drags act.
  DrawPlaybackMeters(g);
  DrawAutoSyncPanel(g);
}

// Paints from back to front: background, loop, waveform A, waveform B, time labels, cues, name
// chips and finally the play line. Layout 1 puts A above B in separate strips; the other layouts
// use one rectangle for both.
void MainView::DrawPlaybackView(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  const bool live = plug->LiveInput();
  const int layout = viewLayout[0];
  const VisibleSides shown = SidesShown(*this, 0);
  g.FillRect(kPlotFill, R(24, 212, 924, 674));
  const double T = TimelineSeconds();
  const ig::IRECT rectA = layout == 1 ? R(44, 288, 904, 436) : R(44, 310, 904, 620);
  const ig::IRECT rectB = layout == 1 ? R(44, 490, 904, 638) : R(44, 310, 904, 620);
  // Runs from 44 to 904 like the waveforms, the labels and the play line, so one time falls on the
  // same x in all of them.
  const Timeline timeline{R(44, 212, 904, 640), 0.0, T, 0.0};
  DrawLoopRegion(g, timeline);

  // Layer draws both waveforms over each other, so they are made more transparent and the lower
  // one shows through.
  const int alpha = layout == 2 ? 170 : 225;
  const PreparedFile* a = engine.reference.get();
  if (a && shown.a && !live)
    DrawPeakWaveform(g, painted.Next(), a->overviewMin, a->overviewMax,
                     a->source ? double(a->source->left.size()) / a->sampleRate : 0.0, 0.0, 0.0, T, rectA,
                     WithAlpha(ThemeA(), alpha), layout == 2);
  const PreparedFile* b = engine.SelectedFile();
  if (b && shown.b) {
    // The check for a negative selection comes first because the cast to size_t would turn -1 into
    // a huge index.
    const double offset = live || engine.selected < 0 ? 0.0 : engine.SourceOffset(size_t(engine.selected));
    DrawPeakWaveform(g, painted.Next(), b->overviewMin, b->overviewMax,
                     b->source ? double(b->source->left.size()) / b->sampleRate : 0.0, offset, 0.0, T, rectB,
                     WithAlpha(ThemeB(), alpha), layout == 2);
  }

  // Seven labels at sixths of the timeline: with T = 180 they are 30 s apart. The first and last
  // are aligned inwards so that their text stays within the plot.
  for (int i = 0; i <= 6; ++i) {
    const float x = 44.f + 860.f * float(i) / 6.f;
    const std::string label = TimelineLabel(T * i / 6.0);
    if (i == 0)
      g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Near), label.c_str(), R(x, 642, x + 50, 672));
    else if (i == 6)
      g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Far), label.c_str(), R(x - 50, 642, x, 672));
    else
      g.DrawText(Style(kFontLabel, 19.5f, kLightText, ig::EAlign::Center), label.c_str(), R(x - 50, 642, x + 50, 672));
  }
  DrawCueOverlay(g, timeline, timeline.rect.T + S(6));

  if (shown.a) {
    const std::string chip = live ? "A · DAW-Eingang (live)"
                             : a  ? "A · " + a->path.filename().string()
                                  : "A · keine Datei";
    DrawTextChip(g, ThemeA(), chip, R(56, 250, 696, 284));
  }
  if (b && shown.b) {
    // Dual puts the chip just above B's own strip. Otherwise it goes below A's chip, which ends at
    // 284, or takes that place at 250 when A is hidden.
    const float y = layout == 1 ? 452.f : shown.a ? 290.f : 250.f;
    DrawTextChip(g, ThemeB(), "B · " + b->path.filename().string(), R(56, y, 696, y + 34));
  }

  // The clamp holds the line at the plot's edge when the position lies outside the timeline.
  // Halfway gives 44 + 430 = 474.
  const double fraction = std::clamp(PlayerSeconds(*this) / T, 0.0, 1.0);
  const float x = X(44.f + 860.f * float(fraction));
  g.DrawLine(kBrightText, x, Y(218), x, Y(640), LineWidth(2));
}

// Draws only the part of the loop inside the visible span: with 0 to 100 s shown, a loop from 90
// to 120 is filled from 90 % to the right edge, where its end line then stands. The comparisons
// are negated so that NaN bounds also return early, and the span is tested before it divides.
void MainView::DrawLoopRegion(ig::IGraphics& g, const Timeline& timeline)
{
  const CompareEngine& engine = plug->Engine();
  const double end = timeline.start + timeline.span;
  if (!engine.loop || !(timeline.start < engine.loopEnd) || !(engine.loopStart < end) || !(timeline.span > 0.0)) return;
  const ig::IRECT& r = timeline.rect;
  const float x0 = std::max(r.L, r.L + float((engine.loopStart - timeline.start) / timeline.span) * r.W());
  const float x1 = std::min(r.R, r.L + float((engine.loopEnd - timeline.start) / timeline.span) * r.W());
  g.FillRect(WithAlpha(ThemeA(), 38), ig::IRECT(x0, r.T, x1, r.B));
  g.DrawLine(WithAlpha(ThemeA(), 160), x0, r.T, x0, r.B, LineWidth(1.5f));
  g.DrawLine(WithAlpha(ThemeA(), 160), x1, r.T, x1, r.B, LineWidth(1.5f));
}

// A null text selects the default message, which depends on whether side A is live.
void MainView::DrawWaitingMessage(ig::IGraphics& g, const ig::IRECT& rect, const char* text)
{
  const char* shown = text ? text
                      : plug->LiveInput() ? "Wartet auf Signal vom DAW-Eingang …"
                                          : "Wiedergabe starten, dann wird gemessen.";
  g.DrawText(Style(kFontLabel, 24, kHintText, ig::EAlign::Center), shown, rect);
}

// Passes straight on to StereoBandValue, so the view and other users of that function get the same
// figure.
float MainView::BandBalanceValue(bool widthMode, const BandEnergies& energies, int band)
{
  return StereoBandValue(widthMode, energies, band);
}

}  // namespace kelvara::ui
