#include "FallbackTypeface.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <unordered_map>
#include <vector>

namespace kelvara {

namespace {

// A glyph number carries its face's index above the character (JUCE's FreeType faces number glyphs by character).
constexpr int kFaceShift = 21;
constexpr int kCharMask = (1 << kFaceShift) - 1;
constexpr int kMaxFaces = 1 << (31 - kFaceShift);

// An installed outline face that has the character, found by fontconfig, with the characters it covers.
struct SystemFace {
  juce::Typeface::Ptr typeface;
  FcCharSet* chars = nullptr;
};

juce::Typeface::Ptr LoadFace(FcPattern* font)
{
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  if (index == 0) {
    juce::MemoryBlock data;
    if (!juce::File(juce::String::fromUTF8(reinterpret_cast<const char*>(file))).loadFileAsData(data)) return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
  }
  // A face inside a collection: JUCE's own list of installed faces opens it by name.
  FcChar8 *family = nullptr, *style = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) return nullptr;
  FcPatternGetString(font, FC_STYLE, 0, &style);
  return juce::Typeface::createSystemTypefaceFor(
      juce::Font(juce::String::fromUTF8(reinterpret_cast<const char*>(family)),
                 style ? juce::String::fromUTF8(reinterpret_cast<const char*>(style)) : juce::String("Regular"), 12.0f));
}

// The system's font configuration, read once and freed with the module. fontconfig's own process-wide one loses
// some of what it reads (Debian 12's fontconfig 2.14).
class SystemFonts {
public:
  static FcConfig* config()
  {
    static SystemFonts fonts;
    return fonts.loaded;
  }

private:
  SystemFonts()
  {
    loaded = FcConfigCreate();
    if (loaded && (!FcConfigParseAndLoad(loaded, nullptr, FcTrue) || !FcConfigBuildFonts(loaded))) {
      FcConfigDestroy(loaded);
      loaded = nullptr;
    }
  }
  ~SystemFonts()
  {
    if (loaded) FcConfigDestroy(loaded);
  }
  FcConfig* loaded = nullptr;
};

SystemFace FindSystemFace(juce::juce_wchar c)
{
  FcConfig* config = SystemFonts::config();
  if (!config) return {};
  SystemFace found;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcFontSet* fonts = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
    for (int i = 0; i < fonts->nfont && !found.typeface; ++i) {
      FcPattern* font = fonts->fonts[i];
      FcCharSet* chars = nullptr;
      FcBool outline = FcFalse, colour = FcFalse;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, c)) continue;
      if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
      if (FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour) continue;  // pictures, no outlines
      if (juce::Typeface::Ptr typeface = LoadFace(font)) found = {typeface, FcCharSetCopy(chars)};
    }
    FcFontSetDestroy(fonts);
  }
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return found;
}

class FallbackTypeface final : public juce::Typeface {
public:
  FallbackTypeface(juce::Typeface::Ptr primary, const void* data, size_t size)
      : Typeface(primary->getName(), primary->getStyle())
  {
    faces.push_back({primary, nullptr});
    if (FT_Init_FreeType(&library) == 0 &&
        FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &face) != 0)
      face = nullptr;
  }

  ~FallbackTypeface() override
  {
    for (SystemFace& f : faces)
      if (f.chars) FcCharSetDestroy(f.chars);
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

  // Runs of characters of one face, each laid out by its face (so its kerning applies), one after another.
  void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
  {
    offsets.add(0.0f);
    float x = 0.0f;
    juce::Array<int> runGlyphs;
    juce::Array<float> runOffsets;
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
  }

  bool getOutlineForGlyph(int glyph, juce::Path& path) override
  {
    return faceAt(glyph >> kFaceShift)->getOutlineForGlyph(glyph & kCharMask, path);
  }

private:
  juce::Typeface::Ptr faceAt(int index)
  {
    const std::lock_guard lock(mutex);
    return faces[size_t(index) < faces.size() ? size_t(index) : 0].typeface;
  }

  // The face that draws c: the product's own when it has the character (and for white space and controls, which
  // draw nothing), else a system face that has it, else the product's own box.
  int faceFor(juce::juce_wchar c)
  {
    const std::lock_guard lock(mutex);
    if (c < 0x10000 && bmp[size_t(c)] >= 0) return bmp[size_t(c)];
    if (c >= 0x10000)
      if (const auto known = astral.find(c); known != astral.end()) return known->second;
    int index = 0;
    if (c > 0x20 && !juce::CharacterFunctions::isWhitespace(c) && (!face || FT_Get_Char_Index(face, FT_ULong(c)) == 0)) {
      index = -1;
      for (size_t i = 1; i < faces.size() && index < 0; ++i)
        if (FcCharSetHasChar(faces[i].chars, FcChar32(c))) index = int(i);
      if (index < 0 && faces.size() < size_t(kMaxFaces))
        if (SystemFace found = FindSystemFace(c); found.typeface) {
          faces.push_back(found);
          index = int(faces.size() - 1);
        }
      if (index < 0) index = 0;
    }
    if (c < 0x10000)
      bmp[size_t(c)] = int16_t(index);
    else
      astral[c] = index;
    return index;
  }

  FT_Library library = nullptr;
  FT_Face face = nullptr;  // the product's face as FreeType reads it: which characters it has
  std::mutex mutex;        // guards what follows
  std::vector<SystemFace> faces;  // [0]: the product's own
  std::vector<int16_t> bmp = std::vector<int16_t>(0x10000, -1);
  std::unordered_map<juce::juce_wchar, int> astral;
};

}  // namespace

juce::Typeface::Ptr makeTypefaceWithFallback(const void* fontData, size_t size)
{
  return new FallbackTypeface(juce::Typeface::createSystemTypefaceFor(fontData, size), fontData, size);
}

}  // namespace kelvara
