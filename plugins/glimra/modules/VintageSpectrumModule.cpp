// The spectrum module in the vintage look: a 31-band third-octave LED display with hold LEDs, afterglow, tired
// LEDs, a dB scale, band labels, an LED-coloured readout and the vintage keyboard strip.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ModuleDrawers.h"
#include "PianoKeyboard.h"
#include "SpectrumCurveState.h"
#include "ViewDrawing.h"
#include "VintageKit.h"
#include "VintageSpectrum.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

// Columns sit at the ends and joints of 30 equal gaps, so band 0 is centred on the plot's left
// edge and band 30 on its right.
constexpr int kBands = 31;

NVGcolor Led(int colour, int alpha)
{
  const LedRgb c = LedColour(colour);
  return nvgRGBA(c.r, c.g, c.b, uint8_t(alpha));
}

}  // namespace

// Rounds to the nearest third-octave: 1000 Hz gives 3 x log2(50) = 16.93, so band 17, the column
// labelled 1K. Frequencies outside the scale land in the end bands.
int SpectrumBandOf(double f) { return std::clamp(int(std::lround(3.0 * std::log2(f / 20.0))), 0, kBands - 1); }

// The comparisons are strict, so a limit value belongs to the zone below it. With 10 LEDs, LED 4
// has its centre at 0.45 and is green, LED 5 at 0.55 is lime and LED 9 at 0.95 is red.
int LedZoneColour(double z)
{
  if (z > 0.86) return kLedRed;
  if (z > 0.74) return kLedAmber;
  if (z > 0.6) return kLedYellow;
  if (z > 0.46) return kLedLime;
  return kLedGreen;
}

// Clamped as a double before the cast, so a huge height cannot overflow the int. 300 px gives 37
// LEDs; a height that is not finite counts as 0 and gives 10.
int SpectrumLedsPerColumn(float plotHeight)
{
  const double d = std::isfinite(plotHeight) ? std::trunc(plotHeight / 8.0) : 0.0;
  return int(std::clamp(d, 10.0, 56.0));
}

