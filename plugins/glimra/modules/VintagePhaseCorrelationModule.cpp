/*
 * Draws correlation per frequency band as a 31 by 21 LED matrix, with a bar for the overall
 * correlation beside it. Each column lights from the zero row 10 to its band's value, and a dim
 * red LED can mark the lowest value. LEDs are batched, fading ones come from the shared afterglow
 * array, and labels, side bar and wear are painted on top.
 */
#include <algorithm>
#include <cmath>

#include "ModuleDrawers.h"
#include "PhaseCorrelation.h"
#include "ViewDrawing.h"
#include "VintageKit.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

constexpr int kColumns = 31, kRows = 21;

double HashUnit(uint32_t x) { return double(WearHash(x) & 0xFFFFFFu) / 16777216.0; }

// A fixed brightness per LED (0.97..1), four weak ones further dimmed.
double LedVariation(int n, int r)
{
  // The hash depends only on column and row, so an LED keeps its brightness from frame to frame.
  double Y = 1 - 0.03 * HashUnit((0xC1CF3FC3u - uint32_t(n) * 0x7A143589u) ^ (0x4823032Du - uint32_t(r) * 0x3D4D51C3u) ^
                                 0xB54CDA26u);
  // Fractions of the matrix size: 0.07 and 0.18 select column 2, row 4.
  static constexpr double kWeak[4][2] = {{0.07, 0.18}, {0.20, 0.42}, {0.52, 0.30}, {0.86, 0.12}};
  for (uint32_t k = 0; k < 4; ++k)
    if (n == int(std::lround(kWeak[k][0] * 30)) && r == int(std::lround(kWeak[k][1] * 20)))
      Y *= 0.84 + 0.04 * HashUnit((0xC1CF3FC3u - k * 0x7A143589u) ^ 0xDB727396u);
  return Y;
}

}  // namespace

void DrawPhaseCorrelationVintage(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const LevelDisplayData& level)
{
  const ViewRect& F = l.moduleFrame[9];
  const ViewRect P = DrawVintagePanel(vg, F);
  const PhaseBandsGeometryResult geo = PhaseBandsGeometry(st, F, l.spectrumPlot);
  const ViewRect& plot = geo.plot;
  DrawVintageScreen(vg, {plot.x - 10, plot.y - 8, plot.w + 20, plot.h + 16});
  const float G = plot.h / kRows, Hl = std::max(0.6f * G, 2.0f), E = plot.w / kColumns, Wl = std::min(0.62f * E, 22.0f);
  std::vector<float>& A = GetLedAfterglow(vg, 3, kColumns * kRows, st.nowSeconds);
  const BandCorrelationDisplay* d = st.bandCorrelation;
  const bool valid = d && d->initialised, holds = std::clamp(st.ParamInt(60), 0, 3) != 0;
  LedBatches leds;
  for (int n = 0; n < kColumns; ++n) {
    // Without valid data c = -1 lights nothing, and g = 0 holds the remaining afterglow at step 1
    // until it runs out.
    int c = -1, k = 20;
    double g = 0;
    if (valid) {
      const ThirdOctaveBand band = ThirdOctaveOf(*d, n);
      // With holds off, e = 1 puts k at row 20, where the marker test below can't succeed.
      const double e = holds ? band.lowest : 1;
      c = std::clamp(int(std::lround((band.correlation + 1) * 0.5 * 20)), 0, 20);
      k = std::clamp(int(std::lround((e + 1) * 0.5 * 20)), 0, 20);
      g = 0.45 + 0.55 * PhaseLevelWeight(band.level, d->maxLevel);
    }
    for (int r = 0; r < kRows; ++r) {
      const ViewRect rect{plot.x + (float(n) + 0.5f) * E - Wl / 2, plot.y + plot.h - float(r + 1) * G + (G - Hl) / 2, Wl,
                          Hl};
      const int colour = r <= 8 ? kLedRed : r <= 11 ? kLedYellow : kLedGreen;
      // Both ends are included: a correlation of 0.5 lights rows 10 to 15, and 0 lights row 10
      // alone.
      const bool lit = c >= 0 && r >= std::min(c, 10) && r <= std::max(c, 10);
      double Y = LedVariation(n, r);
      float& glow = A[size_t(n * kRows + r)];
      // The marker appears only in the negative half and below the current value. It takes
      // precedence over afterglow, and the continue leaves the glow entry as it is.
      if (!lit && valid && r == k && k < 10 && k < c) {
        leds.AddLit(kLedRed, std::clamp(int(std::lround(Y * 0.35 * 8)), 1, 8), rect);
        continue;
      }
      // The end of the bar shows at full g, the rest at 80 %, so the current value stands out.
      Y *= r == c ? g : 0.8 * g;
      if (lit) {
        glow = 1;
        leds.AddLit(colour, LedStep(Y), rect);
      } else if (glow > 0.12f) {
        NoteAfterglowShown();
        leds.AddLit(colour, LedStep(0.85 * glow * Y), rect);
      } else {
        leds.AddUnlit(colour, rect);
      }
    }
  }
  nvgSave(vg);
  // Clipping to the panel keeps the LED halos from spilling over its edge.
  nvgIntersectScissor(vg, P.x, P.y, P.w, P.h);
  DrawLedBatches(leds, vg, 1, 1.2f);
  nvgRestore(vg);
  Text(vg, P.x + 16, P.y + 18, "Saira", 10, 2, 0, Rgb(150, 144, 128, 210), "PHASE CORRELATION  /  31 BAND");
  static constexpr const char* kRowLabels[3] = {"+1", "0", "-1"};
  for (int i = 0; i < 3; ++i)
    Text(vg, plot.x - 16, plot.y + (float(i * 10) + 0.5f) * G, "Saira", 13, 0, 2, Rgb(214, 205, 182, 160), kRowLabels[i]);
  const LedRgb green = LedColour(kLedGreen), red = LedColour(kLedRed);
  Text(vg, plot.x - 16, plot.y + 6.5f * G, "Saira", 9, 1, 2, Rgb(green.r, green.g, green.b, 150), "IN");
  Text(vg, plot.x - 16, plot.y + 14.5f * G, "Saira", 9, 1, 2, Rgb(red.r, red.g, red.b, 150), "OUT");
  static constexpr double kFrequencies[10] = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  static constexpr const char* kLabels[10] = {"31", "63", "125", "250", "500", "1K", "2K", "4K", "8K", "16K"};
  for (int i = 0; i < 10; ++i) {
    // A narrow plot drops every second label, leaving 31, 125, 500, 2K and 8K.
    if (plot.w < 420 && i % 2 == 1) continue;
    // Three columns per octave counted from 20 Hz, plus half a column: 1000 Hz gives about 17.4,
    // near the middle of column 17.
    Text(vg, plot.x + float(3 * std::log2(kFrequencies[i] / 20) + 0.5) * E, plot.y + plot.h + 18, "Saira", 10, 1, 1,
         Rgb(214, 205, 182, 170), kLabels[i]);
  }
  static constexpr const char* kSumLabels[3] = {"-1", "0", "+1"};
  DrawLedBar(vg, geo.sideMeter, level.correlation, level.correlationValid, true, "SUM", kSumLabels);
  DrawVintageWear(vg, P, 29);
}

}  // namespace glimra_modules
