/*
 * Cuts a TrueType font down to the glyphs that a set of characters needs and returns it as a
 * complete font, or an empty string when the input's tables do not hold together. SubsetTrueType
 * checks the directory and the glyph offsets first, gathers the wanted glyphs with the parts of
 * composites, and then writes new glyf, loca and cmap tables. Glyph numbers do not change: a
 * dropped glyph becomes an empty range. That is why the metrics tables and the component
 * references inside glyphs can be copied as they are. Checksums come last, as they cover the
 * finished bytes.
 */
#include "TrueTypeSubset.h"

#include <set>
#include <utility>
#include <vector>

namespace chronalt::pdf {
namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void Put16(std::string& out, uint32_t v)
{
  out += char((v >> 8) & 0xFF);
  out += char(v & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
  Put16(out, v >> 16);
  Put16(out, v);
}

// The outer remainder makes an already aligned string grow by 0 instead of 4.
void Pad4(std::string& out) { out.append((4 - out.size() % 4) % 4, '\0'); }

// The sum of a table's big-endian words, its last word padded with zeros.
uint32_t Checksum(const std::string& bytes)
{
  // The sum wraps modulo 2 to the power 32, as the font format defines it.
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint8_t word[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k) word[k] = uint8_t(bytes[i + k]);
    sum += U32(word);
  }
  return sum;
}

// A view into the caller's font data, not a copy, so it is valid as long as that data is.
struct Table {
  const uint8_t* data = nullptr;
  size_t length = 0;
};

// The glyph numbers a composite glyph is made of (a simple glyph has none).
std::vector<uint16_t> Components(const uint8_t* glyph, size_t length)
{
  std::vector<uint16_t> parts;
  // A negative contour count marks a composite. The ten bytes hold that count and the bounding
  // box; an empty glyph has none of them and returns here.
  if (length < 10 || int16_t(U16(glyph)) >= 0) return parts;
  for (size_t at = 10; at + 4 <= length;) {
    const uint16_t flags = U16(glyph + at);
    parts.push_back(U16(glyph + at + 2));
    // The length of a component record depends on its flags: with 0x0021 (word arguments, more to
    // come) it takes 4 + 4 = 8 bytes, so the next one starts at 18. Arguments and scales are
    // skipped, as the glyph number is all that is needed.
    at += 4 + ((flags & 0x0001) ? 4 : 2);     // arguments are words or bytes
    if (flags & 0x0008) at += 2;              // one scale
    else if (flags & 0x0040) at += 4;         // x and y scales
    else if (flags & 0x0080) at += 8;         // a two by two matrix
    if (!(flags & 0x0020)) break;             // no more components
  }
  return parts;
}

// A character map of the given characters: format 4 (a segment per character) for those of the first plane,
// under the Unicode and Windows entries, and format 12 beside it when any lies beyond.
std::string CharacterMap(const std::map<char32_t, uint16_t>& glyphs)
{
  // U+FFFF is left out because the closing segment of format 4 uses that code.
  std::vector<std::pair<char32_t, uint16_t>> bmp;
  for (const auto& entry : glyphs)
    if (entry.first < 0xFFFF) bmp.push_back(entry);
  const bool beyond = !glyphs.empty() && glyphs.rbegin()->first > 0xFFFF;
  std::string format4;
  const uint16_t segments = uint16_t(bmp.size() + 1);
  // The largest power of two not above the segment count, for the format's binary search fields: 5
  // segments give power 4 and log2 2, written as 8, 2 and 10 - 8 = 2.
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= segments) power *= 2, ++log2;
  Put16(format4, 4);
  // 16 bytes of fixed fields, including the padding word after the end codes, and four 16-bit
  // arrays: 5 segments take 56 bytes.
  Put16(format4, 16 + 8 * uint32_t(segments));
  Put16(format4, 0);
  Put16(format4, 2 * uint32_t(segments));
  Put16(format4, 2 * uint32_t(power));
  Put16(format4, log2);
  Put16(format4, 2 * uint32_t(segments) - 2 * uint32_t(power));
  for (const auto& entry : bmp) Put16(format4, entry.first);  // end codes
  Put16(format4, 0xFFFF);
  Put16(format4, 0);
  for (const auto& entry : bmp) Put16(format4, entry.first);  // start codes
  Put16(format4, 0xFFFF);
  // A reader adds the delta to the character code: for character 0x41 and glyph 5 it is 65476, and
  // 65476 + 65 wraps to 5.
  for (const auto& entry : bmp) Put16(format4, uint16_t(entry.second - entry.first));  // deltas, modulo 65536
  // The closing segment maps 0xFFFF to 0xFFFF + 1, which wraps to glyph 0.
  Put16(format4, 1);
  for (size_t i = 0; i < segments; ++i) Put16(format4, 0);  // no range offsets
  std::string format12;
  if (beyond) {
    Put16(format12, 12);
    Put16(format12, 0);
    Put32(format12, 16 + 12 * uint32_t(glyphs.size()));
    Put32(format12, 0);
    Put32(format12, uint32_t(glyphs.size()));
    // One group per character, its first and last code the same. The map supplies them in the
    // ascending order that the format requires.
    for (const auto& entry : glyphs) {
      Put32(format12, entry.first);
      Put32(format12, entry.first);
      Put32(format12, entry.second);
    }
  }
  const uint16_t subtables = beyond ? 3 : 2;
  std::string cmap;
  Put16(cmap, 0);
  Put16(cmap, subtables);
  // Subtables start after the 4-byte header and the 8-byte entries: at 20 with two entries, at 28
  // with three. The first two entries share the format 4 subtable.
  const uint32_t first = 4 + 8 * uint32_t(subtables);
  Put16(cmap, 0), Put16(cmap, 3), Put32(cmap, first);  // Unicode, BMP
  Put16(cmap, 3), Put16(cmap, 1), Put32(cmap, first);  // Windows, Unicode BMP
  if (beyond) Put16(cmap, 3), Put16(cmap, 10), Put32(cmap, first + uint32_t(format4.size()));  // Windows, full
  return cmap + format4 + format12;
}

}  // namespace

