/*
 * Draws a piano keyboard aligned to a frequency plot, in a modern and a vintage look, together
 * with the button that toggles it. Note and frequency conversions depend on the tuning of A4, so
 * keys shift against the plot when the tuning changes. Key spans come from the same frequency
 * mapping for both looks. Each keyboard paints its white keys first and the black ones over them,
 * then adds a glow at the hovered note.
 */
#include "PianoKeyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ViewDrawing.h"
#include "VintageKit.h"

namespace glimra_modules {

namespace {

// Clamps before narrowing, since a scaled channel of 256 would otherwise wrap round to 0.
NVGcolor Rgba(int r, int g, int b, int a)
{
  return nvgRGBA(uint8_t(std::clamp(r, 0, 255)), uint8_t(std::clamp(g, 0, 255)), uint8_t(std::clamp(b, 0, 255)),
                 uint8_t(std::clamp(a, 0, 255)));
}
NVGcolor Scaled(ByteRgb c, double k, int a) { return Rgba(int(c.r * k), int(c.g * k), int(c.b * k), a); }

void FillKey(NVGcontext* vg, float x, float y, float w, float h, float radius, NVGcolor top, NVGcolor bottom)
{
  nvgBeginPath(vg);
  nvgRoundedRect(vg, x, y, w, h, radius);
  nvgFillPaint(vg, nvgLinearGradient(vg, 0, y, 0, y + h, top, bottom));
  nvgFill(vg);
}

// Note 60 reads C4, as 60 / 12 - 1 = 4.
void CLabel(NVGcontext* vg, int note, float centre, float bottom, float size, NVGcolor colour)
{
  char text[16];
  std::snprintf(text, sizeof text, "C%d", note / 12 - 1);
  glimra_draw::Text(vg, centre, bottom - 8, "Saira", size, 0.2f, 1, colour, text);
}

constexpr ByteRgb kAmber{255, 150, 40};

}  // namespace

// Note 69 gives 69 % 12 = 9 and 69 / 12 - 1 = 4, so "A4". The double modulo keeps the table index
// within 0..11 for negative notes.
std::string FormatNoteName(int note)
{
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  char text[24];
  // Octaves follow integer division, as the keyboard's C labels do.
  std::snprintf(text, sizeof text, "%s%d", kNames[((note % 12) + 12) % 12], note / 12 - 1);
  return text;
}

// A fractional MIDI note number, 69 at A4 and 81 an octave above. The frequency must be positive.
// NoteFrequency is the inverse for whole notes.
double NoteValue(double f, double a4) { return 12.0 * std::log2(f / a4) + 69.0; }
double NoteFrequency(int note, double a4) { return a4 * std::pow(2.0, (note - 69) / 12.0); }
// The finite test is needed because clamp would pass NaN through. Such values fall back to 440,
// while a finite value like 0 becomes 400.
double TuningA4(double parameter) { return std::isfinite(parameter) ? std::clamp(parameter, 400.0, 480.0) : 440.0; }

// Goes one key beyond the outermost notes so that keys partly in view are still drawn. With A4 at
// 440 the limits 15.5 and 135.1 give notes 14 to 137.
KeyRange KeyboardRange(double a4)
{
  return {int(std::floor(NoteValue(20.0, a4))) - 1, int(std::ceil(NoteValue(20000.0, a4))) + 1};
}

bool IsBlackKey(int note)
{
  const int p = ((note % 12) + 12) % 12;
  return p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
}

// An edge facing a black key lies at that key's centre, and one facing a white key lies half a
// semitone away. D thus spans two semitones and E one and a half. Neighbouring white keys share
// the same edge, leaving no gap or overlap.
KeySpan WhiteKeySpan(int m, double a4, float px, float pw)
{
  const double f = NoteFrequency(m, a4), half = std::pow(2.0, 1.0 / 24.0);
  const float left = IsBlackKey(m - 1) ? FrequencyX(NoteFrequency(m - 1, a4), px, pw) : FrequencyX(f / half, px, pw);
  const float right = IsBlackKey(m + 1) ? FrequencyX(NoteFrequency(m + 1, a4), px, pw) : FrequencyX(f * half, px, pw);
  return {left, right};
}

// One semitone centred on the note, so it overlaps the white keys on both sides.
KeySpan BlackKeySpan(int m, double a4, float px, float pw)
{
  const double f = NoteFrequency(m, a4), half = std::pow(2.0, 1.0 / 24.0);
  return {FrequencyX(f / half, px, pw), FrequencyX(f * half, px, pw)};
}

// The plot rectangle sets the horizontal scale and k the strip the keys occupy, so k may differ
// from the plot without shifting the notes.
void DrawPianoKeyboard(NVGcontext* vg, const ViewRect& plot, const ViewRect& k, double a4, int hovered,
                       ByteRgb accent)
{
  const KeyRange range = KeyboardRange(a4);
  if (range.hi < range.lo) return;
  nvgSave(vg);
  nvgIntersectScissor(vg, k.x, k.y, k.w, k.h);
  for (int m = range.lo; m <= range.hi; ++m) {
    if (IsBlackKey(m)) continue;
    const KeySpan s = WhiteKeySpan(m, a4, plot.x, plot.w);
    const bool lit = m == hovered;
    // An inset of 0.6 on each side leaves a gap of 1.2 units between white keys.
    FillKey(vg, s.left + 0.6f, k.y + 1, s.right - s.left - 1.2f, k.h - 2, 2.5f,
            lit ? Scaled(accent, 0.95, 60) : Rgba(120, 124, 130, 0),
            lit ? Scaled(accent, 0.7, 200) : Rgba(96, 99, 105, 120));
    // Only C keys get a label, and only when wider than 6 units.
    if (((m % 12) + 12) % 12 == 0 && s.right - s.left > 6)
      CLabel(vg, m, (s.left + s.right) / 2, k.y + k.h - 1, 9.5f, lit ? Rgba(8, 26, 30, 255) : Rgba(20, 22, 25, 200));
  }
  for (int m = range.lo; m <= range.hi; ++m) {
    if (!IsBlackKey(m)) continue;
    const KeySpan s = BlackKeySpan(m, a4, plot.x, plot.w);
    // Black keys are drawn at 78% of their semitone, so some of the white keys shows between them.
    const float bw = 0.78f * (s.right - s.left);
    const bool lit = m == hovered;
    FillKey(vg, (s.left + s.right) / 2 - bw / 2, k.y + 1, bw, 0.58f * k.h, 2,
            lit ? Scaled(accent, 0.9, 120) : Rgba(18, 19, 22, 60), lit ? Scaled(accent, 0.6, 230) : Rgba(14, 15, 17, 200));
  }
  nvgRestore(vg);
  // Painted after the restore because this glow reaches 20 units above and below the strip, which
  // the clip would cut off.
  if (hovered > 0) {
    const float c = FrequencyX(NoteFrequency(hovered, a4), plot.x, plot.w);
    nvgBeginPath(vg);
    nvgRect(vg, c - 40, k.y - 20, 80, k.h + 40);
    nvgFillPaint(vg, nvgRadialGradient(vg, c, k.y + k.h / 2, 4, 34, Scaled(accent, 1, 60), Scaled(accent, 1, 0)));
    nvgFill(vg);
  }
}

void DrawVintagePianoKeyboard(NVGcontext* vg, const ViewRect& plot, const ViewRect& k, double a4, int hovered)
{
  const KeyRange range = KeyboardRange(a4);
  if (range.hi < range.lo) return;
  nvgSave(vg);
  nvgIntersectScissor(vg, k.x - 4, k.y, k.w + 8, k.h);
  for (int m = range.lo; m <= range.hi; ++m) {
    if (IsBlackKey(m)) continue;
    const KeySpan s = WhiteKeySpan(m, a4, plot.x, plot.w);
    // The shade is seeded by the note number alone, so the seed for a given key stays the same
    // from frame to frame.
    const double J = 0.9 + 0.1 * WearUnit((0xC1CF3FC3u + uint32_t(m) * 0x85EBCA77u) ^ 0xC7D04414u);
    const bool lit = m == hovered;
    FillKey(vg, s.left + 0.6f, k.y + 1, s.right - s.left - 1.2f, k.h - 2, 1.5f,
            lit ? Rgba(255, 150, 40, 255) : Rgba(int(150 * J), int(140 * J), int(112 * J), 14),
            lit ? Rgba(191, 112, 30, 255) : Rgba(int(132 * J), int(122 * J), int(97 * J), 150));
    if (((m % 12) + 12) % 12 == 0 && s.right - s.left > 6)
      CLabel(vg, m, (s.left + s.right) / 2, k.y + k.h - 1, 10, Rgba(30, 26, 18, 210));
  }
  for (int m = range.lo; m <= range.hi; ++m) {
    if (!IsBlackKey(m)) continue;
    const KeySpan s = BlackKeySpan(m, a4, plot.x, plot.w);
    const float bw = 0.78f * (s.right - s.left);
    const bool lit = m == hovered;
    FillKey(vg, (s.left + s.right) / 2 - bw / 2, k.y + 1, bw, 0.58f * k.h, 1.5f,
            lit ? Rgba(255, 150, 40, 255) : Rgba(34, 32, 30, 255), lit ? Rgba(127, 75, 20, 255) : Rgba(12, 12, 11, 255));
  }
  // Unlike the modern look, the glow is drawn inside the clip and only for a note within the
  // range.
  if (hovered >= range.lo && hovered <= range.hi) {
    const float c = FrequencyX(NoteFrequency(hovered, a4), plot.x, plot.w);
    nvgBeginPath(vg);
    nvgRect(vg, c - 30, k.y, 60, k.h);
    nvgFillPaint(vg, nvgRadialGradient(vg, c, k.y + k.h / 2, 2, 30, Scaled(kAmber, 1, 50), Scaled(kAmber, 1, 0)));
    nvgFill(vg);
  }
  nvgRestore(vg);
}

// A width of zero or less hides the button.
void DrawKeyboardToggle(NVGcontext* vg, const ViewRect& r, bool on, bool hovered, ByteRgb accent)
{
  if (r.w <= 0) return;
  nvgBeginPath(vg);
  nvgRoundedRect(vg, r.x, r.y, r.w, r.h, 5);
  nvgFillColor(vg, Rgba(255, 255, 255, hovered ? 16 : 7));
  nvgFill(vg);
  nvgStrokeColor(vg, on ? Scaled(accent, 1, hovered ? 220 : 110) : Rgba(150, 153, 158, hovered ? 170 : 60));
  nvgStrokeWidth(vg, 1);
  nvgStroke(vg);
  // Hovering takes precedence over the on state: 230 hovered, 150 on, 90 off.
  const int b = hovered ? 230 : on ? 150 : 90;
  const NVGcolor icon = on ? Scaled(accent, 1, b) : Rgba(190, 193, 198, b);
  // Three keys of width 6 at a pitch of 7.5 span 21 units, so starting 10.5 left of the middle
  // centres the icon.
  const float e = r.x + r.w / 2 - 10.5f;
  nvgBeginPath(vg);
  for (int i = 0; i < 3; ++i) nvgRoundedRect(vg, e + 7.5f * float(i), r.y + 4.5f, 6, r.h - 9, 1.2f);
  nvgFillColor(vg, icon);
  nvgFill(vg);
  nvgBeginPath(vg);
  // Each black key is centred on a gap between white ones: the first covers 4.55 to 8.95, around
  // the gap from 6 to 7.5.
  for (int i = 1; i <= 2; ++i) nvgRoundedRect(vg, e + 7.5f * float(i) - 2.95f, r.y + 4, 4.4f, 0.58f * (r.h - 9), 1);
  nvgFillColor(vg, Rgba(18, 19, 22, 235));
  nvgFill(vg);
}

// Builds a round metal button from the outside in: a glow when on, a rim, the cap 2 units smaller,
// fine rings and a highlight. The order matters, as each layer covers the one before.
void DrawVintageKeyboardToggle(NVGcontext* vg, const ViewRect& r, bool on, bool hovered)
{
  if (r.w <= 0) return;
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2, R = std::min(r.w, r.h) / 2;
  if (on) {
    nvgBeginPath(vg);
    nvgCircle(vg, cx, cy, R + 6);
    nvgFillPaint(vg, nvgRadialGradient(vg, cx, cy, R - 1, R + 6, Scaled(kAmber, 1, 70), Scaled(kAmber, 1, 0)));
    nvgFill(vg);
  }
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, R);
  nvgFillColor(vg, on ? Scaled(kAmber, 1, 200) : Rgba(40, 30, 18, 255));
  nvgFill(vg);
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, R - 2);
  nvgFillPaint(vg, nvgLinearGradient(vg, cx - R, cy - R, cx + R, cy + R,
                                     hovered ? Rgba(222, 218, 210, 255) : Rgba(196, 192, 184, 255),
                                     Rgba(70, 68, 64, 255)));
  nvgFill(vg);
  nvgStrokeColor(vg, Rgba(0, 0, 0, 18));
  nvgStrokeWidth(vg, 0.6f);
  // Rings stop short of the cap's edge: a radius of 11 gives four, at 2, 3.6, 5.2 and 6.8. The
  // stroke style set above holds for each, since beginning a path doesn't reset it.
  for (float g = 2; g < R - 3; g += 1.6f) {
    nvgBeginPath(vg);
    nvgCircle(vg, cx, cy, g);
    nvgStroke(vg);
  }
  nvgBeginPath(vg);
  nvgCircle(vg, cx, cy, R - 3);
  // The highlight's centre is shifted up and left, matching the cap's gradient, which is lightest
  // at that corner.
  nvgFillPaint(vg, nvgRadialGradient(vg, cx - 0.35f * R, cy - 0.4f * R, 0, 0.9f * R, Rgba(255, 255, 255, 90),
                                     Rgba(255, 255, 255, 0)));
  nvgFill(vg);
}

}  // namespace glimra_modules
