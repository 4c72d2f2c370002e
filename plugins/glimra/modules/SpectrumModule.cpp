// The spectrum module in the modern look: grid, curves painted plain, by level or in visible light, peak hold,
// average overlay, hover readout, piano keyboard, legend and the AVG button.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "CurvePainting.h"
#include "ModuleDrawers.h"
#include "PianoKeyboard.h"
#include "SpectrumCurveState.h"
#include "ViewDrawing.h"
#include "shared/ui/DrawingHelpers.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

constexpr int kKind = 0;
constexpr int kClassicSkin = 5;
const NVGcolor kCaption = Rgb(88, 91, 97);

NVGcolor WithAlpha(NVGcolor c, float a)
{
  c.a = a;
  return c;
}

ByteRgb ToByteRgb(NVGcolor c)
{
  return {uint8_t(std::lround(c.r * 255)), uint8_t(std::lround(c.g * 255)), uint8_t(std::lround(c.b * 255))};
}

struct SpectrumScale {
  ViewRect plot;
  float top = 6, bottom = -90;
  float Y(double level) const
  {
    return plot.y + plot.h * (top - float(std::clamp(level, double(bottom), double(top)))) / (top - bottom);
  }
  float LevelAt(float y) const { return top - (top - bottom) * (y - plot.y) / plot.h; }
};

// The long-term average as a power mean over neighbouring points; -200 where no value qualifies.
std::vector<float> AveragedForDisplay(const std::vector<float>& average)
{
  const int n = int(average.size());
  const int D = n / 120 < 3 ? 2 : n / 120;
  std::vector<float> out(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    double sum = 0;
    int count = 0;
    for (int i = std::max(0, j - D); i <= std::min(j + D, n - 1); ++i)
      if (average[size_t(i)] > -200) {
        sum += std::pow(10.0, average[size_t(i)] / 10.0);
        ++count;
      }
    out[size_t(j)] = count ? float(10.0 * std::log10(sum / count)) : -200.0f;
  }
  return out;
}

struct LegendState {
  const ViewLayout& l;
  const ViewState& s;
  NVGcontext* vg;
  float cursor;
};

void DrawSpectrumLegendEntry(LegendState& g, int index, const char* label, NVGcolor colour, bool on,
                             bool visibleLight)
{
  const ViewRect& E = g.l.spectrumHeaderItems[index];
  const float baseline = g.l.spectrumHeaderY;
  NVGcontext* vg = g.vg;
  if (E.w > 0) {
    g.cursor = E.x + 8;
    if (g.s.hoverItem == 12 && g.s.hoverIndex == index) {
      glimra_draw::FillRoundRect(vg, E, 5, Rgb(255, 255, 255, 10));
      glimra_draw::StrokeRoundRect(vg, {E.x + 0.5f, E.y + 0.5f, E.w - 1, E.h - 1}, 4.5f, Rgb(62, 232, 242, 150), 1);
    }
  }
  nvgBeginPath(vg);
  nvgRoundedRect(vg, g.cursor, baseline - 1.5f, 16, 3, 1.5f);
  if (!on) {
    nvgFillColor(vg, Rgb(78, 81, 88));
  } else if (visibleLight) {
    const ByteRgb a = VisibleLightColour(60), b = VisibleLightColour(8000);
    nvgFillPaint(vg, nvgLinearGradient(vg, g.cursor, 0, g.cursor + 16, 0, nvgRGBA(a.r, a.g, a.b, 255),
                                       nvgRGBA(b.r, b.g, b.b, uint8_t(std::lround(colour.a * 255)))));
  } else {
    nvgFillColor(vg, colour);
  }
  nvgFill(vg);
  const float w = Text(vg, g.cursor + 26, baseline, "Saira", 13, 2.4f, 0, on ? Rgb(140, 143, 149) : Rgb(82, 85, 92),
                       label);
  g.cursor = E.w > 0 ? E.x + E.w + 14 : g.cursor + 26 + w + 30;
}

