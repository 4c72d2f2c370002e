#include "FallbackTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "DrawingOrder.h"
#include "platform/RegularFile.h"
#include "platform/SystemFonts.h"

namespace kelvara {

namespace {

// A glyph number carries its face's index above the character (JUCE's FreeType faces number glyphs by character).
constexpr int kFaceShift = 21;
constexpr int kCharMask = (1 << kFaceShift) - 1;
constexpr int kMaxFaces = 1 << (31 - kFaceShift);
constexpr size_t kMaxFaceBytes = size_t(64) << 20;

class FallbackTypeface final : public juce::Typeface {
public:
  FallbackTypeface(juce::Typeface::Ptr primary, const void* data, size_t size)
      : Typeface(primary->getName(), primary->getStyle())
  {
    faces.push_back({primary, {}});
    if (FT_Init_FreeType(&library) == 0 &&
        FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &face) != 0)
      face = nullptr;
  }

  ~FallbackTypeface() override
  {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  float getAscent() const override { return faces[0].typeface->getAscent(); }
  float getDescent() const override { return faces[0].typeface->getDescent(); }
  float getHeightToPointsFactor() const override { return faces[0].typeface->getHeightToPointsFactor(); }

  float getStringWidth(const juce::String& text) override
  {
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions(text, glyphs, offsets);
    return offsets.getLast();
  }

  // The text in drawing order (DrawingOrder.h) in runs of characters of one face, each laid out by its face (so its
  // kerning applies), one after another. JUCE pairs glyphs with characters by count: a character the drawing leaves
  // out is an empty glyph that takes no room, in front, or for a text already in order where its marks stand.
  void getGlyphPositions(const juce::String& logical, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
  {
    offsets.add(0.0f);
    float x = 0.0f;
    juce::Array<int> runGlyphs;
    juce::Array<float> runOffsets;
    const bool ordered = isInDrawingOrder(logical);
    int leftOut = 0;
    const juce::String text = ordered ? logical.substring(1, logical.length() - 1) : inDrawingOrder(logical, leftOut);
    for (int i = 0; i < (ordered ? 1 : leftOut); ++i) {
      glyphs.add(' ');
      offsets.add(0.0f);
    }
    for (auto t = text.getCharPointer(); !t.isEmpty();) {
      const auto start = t;
      const int index = faceFor(*t);
      do {
        ++t;
      } while (!t.isEmpty() && faceFor(*t) == index);
      runGlyphs.clearQuick();
      runOffsets.clearQuick();
      faceAt(index)->getGlyphPositions(juce::String(start, t), runGlyphs, runOffsets);
      for (int i = 0; i < runGlyphs.size(); ++i) {
        glyphs.add(runGlyphs[i] | (index << kFaceShift));
        offsets.add(x + runOffsets[i + 1]);
      }
      x += runOffsets.getLast();
    }
    if (ordered) {
      glyphs.add(' ');
      offsets.add(x);
    }
  }

  bool getOutlineForGlyph(int glyph, juce::Path& path) override
  {
    return faceAt(glyph >> kFaceShift)->getOutlineForGlyph(glyph & kCharMask, path);
  }

private:
  struct Face {
    juce::Typeface::Ptr typeface;
    kv::platform::SystemFace source;  // empty for the product's own
  };

  juce::Typeface::Ptr faceAt(int index)
  {
    const std::lock_guard lock(mutex);
    return faces[size_t(index) < faces.size() ? size_t(index) : 0].typeface;
  }

  // The face that draws c: the product's own when it has the character (and for white space and controls, which
  // draw nothing), else the system face that has it, else the product's own box.
  int faceFor(juce::juce_wchar c)
  {
    const std::lock_guard lock(mutex);
    if (c < 0x10000 && bmp[size_t(c)] >= 0) return bmp[size_t(c)];
    if (c >= 0x10000)
      if (const auto known = astral.find(c); known != astral.end()) return known->second;
    int index = 0;
    if (c > 0x20 && !juce::CharacterFunctions::isWhitespace(c) && (!face || FT_Get_Char_Index(face, FT_ULong(c)) == 0))
      if (const std::optional<kv::platform::SystemFace> source = kv::platform::SystemFaceFor(char32_t(c)))
        index = systemFace(*source);
    if (c < 0x10000)
      bmp[size_t(c)] = int16_t(index);
    else
      astral[c] = index;
    return index;
  }

  // The number of a system face, loaded at its first use; 0 (the product's own) when it cannot be.
  int systemFace(const kv::platform::SystemFace& source)
  {
    for (size_t i = 1; i < faces.size(); ++i)
      if (faces[i].source == source) return faces[i].typeface ? int(i) : 0;
    if (faces.size() >= size_t(kMaxFaces)) return 0;
    faces.push_back({load(source), source});  // a face that failed stays as nothing, so it is tried once
    return faces.back().typeface ? int(faces.size() - 1) : 0;
  }

  juce::Typeface::Ptr load(const kv::platform::SystemFace& source)
  {
    if (source.index == 0) {
      std::vector<uint8_t> bytes;
      if (kv::platform::ReadRegularFile(source.path, bytes, kMaxFaceBytes) != kv::platform::ReadOutcome::Read)
        return nullptr;
      return juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
    }
    // JUCE reads only a file's first face from memory; one further in a collection it opens from its own list of
    // installed faces, by the names the face gives itself.
    FT_Face other = nullptr;
    if (!library || FT_New_Face(library, source.path.c_str(), source.index, &other) != 0) return nullptr;
    const juce::String family = juce::String::fromUTF8(other->family_name ? other->family_name : "");
    const juce::String style = juce::String::fromUTF8(other->style_name ? other->style_name : "Regular");
    FT_Done_Face(other);
    if (family.isEmpty()) return nullptr;
    return juce::Typeface::createSystemTypefaceFor(juce::Font(family, style, 12.0f));
  }

  FT_Library library = nullptr;
  FT_Face face = nullptr;  // the product's face as FreeType reads it: which characters it has
  std::mutex mutex;        // guards what follows
  std::vector<Face> faces;  // [0]: the product's own
  std::vector<int16_t> bmp = std::vector<int16_t>(0x10000, -1);
  std::unordered_map<juce::juce_wchar, int> astral;
};

}  // namespace

juce::Typeface::Ptr makeTypefaceWithFallback(const void* fontData, size_t size)
{
  return new FallbackTypeface(juce::Typeface::createSystemTypefaceFor(fontData, size), fontData, size);
}

}  // namespace kelvara
