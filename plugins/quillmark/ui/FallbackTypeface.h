#pragma once
// A compiled-in typeface with the system's faces behind it. JUCE draws a character its face lacks as the face's
// empty box; here every character the product's face has keeps it, and one it lacks (Cyrillic or Greek in a Latin
// face, Japanese, Hebrew, Arabic) is drawn in the installed face the system's font list gives for it
// (platform/SystemFonts).
#include <juce_graphics/juce_graphics.h>

namespace kelvara {

// The bytes must outlive the typeface (compiled-in font data does).
juce::Typeface::Ptr makeTypefaceWithFallback(const void* fontData, size_t size);

}  // namespace kelvara
