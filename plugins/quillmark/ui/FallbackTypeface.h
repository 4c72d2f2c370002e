#pragma once
// A compiled-in typeface with the system's faces behind it. JUCE draws a character its face lacks as the face's
// empty box; here a text the product's face covers keeps it, and a word in a script it lacks (Cyrillic or Greek in a
// Latin face, Japanese, Hebrew, Arabic) is drawn in an installed face the system's font list gives for it
// (platform/SystemFonts), the face chosen per run of one script (platform/ScriptRuns). A system face is drawn at the
// size that gives its capital H (its x where it has no H) the product face's height, on the product's baseline.
#include <juce_graphics/juce_graphics.h>

namespace kelvara {

// The bytes must outlive the typeface (compiled-in font data does).
juce::Typeface::Ptr makeTypefaceWithFallback(const void* fontData, size_t size);

}  // namespace kelvara
