// The listening filter's row of controls, its band strip over the frequency plots, and the plot helpers the
// frequency views share.
#include <cmath>

#include "Duovex.h"
#include "MainView.h"

namespace kelvara::ui {

namespace {
// Indexed by the filter's band number, 0 to 5 from low to high; a negative band means that none is
// chosen, so check before indexing.
const char* const kBandNames[6] = {"Sub", "Bass", "Low Mid", "Mid", "High Mid", "High"};
}

// Passes new settings to the engine and then reads the edges back from it, so the analysis splits
// its bands where the engine does. In the opposite order the analysis would receive the previous
// edges.
void MainView::SetFilterAndEdges(const ListeningFilterSettings& settings)
{
  plug->Engine().SetListeningFilter(settings);
  plug->Analysis().settings.edges = plug->Engine().filter.edges;
}

// The buttons' actions copy the engine's filter when they run, not when they are drawn, then
// change their own field and hand the whole set to SetFilterAndEdges. Settings changed in between
// are thus kept.
void MainView::DrawFilterPanel(ig::IGraphics& g)
{
  CompareEngine& engine = plug->Engine();
  const ListeningFilterSettings& f = engine.filter;
  g.DrawText(Style(kFontLabelBold, 19.5f, kIconLine), "H\u00D6RFILTER", R(30, 640, 150, 674));
  DrawSegmentedSelector(g, 150, 640, 34, {{"Full", 70}, {"Solo", 76}, {"Mute", 80}, {"Spot", 74}}, f.mode,
                        [this](int k) {
                          ListeningFilterSettings s = plug->Engine().filter;
                          s.mode = k;
                          // Solo and Mute act on a band, so if none has been chosen yet they start
                          // with band 1, Bass.
                          if ((k == 1 || k == 2) && s.band < 0) s.band = 1;
                          SetFilterAndEdges(s);
                        },
                        true);
  DrawToggleButton(g, R(460, 640, 596, 674), FormatNumber("%.0f dB/Okt", double(f.slope)).c_str(),
                   [this] {
                     ListeningFilterSettings s = plug->Engine().filter;
                     // Steps 12, 24, 36, 48 and back to 12; an unexpected value also leads to 12.
                     s.slope = s.slope == 12 ? 24 : s.slope == 24 ? 36 : s.slope == 36 ? 48 : 12;
                     SetFilterAndEdges(s);
                   },
                   false);
  const ig::IRECT presets = R(604, 640, 724, 674);
  DrawToggleButton(g, presets, "Presets", [this, presets] { ShowFilterPresetMenu(presets); }, false);
  std::string caption = "ganzes Spektrum";
  if (f.mode == 3) {
    // The spot reaches an octave to either side: 1000 Hz reads 500–2.0k Hz.
    caption = "Spot " + FormatFrequency(f.frequency / 2) + "\u2013" + FormatFrequency(2 * f.frequency) + " Hz";
  } else if ((f.mode == 1 || f.mode == 2) && f.band >= 0 && f.band <= 5) {
    double low = 0.0, high = 0.0;
    FilterBandEdges(f, engine.sampleRate, low, high);
    // The printed limits stay within 20 Hz and 20 kHz even if the outer bands reach further.
    caption = std::string(f.mode == 1 ? "Solo " : "Mute ") + kBandNames[f.band] + " " +
              FormatFrequency(std::max(low, 20.0)) + "\u2013" + FormatFrequency(std::min(high, 20000.0)) + " Hz";
  }
  DrawFittedText(g, Style(kFontLabel, 19.5f, FilterIsOn(f) ? ThemeA() : kHintText), caption, R(734, 640, 924, 674));
}

// Lays the filter over a frequency plot and makes it clickable there. Mode 0 adds nothing. Spot
// shades its range and takes clicks across the panel; Solo and Mute show the six bands with their
// names, the S and M boxes and the edges that can be dragged.
void MainView::DrawFilterBands(ig::IGraphics& g, const ig::IRECT& panel)
{
  CompareEngine& engine = plug->Engine();
  const ListeningFilterSettings f = engine.filter;
  const float l = panel.L, t = panel.T, r = panel.R, b = panel.B;
  const auto x = [&](double hz) { return FrequencyToX(panel, hz); };
  const float s = scale;
  if (f.mode == 3) {
    const double F = f.frequency;
    g.FillRect(WithAlpha(ThemeA(), 34), ig::IRECT(x(F / 2), t, x(2 * F), b));
    g.DrawLine(WithAlpha(ThemeA(), 200), x(F), t, x(F), b, LineWidth(1.5f));
    g.DrawText(Style(kFontLabelBold, 19.5f, ThemeA(), ig::EAlign::Center), ("Spot " + FormatFrequency(F) + " Hz").c_str(),
               ig::IRECT(x(F) - 90 * s, t + 4 * s, x(F) + 90 * s, t + 32 * s));
  } else if (f.mode == 1 || f.mode == 2) {
    for (int i = 0; i < 6; ++i) {
      // FilterBandEdges reads the band from the settings, so each band's limits are asked for with
      // a copy in which only that field differs.
      ListeningFilterSettings band = f;
      band.band = i;
      double low = 0.0, high = 0.0;
      FilterBandEdges(band, engine.sampleRate, low, high);
      const float lo = x(low), hi = x(high);
      const bool chosen = f.band == i;
      const ig::IRECT area(lo, t, hi, b);
      // Solo tints the chosen band and darkens the others, Mute darkens only the chosen one. While
      // Solo has no band, nothing is darkened.
      if (chosen && f.mode == 1) {
        g.FillRect(WithAlpha(ThemeA(), 30), area);
      } else if (chosen) {
        g.FillRect(Colour(255, 255, 255, 10), area);
        g.FillRect(Colour(0, 0, 0, 110), area);
      } else if (f.mode == 1 && f.band >= 0) {
        g.FillRect(Colour(0, 0, 0, 70), area);
      }
      const ig::IText nameStyle = chosen ? Style(kFontLabelBold, 17.5f, kBrightText, ig::EAlign::Center)
                                         : Style(kFontLabel, 17.5f, kHintText, ig::EAlign::Center);
      const ig::IRECT nameRect(lo + 2 * s, t + 4 * s, hi - 2 * s, t + 30 * s);
      g.DrawText(nameStyle, FitText(g, nameStyle, kBandNames[i], nameRect.W()).c_str(), nameRect);
      // Registered before the S and M boxes and the edge handles, which lie over the same area.
      BindAction(*this, area, [this, i] {
        ListeningFilterSettings next = plug->Engine().filter;
        next.band = i;
        SetFilterAndEdges(next);
      });
      // The pair of boxes is at most 150 units wide and left out when 60 or less remain. At scale
      // 1, a band 100 wide gets two boxes of 47, while one of 66 gets none.
      const float w = std::min(hi - lo - 6 * s, 150 * s);
      if (chosen && w > 60 * s) {
        const float c = 0.5f * (lo + hi);
        const ig::IRECT sBox(c - w / 2, t + 34 * s, c, t + 64 * s), mBox(c, t + 34 * s, c + w / 2, t + 64 * s);
        g.FillRect(f.mode == 1 ? ThemeA() : kSegmentFill, sBox);
        g.FillRect(f.mode == 2 ? ThemeB() : kSegmentFill, mBox);
        g.DrawRect(kFrameLine, sBox, LineWidth(1));
        g.DrawRect(kFrameLine, mBox, LineWidth(1));
        g.DrawText(Style(kFontLabelBold, 16.5f, f.mode == 1 ? kTextOnAccent : kLightText, ig::EAlign::Center), "S", sBox);
        g.DrawText(Style(kFontLabelBold, 16.5f, f.mode == 2 ? Colour(42, 19, 0) : kLightText, ig::EAlign::Center), "M",
                   mBox);
        for (int mode : {1, 2})
          BindAction(*this, mode == 1 ? sBox : mBox, [this, mode] {
            ListeningFilterSettings next = plug->Engine().filter;
            // Only the mode changes, since the boxes stand in the band that is already chosen.
            next.mode = mode;
            SetFilterAndEdges(next);
          });
      }
    }
    // Six bands meet at five edges. They are drawn after the bands so that no later band's shading
    // covers a line or handle.
    for (int j = 0; j < 5; ++j) {
      const float ex = x(f.edges[size_t(j)]);
      g.DrawDottedLine(Colour(200, 210, 218, 170), ex, t, ex, b, LineWidth(1.2f), 5 * s);
      g.FillCircle(Colour(200, 210, 218), ex, b - 14 * s, 7 * s);
      g.DrawText(Style(kFontLabel, 15.5f, kLightText, ig::EAlign::Center), FormatFrequency(f.edges[size_t(j)]).c_str(),
                 ig::IRECT(ex - 40 * s, b - 50 * s, ex + 40 * s, b - 26 * s));
      // The handle is 20 units wide, and it starts at t + 66 because the S and M boxes end at t +
      // 64; higher up it would overlap them.
      AddHitRegion(ig::IRECT(ex - 10 * s, t + 66 * s, ex + 10 * s, b), [this, j, panel](float px, float, const ig::IMouseMod& mod) {
        if (mod.R) return;
        // The press only notes the edge, the panel and the position; no edge has moved yet.
        drag.mode = kDragBandEdge;
        drag.target = j;
        drag.area = panel;
        drag.startPos = drag.lastX = px;
      });
    }
  }
  if (f.mode == 3) {
    AddHitRegion(panel, [this, l, r](float px, float, const ig::IMouseMod& mod) {
      if (mod.R) return;
      // A panel without width gives 0 here instead of a division by zero.
      const double a = r > l ? std::clamp(double(px - l) / double(r - l), 0.0, 1.0) : 0.0;
      ListeningFilterSettings next = plug->Engine().filter;
      // Spreads 20 Hz to 20 kHz logarithmically over the panel: the middle, a = 0.5, gives about
      // 632 Hz. The clamp keeps the centre between 40 and 16000 Hz, so the spot's lower limit
      // never falls below 20 Hz.
      next.frequency = std::clamp(20.0 * std::pow(1000.0, a), 40.0, 16000.0);
      SetFilterAndEdges(next);
    });
  }
}

// The lines follow rect, but the labels have a fixed height from Y(608) to Y(636). With stacked
// panels, only one should ask for labels, or they are printed on top of each other.
void MainView::DrawFrequencyAxis(ig::IGraphics& g, const ig::IRECT& rect, bool labels)
{
  static const double kFrequencies[10] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
  for (int i = 0; i < 10; ++i) {
    const float x = FrequencyToX(rect, kFrequencies[i]);
    g.DrawLine(kGridLine, x, rect.T, x, rect.B, LineWidth(1));
    if (!labels) continue;
    const ig::EAlign align = i == 0 ? ig::EAlign::Near : i == 9 ? ig::EAlign::Far : ig::EAlign::Center;
    const ig::IRECT box = i == 0 ? ig::IRECT(x, Y(608), x + S(40), Y(636))
                          : i == 9 ? ig::IRECT(x - S(40), Y(608), x, Y(636))
                                   : ig::IRECT(x - S(40), Y(608), x + S(40), Y(636));
    g.DrawText(Style(kFontLabel, 19.5f, kLightText, align), FormatFrequency(kFrequencies[i]).c_str(), box);
  }
}

// Gives the plot areas of a view with the side each shows: 0 and 1 when the layout splits it, 2
// for a single panel. With top 270 and height 336, the split panels span 270 to 433 and 443 to
// 606. An index outside 0 to 5 gets the single panel.
std::vector<PlotPanel> MainView::PlotPanels(int viewIndex, float top, float height) const
{
  if (viewIndex >= 0 && viewIndex < 6 && viewLayout[size_t(viewIndex)] == 1) {
    const float e = (height - 10.f) / 2.f;
    return {{R(84, top, 916, top + e), 0}, {R(84, top + e + 10, 916, top + height), 1}};
  }
  return {{R(84, top, 916, top + height), 2}};
}

void MainView::DrawSpectrumCurve(PaintedLayer& layer, const ig::IRECT& rect, const MixAnalysis& record,
                                 const std::function<float(int)>& value, float topValue, float bottomValue,
                                 const ig::IColor& colour, float width, bool fill)
{
  const auto& centres = record.BandCentres();
  const float range = topValue - bottomValue;
  // Equal limits would make the scaling below divide by zero.
  if (range == 0.f) return;
  // Runs of consecutive finite values, each a polyline.
  std::vector<ViewPoints> runs(1);
  for (size_t i = 0; i < centres.size(); ++i) {
    const float v = value(int(i));
    if (!std::isfinite(v)) {
      // A new run starts only if the last one holds points, so several missing values in a row
      // leave one gap and no empty runs between the curves.
      if (!runs.back().empty()) runs.emplace_back();
      continue;
    }
    runs.back().push_back(
        {FrequencyToX(rect, centres[i]), std::clamp(rect.T + (topValue - v) / range * rect.H(), rect.T, rect.B)});
  }
  // Mixes 40 parts of the curve's colour with 215 of a dark tone into an opaque fill: a red of 255
  // becomes 52.
  const ig::IColor filled = Colour((40 * colour.R + 215 * 15) / 255, (40 * colour.G + 215 * 25) / 255,
                                (40 * colour.B + 215 * 34) / 255);
  // The fills of all runs come before the first stroke, so that no fill covers a line.
  if (fill)
    for (const ViewPoints& run : runs) layer.FillBelow(run, rect.B, filled);
  // A run of one point has no segment to draw, so a lone value between two gaps gets no line.
  for (const ViewPoints& run : runs)
    if (run.size() > 1) layer.Stroke(run, width * scale, colour);
}

void MainView::DrawTextButton(ig::IGraphics& g, const ig::IRECT& rect, const char* caption,
                              std::function<void()> action, bool enabled)
{
  g.FillRoundRect(kSegmentFill, rect, S(6));
  g.DrawRoundRect(kFrameLine, rect, S(6), LineWidth(1));
  g.DrawText(Style(kFontLabel, 24, enabled ? kLightText : kDimText, ig::EAlign::Center), caption, rect);
  // A disabled button is drawn dim and registers no action.
  if (enabled) BindAction(*this, rect, std::move(action));
}

// The on flag only sets the look; the action is bound either way and has to change the state
// itself, which the next drawing then passes in.
void MainView::DrawToggleButton(ig::IGraphics& g, const ig::IRECT& rect, const char* caption,
                                std::function<void()> action, bool on)
{
  DrawButtonFrame(g, rect, on, WithAlpha(ThemeA(), 70));
  g.DrawText(Style(kFontLabel, 24, on ? ThemeA() : kLightText, ig::EAlign::Center), caption, rect);
  BindAction(*this, rect, std::move(action));
}

}  // namespace kelvara::ui
