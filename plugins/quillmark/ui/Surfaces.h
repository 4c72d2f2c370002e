#pragma once
// Painted surfaces of the notes editor: the post-it note, recessed wells, raised cards and the logo mark. Fixed
// seeds make the rough paper edge look the same on every repaint.
#include <juce_graphics/juce_graphics.h>

namespace kelvara {

void paintPostItNote(juce::Graphics& g, juce::Rectangle<float> area);
void paintWell(juce::Graphics& g, juce::Rectangle<float> area);
void paintCard(juce::Graphics& g, juce::Rectangle<float> area);
float paintLogoMark(juce::Graphics& g, float x, float centreY, float size, juce::Colour colour, juce::Colour accent);
inline float logoMarkWidth(float size) { return size * 79.0f / 64.0f; }

juce::Image makePaperGrainImage();
const juce::Image& getPaperGrainImage();
float randomJitter(juce::Random& random, float amplitude);

}  // namespace kelvara
