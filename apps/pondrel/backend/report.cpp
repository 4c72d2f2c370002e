/*
 * Turns a finished measurement into one JSON text by appending member after member to a single
 * string. Strings are escaped but not checked for UTF-8 on the way, so `file_name` has to be valid
 * already; `display_file_name` yields such a name from a path. Missing and non-finite numbers both
 * end as null, since JSON has no NaN or infinity.
 */
#include "report.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace pondrel {

namespace {

// The type picks the `to_chars` overload and with it the digits: 0.1f prints as 0.1, but widened
// to double first it would print as 0.10000000149011612.
template <typename T>
void appendNumber(std::string& out, T value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendOptional(std::string& out, const std::optional<double>& value) {
  if (value) {
    appendNumber(out, *value);
  } else {
    out += "null";
  }
}

void appendString(std::string& out, const std::string& text) {
  static const char* const hex = "0123456789abcdef";
  out += '"';
  // Unsigned, because a signed char would make bytes from 0x80 up negative and send them into the
  // control character branch.
  for (const unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
std::size_t validSequenceLength(const std::string& s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    length = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    length = 3;
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;  // no surrogates
  } else if (c >= 0xf0 && c <= 0xf4) {
    length = 4;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // Must precede the reads below: a lead byte near the end may promise more bytes than the string
  // has.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
  }
  return length;
}

std::string toValidUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = validSequenceLength(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so the next is judged afresh: E2 82 41 gives two replacement
      // characters and then A.
      ++i;
    } else {
      out.append(bytes, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string display_file_name(const std::string& path) {
  return toValidUtf8(std::filesystem::path(path).filename().string());
}

std::string to_json(const LoudnessReport& r) {
  std::string out;
  // Only an estimate to save reallocations; a longer text still fits.
  out.reserve(64 + r.file_name.size() + r.curve.size() * 10);
  out += "{\"file_name\":";
  appendString(out, r.file_name);
  out += ",\"integrated\":";
  appendOptional(out, r.integrated);
  out += ",\"lra\":";
  appendOptional(out, r.lra);
  out += ",\"true_peak\":";
  appendOptional(out, r.true_peak);
  out += ",\"sample_peak\":";
  appendOptional(out, r.sample_peak);
  out += ",\"max_short_term\":";
  appendOptional(out, r.max_short_term);
  out += ",\"max_momentary\":";
  appendOptional(out, r.max_momentary);
  out += ",\"curve\":[";
  for (std::size_t i = 0; i < r.curve.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, r.curve[i]);
  }
  out += "],\"sample_rate\":";
  out += std::to_string(r.sample_rate);
  out += ",\"channels\":";
  out += std::to_string(r.channels);
  out += ",\"duration_secs\":";
  appendNumber(out, r.duration_secs);
  out += '}';
  return out;
}

}  // namespace pondrel
