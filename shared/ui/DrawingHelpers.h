#pragma once
// The pieces of the maker's common look, drawn on the NanoVG context the kit hands out while drawing. Rectangles are
// x, y, width, height (not the kit's left, top, right, bottom). The helpers keep no state and open and close their
// own paths; the text helpers use the face, size, blur and fill colour the caller set.
#include <nanovg.h>

#include "SuiteColours.h"

namespace kelvara::ui {

// ---- Panels ---------------------------------------------------------------------------------------------------------
void FillRect(NVGcontext* vg, float x, float y, float w, float h, NVGcolor colour);
// Rounded rectangles of corner radius r, filled with a colour or a paint, or outlined.
void FillRoundedRect(NVGcontext* vg, float x, float y, float w, float h, float r, NVGcolor colour);
void FillRoundedRect(NVGcontext* vg, float x, float y, float w, float h, float r, NVGpaint paint);
void StrokeRoundedRect(NVGcontext* vg, float x, float y, float w, float h, float r, float width, NVGcolor colour);
// A recessed panel: halo, gradient body, border and an inner shadow along the top, all of corner radius r.
void DrawInsetPanel(NVGcontext* vg, float x, float y, float w, float h, float r);
// The standard panel: as the inset one with radius 10 and a slightly lighter body.
void DrawPanel(NVGcontext* vg, float x, float y, float w, float h);
// The floating card of an about page: soft drop shadow, gradient body, rim and an amber accent line on top.
void DrawCardPanel(NVGcontext* vg, float x, float y, float w, float h);
// A dark and a light 1-unit line, the light one below, from x1 to x2.
void DrawEtchedLine(NVGcontext* vg, float x1, float x2, float y);

// ---- Marks ----------------------------------------------------------------------------------------------------------
// A dot of radius r, with glow first a soft halo of radius 3r in the same colour.
void DrawGlowDot(NVGcontext* vg, float cx, float cy, float r, NVGcolor colour, bool glow);
// The maker's logo: seven rounded bars starting at x, centred on cy, 79 * size / 64 wide; bars 2 and 4 in accent.
void DrawLogoBars(NVGcontext* vg, float x, float cy, float size, NVGcolor main, NVGcolor accent);
// A pill switch whose knob sits at the right end when on.
void DrawToggleSwitch(NVGcontext* vg, float x, float y, float w, float h, bool on, bool hover);

// ---- Letter-spaced text ---------------------------------------------------------------------------------------------
// A text the kit lays out in runs of its own (Hebrew, Arabic, a script the face lacks) is measured and drawn whole
// with NanoVG's letter spacing instead, in its drawing order. Otherwise:
// Sum of the advances of the UTF-8 characters, each measured alone, plus (n - 1) * spacing for n >= 2 characters.
float LetterSpacedTextWidth(NVGcontext* vg, const char* text, float spacing);
// Draws one character at a time from x (align 0), centred on x (1) or ending at x (2), vertically centred on y;
// returns the width as LetterSpacedTextWidth measures it.
float DrawLetterSpacedText(NVGcontext* vg, float x, float y, const char* text, float spacing, int align);

}  // namespace kelvara::ui
