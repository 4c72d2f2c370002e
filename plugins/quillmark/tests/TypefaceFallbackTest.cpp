// The compiled-in typefaces with the system's faces behind them: names in other scripts are drawn, not as the
// face's box, and what the face has keeps its own outline and spacing.
#include <gtest/gtest.h>

#include "platform/SystemFonts.h"
#include "ui/Fonts.h"

namespace kelvara {
namespace fontdata {
extern const unsigned char saira[];
extern const size_t sairaSize;
}  // namespace fontdata

namespace {

juce::String OutlineOf(juce::Typeface& face, int glyph)
{
  juce::Path path;
  face.getOutlineForGlyph(glyph, path);
  return path.toString();
}

// True when every character of the text has an installed face.
bool SystemHas(const juce::String& text)
{
  for (auto t = text.getCharPointer(); !t.isEmpty();)
    if (!kv::platform::SystemFaceFor(char32_t(t.getAndAdvance()))) return false;
  return true;
}

TEST(TypefaceFallback, NamesInOtherScriptsAreDrawnAndTheFacesOwnCharactersStayItsOwn)
{
  const juce::Typeface::Ptr own = juce::Typeface::createSystemTypefaceFor(fontdata::saira, fontdata::sairaSize);
  const juce::String box = OutlineOf(*own, 0xFFFF);  // a character no face has: the face's empty box
  ASSERT_FALSE(box.isEmpty());
  struct Case {
    const char* script;
    const char* name;
  };
  const Case cases[] = {
      {"Cyrillic", "Вокал"},       {"Greek", "Φωνή"},      {"Japanese", "ボーカル"},
      {"Hebrew", "שירה ראשית"},    {"Arabic", "غناء رئيسي"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const juce::String name = juce::String::fromUTF8(c.name);
    if (!SystemHas(name.removeCharacters(" "))) {
      ADD_FAILURE() << "no installed face for " << c.script << " (scripts/setup installs them)";
      continue;
    }
    for (const juce::Typeface::Ptr& face : {getSairaTypeface(), getMichromaTypeface(), getCaveatTypeface()}) {
      juce::Array<int> glyphs;
      juce::Array<float> offsets;
      face->getGlyphPositions(name, glyphs, offsets);
      ASSERT_EQ(glyphs.size(), name.length());
      for (int i = 0; i < glyphs.size(); ++i) {
        if (name[i] == ' ') continue;
        const juce::String outline = OutlineOf(*face, glyphs[i]);
        EXPECT_FALSE(outline.isEmpty()) << "character " << i;
        EXPECT_NE(outline, box) << "character " << i << " is the box";
        EXPECT_GT(offsets[i + 1], offsets[i]) << "character " << i << " takes room";
      }
    }
  }

  // Latin text, Polish letters included, is Saira's own: its glyphs, outlines and advances.
  const juce::String latin = juce::String::fromUTF8("Wokal główny ąęł, Bass 2");
  juce::Array<int> glyphs, ownGlyphs;
  juce::Array<float> offsets, ownOffsets;
  getSairaTypeface()->getGlyphPositions(latin, glyphs, offsets);
  own->getGlyphPositions(latin, ownGlyphs, ownOffsets);
  EXPECT_EQ(glyphs, ownGlyphs);
  EXPECT_EQ(offsets, ownOffsets);
  for (const int glyph : glyphs) EXPECT_EQ(OutlineOf(*getSairaTypeface(), glyph), OutlineOf(*own, glyph));
  EXPECT_EQ(getSairaTypeface()->getStringWidth(latin), own->getStringWidth(latin));

  // A mixed name lays out in one line: the other script's run follows the Latin one.
  const juce::String mixed = juce::String::fromUTF8("Lead Вокал 2");
  getSairaTypeface()->getGlyphPositions(mixed, glyphs, offsets);
  EXPECT_FLOAT_EQ(getSairaTypeface()->getStringWidth(mixed), offsets.getLast());
}

}  // namespace
}  // namespace kelvara
