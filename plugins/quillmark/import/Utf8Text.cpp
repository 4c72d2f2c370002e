/*
 * Turns outside bytes into valid UTF-8 text and offers a linear substring search. Decoding checks
 * each sequence by hand and re-encodes the code points through appendUtf8, so whatever it rejects
 * ends up as the same replacement character.
 */
#include "Utf8Text.h"

#include <cstring>

namespace kelvara {

bool containsText(std::string_view text, std::string_view needle)
{
  // An empty needle counts as found in every text, the empty one included.
  return needle.empty() || memmem(text.data(), text.size(), needle.data(), needle.size()) != nullptr;
}

void appendUtf8(std::string& out, uint32_t cp)
{
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

juce::String textFromUtf8(const char* bytes, size_t count)
{
  // The text ends at its first zero byte; reserving only that much keeps a short text in a large claimed size cheap.
  if (!bytes) count = 0;
  if (const void* zero = count ? std::memchr(bytes, 0, count) : nullptr)
    count = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < count && p[i] < 0x80) ++i;
  if (i == count) return juce::String::fromUTF8(bytes, static_cast<int>(count));  // plain ASCII, nothing to mend
  std::string out;
  out.reserve(count);
  out.append(bytes, i);
  while (i < count) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int extra = 0;
    // min is the smallest code point that needs this many bytes; a smaller result is an overlong
    // form, as E0 80 80, which decodes to 0.
    uint32_t cp = 0, min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      // A stray continuation byte, or a lead that can only begin an overlong form (C0, C1) or a
      // value beyond U+10FFFF (F5 and up).
      appendUtf8(out, 0xFFFD);
      ++i;
      continue;
    }
    // j counts the bytes accepted so far, lead included, and stops at the first one that does not
    // continue the sequence. In E2 82 41 it stops at 2, so one U+FFFD is written and the 'A' is
    // read next as itself.
    size_t j = 1;
    for (; j <= static_cast<size_t>(extra); ++j) {
      if (i + j >= count || (p[i + j] & 0xC0) != 0x80) break;
      cp = (cp << 6) | (p[i + j] & 0x3F);
    }
    if (j <= static_cast<size_t>(extra) || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      appendUtf8(out, 0xFFFD);
      i += j;  // the lead byte and the continuation bytes that belonged to it
      continue;
    }
    appendUtf8(out, cp);
    i += j;
  }
  return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}

}  // namespace kelvara
