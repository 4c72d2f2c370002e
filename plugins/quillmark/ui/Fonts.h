#pragma once
// The three typefaces of the notes editor and the Reader, compiled in, with the system's faces for what they lack.
#include <juce_graphics/juce_graphics.h>

namespace kelvara {

juce::Typeface::Ptr getCaveatTypeface();
juce::Typeface::Ptr getSairaTypeface();
juce::Typeface::Ptr getMichromaTypeface();

// Letter spacing in pixels becomes JUCE's extra kerning relative to the height.
juce::Font makeFont(juce::Typeface::Ptr typeface, float height, float spacing);
juce::Font sairaFont(float height, float spacing);
juce::Font michromaFont(float height, float spacing);
juce::Font caveatFont(float height);

}  // namespace kelvara