std::string SubsetTrueType(const uint8_t* data, size_t size, size_t fontStart,
                           const std::map<char32_t, uint16_t>& glyphs)
{
  // The order matters: size - fontStart is unsigned and would wrap if fontStart were larger.
  if (!data || fontStart > size || size - fontStart < 12) return {};
  const uint8_t* directory = data + fontStart;
  const uint32_t version = U32(directory);
  if (version != 0x00010000 && version != 0x74727565) return {};  // TrueType outlines ("true" on old Apple faces)
  const uint16_t tableCount = U16(directory + 4);
  if ((size - fontStart - 12) / 16 < tableCount) return {};
  std::map<std::string, Table> tables;
  for (uint16_t i = 0; i < tableCount; ++i) {
    const uint8_t* record = directory + 12 + 16 * size_t(i);
    const size_t offset = U32(record + 8), length = U32(record + 12);
    // Compared by subtraction, because offset + length could wrap where size_t has 32 bits.
    // Offsets count from data and not from fontStart, as in a font collection, whose members may
    // share tables.
    if (offset > size || length > size - offset) return {};
    tables[std::string(reinterpret_cast<const char*>(record), 4)] = {data + offset, length};
  }
  // The count test comes first, so that operator[] does not add an empty entry for an absent
  // table.
  const auto has = [&](const char* tag, size_t least) { return tables.count(tag) && tables[tag].length >= least; };
  if (!has("head", 54) || !has("hhea", 36) || !has("maxp", 6) || !has("hmtx", 4) || !has("loca", 4) ||
      !tables.count("glyf"))
    return {};
  const Table glyf = tables["glyf"], loca = tables["loca"];
  const uint16_t glyphCount = U16(tables["maxp"].data + 4);
  const bool longOffsets = U16(tables["head"].data + 50) != 0;
  // One entry more than there are glyphs, because a glyph ends where the next one starts.
  if (loca.length / (longOffsets ? 4 : 2) < size_t(glyphCount) + 1) return {};
  std::vector<std::pair<size_t, size_t>> ranges(glyphCount);
  for (uint16_t g = 0; g < glyphCount; ++g) {
    // Short offsets are stored halved: 100 stands for byte 200.
    const size_t from = longOffsets ? U32(loca.data + 4 * size_t(g)) : 2 * size_t(U16(loca.data + 2 * size_t(g)));
    const size_t to = longOffsets ? U32(loca.data + 4 * size_t(g) + 4) : 2 * size_t(U16(loca.data + 2 * size_t(g) + 2));
    // Once this has passed for all glyphs, the reads through ranges below stay inside the glyf
    // table.
    if (from > to || to > glyf.length) return {};
    ranges[g] = {from, to};
  }

  // The glyphs asked for and glyph 0, then the parts of the composites among them.
  std::set<uint16_t> keep{0};
  std::map<char32_t, uint16_t> mapped;
  for (const auto& entry : glyphs)
    if (entry.second < glyphCount) keep.insert(entry.second), mapped.insert(entry);
  // keep also serves as the visited set: a part is queued when first inserted and not again, so
  // composites that share parts or refer to each other still end the loop.
  for (std::vector<uint16_t> open(keep.begin(), keep.end()); !open.empty();) {
    const uint16_t g = open.back();
    open.pop_back();
    for (uint16_t part : Components(glyf.data + ranges[g].first, ranges[g].second - ranges[g].first))
      if (part < glyphCount && keep.insert(part).second) open.push_back(part);
  }

  std::string newGlyf, newLoca;
  for (uint16_t g = 0; g < glyphCount; ++g) {
    // Written before the glyph's bytes, so a dropped glyph gets the same offset as its successor,
    // which means no outline. The entry after the loop closes the last glyph.
    Put32(newLoca, uint32_t(newGlyf.size()));
    if (keep.count(g)) newGlyf.append(reinterpret_cast<const char*>(glyf.data + ranges[g].first), ranges[g].second - ranges[g].first);
    Pad4(newGlyf);
  }
  Put32(newLoca, uint32_t(newGlyf.size()));
  std::string head(reinterpret_cast<const char*>(tables["head"].data), tables["head"].length);
  // The field has to be zero while the checksums are taken, for the head table and for the whole
  // font.
  head.replace(8, 4, 4, '\0');   // checkSumAdjustment, set below
  // newLoca is written with 32-bit entries whatever the input used, so the flag must say so. The
  // explicit length is needed because the literal begins with a zero byte.
  head.replace(50, 2, "\0\1", 2);  // long loca offsets

  std::map<std::string, std::string> out{
    {"glyf", newGlyf}, {"loca", newLoca}, {"head", head}, {"cmap", CharacterMap(mapped)}};
  for (const char* tag : {"hhea", "hmtx", "maxp", "OS/2", "cvt ", "fpgm", "prep"})
    if (tables.count(tag)) out[tag].assign(reinterpret_cast<const char*>(tables[tag].data), tables[tag].length);

  const uint16_t count = uint16_t(out.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  std::string font;
  Put32(font, 0x00010000);
  Put16(font, count);
  // With all seven optional tables copied there are 11: power 8 and log2 3 give 128, 3 and 176 -
  // 128 = 48.
  Put16(font, power * 16);
  Put16(font, log2);
  Put16(font, count * 16 - power * 16);
  size_t offset = 12 + 16 * size_t(count), headAt = 0;
  for (const auto& [tag, bytes] : out) {  // a map: the tags in the ascending order the directory wants
    font += tag;
    Put32(font, Checksum(bytes));
    Put32(font, uint32_t(offset));
    Put32(font, uint32_t(bytes.size()));
    if (tag == "head") headAt = offset;
    // Rounds up to a multiple of 4, matching the Pad4 call in the loop below; the directory
    // records the unpadded length. Both loops walk the same map, so offsets and data stay in step.
    offset += (bytes.size() + 3) / 4 * 4;
  }
  for (const auto& entry : out) {
    font += entry.second;
    Pad4(font);
  }
  // Chosen so that the checksum of the finished font equals the constant the format prescribes. It
  // goes into the field at byte 8 of head, big-endian, and the head checksum in the directory
  // stays the one taken with zeros there.
  const uint32_t adjustment = 0xB1B0AFBAu - Checksum(font);
  for (int k = 0; k < 4; ++k) font[headAt + 8 + size_t(k)] = char((adjustment >> (24 - 8 * k)) & 0xFF);
  return font;
}

}  // namespace chronalt::pdf
