/*
 * Measures and paints single lines of text; both go through forDrawing, so a measured width
 * belongs to the string that is painted.
 */
#pragma once
// Text helpers of the editor's painting.
#include <juce_graphics/juce_graphics.h>

#include "ui/DrawingOrder.h"

namespace kelvara {

inline juce::String U8(const char* utf8) { return juce::String::fromUTF8(utf8); }

inline float textWidth(const juce::String& text, const juce::Font& font)
{
  juce::GlyphArrangement glyphs;
  glyphs.addLineOfText(font, forDrawing(text), 0.0f, 0.0f);
  // From glyph 0 with count -1 the box spans the whole line, spaces included.
  return glyphs.getBoundingBox(0, -1, true).getWidth();
}

inline void drawTextIn(juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                       juce::Rectangle<float> area, juce::Justification justification)
{
  g.setFont(font);
  g.setColour(colour);
  g.drawText(forDrawing(text), area, justification, true);
}

}  // namespace kelvara
