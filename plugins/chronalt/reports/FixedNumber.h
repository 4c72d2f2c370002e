#pragma once
// "%.Nf" without printf: the same digits (correctly rounded, C locale) at a fraction of the cost, for the many
// numbers of large reports.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace chronalt {

inline void AppendFixed(std::string& out, double value, int precision)
{
  static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (precision >= 0 && precision <= 8 && std::isfinite(value)) {
    // value x 10^p, off by far less than 0.001 below 1e12: unless its fraction lies that close to a half, the
    // rounded integer is the one printf would print.
    const double scaled = std::fabs(value) * kScale[precision];
    const double fraction = scaled - std::floor(scaled);
    if (scaled < 1e12 && std::fabs(fraction - 0.5) > 0.001) {
      uint64_t n = uint64_t(std::llround(scaled));
      char digits[32];
      int len = 0;
      for (int k = 0; k < precision; ++k, n /= 10) digits[len++] = char('0' + n % 10);
      if (precision > 0) digits[len++] = '.';
      do {
        digits[len++] = char('0' + n % 10);
        n /= 10;
      } while (n > 0);
      if (std::signbit(value)) digits[len++] = '-';
      while (len > 0) out += digits[--len];
      return;
    }
  }
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  if (result.ec == std::errc()) out.append(buffer, result.ptr);
  else out += std::to_string(value);  // beyond 400 digits: not written by any report
}

inline std::string Fixed(double value, int precision)
{
  std::string out;
  AppendFixed(out, value, precision);
  return out;
}

}  // namespace chronalt
