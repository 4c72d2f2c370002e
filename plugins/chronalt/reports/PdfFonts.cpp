/*
 * Finds a system face for each character the report cannot draw in Helvetica and turns the faces
 * used into the PDF objects that embed them. Find is called while the pages are laid out: it loads
 * a face on first need and notes on it each character drawn. Objects cuts the font file, the
 * widths and the ToUnicode map from those notes, so it must run after the last Find. Pages refer
 * to a face by its index in mFaces, so faces are appended and not reordered or removed.
 */
#include "PdfFonts.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <climits>
#include <cmath>

#include "CText.h"
#include "TrueTypeSubset.h"
#include "platform/RegularFile.h"
#include "platform/SystemFonts.h"
#include "platform/TextOrder.h"

namespace chronalt::pdf {
namespace {

constexpr size_t kMaxFaceBytes = size_t(64) << 20;

std::string Hex4(uint32_t v) { return FormatC("%04X", unsigned(v & 0xFFFF)); }

// A code point as the UTF-16 the ToUnicode map wants, in hex.
std::string Utf16Hex(char32_t c)
{
  if (c < 0x10000) return Hex4(c);
  // Above U+FFFF the character becomes a surrogate pair: U+1F600 leaves 0xF600, whose high bits
  // give D83D and whose low ten bits give DE00.
  const uint32_t v = uint32_t(c) - 0x10000;
  return Hex4(0xD800 + (v >> 10)) + Hex4(0xDC00 + (v & 0x3FF));
}

// The face's PostScript name where it has a plain one, else the file's name; only letters, digits, "-" and "_".
std::string FontName(const stbtt_fontinfo& info, const std::string& path)
{
  std::string name;
  int length = 0;
  // Name 6 is the PostScript name, in big-endian UTF-16 with its length in bytes. The loop keeps
  // the low byte where the high one is zero; other characters become "?", which the filter below
  // drops.
  if (const char* utf16 = stbtt_GetFontNameString(&info, &length, STBTT_PLATFORM_ID_MICROSOFT,
                                                  STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, 6))
    for (int i = 1; i < length; i += 2) name += utf16[i - 1] == 0 ? utf16[i] : '?';
  if (name.empty()) {
    // Without a slash, slash + 1 wraps to 0 and the whole path is the name. "/fonts/Arial.ttf" has
    // its slash at 6 and its dot at 12, which leaves "Arial".
    const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
    name = path.substr(slash + 1, dot != std::string::npos && dot > slash + 1 ? dot - slash - 1 : std::string::npos);
  }
  std::string plain;
  for (char c : name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') plain += c;
  return plain.empty() ? "Face" : plain;
}

}  // namespace

struct EmbeddedFaces::Face {
  kv::platform::SystemFace source;
  std::vector<uint8_t> file;
  // Points into the bytes of file, so file must not be resized or replaced once Load has run.
  stbtt_fontinfo info{};
  std::map<char32_t, uint16_t> used;  // the characters the document draws with the face, and their glyphs

  // Only a face with TrueType outlines whose tables can be cut down: those are what the document embeds.
  bool Load()
  {
    if (kv::platform::ReadRegularFile(source.path, file, kMaxFaceBytes) != kv::platform::ReadOutcome::Read ||
        file.size() < 12 || file.size() > size_t(INT32_MAX))
      return false;
    // The offset is 0 for a plain font file, the chosen face's place in a collection, and negative
    // when the file has no face of that index.
    const int start = stbtt_GetFontOffsetForIndex(file.data(), source.index);
    // stbtt_InitFont also accepts faces with CFF outlines, which have no glyf table and cannot go
    // into a FontFile2 stream. The trial Subset, with no characters used yet, turns away a face
    // that cannot be cut down before any page refers to it.
    return start >= 0 && size_t(start) + 12 <= file.size() && stbtt_InitFont(&info, file.data(), start) &&
           info.glyf != 0 && info.loca != 0 && !Subset().empty();
  }

  std::string Subset() const { return SubsetTrueType(file.data(), file.size(), size_t(info.fontstart), used); }

  // Each glyph with the first character drawn with it.
  std::map<uint16_t, char32_t> Glyphs() const
  {
    // used is sorted by code point and emplace keeps the entry already there, so of two characters
    // sharing a glyph the lower one is recorded, whichever was drawn first.
    std::map<uint16_t, char32_t> glyphs;
    for (const auto& [c, glyph] : used) glyphs.emplace(glyph, c);
    return glyphs;
  }

