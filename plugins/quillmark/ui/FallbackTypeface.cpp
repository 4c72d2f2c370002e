#include "FallbackTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "DrawingOrder.h"
#include "platform/RegularFile.h"
#include "platform/ScriptRuns.h"
#include "platform/SystemFonts.h"

namespace kelvara {

namespace {

// A glyph number carries its face's index above the character (JUCE's FreeType faces number glyphs by character).
constexpr int kFaceShift = 21;
constexpr int kCharMask = (1 << kFaceShift) - 1;
constexpr int kMaxFaces = 1 << (31 - kFaceShift);
constexpr size_t kMaxFaceBytes = size_t(64) << 20;

// Texts whose layout is kept; an editor shows far fewer.
constexpr int kMaxTexts = 4096;

class FallbackTypeface final : public juce::Typeface {
public:
  FallbackTypeface(juce::Typeface::Ptr primary, const void* data, size_t size)
      : Typeface(primary->getName(), primary->getStyle())
  {
    FT_Face own = nullptr;
    if (FT_Init_FreeType(&library) == 0 &&
        FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &own) != 0)
      own = nullptr;
    faces.push_back({primary, {}, own, 1.0f});
    ownHeight = letterHeight(faces[0]);
  }

  ~FallbackTypeface() override
  {
    for (Face& f : faces)
      if (f.ft) FT_Done_Face(f.ft);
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
  // kerning applies) at its scale, one after another. JUCE pairs glyphs with characters by count: a character the
  // drawing leaves out is an empty glyph that takes no room, in front, or for a text already in order where its
  // marks stand. Laid out once per text: JUCE asks anew for every drawing.
  void getGlyphPositions(const juce::String& logical, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
  {
    const std::lock_guard lock(mutex);
    auto known = layouts.find(logical);
    if (known == layouts.end()) {
      if (layouts.size() >= size_t(kMaxTexts)) layouts.clear();
      known = layouts.emplace(logical, layOut(logical)).first;
    }
    glyphs.addArray(known->second.glyphs);
    offsets.addArray(known->second.offsets);
  }

  bool getOutlineForGlyph(int glyph, juce::Path& path) override
  {
    juce::Typeface::Ptr typeface;
    float scale = 1.0f;
    {
      const std::lock_guard lock(mutex);
      const Face& f = faces[size_t(glyph >> kFaceShift) < faces.size() ? size_t(glyph >> kFaceShift) : 0];
      typeface = f.typeface;
      scale = f.scale;
    }
    if (!typeface->getOutlineForGlyph(glyph & kCharMask, path)) return false;
    if (scale != 1.0f) path.applyTransform(juce::AffineTransform::scale(scale));
    return true;
  }

private:
  struct Face {
    juce::Typeface::Ptr typeface;
    kv::platform::SystemFace source;  // empty for the product's own
    FT_Face ft = nullptr;             // the face as FreeType reads it: which characters it has
    float scale = 1.0f;               // drawn at this size over the text's
  };

  struct Layout {
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
  };

  Layout layOut(const juce::String& logical)
  {
    Layout out;
    out.offsets.add(0.0f);
    const bool ordered = isInDrawingOrder(logical);
    int leftOut = 0;
    const juce::String text = ordered ? logical.substring(1, logical.length() - 1) : inDrawingOrder(logical, leftOut);
    for (int i = 0; i < (ordered ? 1 : leftOut); ++i) {
      out.glyphs.add(' ');
      out.offsets.add(0.0f);
    }
    std::u32string drawn;
    for (auto t = text.getCharPointer(); !t.isEmpty();) drawn += char32_t(t.getAndAdvance());
    for (char32_t c : drawn)
      if (c >= 0x80 && !anyHas(c))
        if (const std::optional<kv::platform::SystemFace> source = kv::platform::SystemFaceFor(c))
          systemFace(*source);
    const std::vector<int> faceOf =
        kv::platform::FacesPerScriptRun(drawn, int(faces.size()), [this](int f, char32_t c) { return has(f, c); });

    float x = 0.0f;
    juce::Array<int> runGlyphs;
    juce::Array<float> runOffsets;
    auto t = text.getCharPointer();
    for (size_t begin = 0, end; begin < drawn.size(); begin = end) {
      const int index = faceOf[begin];
      for (end = begin + 1; end < drawn.size() && faceOf[end] == index;) ++end;
      const auto start = t;
      for (size_t i = begin; i < end; ++i) ++t;
      runGlyphs.clearQuick();
      runOffsets.clearQuick();
      const Face& f = faces[size_t(index)];
      f.typeface->getGlyphPositions(juce::String(start, t), runGlyphs, runOffsets);
      for (int i = 0; i < runGlyphs.size(); ++i) {
        out.glyphs.add(runGlyphs[i] | (index << kFaceShift));
        out.offsets.add(x + f.scale * runOffsets[i + 1]);
      }
      x += f.scale * runOffsets.getLast();
    }
    if (ordered) {
      out.glyphs.add(' ');
      out.offsets.add(x);
    }
    return out;
  }

  // White space and controls are the product's own, which draws nothing for them.
  bool has(int index, char32_t c) const
  {
    if (index == 0 && (c <= 0x20 || juce::CharacterFunctions::isWhitespace(juce::juce_wchar(c)))) return true;
    const Face& f = faces[size_t(index)];
    return f.typeface && f.ft && FT_Get_Char_Index(f.ft, FT_ULong(c)) != 0;
  }

  bool anyHas(char32_t c) const
  {
    for (size_t i = 0; i < faces.size(); ++i)
      if (has(int(i), c)) return true;
    return false;
  }

  // A system face, loaded at its first use; one that cannot be stays as nothing, so it is tried once.
  void systemFace(const kv::platform::SystemFace& source)
  {
    for (size_t i = 1; i < faces.size(); ++i)
      if (faces[i].source == source) return;
    if (faces.size() >= size_t(kMaxFaces)) return;
    Face f{nullptr, source, nullptr, 1.0f};
    if (library && FT_New_Face(library, source.path.c_str(), source.index, &f.ft) != 0) f.ft = nullptr;
    if (f.ft) f.typeface = load(source, f.ft);
    if (f.typeface) {
      const float height = letterHeight(f);
      if (height > 0.0f && ownHeight > 0.0f) f.scale = ownHeight / height;
    }
    faces.push_back(f);
  }

  juce::Typeface::Ptr load(const kv::platform::SystemFace& source, FT_Face ft)
  {
    if (source.index == 0) {
      std::vector<uint8_t> bytes;
      if (kv::platform::ReadRegularFile(source.path, bytes, kMaxFaceBytes) != kv::platform::ReadOutcome::Read)
        return nullptr;
      return juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
    }
    // JUCE reads only a file's first face from memory; one further in a collection it opens from its own list of
    // installed faces, by the names the face gives itself.
    const juce::String family = juce::String::fromUTF8(ft->family_name ? ft->family_name : "");
    const juce::String style = juce::String::fromUTF8(ft->style_name ? ft->style_name : "Regular");
    if (family.isEmpty()) return nullptr;
    return juce::Typeface::createSystemTypefaceFor(juce::Font(family, style, 12.0f));
  }

  // The height of the face's capital H (its x where it has no H) as JUCE draws it at height 1; 0 with neither. A
  // system face is drawn at the size that makes it the product face's, so a line keeps one size.
  static float letterHeight(const Face& f)
  {
    for (const juce::juce_wchar letter : {juce::juce_wchar('H'), juce::juce_wchar('x')}) {
      if (!f.ft || FT_Get_Char_Index(f.ft, FT_ULong(letter)) == 0) continue;
      juce::Path path;
      if (f.typeface->getOutlineForGlyph(int(letter), path) && !path.isEmpty()) return -path.getBounds().getY();
    }
    return 0.0f;
  }

  FT_Library library = nullptr;
  float ownHeight = 0.0f;
  std::mutex mutex;         // guards what follows
  std::vector<Face> faces;  // [0]: the product's own
  std::unordered_map<juce::String, Layout> layouts;
};

}  // namespace

juce::Typeface::Ptr makeTypefaceWithFallback(const void* fontData, size_t size)
{
  return new FallbackTypeface(juce::Typeface::createSystemTypefaceFor(fontData, size), fontData, size);
}

}  // namespace kelvara