void DrawVintageSpectrumModule(NVGcontext* vg, const ViewState& s, const ViewLayout& l)
{
  const ViewRect screen = DrawVintagePanel(vg, l.moduleFrame[0]);
  const ViewRect& P = l.spectrumPlot;
  const double range = std::isfinite(s.Param(6)) ? std::clamp(s.Param(6), 30.0, 160.0) : 90.0;
  // B is the dB value at the bottom of the display and S its span up to 0 dB. A range of 90 still
  // stops at -72, a range of 30 gives -30, so S stays within 30 to 72 and is a valid divisor.
  const double B = std::max(-72.0, -range), S = -B;
  const int channel = std::clamp(s.ParamInt(2), 0, 5);
  const bool peakHold = s.Param(7) >= 0.5;
  const double a4 = TuningA4(s.Param(10));
  const SpectrumCurveState* state = s.spectrumCurve;
  const size_t n = state ? state->display[0].size() : 0;

  const int d = SpectrumLedsPerColumn(P.h);
  // c is the pitch of an LED cell, k the LED's height and q the distance between columns. A 400 px
  // plot has 50 LEDs, so c is 8 and k is 4.8.
  const float c = P.h / float(d), k = std::max(0.6f * c, 2.0f), q = P.w / 30.0f;
  const float e = std::min(std::max(2.3f * c, 6.0f), 0.55f * q);

  // -1000 lies far below any B used here, so a band that receives no curve point ends with no lit
  // LED and no hold LED.
  double peak[kBands], hold[kBands];
  std::fill(peak, peak + kBands, -1000.0);
  std::fill(hold, hold + kBands, -1000.0);
  if (state && n > 1) {
    for (size_t j = 0; j < n; ++j) {
      // Curve points are spaced evenly in log frequency from 20 Hz to 20 kHz. This must match the
      // pointer's mapping further down; n > 1 keeps the divisor above zero.
      const int band = SpectrumBandOf(20.0 * std::pow(1000.0, double(j) / double(n - 1)));
      // A band shows its loudest point. The running maximum stays the first argument, so std::max
      // keeps it when a point is NaN.
      peak[band] = std::max(peak[band], double(state->display[0][j]));
      if (channel > 3 && state->display[1].size() > j) peak[band] = std::max(peak[band], double(state->display[1][j]));
      if (peakHold && state->hold.size() > j) hold[band] = std::max(hold[band], double(state->hold[j]));
    }
  }

  // Holds one value per LED, indexed i * d + j. The loop below sets lit LEDs to 1 and otherwise
  // only reads them, so no fading happens here.
  std::vector<float>& glow = GetLedAfterglow(vg, 1, kBands * d, s.nowSeconds);
  int tired[4][2];
  static constexpr double kTired[4][2] = {{0.07, 0.18}, {0.2, 0.42}, {0.52, 0.3}, {0.86, 0.12}};
  // Turns the fractions into a column and an LED index, so the four tired LEDs keep their relative
  // places when d changes. With d = 50 the first is column 2, LED 9.
  for (int r = 0; r < 4; ++r) {
    tired[r][0] = int(std::lroundf(float(30 * kTired[r][0])));
    tired[r][1] = int(std::lroundf(float((d - 1) * kTired[r][1])));
  }
  LedBatches batches;
  for (int i = 0; i < kBands; ++i) {
    // The keys depend on column and LED but not on time, which ties each LED's brightness
    // variation to its place.
    const uint32_t Kb = 0xC1CF3FC3u + uint32_t(i) * 0x85EBCA77u;
    // Number of lit LEDs from the bottom, rounded to nearest: -36 dB with B = -72 and d = 50 gives
    // 25.
    const int v = std::clamp(int(std::floor((peak[i] - B) / S * d + 0.5)), 0, d);
    // The hold LED is the top one of its own count, so it is an index and -1 means none.
    const int u = peakHold ? std::clamp(int(std::floor((hold[i] - B) / S * d + 0.5)), 0, d) - 1 : -1;
    const float X = P.x + float(i) * q - e / 2;
    if (v > 0) {
      const float Yt = P.y + P.h - float(v) * c;
      nvgBeginPath(vg);
      nvgRect(vg, X - 8, Yt - 8, e + 16, P.y + P.h - Yt + 16);
      // (v - 0.5) / d is the centre of the topmost lit LED, so the halo takes that LED's colour.
      // It is painted at once, while the LEDs wait in the batches and therefore land on top of it.
      nvgFillPaint(vg, nvgBoxGradient(vg, X, Yt, e, P.y + P.h - Yt, 2, 10, Led(LedZoneColour((v - 0.5) / d), 30),
                                      Led(kLedGreen, 0)));
      nvgFill(vg);
    }
    for (int j = 0; j < d; ++j) {
      const uint32_t Kl = 0x4823032Du - uint32_t(j) * 0x3D4D51C3u;
      double brightness = 1.0 - 0.03 * WearUnit(Kb ^ Kl ^ 0xB54CDA26u);
      for (int r = 0; r < 4; ++r)
        if (tired[r][0] == i && tired[r][1] == j)
          brightness *= 0.84 + 0.04 * WearUnit((0xC1CF3FC3u + uint32_t(r) * 0x85EBCA77u) ^ 0xDB727396u);
      // A hold LED is dimmed only where it stands clear of the lit bar.
      if (j == u && j >= v) brightness *= 0.9;
      const int colour = LedZoneColour((j + 0.5) / d);
      const ViewRect led{X, P.y + P.h - float(j + 1) * c + (c - k) / 2, e, k};
      float& a = glow[size_t(i * d + j)];
      if (j < v || j == u) {
        a = 1;
        // Brightness is reduced to steps 1 to 8, so a lit LED never rounds down to nothing: 8 x
        // 0.97 gives step 8, a tired LED at 0.86 gives step 7.
        batches.AddLit(colour, std::clamp(int(std::lroundf(float(8 * brightness))), 1, 8), led);
      } else if (a > 0.12f) {
        NoteAfterglowShown();
        batches.AddLit(colour, std::clamp(int(std::lroundf(float(8 * brightness * a * 0.85))), 1, 8), led);
      } else {
        batches.AddUnlit(colour, led);
      }
    }
  }
  nvgSave(vg);
  nvgIntersectScissor(vg, screen.x, screen.y, screen.w, screen.h);
  DrawLedBatches(batches, vg, 1, 1.2f);

  // Marks every 12 dB, using the same B and S as the columns. A bottom of -30 ends the marks at
  // -24.
  for (int L = 0; L >= B; L -= 12) {
    const float Y = P.y + P.h - float((L - B) / S) * P.h;
    nvgBeginPath(vg);
    nvgMoveTo(vg, P.x + P.w + q / 2 + 4, std::round(Y) + 0.5f);
    nvgLineTo(vg, P.x + P.w + q / 2 + 10, std::round(Y) + 0.5f);
    nvgStrokeColor(vg, Rgb(150, 144, 128, 150));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
    Text(vg, screen.x + screen.w - 8, Y, "Saira", 11, 0.5f, 2, Rgb(150, 144, 128, 190), std::to_string(L).c_str());
  }
  // Three columns make an octave, so the labels advance by three.
  static const struct {
    int column;
    const char* text;
  } kBandLabels[10] = {{2, "31.5"}, {5, "63"}, {8, "125"}, {11, "250"}, {14, "500"},
                       {17, "1K"},  {20, "2K"}, {23, "4K"}, {26, "8K"},  {29, "16K"}};
  for (const auto& b : kBandLabels)
    Text(vg, P.x + float(b.column) * q, P.y + P.h + 16, "Saira", 11, 1, 1, Rgb(214, 205, 182, 190), b.text);

  int hoveredNote = -1;
  const ViewRect& K = l.pianoKeys;
  const float px = s.pointerX, py = s.pointerY;
  const bool inside = s.pointerInPlot || s.hoveredModule >= 0;
  const bool overPlot = px >= P.x && px < P.x + P.w && py >= P.y && py < P.y + P.h;
  const bool overKeys = K.h > 0 && px >= K.x && px < K.x + K.w && py >= K.y && py < K.y + K.h;
  if (inside && state && n > 1 && P.w > 0 && (overPlot || overKeys)) {
    // The keyboard has its own rectangle, so the pointer is held to the plot's width before it
    // becomes a frequency.
    const float E = std::clamp(px, P.x, P.x + P.w);
    const double t = std::clamp((E - P.x) / P.w, 0.0f, 1.0f), f = 20.0 * std::pow(1000.0, t);
    const double m = NoteValue(f, a4);
    hoveredNote = int(std::lround(m));
    // Distance to the nearest note, within 50 cents either way: a note value of 69.6 shows note 70
    // and -40.
    const int cents = int(std::lround((m - hoveredNote) * 100));
    const size_t I = size_t(std::clamp(long(std::lroundf((E - P.x) / P.w * float(n - 1))), 0L, long(n - 1)));
    nvgBeginPath(vg);
    nvgMoveTo(vg, std::round(E) + 0.5f, P.y);
    nvgLineTo(vg, std::round(E) + 0.5f, K.h > 0 ? K.y : P.y + P.h);
    nvgStrokeColor(vg, Led(kLedAmber, 120));
    nvgStrokeWidth(vg, 1);
    nvgStroke(vg);
    char frequency[32], note[48], level[48];
    if (f >= 1000) std::snprintf(frequency, sizeof frequency, "%.2f KHZ", f / 1000);
    else std::snprintf(frequency, sizeof frequency, "%.0f HZ", f);
    std::snprintf(note, sizeof note, "%s %+d", FormatNoteName(hoveredNote).c_str(), cents);
    if (channel >= 4 && state->display[1].size() > I)
      std::snprintf(level, sizeof level, "%.1f / %.1f DB", double(state->display[0][I]), double(state->display[1][I]));
    else
      std::snprintf(level, sizeof level, "%.1f DB", double(state->display[0][I]));
    const float wa = glimra_draw::TextWidth(vg, "Rajdhani", 16, 1, frequency);
    const float wb = glimra_draw::TextWidth(vg, "Rajdhani", 16, 1, note);
    const float wc = glimra_draw::TextWidth(vg, "Rajdhani", 16, 1, level);
    // The paddings and gaps here must match the offsets of the three texts below.
    const float W = wa + 12 + 16 + wb + 16 + wc + 12;
    // The readout moves to the left of the cursor when it would run past the plot's right edge.
    const float bx = P.x + P.w < E + 12 + W ? E - 12 - W : E + 12;
    const float by = std::max(std::min(py - 44, P.y + P.h - 30), P.y);
    glimra_draw::FillRoundRect(vg, {bx - 2, by - 2, W + 4, 34}, 4, Rgb(0, 0, 0, 200));
    glimra_draw::FillRoundRect(vg, {bx, by, W, 30}, 3, Rgb(14, 12, 9, 240));
    Text(vg, bx + 12, by + 15, "Rajdhani", 16, 1, 0, Led(kLedAmber, 255), frequency);
    Text(vg, bx + 12 + wa + 16, by + 15, "Rajdhani", 16, 1, 0, Led(kLedYellow, 255), note);
    Text(vg, bx + 12 + wa + 16 + wb + 16, by + 15, "Rajdhani", 16, 1, 0, Led(kLedGreen, 255), level);
  }
  if (K.h > 0) DrawVintagePianoKeyboard(vg, P, K, a4, hoveredNote);
  // Ends the screen's clip before the wear and the keyboard toggle are drawn.
  nvgRestore(vg);
  DrawVintageWear(vg, screen, 7);
  DrawVintageKeyboardToggle(vg, l.pianoToggle, K.h > 0, s.hoverItem == 6);
}

}  // namespace glimra_modules
