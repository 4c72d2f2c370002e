// The compiled-in typefaces with the system's faces behind them: names in other scripts are drawn, not as the
// face's box, and what the face has keeps its own outline and spacing.
#include <gtest/gtest.h>

#include "platform/SystemFonts.h"
#include "ui/DrawingOrder.h"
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
      {"Hebrew", "שירה ראשית"},    {"Arabic", "غناء رئيسي"},    {"Greek in Latin", "Bass διπλό"},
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
      int leftOut = 0;
      const juce::String drawn = inDrawingOrder(name, leftOut);  // the glyphs' order
      for (int i = 0; i < glyphs.size(); ++i) {
        if (drawn[i] == ' ') continue;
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

// Right-to-left names come in drawing order: each glyph is the one of the character drawn at its place, Arabic in its
// joined forms (JUCE's FreeType faces number a glyph by its character, below the face's number). JUCE pairs glyphs
// with characters by count, so the count stays the text's.
TEST(TypefaceFallback, RightToLeftNamesAreLaidOutInDrawingOrder)
{
  const struct {
    const char* typed;
    const char* drawn;  // in drawing order, what the glyphs show
    const char* what;
  } cases[] = {{"שירה ראשית", "תישאר הריש", "Hebrew"},
               {"Take 2 שירה", "Take 2 הריש", "Latin, number, Hebrew"},
               {"שירה 12 Mix", "Mix 12 הריש", "Hebrew, number, Latin"},
               {"باب", "\uFE8F\uFE8E\uFE91", "Arabic joined"}};
  const juce::Typeface::Ptr face = getSairaTypeface();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const juce::String typed = juce::String::fromUTF8(c.typed), drawn = juce::String::fromUTF8(c.drawn);
    ASSERT_TRUE(SystemHas(drawn.removeCharacters(" "))) << "scripts/setup installs fonts-dejavu-core";
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions(typed, glyphs, offsets);
    ASSERT_EQ(glyphs.size(), typed.length());
    juce::String shown;
    for (int glyph : glyphs) shown += juce::String::charToString(juce::juce_wchar(glyph & ((1 << 21) - 1)));
    EXPECT_EQ(shown, drawn);
    EXPECT_FLOAT_EQ(face->getStringWidth(typed), offsets.getLast());
  }
  // Put in order for JUCE's one-line drawing, a text keeps each glyph at its character's index, white space at white
  // space (JUCE draws no glyph of white space), the marks around it empty glyphs.
  {
    const juce::String typed = juce::String::fromUTF8("שירה ראשית");
    const juce::String shown = forDrawing(typed);
    ASSERT_TRUE(isInDrawingOrder(shown));
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions(shown, glyphs, offsets);
    ASSERT_EQ(glyphs.size(), shown.length());
    for (int i = 0; i < shown.length(); ++i)
      if (juce::CharacterFunctions::isWhitespace(shown[i]) || i == 0 || i == shown.length() - 1) {
        EXPECT_EQ(glyphs[i] & ((1 << 21) - 1), ' ') << i;
      } else {
        EXPECT_EQ(glyphs[i] & ((1 << 21) - 1), int(shown[i])) << i;
      }
    EXPECT_FLOAT_EQ(face->getStringWidth(shown), face->getStringWidth(typed));
    EXPECT_EQ(forDrawing("Lead Vox"), "Lead Vox");
  }
  // Lam and alef are one ligature; the letter it takes in is an empty glyph that takes no room.
  juce::Array<int> glyphs;
  juce::Array<float> offsets;
  face->getGlyphPositions(juce::String::fromUTF8("\u0644\u0627"), glyphs, offsets);
  ASSERT_EQ(glyphs.size(), 2);
  EXPECT_EQ(offsets[1], 0.0f);
  EXPECT_GT(offsets[2], 0.0f);
}

}  // namespace
}  // namespace kelvara
