/*
 * Prints numbers with to_chars and reads them back with from_chars, neither of which looks at the
 * locale. FieldReader consumes its view from the front, so fields must be asked for in the order
 * they were written.
 */
#include "StateText.h"

#include <charconv>
#include <cmath>

namespace zendrel {

std::string FormatGeneral(double value)
{
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 9);
  return std::string(buf, r.ptr);
}

std::string FormatEditorLine(double scale, int delaysInSamples)
{
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf - 8, scale, std::chars_format::fixed, 3);
  std::string s = "ui ";
  // A number that does not fit into the 40 characters offered is left out, so the two spaces then
  // stand together.
  s.append(buf, r.ec == std::errc{} ? r.ptr : buf);
  s += ' ';
  s += std::to_string(delaysInSamples);
  return s;
}

std::optional<std::string_view> FieldReader::Next()
{
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  const size_t end = rest.find(' ');
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return field;
}

std::optional<double> FieldReader::Number()
{
  const auto field = Next();
  if (!field) return std::nullopt;
  std::string_view f = *field;
  // from_chars rejects a leading plus sign, so it is removed first.
  if (!f.empty() && f.front() == '+') f.remove_prefix(1);
  double v = 0.0;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  // The whole field must be used up: "12x" gives nothing, yet the field is consumed.
  if (r.ec != std::errc{} || r.ptr != f.data() + f.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<long long> FieldReader::Integer()
{
  const auto field = Next();
  if (!field) return std::nullopt;
  std::string_view f = *field;
  if (!f.empty() && f.front() == '+') f.remove_prefix(1);
  long long v = 0;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  if (r.ec != std::errc{} || r.ptr != f.data() + f.size()) return std::nullopt;
  return v;
}

}  // namespace zendrel
