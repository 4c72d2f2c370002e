#pragma once
// A TrueType face cut down to the glyphs a document uses, for embedding in a PDF: the glyph numbers stay as they are
// (every other glyph is left empty), so the document can address glyphs by their number in the face.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace chronalt::pdf {

// The face whose table directory starts at fontStart in data (a .ttf, or one face of a .ttc) with only the glyphs of
// the given characters, glyph 0 and the parts of composite glyphs among them: the tables a PDF reader rasterises with
// (head, hhea, maxp, hmtx, loca, glyf, OS/2 and the hinting tables cvt, fpgm, prep where present) and a character
// map of just these characters. "" when the face is no TrueType face with outlines or its tables run outside the data.
std::string SubsetTrueType(const uint8_t* data, size_t size, size_t fontStart,
                           const std::map<char32_t, uint16_t>& glyphs);

}  // namespace chronalt::pdf
