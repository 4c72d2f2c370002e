// The compiled-in typefaces with the system's faces behind them: names in other scripts are drawn, not as the
// face's box, and what the face has keeps its own outline and spacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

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
  for (const int glyph : glyphs) {
    EXPECT_EQ(OutlineOf(*getSairaTypeface(), glyph), OutlineOf(*own, glyph));
  }
  EXPECT_EQ(getSairaTypeface()->getStringWidth(latin), own->getStringWidth(latin));

  // A mixed name lays out in one line: the other script's run follows the Latin one.
  const juce::String mixed = juce::String::fromUTF8("Lead Вокал 2");
  getSairaTypeface()->getGlyphPositions(mixed, glyphs, offsets);
  EXPECT_FLOAT_EQ(getSairaTypeface()->getStringWidth(mixed), offsets.getLast());
}

// A system face the font list gives for a character of the text, as JUCE reads it, and the size that gives its H the
// product face's height.
struct Reference {
  juce::Typeface::Ptr face;
  float scale = 1.0f;
};

float CapitalHeight(juce::Typeface& face)
{
  juce::Path path;
  face.getOutlineForGlyph('H', path);
  return -path.getBounds().getY();
}

std::vector<Reference> ReferencesFor(const juce::String& text)
{
  static const float own =
      CapitalHeight(*juce::Typeface::createSystemTypefaceFor(fontdata::saira, fontdata::sairaSize));
  std::vector<Reference> out;
  std::vector<kv::platform::SystemFace> seen;
  for (auto t = text.getCharPointer(); !t.isEmpty();) {
    const std::optional<kv::platform::SystemFace> source = kv::platform::SystemFaceFor(char32_t(t.getAndAdvance()));
    if (!source || source->index != 0 || std::find(seen.begin(), seen.end(), *source) != seen.end()) continue;
    seen.push_back(*source);
    juce::MemoryBlock bytes;
    if (!juce::File(source->path).loadFileAsData(bytes)) continue;
    const juce::Typeface::Ptr face = juce::Typeface::createSystemTypefaceFor(bytes.getData(), bytes.getSize());
    out.push_back({face, own / CapitalHeight(*face)});
  }
  return out;
}

bool SameBounds(const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
  return std::abs(a.getX() - b.getX()) < 1e-4f && std::abs(a.getY() - b.getY()) < 1e-4f &&
         std::abs(a.getRight() - b.getRight()) < 1e-4f && std::abs(a.getBottom() - b.getBottom()) < 1e-4f;
}

// Which face draws each character: a word of one script is all product face or all one system face (the Greek word's
// pi included, which the product's face has), digits and spaces stay the product's, and a system face's glyph is its
// own outline at the size that matches the capitals.
TEST(TypefaceFallback, EachRunOfOneScriptTakesOneFaceAtTheProductFacesSize)
{
  const struct {
    const char* typed;
    const char* faces;  // per glyph in drawing order: p the product's face, s a system face
    const char* what;
  } cases[] = {{"Bass διπλό", "pppppsssss", "Greek word in a Latin name"},
               {"Bass διπλο\u0301", "pppppssssss", "a mark goes with its letter"},
               {"שירה ראשית", "ssssspssss", "Hebrew"},
               {"Take 2 שירה", "pppppppssss", "Latin, number, Hebrew"},
               {"نور الهدى", "ssssspsss", "Arabic name"}};
  const juce::Typeface::Ptr face = getSairaTypeface();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const juce::String typed = juce::String::fromUTF8(c.typed);
    ASSERT_TRUE(SystemHas(typed.removeCharacters(" "))) << "scripts/setup installs fonts-dejavu-core";
    int leftOut = 0;
    const std::vector<Reference> references = ReferencesFor(inDrawingOrder(typed, leftOut));
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions(typed, glyphs, offsets);
    ASSERT_EQ(glyphs.size(), int(strlen(c.faces)));
    int systemFace = -1;
    for (int i = 0; i < glyphs.size(); ++i) {
      const int index = glyphs[i] >> 21;
      if (c.faces[i] == 'p') {
        EXPECT_EQ(index, 0) << "glyph " << i;
        continue;
      }
      EXPECT_NE(index, 0) << "glyph " << i;
      if (systemFace < 0) systemFace = index;
      EXPECT_EQ(index, systemFace) << "glyph " << i << " leaves the run's face";
      juce::Path drawn;
      face->getOutlineForGlyph(glyphs[i], drawn);
      bool matched = false;
      for (const Reference& r : references) {
        juce::Path own;
        r.face->getOutlineForGlyph(glyphs[i] & ((1 << 21) - 1), own);
        matched = matched || SameBounds(drawn.getBounds(), own.getBoundsTransformed(juce::AffineTransform::scale(r.scale)));
      }
      EXPECT_TRUE(matched) << "glyph " << i << " is no system face's at the matched size";
    }
  }
}

// Capital Eta and Cyrillic En from a system face beside Saira's H: as tall, on one baseline (drawn at the product
// face's size they were about 1.4 times as tall).
TEST(TypefaceFallback, SystemGlyphsAreAsTallAsTheProductFaces)
{
  const juce::String text = juce::String::fromUTF8("H \u0397 \u041D");
  ASSERT_TRUE(SystemHas(text.removeCharacters(" "))) << "scripts/setup installs fonts-dejavu-core";
  for (const juce::Typeface::Ptr& face : {getSairaTypeface(), getMichromaTypeface()}) {
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions(text, glyphs, offsets);
    ASSERT_EQ(glyphs.size(), 5);
    juce::Path latin;
    face->getOutlineForGlyph(glyphs[0], latin);
    for (int i : {2, 4}) {
      EXPECT_NE(glyphs[i] >> 21, 0) << "glyph " << i << " is the product face's";
      juce::Path other;
      face->getOutlineForGlyph(glyphs[i], other);
      EXPECT_NEAR(other.getBounds().getY(), latin.getBounds().getY(), 2e-3f) << "glyph " << i;
      EXPECT_NEAR(other.getBounds().getBottom(), latin.getBounds().getBottom(), 2e-3f) << "glyph " << i;
    }
  }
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
