#pragma once
// One note laid out at one wrap width, as the notes list measures and draws it. A note of ordinary size is JUCE's
// TextLayout of it (noteTextLayout). A long note, or one with a long word, is broken into lines here by the same
// rule: JUCE's layout builds each word one character at a time (the square of the word's length) and keeps every
// glyph of the note, so here only the lines' places are kept and the lines the clip shows are drawn.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kelvara::reader {

juce::TextLayout noteTextLayout(const juce::String& note, float wrapWidth);

class NoteLayout {
public:
  NoteLayout(const juce::String& note, float wrapWidth);

  float getHeight() const { return height; }
  const juce::String& getNote() const { return note; }
  // Left-aligned from the top of area, only what the clip shows.
  void draw(juce::Graphics& g, juce::Rectangle<float> area) const;
  // Whether the note is measured here rather than by JUCE's layout (long notes, long words).
  bool isBrokenHere() const { return brokenHere; }

private:
  struct Line {
    size_t begin, end;  // bytes of the note
    float y;            // top of the line
  };

  juce::String note;
  float wrap;
  float height = 0;
  bool brokenHere = false;
  std::vector<Line> lines;
};

// Draws a TextLayout of the text as TextLayout::draw does, but only the glyphs inside the clip (a line may be wider
// than any picture can address), and a line with right-to-left text whole in its drawing order (JUCE's layout puts
// its words from left to right).
void drawClipped(juce::Graphics& g, const juce::TextLayout& layout, juce::Rectangle<float> area, const juce::String& text);

}  // namespace kelvara::reader
