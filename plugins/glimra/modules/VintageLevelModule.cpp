/*
 * Draws the level module: an RMS and a peak LED strip for each of two channels, a dB scale, three
 * numeric readouts and a reset button. The geometry comes as a wide or a tall layout, and nearly
 * every position is chosen between the two. Both channels put their LEDs into one batch, which is
 * painted after both bar screens, while a glow array per channel carries fading LEDs from frame to
 * frame.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "HitTest.h"
#include "LevelMeter.h"
#include "ModuleDrawers.h"
#include "ViewDrawing.h"
#include "VintageKit.h"

namespace glimra_modules {

using glimra_draw::Rgb;
using glimra_draw::Text;

namespace {

// The limits are exclusive: exactly -1 is still amber and exactly -7 already yellow.
int LedColourAt(double d)
{
  if (d > -1) return kLedRed;
  if (d > -7) return kLedAmber;
  if (d > -13) return kLedYellow;
  if (d > -21) return kLedLime;
  return kLedGreen;
}

// Fixed wear of one LED: up to 5 % times W off, and for about 4 % times W of the LEDs a further
// factor of 0.74 to 0.86. Time plays no part, so nothing has to be noted for the clock.
double WearBrightness(uint32_t K, float W)
{
  const double u1 = WearUnit(K ^ 0xF1BBCD88u), u2 = WearUnit(K ^ 0x8FF34739u);
  double q = 1.0 - u2 * 0.05 * W;
  if (u1 < 0.04 * W) q *= 0.74 + 0.12 * WearUnit(K ^ 0x2E2AC0EAu);
  return q;
}

// One LED: lit, still glowing from an earlier frame, or dark.
void AddLed(LedBatches& batches, int colour, const ViewRect& r, bool lit, float& glow, double q)
{
  // Being lit refills glow to 1 whatever the wear, so the fade starts from full. An unlit LED with
  // glow 0.5 and q = 1 shows 0.425, which is step 3.
  if (lit) {
    glow = 1.0f;
    batches.AddLit(colour, LedStep(q), r);
  } else if (glow > 0.12f) {
    NoteAfterglowShown();
    batches.AddLit(colour, LedStep(glow * q * 0.85), r);
  } else {
    batches.AddUnlit(colour, r);
  }
}

}  // namespace

int LevelLedCount(double value, double lo, int n)
{
  // Infinity and NaN light nothing. lo has to be negative, as -lo is the divisor: with lo = -60
  // and n = 30, a value of -20 lights 20 LEDs.
  if (!std::isfinite(value)) return 0;
  return std::clamp(int(std::floor((value - lo) / -lo * n + 0.5)), 0, n);
}

void DrawVintageLevelModule(NVGcontext* vg, const ViewState& st, const ViewLayout& l, const LevelDisplayData& d)
{
  const ViewRect P = DrawVintagePanel(vg, l.moduleFrame[3]);
  Text(vg, P.x + 14, P.y + 20, "Saira", 12, 2, 0, Rgb(150, 144, 128, 210), "LEVEL");
  const LevelGeometry g = LevelModuleGeometry(l.moduleFrame[3], true);
  const bool wide = g.wide;
  const double lo = -std::clamp(st.Param(21), 24.0, 96.0), range = -lo;
  const double rmsOffset = st.ParamInt(22) == 1 ? 3.0103 : 0.0;
  const float W = CurrentVintageDetails().wear;
  LedBatches batches;
  for (int c = 0; c < 2; ++c) {
    const ViewRect& B = g.bars[c];
    DrawVintageScreen(vg, B);
    const float T = (wide ? B.h : B.w) - 8, len = (wide ? B.w : B.h) - 10;
    // About one LED per 8.5 units, at least 8; E then stretches the pitch to fill the bar. A
    // length of 200 gives 23 LEDs with a pitch of about 8.7.
    const int N = std::max(8, int(len / 8.5f));
    const float E = len / float(N);
    const int nR = LevelLedCount(d.rms[c] + rmsOffset, lo, N), nP = LevelLedCount(d.peak[c], lo, N);
    const int nH = LevelLedCount(d.peakHold[c], lo, N);
    // G is the peak strip's thickness and M the RMS strip's, with 2 between them: T = 20 gives 6
    // and 12. a and b mirror the channels, RMS first in channel 0 and peak first in channel 1.
    const float G = std::max(3.0f, std::roundf(0.3f * T)), M = T - G - 2, O = 0.64f * E;
    const float a = c == 0 ? 0 : G + 2, b = c == 0 ? M + 2 : 0;
    // The first N entries belong to the RMS strip, the next N to the peak strip. A resize that
    // changes N also clears the glow.
    std::vector<float>& glow = GetLedAfterglow(vg, uint32_t(c + 2), 2 * N, st.nowSeconds);
    const uint32_t t = uint32_t(c) * 417312807u;
    for (int i = 0; i < N; ++i) {
      const float s = wide ? B.x + 5 + float(i) * E + 0.2f * E : B.y + B.h - 5 - float(i + 1) * E + 0.2f * E;
      const ViewRect rms = wide ? ViewRect{s, B.y + 4 + a, O, M} : ViewRect{B.x + 4 + a, s, M, O};
      const ViewRect pk = wide ? ViewRect{s, B.y + 4 + b, O, G} : ViewRect{B.x + 4 + b, s, G, O};
      const int colour = LedColourAt(lo + (i + 0.5) * range / N);
      const uint32_t ni = 1210254125u - uint32_t(i) * 1028477379u;
      AddLed(batches, colour, rms, i < nR, glow[size_t(i)], WearBrightness(ni ^ (t - 111360980u), W));
      // The held peak lights a single LED above the peak bar; a count of 0 gives index -1, which
      // matches none.
      AddLed(batches, colour, pk, i < nP || i == nH - 1, glow[size_t(N + i)], WearBrightness(ni ^ (t - 1823517630u), W));
    }
    if (wide) Text(vg, B.x - 9, B.y + B.h / 2, "Saira", 13, 0, 1, Rgb(214, 205, 182, 200), c == 0 ? "L" : "R");
  }
  DrawLedBatches(batches, vg, 1.0f, 1.2f);
  const ViewRect& A = g.bars[0];
  const ViewRect& S = g.scale;
  const double step = ChooseLevelScaleStep(range, wide ? A.w : A.h, wide ? 38 : 20);
  // The small tolerance keeps the label at lo when repeated subtraction ends slightly below it.
  // step must be positive or the loop wouldn't end.
  for (double dB = 0; dB >= lo - 1e-6; dB -= step) {
    const float t = float((dB - lo) / range);
    const float pos = wide ? A.x + 5 + t * (A.w - 10) : A.y + A.h - 5 - t * (A.h - 10);
    char text[16];
    std::snprintf(text, sizeof text, "%.0f", dB);
    Text(vg, wide ? pos : S.x + S.w / 2, wide ? S.y + S.h / 2 : pos, "Saira", 13.5f, 0, 1, Rgb(214, 205, 182, 205),
         text);
  }
  // Both helpers ignore a non-finite channel if the other is finite. If neither is, the result
  // stays non-finite and the readout shows dashes.
  auto larger = [](double x, double y) { return std::isfinite(x) && std::isfinite(y) ? std::max(x, y) : std::isfinite(x) ? x : y; };
  auto smaller = [](double x, double y) { return std::isfinite(x) && std::isfinite(y) ? std::min(x, y) : std::isfinite(x) ? x : y; };
  const double tp = larger(d.tpMax[0], d.tpMax[1]), rms = larger(d.rms[0], d.rms[1]) + rmsOffset;
  const double crest = smaller(d.crest[0], d.crest[1]);
  const double values[3] = {tp, rms, crest};
  const int colours[3] = {tp > st.Param(15) ? kLedRed : kLedAmber, kLedGreen,
                          !std::isfinite(crest) || crest >= 10 ? kLedGreen : crest > 8 ? kLedAmber : kLedRed};
  static constexpr const char* kLong[3] = {"TP MAX", "RMS", "CREST"};
  static constexpr const char* kTape[3] = {"TP", "RMS", "Crest"};
  static constexpr float kA[3] = {0.74f, 0.90f, 0.82f}, kB[3] = {0.60f, 0.66f, 0.56f}, kO[3] = {2, -3, 5},
                         kR[3] = {0, 0, -0.1f};
  const ViewRect& R = g.readout;
  bool tape = false;
  float f = 0;
  for (int i = 0; i < 3; ++i) {
    char text[16];
    // "-99.0" just fills the four cells, since the point shares one; a lower value could lose its
    // sign, so it shows dashes.
    if (std::isfinite(values[i]) && values[i] >= -99) std::snprintf(text, sizeof text, "%.1f", values[i]);
    else std::snprintf(text, sizeof text, "--.-");
    const float gap = wide ? R.h / 3 : 50, H = wide ? std::min(gap - 6, 38.0f) : 38;
    const float y = wide ? R.y + float(i) * gap + (gap - H) / 2 : R.y + float(i) * gap + 6;
    const float D = H - 12;
    // f is the width of four cells plus margins: H = 38 gives D = 26 and about 107. The tape label
    // needs at least 58 of what remains after a gap of 10; otherwise printed captions are used.
    f = 4 * 0.84f * D + 20;
    const float Q = R.w - f - 10;
    if (Q >= 58) {
      tape = true;
      DrawVintageScreen(vg, {R.x + R.w - f, y, f, H});
      DrawSevenSegmentText(vg, R.x + R.w - 8, y + 6, D, text, 4, colours[i], uint32_t(i + 91), st.nowSeconds);
      const float w = std::min(96.0f, Q) * kA[i], h = H * kB[i];
      DrawTapeLabel(vg, {R.x + R.w - f - 10 - w + kO[i], y + (H - h) / 2 + 0.3f * kO[i], w, h}, kTape[i],
                    uint32_t(i + 70), kR[i]);
    } else if (wide) {
      Text(vg, R.x, y + H / 2, "Saira", 10, 1.6f, 0, Rgb(214, 205, 182, 200), kLong[i]);
      DrawVintageScreen(vg, {R.x + 54, y, R.w - 54, H});
      DrawSevenSegmentText(vg, R.x + R.w - 8, y + 6, D, text, 4, colours[i], uint32_t(i + 91), st.nowSeconds);
    } else {
      const float top = R.y + 50 * float(i);
      Text(vg, R.x, top + (i == 0 ? 6 : 8), "Saira", 10.5f, 1.8f, 0, Rgb(214, 205, 182, 200), kLong[i]);
      DrawVintageScreen(vg, {R.x, top + 14, R.w, 36});
      DrawSevenSegmentText(vg, R.x + R.w - 8, top + 20, 24, text, 4, colours[i], uint32_t(i + 91), st.nowSeconds);
    }
  }
  DrawVintageWear(vg, P, 13);
  const ViewRect& Q = g.button;
  const bool hovered = st.hoverItem == HitLevelReset;
  // f still holds the loop's last width. In the tall layout H is fixed at 38, so it is the same
  // for all three readouts and the button sits centred on their screens.
  if (!wide && tape) {
    const float X = R.x + R.w - f;
    DrawVintageRoundButton(vg, X + f / 2, Q.y + Q.h / 2, std::min(16.0f, Q.h / 2), hovered);
    const float w = 0.8f * std::min(96.0f, R.w - f - 10);
    DrawTapeLabel(vg, {X - 10 - w + 1, Q.y + Q.h / 2 - 11.4f, w, 22.8f}, "Reset", 77, 0.03f);
  } else {
    DrawVintageResetButton(vg, Q, hovered, 77);
  }
}

}  // namespace glimra_modules
