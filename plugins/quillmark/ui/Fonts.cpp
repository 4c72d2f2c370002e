/*
 * Builds each compiled-in typeface on the first call of its getter and makes sized fonts from it.
 * The static locals keep one typeface for the whole process, so the layouts it has cached serve
 * every font made from it.
 */
#include "Fonts.h"

#include "FallbackTypeface.h"

namespace kelvara {

namespace fontdata {
extern const unsigned char caveat[], saira[], michroma[];
extern const size_t caveatSize, sairaSize, michromaSize;
}  // namespace fontdata

juce::Typeface::Ptr getCaveatTypeface()
{
  static const juce::Typeface::Ptr face = makeTypefaceWithFallback(fontdata::caveat, fontdata::caveatSize);
  return face;
}

juce::Typeface::Ptr getSairaTypeface()
{
  static const juce::Typeface::Ptr face = makeTypefaceWithFallback(fontdata::saira, fontdata::sairaSize);
  return face;
}

juce::Typeface::Ptr getMichromaTypeface()
{
  static const juce::Typeface::Ptr face = makeTypefaceWithFallback(fontdata::michroma, fontdata::michromaSize);
  return face;
}

juce::Font makeFont(juce::Typeface::Ptr typeface, float height, float spacing)
{
  juce::Font font(typeface);
  font.setHeight(height);
  // The factor is a share of the height: 2 pixels at height 13 give about 0.154. Zero or negative
  // spacing keeps the typeface's own.
  if (spacing > 0.0f) font.setExtraKerningFactor(spacing / height);
  return font;
}

juce::Font sairaFont(float height, float spacing) { return makeFont(getSairaTypeface(), height, spacing); }
juce::Font michromaFont(float height, float spacing) { return makeFont(getMichromaTypeface(), height, spacing); }
juce::Font caveatFont(float height) { return makeFont(getCaveatTypeface(), height, 0.0f); }

}  // namespace kelvara
