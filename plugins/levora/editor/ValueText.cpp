/*
 * Turns levels, times, frequencies and band numbers into the short texts the editor shows. Numbers
 * are rounded or guarded first and then printed through the shared C-format helpers. Two further
 * functions shorten text without splitting a UTF-8 character.
 */
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "shared/ui/CNumbers.h"

namespace levora::ui {

namespace {

// One decimal place; what rounds to zero becomes a plain zero.
double RoundTenth(double v)
{
  // -0.04 rounds to negative zero, which compares equal to 0.0 and is replaced, so no "-0.0"
  // appears.
  const double r = std::round(v * 10.0) / 10.0;
  return r == 0.0 ? 0.0 : r;
}

// Beyond any level or gain the product shows, a value is no reading worth printing (nor a wall of digits).
bool Printable(double v) { return std::fabs(v) < 1000.0; }

std::string Format(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::string s = kelvara::ui::FormatCV(format, args);
  va_end(args);
  return s;
}

}  // namespace

std::string FormatRounded(const char* format, double value)
{
  // 0.05 is half a step of one decimal place. NaN and infinities pass through unchanged.
  if (std::isfinite(value) && std::fabs(value) < 0.05) value = 0.0;
  return CutUtf8(Format(format, value), 47);
}

std::string FormatMinutesSeconds(double seconds)
{
  // Rounds up, so 59.2 s shows as "1:00" and a running countdown reaches "0:00" only at its end.
  // Values that are not finite count as 0, and the clamp keeps the conversion to int in range.
  const double up = std::isfinite(seconds) ? std::ceil(seconds) : 0.0;
  const int t = int(std::clamp(up, 0.0, 1e9));
  return kelvara::ui::FormatC("%d:%02d", t / 60, t % 60);
}

std::string FormatDb(double db)
{
  // NaN and infinities fail the comparison in Printable and end here too.
  if (!Printable(db)) return "--";
  const double r = RoundTenth(db);
  // The sign is taken from the rounded value: -0.04 prints as "+0.0 dB".
  return kelvara::ui::FormatC("%s%.1f dB", r >= 0.0 ? "+" : "", r);
}

std::string FormatFrequency(double hz)
{
  if (hz >= 10000.0) return kelvara::ui::FormatC("%.1f kHz", hz / 1000.0);
  if (hz >= 1000.0) return kelvara::ui::FormatC("%.2f kHz", hz / 1000.0);
  return kelvara::ui::FormatC("%.0f Hz", hz);
}

std::string FormatLufs(double lufs)
{
  if (!Printable(lufs)) return "--";
  return kelvara::ui::FormatC("%.1f LUFS", RoundTenth(lufs));
}

std::string FormatWithUnit(double value, const char* suffix)
{
  return kelvara::ui::FormatC("%.1f%s", RoundTenth(value), suffix ? suffix : "");
}

std::string FormatDbfs(double dbfs)
{
  if (!Printable(dbfs)) return "--";
  return kelvara::ui::FormatC("%.1f dBFS", RoundTenth(dbfs));
}

std::string FormatFrequencyRange(double lowHz, double highHz)
{
  auto bound = [](double hz) {
    return hz >= 1000.0 ? kelvara::ui::FormatC("%.1f", hz / 1000.0) : kelvara::ui::FormatC("%.0f", hz);
  };
  // The unit stands once, after the upper bound: 1400 to 2800 gives "1.4 - 2.8 kHz".
  return bound(lowHz) + " - " + bound(highHz) + (highHz >= 1000.0 ? " kHz" : " Hz");
}

const char* BandLabel(int band)
{
  static const char* const kLabels[28] = {
      "31 Hz",  "40 Hz",  "50 Hz",   "63 Hz",   "80 Hz",   "100 Hz",   "125 Hz", "160 Hz", "200 Hz", "250 Hz",
      "315 Hz", "400 Hz", "500 Hz",  "630 Hz",  "800 Hz",  "1 kHz",    "1.25 kHz", "1.6 kHz", "2 kHz", "2.5 kHz",
      "3.15 kHz", "4 kHz", "5 kHz",  "6.3 kHz", "8 kHz",   "10 kHz",   "12.5 kHz", "16 kHz"};
  return kLabels[std::clamp(band, 0, 27)];
}

// Steps back over continuation bytes (10xxxxxx) to the lead byte: "Bä" has 3 bytes and gives 1.
size_t DropLastUtf8Char(const std::string& text)
{
  if (text.empty()) return 0;
  size_t n = text.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

std::string CutUtf8(const std::string& text, size_t maxBytes)
{
  if (text.size() <= maxBytes) return text;
  // The text is longer than maxBytes here, so text[n] exists. "Bä" cut to 2 bytes lands inside the
  // second character and leaves "B".
  size_t n = maxBytes;
  // A cut inside a sequence goes back to its lead byte.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace levora::ui