void DrawAverageButton(NVGcontext* vg, const ViewRect& r, bool on, bool hovered, ByteRgb accent)
{
  if (r.w <= 0) return;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, r.h / 2);
  NVGcolor text;
  if (on) {
    nvgFillColor(vg, Rgb(236, 242, 250, hovered ? 60 : 38));
    nvgFill(vg);
    nvgStrokeColor(vg, Rgb(240, 246, 255, hovered ? 230 : 170));
    text = Rgb(245, 249, 255);
  } else {
    nvgFillColor(vg, Rgb(255, 255, 255, hovered ? 16 : 7));
    nvgFill(vg);
    nvgStrokeColor(vg, hovered ? Rgb(accent.r, accent.g, accent.b, 200) : Rgb(150, 153, 158, 70));
    text = Rgb(190, 193, 198, hovered ? 230 : 150);
  }
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  Text(vg, r.x + r.w / 2, r.y + r.h / 2 + 0.5f, "Saira", 11, 2, 1, text, "AVG");
}

}  // namespace

void DrawSpectrumModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect& F = l.moduleFrame[kKind];
  const ViewRect& P = l.spectrumPlot;
  glimra_draw::DrawModulePanel(vg, F);
  const ColourSettings& colours = CurrentModuleColours();
  const NVGcolor C[5] = {PaletteColour(s, kKind, 0), PaletteColour(s, kKind, 1), PaletteColour(s, kKind, 2),
                         PaletteColour(s, kKind, 3), PaletteColour(s, kKind, 4)};
  SpectrumScale sc;
  sc.plot = P;
  const double range = std::isfinite(s.Param(6)) ? std::clamp(s.Param(6), 30.0, 160.0) : 90.0;
  sc.bottom = -float(range);
  const int channel = std::clamp(s.ParamInt(2), 0, 5);
  const int hidden = std::clamp(s.ParamInt(56), 0, 3);
  const bool peakHold = s.Param(7) >= 0.5;
  const double a4 = TuningA4(s.Param(10));
  const float g = 0.9f * float(std::clamp(s.ParamInt(11), 0, 2));
  const bool average = std::clamp(s.ParamInt(40), 0, 3) >= 1;
  const float fill = float(std::clamp(s.Param(47) / 100.0, 0.0, 1.0));
  const bool classic = std::clamp(int(colours.moduleTheme[kKind]), 0, 5) == kClassicSkin;
  const bool visibleLight = std::clamp(s.ParamInt(42), 0, 1) == 1;
  const bool levelColours = !visibleLight && (s.Param(48) != 0 || classic);
  const int curves = channel >= 4 ? 2 : 1;

  nvgSave(vg);
  nvgIntersectScissor(vg, F.x, F.y, F.w, F.h);
  if (P.w > 0 && P.h > 0) {
    nvgStrokeWidth(vg, 1);
    for (double d : {10.0, 100.0, 1000.0, 10000.0})
      for (int i = 1; i <= 9; ++i) {
        const double f = d * i;
        if (f < 20 || f > 20000) continue;
        const float X = std::round(FrequencyX(f, P.x, P.w)) + 0.5f;
        nvgBeginPath(vg);
        nvgMoveTo(vg, X, P.y);
        nvgLineTo(vg, X, P.y + P.h);
        nvgStrokeColor(vg, WithAlpha(C[4], (i == 1 ? 20 : 8) / 255.0f));
        nvgStroke(vg);
      }
    const int step = 6 - sc.bottom > 100 ? 24 : 12;
    const ViewRect& T = l.pianoToggle;
    for (int L = 0; L >= sc.bottom; L -= step) {
      const float Y = std::round(sc.Y(L)) + 0.5f;
      nvgBeginPath(vg);
      nvgMoveTo(vg, P.x, Y);
      nvgLineTo(vg, P.x + P.w, Y);
      nvgStrokeColor(vg, WithAlpha(C[4], (L == 0 ? 24 : 10) / 255.0f));
      nvgStroke(vg);
      if (Y >= T.y - 8 && Y <= T.y + T.h + 8) continue;
      Text(vg, P.x + P.w + 40, Y, "Saira", 12, 0.5f, 2, kCaption, std::to_string(L).c_str());
    }
    static const struct {
      double f;
      const char* text;
    } kLabels[9] = {{50, "50"},   {100, "100"}, {200, "200"},   {500, "500"},  {1000, "1K"},
                    {2000, "2K"}, {5000, "5K"}, {10000, "10K"}, {20000, "20K"}};
    for (const auto& k : kLabels) Text(vg, FrequencyX(k.f, P.x, P.w), P.y + P.h + 15, "Saira", 12, 1, 1, kCaption, k.text);
  }

  const SpectrumCurveState* state = s.spectrumCurve;
  const size_t n = state ? state->display[0].size() : 0;
  const bool haveCurves = state && n >= 2 && P.w > 0 && P.h > 0;
  CurvePoints curve[2], holdPoints, averagePoints;
  if (haveCurves) {
    std::vector<float> weights(n);
    for (size_t j = 0; j < n; ++j) {
      const double t = double(j) / double(n - 1), f = 20.0 * std::pow(1000.0, t);
      weights[j] = float(1.0 - 0.65 * std::clamp(std::log(f / 150.0) / std::log(4.0), 0.0, 1.0));
    }
    for (int i = 0; i < curves; ++i)
      if (!(hidden & (1 << i)) && state->display[i].size() >= n)
        curve[i] = SmoothCurvePoints(weights, LevelsToCurvePoints(n, P, sc.bottom, sc.top, state->display[i].data()));
    if (peakHold && state->hold.size() >= n)
      holdPoints = SmoothCurvePoints(weights, LevelsToCurvePoints(n, P, sc.bottom, sc.top, state->hold.data()));
    if (average && state->average.size() == n) {
      const std::vector<float> v = AveragedForDisplay(state->average);
      averagePoints = LevelsToCurvePoints(n, P, sc.bottom, sc.top, v.data());
    }
  }

  const ViewRect paint{P.x - 6, P.y - 6, P.w + 12, P.h + 6};
  nvgSave(vg);
  nvgIntersectScissor(vg, paint.x, paint.y, paint.w, paint.h);
  if (!curve[0].empty() || !curve[1].empty() || !holdPoints.empty()) {
    const CurvePoints& fillCurve = !curve[0].empty() ? curve[0] : curve[1];
    if (visibleLight) {
      PaintCurveVisibleLight(vg, paint, P, fillCurve, std::min(1.68f * fill, 1.0f), false, 0);
      nvgLineJoin(vg, NVG_ROUND);
      nvgLineCap(vg, NVG_ROUND);
      StrokeCurveWithGlow(vg, holdPoints, Rgb(220, 224, 232), Rgb(220, 224, 232, 150), 1, 0);
      for (int i = 1; i >= 0; --i) {
        if (curve[i].empty()) continue;
        if (g > 0) PaintCurveVisibleLight(vg, paint, P, curve[i], 0.16f * g, true, 5);
        PaintCurveVisibleLight(vg, paint, P, curve[i], i == 0 ? 1.0f : 0.6f, true, i == 0 ? 1.6f : 1.3f);
      }
    } else if (levelColours) {
      static constexpr double kClassicStops[10] = {-2, -6, -10, -12, -20, -30, -50, -60, -70, -80};
      static constexpr double kStops[8] = {-10, -15, -30, -40, -50, -60, -70, -80};
      const double anchor = (state ? state->meanLevel : -60.0) + 33;
      const float aTop = std::min(0.9f * fill + 0.18f, 0.95f), Yt = sc.Y(-10), Yb = P.y + P.h;
      std::vector<GradientStop> fillStops, lineStops;
      for (int i = 0; i < (classic ? 10 : 8); ++i) {
        const double stop = classic ? kClassicStops[i] : kStops[i];
        const float Y = sc.Y(anchor + stop);
        if (Y > Yb || (!fillStops.empty() && !(Y > fillStops.back().y))) continue;
        const NVGcolor K = SpectrumLevelColour(stop, C[0], classic);
        const float a = Y <= Yt ? aTop : Y >= Yb ? 0.0f : aTop * std::pow((Yb - Y) / (Yb - Yt), 0.75f);
        fillStops.push_back({Y, WithAlpha(K, a)});
        lineStops.push_back({Y, WithAlpha(K, 1)});
      }
      if (!fillStops.empty() && fillStops.back().y < Yb)
        fillStops.push_back({Yb, WithAlpha(SpectrumLevelColour(sc.bottom - anchor, C[0], classic), 0)});
      if (!fillStops.empty()) PaintCurveByLevelBands(vg, paint, fillStops, fillCurve, P, false, 0);
      nvgLineJoin(vg, NVG_ROUND);
      nvgLineCap(vg, NVG_ROUND);
      StrokeCurveWithGlow(vg, holdPoints, WithAlpha(C[2], 200 / 255.0f), C[2], 1, 0.5f * g);
      for (int i = 1; i >= 0; --i) {
        if (curve[i].empty()) continue;
        auto withAlpha = [&](float a) {
          std::vector<GradientStop> stops = lineStops;
          for (GradientStop& st : stops) st.colour.a = a;
          return stops;
        };
        if (g > 0) {
          PaintCurveByLevelBands(vg, paint, withAlpha(0.08f * g), curve[i], P, true, 8);
          PaintCurveByLevelBands(vg, paint, withAlpha(0.18f * g), curve[i], P, true, 4);
        }
        PaintCurveByLevelBands(vg, paint, withAlpha(i == 0 ? 1.0f : 0.6f), curve[i], P, true, i == 0 ? 1.5f : 1.3f);
      }
    } else {
      if (!fillCurve.empty()) {
        nvgBeginPath(vg);
        AddSmoothCurvePath(vg, fillCurve);
        nvgLineTo(vg, P.x + P.w, P.y + P.h);
        nvgLineTo(vg, P.x, P.y + P.h);
        nvgClosePath(vg);
        const float top = float(std::lround(std::min(220 * fill, 235.0f)));
        const float bottom = float(std::lround(std::max(fill - 0.25f, 0.0f) * 200));
        nvgFillPaint(vg, nvgLinearGradient(vg, 0, sc.Y(-10), 0, P.y + P.h, WithAlpha(C[0], top / 255),
                                           WithAlpha(C[0], bottom / 255)));
        nvgFill(vg);
      }
      for (int i = 1; i >= 0; --i)
        StrokeCurveWithGlow(vg, curve[i], WithAlpha(C[i], 1), C[3], i == 0 ? 1.4f : 1.3f, (i == 0 ? 0.9f : 0.7f) * g);
      StrokeCurveWithGlow(vg, holdPoints, WithAlpha(C[2], 200 / 255.0f), C[2], 1, 0.5f * g);
    }
  }
  if (!averagePoints.empty()) {
    nvgBeginPath(vg);
    nvgRect(vg, paint.x, paint.y, paint.w, paint.h);
    nvgFillColor(vg, Rgb(16, 17, 20, 175));
    nvgFill(vg);
    nvgBeginPath(vg);
    AddSmoothCurvePath(vg, averagePoints);
    nvgLineTo(vg, P.x + P.w, P.y + P.h);
    nvgLineTo(vg, P.x, P.y + P.h);
    nvgClosePath(vg);
    nvgFillPaint(vg, nvgLinearGradient(vg, 0, sc.Y(-10), 0, P.y + P.h, Rgb(226, 230, 236, 190), Rgb(150, 156, 164, 120)));
    nvgFill(vg);
    nvgLineJoin(vg, NVG_ROUND);
    nvgLineCap(vg, NVG_ROUND);
    for (const auto& [colour, width] : {std::pair{Rgb(8, 9, 11, 150), 4.4f}, std::pair{Rgb(246, 248, 250, 240), 2.4f}}) {
      nvgBeginPath(vg);
      AddSmoothCurvePath(vg, averagePoints);
      nvgStrokeColor(vg, colour);
      nvgStrokeWidth(vg, width);
      nvgStroke(vg);
    }
  }
  nvgRestore(vg);

  int hoveredNote = -1;
  const float px = s.pointerX, py = s.pointerY;
  const bool inside = s.pointerInPlot || s.hoveredModule >= 0;
  if (inside && haveCurves && px >= P.x && px < P.x + P.w && py >= P.y && py < P.y + P.h) {
    const double t = std::clamp((px - P.x) / P.w, 0.0f, 1.0f), f = 20.0 * std::pow(1000.0, t);
    const double m = NoteValue(f, a4);
    hoveredNote = int(std::lround(m));
    const int cents = int(std::lround((m - hoveredNote) * 100));
    const float bottom = l.pianoKeys.h > 0 ? l.pianoKeys.y + l.pianoKeys.h : P.y + P.h;
    nvgStrokeWidth(vg, 1);
    nvgStrokeColor(vg, Rgb(255, 255, 255, 70));
    nvgBeginPath(vg);
    nvgMoveTo(vg, std::round(px) + 0.5f, py);
    nvgLineTo(vg, std::round(px) + 0.5f, bottom);
    nvgMoveTo(vg, px, std::round(py) + 0.5f);
    nvgLineTo(vg, P.x + P.w + 2, std::round(py) + 0.5f);
    nvgStroke(vg);
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", double(sc.LevelAt(py)));
    const float tw = glimra_draw::TextWidth(vg, "Rajdhani", 12.5f, 0.3f, text) + 10;
    const ViewRect tag{P.x + P.w + 41 - tw, std::round(py) - 9, tw, 18};
    glimra_draw::FillRoundRect(vg, tag, 4, Rgb(16, 17, 20, 240));
    glimra_draw::StrokeRoundRect(vg, tag, 4, Rgb(245, 247, 250, 150), 1);
    Text(vg, tag.x + tag.w - 5, tag.y + 9.5f, "Rajdhani", 12.5f, 0.3f, 2, Rgb(240, 241, 243), text);
    kelvara::ui::DrawGlowDot(vg, px, py, 4, Rgb(245, 247, 250), true);

    char frequency[32], note[48], level[32];
    if (f < 1000) std::snprintf(frequency, sizeof frequency, "%.0f Hz", f);
    else std::snprintf(frequency, sizeof frequency, "%.2f kHz", f / 1000);
    std::snprintf(note, sizeof note, "%s %+d", FormatNoteName(hoveredNote).c_str(), cents);
    std::snprintf(level, sizeof level, "%.1f dB", double(sc.LevelAt(py)));
    const float w1 = glimra_draw::TextWidth(vg, "Rajdhani", 14, 0.6f, frequency);
    const float w2 = glimra_draw::TextWidth(vg, "Saira", 12, 0.8f, note);
    const float w3 = glimra_draw::TextWidth(vg, "Rajdhani", 14, 0.6f, level);
    const float W = w1 + 10 + 10 + w2 + 12 + w3 + 10;
    const float bx = px + 12 + W > P.x + P.w ? px - 12 - W : px + 12;
    const float by = std::clamp(py - 13, P.y, P.y + P.h - 26);
    glimra_draw::FillRoundRect(vg, {bx, by, W, 26}, 6, Rgb(16, 17, 20, 225));
    glimra_draw::StrokeRoundRect(vg, {bx, by, W, 26}, 6, Rgb(70, 73, 78), 1);
    Text(vg, bx + 10, by + 13.5f, "Rajdhani", 14, 0.6f, 0, Rgb(214, 216, 220), frequency);
    Text(vg, bx + 20 + w1, by + 13.5f, "Saira", 12, 0.8f, 0, Rgb(255, 183, 74), note);
    Text(vg, bx + 32 + w1 + w2, by + 13.5f, "Rajdhani", 14, 0.6f, 0, Rgb(214, 216, 220), level);
  }
  nvgRestore(vg);

  const ByteRgb accent = ToByteRgb(C[0]);
  if (l.pianoKeys.h > 0) DrawPianoKeyboard(vg, P, l.pianoKeys, a4, hoveredNote, accent);
  DrawKeyboardToggle(vg, l.pianoToggle, l.pianoKeys.h > 0, s.hoverItem == 6, accent);
  DrawAverageButton(vg, l.averageToggle, average, s.hoverItem == 7, accent);

  static const char* const kLabels[6][2] = {{"LEFT", ""},  {"RIGHT", ""}, {"MID", ""},
                                            {"SIDE", ""},  {"LEFT", "RIGHT"}, {"MID", "SIDE"}};
  LegendState legend{l, s, vg, F.x + 27};
  for (int i = 0; i < curves; ++i) {
    const bool on = !(hidden & (1 << i));
    if (visibleLight) DrawSpectrumLegendEntry(legend, i, kLabels[channel][i], Rgb(255, 255, 255, i == 0 ? 255 : 150), on, true);
    else DrawSpectrumLegendEntry(legend, i, kLabels[channel][i], WithAlpha(C[i], 1), on, false);
  }
  DrawSpectrumLegendEntry(legend, 2, "PEAK HOLD", visibleLight ? Rgb(220, 224, 232, 150) : WithAlpha(C[2], 1), peakHold,
                          false);
  if (peakHold) {
    const float R = (l.averageToggle.w > 0 ? l.averageToggle.x : FirstHeaderButtonX(l, kKind)) - 14;
    const float tw = glimra_draw::TextWidth(vg, "Saira", 11, 2, "DOUBLE-CLICK RESETS HOLD");
    if (R > legend.cursor + tw) Text(vg, R, l.spectrumHeaderY, "Saira", 11, 2, 2, kCaption, "DOUBLE-CLICK RESETS HOLD");
  }
}

}  // namespace glimra_modules
