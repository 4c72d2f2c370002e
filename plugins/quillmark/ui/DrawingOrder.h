#pragma once
// JUCE 7 lays every text out from left to right in the order of its characters, so Hebrew and Arabic came out
// backwards and Arabic unjoined. The typefaces (FallbackTypeface) hand JUCE the glyphs of a text in drawing order
// through this, for the plug-in's editor and the Reader alike: right-to-left runs reversed and Arabic joined by FriBidi
// (platform/TextOrder).
#include <juce_core/juce_core.h>

namespace kelvara {

// The characters as drawn from left to right, and as many characters of the text as the drawing leaves out (bidi
// controls, the second letter of an Arabic ligature). A text without a right-to-left character comes back as it is.
juce::String inDrawingOrder(const juce::String& text, int& leftOut);
// True when the text has a character that drawing from left to right gets wrong.
bool needsDrawingOrder(const juce::String& text);

// The text for JUCE's one-line drawing (drawText, a one-line drawFittedText, GlyphArrangement): in drawing order
// between a left-to-right override and its end, which the typefaces take as a text already in order and draw as empty
// glyphs. JUCE pairs each glyph with the character at its index and skips the glyphs of white space, so a text the
// typeface turned round itself would lose the letter that lands where a space was typed. Unchanged without a
// right-to-left character.
juce::String forDrawing(const juce::String& text);
// True for a text forDrawing put in order.
bool isInDrawingOrder(const juce::String& text);

}  // namespace kelvara
