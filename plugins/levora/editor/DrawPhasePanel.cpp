// The PHASE tab of the track page: the microphone-pair panel and the phase LEARN button.
#include <algorithm>

#include "Draw.h"
#include "ValueText.h"
#include "shared/ui/CNumbers.h"
#include "shared/ui/DrawingHelpers.h"

namespace levora::ui {

namespace {
// Draws the view of two or more microphones on one source, driven by phaseState: 0 shows a hint
// that there is no second track, 2 a running measurement, 3 a result, and other values an
// invitation to measure. DrawMicPairPanel paints the header, the middle block and the bottom line,
// while DrawPhaseLearnButton paints the button with progress and time. Both read the ViewModel
// without changing it, and phaseConfidence picks red, a middle colour or green.
const NVGcolor kGrey() { return Rgb(140, 143, 149); }
const NVGcolor kLight() { return Rgb(176, 179, 185); }
const NVGcolor kRed() { return Rgb(255, 110, 90); }
const NVGcolor kGreen() { return Rgb(110, 215, 120); }

// The learn button grades in amber, the result dot and its note in yellow; both red and green alike.
NVGcolor ButtonColour(int confidence) { return confidence >= 2 ? kGreen() : confidence == 1 ? kAmber() : kRed(); }
// A confidence of 2 or more is green, exactly 1 is yellow, and anything lower is red.
NVGcolor ResultColour(int confidence)
{
  return confidence >= 2 ? kGreen() : confidence == 1 ? Rgb(240, 200, 70) : kRed();
}

// Parts of the middle block sit at the track page's fixed coordinates.
constexpr float kMiddleX = 158.0f;
}  // namespace

// The header and the bottom line follow r, but the middle block uses page coordinates. Moving r
// alone would pull them apart.
void DrawMicPairPanel(NVGcontext* vg, const Rect& r, const ViewModel& vm)
{
  const float x = r.x, y = r.y, w = r.w;
  if (vm.phaseState == 0) {
    DrawSpacedText(vg, x + w / 2, y + 38, "Keine zweite Spur dieser Quelle", 12.5f, kLight(), 0.3f, 1, "Saira");
    DrawSpacedText(vg, x + w / 2, y + 58, "z. B. Bass DI + Bass Amp, Kick In + Kick Out,", 11, kGrey(), 0.2f, 1,
                   "Saira");
    DrawSpacedText(vg, x + w / 2, y + 74, "Drums + Overheads, Sax Close + Far", 11, kGrey(), 0.2f, 1, "Saira");
    return;
  }
  // The header is laid out from left to right, each piece starting 10 after the measured end of
  // the one before.
  const float titleWidth = DrawSectionTitle(vg, x + 8, y + 14, "QUELLE", 0);
  const float groupX = x + 8 + titleWidth + 10;
  const float groupWidth =
      DrawSpacedText(vg, groupX, y + 14.5f,
                     vm.phaseGroupName + kelvara::ui::FormatC(" · %d Spuren", int(vm.phaseMemberCount)), 12.5f,
                     Rgb(214, 216, 220), 0.3f, 0, "Saira");
  // The 66 covers the margin and gaps already used, 28 in total, plus 38 kept free at the right.
  // The text therefore ends before the result dot at x + w - 15.
  const float refX = groupX + groupWidth + 10, refWidth = w - (titleWidth + groupWidth + 66);
  if (vm.phaseIsReference)
    DrawFittedText(vg, refX, y + 14, "REFERENZ", 11, refWidth, Rgb(62, 232, 242, 220), 1.6f, 0, "Saira");
  else
    DrawFittedText(vg, refX, y + 14, "zu " + vm.phaseReferenceName, 11, refWidth, kGrey(), 0.2f, 0, "Saira");
  if (vm.phaseState == 3) kelvara::ui::DrawGlowDot(vg, x + w - 15, y + 14, 4.5f, ResultColour(vm.phaseConfidence), true);

  if (vm.phaseState == 3) {
    DrawSectionTitle(vg, kMiddleX, 296, "DELAY", 0);
    DrawSpacedText(vg, kMiddleX, 310.5f,
                   kelvara::ui::FormatC("%.2f ms · %.1f smp", double(vm.phaseDelayMs), double(vm.phaseDelaySamples)),
                   13.5f, vm.phaseEnabled ? kAmber() : kGrey(), 0.5f, 0, "Rajdhani");
  } else {
    const char* hint = "Misst den Abstand der Mikros, bis LEARN grün ist";
    NVGcolor colour = kGrey();
    // During a measurement the hint follows the confidence. At the lowest level it stays grey and
    // asks for playback, rather than turning red like the button.
    if (vm.phaseState == 2) {
      hint = vm.phaseConfidence >= 2   ? "Sicher erkannt: PHASE einschalten"
             : vm.phaseConfidence == 1 ? "Noch unsicher, weiter abspielen"
                                       : "Song abspielen, alle Spuren hörbar";
      colour = vm.phaseConfidence >= 2 ? kGreen() : vm.phaseConfidence == 1 ? kAmber() : kGrey();
    }
    // DrawWrappedText does not read the height of 40; the 16 is its upper line limit, so a long
    // hint runs on downwards.
    DrawWrappedText(vg, {kMiddleX, 291, 152, 40}, hint, 11, colour, 16, 1.1f);
  }

  if (vm.phaseState != 3) return;
  const float xr = x + w - 8, yb = 343.5f;
  // An uncertain result with a known reason shows that reason in place of the level. It is
  // right-aligned and fitted so that it does not reach left of x = 246.
  if (vm.phaseConfidence < 2 && !vm.phaseWhy.empty()) {
    DrawFittedText(vg, xr, yb, vm.phaseWhy, 11, xr - 246, ResultColour(vm.phaseConfidence), 0.2f, 2, "Saira");
    return;
  }
  // The spectral share counts just when it is in use, and the sum is held within 6 dB either way:
  // 4.5 + 2.5 = 7 shows as 6.
  const float level = std::clamp(vm.phaseLevelDb + (vm.phaseSpectral ? vm.phaseSpectralLevelDb : 0.0f), -6.0f, 6.0f);
  // The sign flips while the correction is on: a level of 3 reads "-3.0 dB" under PEGEL when on
  // and "+3.0 dB" under SUMME when off. Adding 0 turns a negative zero into a positive one.
  const float shown = (vm.phaseEnabled ? -level : level) + 0.0f;  // no minus sign on a zero
  const NVGcolor colour = vm.phaseEnabled ? kAmber() : kGrey();
  const float valueWidth =
      DrawSpacedText(vg, xr, yb, kelvara::ui::FormatC("%+.1f dB", double(shown)), 14, colour, 0.5f, 2, "Rajdhani");
  DrawSpacedText(vg, xr - valueWidth - 6, yb, vm.phaseEnabled ? "PEGEL" : "SUMME", 10.5f, kGrey(), 1.6f, 2, "Saira");
}

// State 2 has its own look with a progress bar, state 0 draws nothing, and the others get a normal
// button with the full time.
void DrawPhaseLearnButton(NVGcontext* vg, const Rect& r, const ViewModel& vm, bool hovered)
{
  const float yc = r.y + r.h / 2;
  if (vm.phaseState == 2) {
    const NVGcolor c = ButtonColour(vm.phaseConfidence);
    nvgBeginPath(vg);
    nvgRoundedRect(vg, r.x, r.y, r.w, r.h, 3);
    nvgFillColor(vg, Rgb(30, 31, 35));
    nvgFill(vg);
    // nvgFill keeps the current path, so this second fill lays a translucent tint over the solid
    // dark base of the same shape.
    nvgFillColor(vg, nvgTransRGBAf(c, hovered ? 0.3f : 0.22f));
    nvgFill(vg);
    nvgBeginPath(vg);
    nvgRoundedRect(vg, r.x + 0.5f, r.y + 0.5f, r.w - 1, r.h - 1, 3);
    nvgStrokeColor(vg, c);
    nvgStrokeWidth(vg, 1.2f);
    nvgStroke(vg);
    // Elapsed over needed time; the divisor is at least 1, so a needed time of 0 does not divide
    // by zero. With 30 of 120 the bar covers a quarter of the width.
    const float p = std::clamp(float(vm.phaseValueA) / std::max(vm.phaseValueB, 1.0f), 0.0f, 1.0f);
    if (p > 0.0f) {
      nvgBeginPath(vg);
      nvgRoundedRect(vg, r.x, r.y + r.h - 3, p * r.w, 3, 1.5f);
      nvgFillColor(vg, c);
      nvgFill(vg);
    }
    kelvara::ui::DrawGlowDot(vg, r.x + 12, yc, 3, c, true);
    DrawSpacedText(vg, r.x + 22, yc + 0.5f, "LEARN", 12, c, 1.8f, 0, "Saira");
    // Shows the time left, so 30 of 120 leaves 90 seconds.
    DrawSpacedText(vg, r.x + r.w - 8, yc + 0.5f, FormatMinutesSeconds(double(vm.phaseValueB) - vm.phaseValueA), 14, c,
                   0.5f, 2, "Rajdhani");
    return;
  }
  if (vm.phaseState == 0) return;
  // The empty label makes DrawButton paint just the body. The caption and the time are then set at
  // opposite ends.
  DrawButton(vg, r, "", hovered, false, 0, false, true, "");
  DrawSpacedText(vg, r.x + 10, yc + 0.5f, "LEARN", 12, kLight(), 1.8f, 0, "Saira");
  DrawSpacedText(vg, r.x + r.w - 8, yc + 0.5f, FormatMinutesSeconds(vm.phaseValueB), 13, kGrey(), 0.5f, 2, "Rajdhani");
}

}  // namespace levora::ui
