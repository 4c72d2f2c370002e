/*
 * Splits, parses and lower-cases text; the two parsers write their result only on success, so a
 * caller's default survives bad input.
 */
#include "TextUtil.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace kvhost {

std::vector<std::string> Split(const std::string& text, char separator)
{
  // Starts with one empty part, so "a,,b" split at commas gives "a", "" and "b".
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

bool ParseNumber(const std::string& text, double& value)
{
  const char* end = text.data() + text.size();
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ParseInteger(const std::string& text, long long& value)
{
  const char* end = text.data() + text.size();
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end) return false;
  value = v;
  return true;
}

std::string ToLower(std::string text)
{
  // The cast matters: tolower is undefined for negative values other than EOF, which a plain char
  // may hold.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace kvhost
