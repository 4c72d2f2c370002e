/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Each direction decodes a code
 * point from its input and hands it to the append helper for the other encoding, with U+FFFD
 * standing in for malformed input, so conversion does not stop at an error. The field reader finds
 * the length within its limit first, then uses the same UTF-16 path.
 */
#include "kit/core/Utf16.h"

#include <cstdint>

namespace iplug {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[pos] and advances pos; overlong forms, surrogates and values past U+10FFFF are
// malformed.
char32_t DecodeUtf8(std::string_view text, size_t& pos)
{
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  const uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    if (pos + size_t(i) >= text.size() || (byte(pos + size_t(i)) & 0xC0) != 0x80) {
      // Skips only the bytes accepted so far, so the offending byte is decoded afresh: E2 82 41
      // gives U+FFFD and then 'A'.
      pos += size_t(i);
      return kReplacement;
    }
    cp = (cp << 6) | (byte(pos + size_t(i)) & 0x3F);
  }
  pos += size_t(length);
  // Checked after pos has moved past the whole sequence, so C0 80 (cp 0, below the minimum 0x80)
  // gives a single U+FFFD.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
  if (cp < 0x10000) {
    out += char16_t(cp);
  } else {
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
  std::u16string out;
  // Enough for any input: no sequence yields more units than it has bytes, and four bytes make two
  // units.
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) AppendUtf16(out, DecodeUtf8(text, pos));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string Utf16FieldToUtf8(const char16_t* text, size_t maxUnits)
{
  if (!text) return {};
  size_t length = 0;
  while (length < maxUnits && text[length] != 0) ++length;
  return Utf16ToUtf8(std::u16string_view(text, length));
}

}  // namespace iplug
