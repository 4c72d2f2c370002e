#pragma once
// The piano keyboard strip under the spectrum plot, keys placed under their notes' frequencies on the plot's
// log-frequency axis, and its toggle button, in both looks; and the note names of the readouts.
#include <string>

#include <nanovg.h>

#include "SpectrumCurves.h"
#include "ViewLayout.h"

namespace glimra_modules {

// "C4" for 60, "A4" for 69; the pitch class is taken modulo 12 into 0..11.
std::string FormatNoteName(int note);
// 12 log2(f / a4) + 69.
double NoteValue(double frequency, double a4);
double NoteFrequency(int note, double a4);
// "Tuning A4" clamped to 400..480 Hz.
double TuningA4(double parameter);

struct KeyRange {
  int lo = 0, hi = -1;
};
KeyRange KeyboardRange(double a4);
bool IsBlackKey(int note);
// Left and right edge of a key on a plot spanning (px, px + pw).
struct KeySpan {
  float left = 0, right = 0;
};
KeySpan WhiteKeySpan(int note, double a4, float px, float pw);
KeySpan BlackKeySpan(int note, double a4, float px, float pw);

void DrawPianoKeyboard(NVGcontext* vg, const ViewRect& plot, const ViewRect& keys, double a4, int hovered,
                       ByteRgb accent);
void DrawVintagePianoKeyboard(NVGcontext* vg, const ViewRect& plot, const ViewRect& keys, double a4, int hovered);
void DrawKeyboardToggle(NVGcontext* vg, const ViewRect& r, bool on, bool hovered, ByteRgb accent);
void DrawVintageKeyboardToggle(NVGcontext* vg, const ViewRect& r, bool on, bool hovered);

}  // namespace glimra_modules