  // unitsPerEm is a big-endian 16-bit value 18 bytes into the head table.
  int UnitsPerEm() const { return (info.data[info.head + 18] << 8) | info.data[info.head + 19]; }
  // PDF font metrics count a thousandth of the em: with 2048 units per em, an advance of 1229
  // becomes 600. The maximum keeps a face that states 0 from dividing by zero.
  int Thousandths(int units) const { return int(std::lround(units * 1000.0 / std::max(UnitsPerEm(), 1))); }
};

EmbeddedFaces::EmbeddedFaces() = default;
EmbeddedFaces::~EmbeddedFaces() = default;

std::optional<EmbeddedFaces::Glyph> EmbeddedFaces::Find(char32_t codepoint, bool bold)
{
  const auto key = std::make_pair(codepoint, bold);
  // Failures are kept too, so a character no face has is looked up once for each weight.
  if (auto it = mFound.find(key); it != mFound.end()) return it->second;
  std::optional<Glyph> found;
  if (const std::optional<kv::platform::SystemFace> source = kv::platform::SystemFaceFor(codepoint, bold)) {
    size_t k = 0;
    while (k < mFaces.size() && !(mFaces[k]->source == *source)) ++k;
    if (k == mFaces.size() && std::find(mUnusable.begin(), mUnusable.end(), *source) == mUnusable.end()) {
      auto face = std::make_unique<Face>();
      face->source = *source;
      if (face->Load()) mFaces.push_back(std::move(face));
      else mUnusable.push_back(*source);
    }
    // After a successful load k is the index of the face just appended. After a failed one, or for
    // a face already in mUnusable, k still equals the size and the character counts as not found.
    const int glyph = k < mFaces.size() ? stbtt_FindGlyphIndex(&mFaces[k]->info, int(codepoint)) : 0;
    // Glyph 0 is the font's "missing" box, and codes in the page text are two bytes wide.
    if (glyph > 0 && glyph <= 0xFFFF) {
      mFaces[k]->used.emplace(codepoint, uint16_t(glyph));
      found = Glyph{k, uint16_t(glyph)};
    }
  }
  return mFound[key] = found;
}

size_t EmbeddedFaces::Count() const { return mFaces.size(); }

// The objects refer to each other by position, so their order here is fixed and their number must
// match kObjectsPerFace. With first at 10 the Type0 font is object 10, its CID font 11, the
// descriptor 12, the font file 13 and the ToUnicode map 14; the next face starts at 15.
std::vector<std::string> EmbeddedFaces::Objects(size_t k, size_t first) const
{
  const Face& face = *mFaces[k];
  const auto ref = [first](size_t i) { return std::to_string(first + i) + " 0 R"; };
  std::vector<std::string> objects;
  const std::string font = face.Subset();
  // A subset tag of six capitals names the face as cut down; its last letter keeps two faces of a report apart.
  const std::string name = std::string("KVRPT") + char('A' + k % 26) + "+" + FontName(face.info, face.source.path);

  objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                    ref(1) + "] /ToUnicode " + ref(4) + " >>");

  const std::map<uint16_t, char32_t> glyphs = face.Glyphs();
  // Each entry is a glyph number and its width in brackets, such as "36 [600]".
  std::string widths;
  for (const auto& [glyph, c] : glyphs) {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face.info, glyph, &advance, &bearing);
    widths += std::to_string(glyph) + " [" + std::to_string(face.Thousandths(advance)) + "] ";
  }
  objects.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                    ref(2) + " /DW 1000 /W [" + widths + "] /CIDToGIDMap /Identity >>");

  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontBoundingBox(&face.info, &x0, &y0, &x1, &y1);
  stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &gap);
  objects.push_back("<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [" +
                    std::to_string(face.Thousandths(x0)) + " " + std::to_string(face.Thousandths(y0)) + " " +
                    std::to_string(face.Thousandths(x1)) + " " + std::to_string(face.Thousandths(y1)) +
                    "] /ItalicAngle 0 /Ascent " + std::to_string(face.Thousandths(ascent)) + " /Descent " +
                    std::to_string(face.Thousandths(descent)) + " /CapHeight " +
                    std::to_string(face.Thousandths(ascent)) + " /StemV 80 /FontFile2 " + ref(3) + " >>");

  // The font goes in uncompressed, so both lengths are equal; the line break before endstream is
  // not counted.
  objects.push_back("<< /Length " + std::to_string(font.size()) + " /Length1 " + std::to_string(font.size()) +
                    " >>\nstream\n" + font + "\nendstream");

  std::string cmap =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // At most a hundred entries to a block.
  for (auto it = glyphs.begin(); it != glyphs.end();) {
    // Gathered ahead of its header because beginbfchar is preceded by the entry count: 250 glyphs
    // make blocks of 100, 100 and 50.
    std::string block;
    size_t n = 0;
    for (; it != glyphs.end() && n < 100; ++it, ++n) {
      // An Arabic joined form is read as the letter typed. A ligature's letters go in drawing order, as the glyphs
      // around it do: readers turn a right-to-left line round character by character.
      std::u32string typed = kv::platform::TypedLetters(it->second);
      std::reverse(typed.begin(), typed.end());
      std::string letters;
      for (char32_t c : typed) letters += Utf16Hex(c);
      block += "<" + Hex4(it->first) + "> <" + letters + ">\n";
    }
    cmap += std::to_string(n) + " beginbfchar\n" + block + "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  objects.push_back("<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "endstream");
  return objects;
}

}  // namespace chronalt::pdf
