#include <gtest/gtest.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include "ReportTools.h"
#include "TrueTypeSubset.h"
#include "platform/SystemFonts.h"

namespace chronalt::pdf {
namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string SystemFaceFile(char32_t c)
{
  const std::optional<kv::platform::SystemFace> face = kv::platform::SystemFaceFor(c);
  return face ? test::ReadBytes(face->path) : std::string();
}

// The glyphs asked for keep their numbers, outlines and advances; every other glyph is empty.
TEST(TrueTypeSubset, KeepsTheGlyphsAskedForUnderTheirNumbers)
{
  const std::string file = SystemFaceFile(U'\u0416');
  ASSERT_FALSE(file.empty()) << "no installed face has Cyrillic (scripts/setup installs fonts-dejavu-core)";
  stbtt_fontinfo original;
  ASSERT_TRUE(stbtt_InitFont(&original, Bytes(file), 0));
  // A composite glyph (an accented letter built from two others) brings its parts along.
  const int zhe = stbtt_FindGlyphIndex(&original, 0x416), accented = stbtt_FindGlyphIndex(&original, 0xE9);
  const int dropped = stbtt_FindGlyphIndex(&original, 'Q');
  ASSERT_GT(zhe, 0);
  ASSERT_GT(accented, 0);

  const std::string subset =
    SubsetTrueType(Bytes(file), file.size(), 0, {{0x416, uint16_t(zhe)}, {0xE9, uint16_t(accented)}, {0x1F600, uint16_t(zhe)}, {0x1F601, 65535}});
  ASSERT_FALSE(subset.empty());
  EXPECT_LT(subset.size(), file.size() / 2);
  stbtt_fontinfo cut;
  ASSERT_TRUE(stbtt_InitFont(&cut, Bytes(subset), 0));
  EXPECT_EQ(cut.numGlyphs, original.numGlyphs);
  // Its character map has just these characters.
  EXPECT_EQ(stbtt_FindGlyphIndex(&cut, 0x416), zhe);
  EXPECT_EQ(stbtt_FindGlyphIndex(&cut, 0xE9), accented);
  EXPECT_EQ(stbtt_FindGlyphIndex(&cut, 0x1F600), zhe);
  EXPECT_EQ(stbtt_FindGlyphIndex(&cut, 0x1F601), 0);  // no such glyph in the face
  EXPECT_EQ(stbtt_FindGlyphIndex(&cut, 'Q'), 0);
  for (int glyph : {zhe, accented}) {
    stbtt_vertex* a = nullptr;
    stbtt_vertex* b = nullptr;
    const int na = stbtt_GetGlyphShape(&original, glyph, &a), nb = stbtt_GetGlyphShape(&cut, glyph, &b);
    EXPECT_GT(nb, 0) << glyph;
    ASSERT_EQ(na, nb) << glyph;
    // Field by field: stb_truetype leaves a vertex's padding, and the second control point of every vertex but a
    // cubic one, unwritten.
    for (int v = 0; v < na; ++v) {
      const stbtt_vertex& p = a[v];
      const stbtt_vertex& q = b[v];
      const bool cubic = p.type == STBTT_vcubic;
      EXPECT_TRUE(p.type == q.type && p.x == q.x && p.y == q.y && p.cx == q.cx && p.cy == q.cy &&
                  (!cubic || (p.cx1 == q.cx1 && p.cy1 == q.cy1)))
          << "glyph " << glyph << ", vertex " << v;
    }
    stbtt_FreeShape(&original, a);
    stbtt_FreeShape(&cut, b);
    int advanceA = 0, advanceB = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&original, glyph, &advanceA, &bearing);
    stbtt_GetGlyphHMetrics(&cut, glyph, &advanceB, &bearing);
    EXPECT_EQ(advanceA, advanceB);
  }
  EXPECT_TRUE(stbtt_IsGlyphEmpty(&cut, dropped));
  EXPECT_FALSE(stbtt_IsGlyphEmpty(&original, dropped));
}

// A face file is outside data: whatever its bytes, the answer is a face or nothing.
TEST(TrueTypeSubset, BrokenFacesGiveNothing)
{
  const std::string file = SystemFaceFile(U'\u0416');
  ASSERT_FALSE(file.empty()) << "no installed face has Cyrillic (scripts/setup installs fonts-dejavu-core)";
  std::string manyTables = file.substr(0, 12);
  manyTables[4] = '\x7F';
  std::string tableOutside = file;
  tableOutside[12 + 8] = '\x7F';  // the first table's offset far past the end
  const struct {
    const char* what;
    std::string bytes;
    size_t start;
  } cases[] = {{"empty", "", 0},
               {"garbage", std::string(64, 'x'), 0},
               {"header only", file.substr(0, 12), 0},
               {"more tables than bytes", manyTables, 0},
               {"table outside the file", tableOutside, 0},
               {"cut in half", file.substr(0, file.size() / 2), 0},
               {"start past the end", file, file.size() + 1}};
  for (const auto& c : cases) EXPECT_EQ(SubsetTrueType(Bytes(c.bytes), c.bytes.size(), c.start, {{'A', 1}}), "") << c.what;
}

}  // namespace
}  // namespace chronalt::pdf
