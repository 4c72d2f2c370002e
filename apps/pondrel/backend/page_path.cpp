/*
 * Carries file paths to the page and back without losing a byte. Going out, the path is cut into
 * valid UTF-8 sequences, copied as they are, and single stray bytes, each rewritten as three bytes
 * starting with NUL. Coming back, the NUL marks where those three are folded into one again, and
 * other bytes are copied as they stand.
 */
#include "page_path.h"

#include <cstdint>

namespace pondrel {

namespace {

// Length of the valid UTF-8 sequence at `at` (no overlong forms, no surrogates, at most U+10FFFF), or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  // The bounds test comes first, so a sequence cut off by the end of the text counts as invalid
  // and nothing past the end is read.
  const auto follows = [&](std::size_t i, std::uint8_t low, std::uint8_t high) {
    return at + i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const std::uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
    const std::uint8_t high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const std::uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::string path_to_page(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = sequenceLength(bytes, at);
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    const auto stray = static_cast<std::uint8_t>(bytes[at++]);  // at least 0x80: ASCII is always valid
    text.push_back('\0');
    // The top two bits go into the lead and the low six into the tail: 0xE9 becomes NUL, C3, A9.
    text.push_back(static_cast<char>(0xC0 | (stray >> 6)));
    text.push_back(static_cast<char>(0x80 | (stray & 0x3F)));
  }
  return text;
}

std::optional<std::string> path_from_page(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\0') {
      bytes.push_back(text[at]);
      continue;
    }
    // NUL, then U+0080..U+00FF written as C2 80..C3 BF.
    if (at + 2 >= text.size()) return std::nullopt;
    const auto lead = static_cast<std::uint8_t>(text[at + 1]);
    const auto tail = static_cast<std::uint8_t>(text[at + 2]);
    if ((lead != 0xC2 && lead != 0xC3) || (tail & 0xC0) != 0x80) return std::nullopt;
    // C3 A9 gives 0xC0 | 0x29, which is 0xE9 again.
    bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (tail & 0x3F)));
    at += 2;
  }
  return bytes;
}

}  // namespace pondrel
