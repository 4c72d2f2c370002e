#include "CText.h"

#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace chronalt {

namespace {

locale_t CLocale()
{
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

}  // namespace

std::string FormatC(const char* format, ...)
{
  const locale_t previous = uselocale(CLocale());
  char small[128];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n >= 0 && size_t(n) < sizeof small) {
    out.assign(small, size_t(n));
  } else if (n > 0) {
    std::vector<char> big(size_t(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, copy);
    out.assign(big.data(), size_t(n));
  }
  va_end(copy);
  uselocale(previous);
  return out;
}

double ParseDoubleC(const std::string& text)
{
  // The plain form every writer of ours uses ("-12.345") goes through from_chars: the same correctly rounded value
  // as strtod, several times faster, which a team file of many thousand entries read every few seconds needs.
  const char* first = text.data();
  const char* last = first + text.size();
  const char* p = first + (first != last && *first == '-');
  bool plain = p != last && *p >= '0' && *p <= '9';
  for (bool point = false; plain && p != last; ++p)
    if (*p == '.' && !point) point = true;
    else plain = *p >= '0' && *p <= '9';
  if (plain) {
    double value = 0.0;
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc() && result.ptr == last) return value;
  }
  return strtod_l(text.c_str(), nullptr, CLocale());
}

std::string Trim(const std::string& text)
{
  const char* ws = " \t\r\n";
  const size_t a = text.find_first_not_of(ws);
  if (a == std::string::npos) return {};
  const size_t b = text.find_last_not_of(ws);
  return text.substr(a, b - a + 1);
}

std::string TextBefore(const std::string& text, const std::string& marker)
{
  const size_t p = text.find(marker);
  return p == std::string::npos ? std::string() : text.substr(0, p);
}

std::string TextAfter(const std::string& text, const std::string& marker)
{
  const size_t p = text.rfind(marker);
  return p == std::string::npos ? std::string() : text.substr(p + marker.size());
}

std::string FileName(const std::string& path)
{
  const size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string CutUtf8(const std::string& text, size_t maxBytes)
{
  if (text.size() <= maxBytes) return text;
  size_t n = maxBytes;
  // Step back over continuation bytes to the start of the character that does not fit.
  while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace chronalt
