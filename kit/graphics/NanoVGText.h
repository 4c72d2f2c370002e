#pragma once
// NanoVG's text calls as the kit offers them. NanoVGUnit.cpp compiles NanoVG unchanged with its text calls renamed
// (the "Unchecked" names below); NanoVGText.cpp defines NanoVG's own names on top, so products and the kit keep
// calling nvgText, nvgTextBounds and the rest, and every text gets two things NanoVG lacks:
// - a text NanoVG would draw wrong (right-to-left, Arabic, characters the current face lacks) is laid out in runs
//   of one face in drawing order (TextRuns.h), fallback faces coming from the system (AddFallbackFace);
// - a text rasterised below 1x keeps the layout it has at 1x (NanoVG rounds every advance to a whole pixel of the
//   size it rasterises, which at a shrunk editor eats spaces and closes up letters).
#include <vector>

#include <nanovg.h>

extern "C" {
float nvgTextUnchecked(NVGcontext* ctx, float x, float y, const char* string, const char* end);
void nvgTextBoxUnchecked(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string, const char* end);
float nvgTextBoundsUnchecked(NVGcontext* ctx, float x, float y, const char* string, const char* end, float* bounds);
void nvgTextBoxBoundsUnchecked(NVGcontext* ctx, float x, float y, float breakRowWidth, const char* string,
                               const char* end, float* bounds);
int nvgTextGlyphPositionsUnchecked(NVGcontext* ctx, float x, float y, const char* string, const char* end,
                                   NVGglyphPosition* positions, int maxPositions);
int nvgTextBreakLinesUnchecked(NVGcontext* ctx, const char* string, const char* end, float breakRowWidth,
                               NVGtextRow* rows, int maxRows);
}

namespace iplug::igraphics {

// The current state's face (-1 when none is set), alignment and line height.
int CurrentFont(NVGcontext* vg);
int CurrentTextAlign(NVGcontext* vg);
float CurrentLineHeight(NVGcontext* vg);
float CurrentFontSize(NVGcontext* vg);
float CurrentLetterSpacing(NVGcontext* vg);
// The faces the face falls back to, in order.
std::vector<int> FallbackFaces(NVGcontext* vg, int font);
// The height of the letter above the baseline as a part of the size NanoVG draws the face at (NanoVG sizes a face by
// its line); 0 when the face lacks it.
float LetterHeight(NVGcontext* vg, int font, unsigned codepoint);
// What NanoVG adds to y for the alignment's vertical part in the face at the current size: drawn on the baseline at
// y plus this, a text sits where the alignment would put it.
float BaselineOffset(NVGcontext* vg, int font, int align);
// The scale NanoVG rasterises text at under the current transform (its own rule: the transform's mean scale in
// hundredths, at most 4, times the device pixel ratio).
float TextRasterScale(NVGcontext* vg);
// True when the face has a glyph for the character, or, withFallbacks, one of the faces it falls back to has.
bool FaceHasGlyph(NVGcontext* vg, int font, unsigned codepoint, bool withFallbacks);
// True when the kit lays the text out in runs of its own (a right-to-left or joining script, characters the current
// face lacks) instead of leaving it to NanoVG: such a text must be drawn whole, not character by character, or it
// loses its order, its joins and its runs' faces.
bool DrawnInRuns(NVGcontext* vg, const char* string, const char* end);
// The x of a caret before the character at `caret` (or after the text, at its end) in a text drawn from x with the
// current state, left aligned: at the leading edge of that character as drawn (its right edge in a right-to-left run).
float CaretX(NVGcontext* vg, float x, const char* string, const char* end, const char* caret);

}  // namespace iplug::igraphics
