// Numbers, clocks and frequencies as the editor prints them, with the C rules whatever the locale.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "MainView.h"
#include "shared/ui/CNumbers.h"

namespace kelvara {

namespace {
constexpr size_t kMaxFormatted = 63;

// Minutes and seconds of a non-negative time, the seconds already rounded to the shown decimals so that a value
// that rounds up to 60 carries into the minutes.
void SplitClock(double seconds, double perSecond, int& minutes, double& rest)
{
  double s = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
  s = std::min(s, 60.0 * 1e6);  // keeps the minutes within an int and the text short
  s = std::round(s * perSecond) / perSecond;  // 65.25 x 10 is exact, 65.25 / 0.1 is not
  minutes = int(s / 60.0);
  rest = s - 60.0 * minutes;
  if (rest < 0.0) rest = 0.0;
}

// One conversion of a double ("%+.1f", "%.0f dB", "%e"...) and any number of "%%": a format that would read its
// argument as something else is undefined behaviour in vsnprintf.
bool TakesOneDouble(const char* format)
{
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (*++p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (!*p || !std::strchr("fFeEgGaA", *p)) return false;
    ++conversions;
  }
  return conversions == 1;
}
}  // namespace

std::string FormatNumber(const char* format, double value)
{
  if (!TakesOneDouble(format)) return {};
  std::string text = ui::FormatC(format, value);
  if (text.size() > kMaxFormatted) text.resize(kMaxFormatted);
  return text;
}

std::string FormatRowNumber(size_t row) { return ui::FormatC("%02zu", row + 1); }

std::string FormatClock(double seconds)
{
  int minutes = 0;
  double rest = 0.0;
  SplitClock(seconds, 1000.0, minutes, rest);
  return ui::FormatC("%02d:%06.3f", minutes, rest);
}

std::string FormatClockShort(double seconds)
{
  int minutes = 0;
  double rest = 0.0;
  // Halves away from zero before printing: 65.25 s reads 1:05.3, where printf's rounding of the binary value gives
  // 1:05.2.
  SplitClock(seconds, 10.0, minutes, rest);
  return ui::FormatC("%d:%04.1f", minutes, rest);
}

std::string FormatFrequency(double hz)
{
  if (hz < 1000.0) return ui::FormatC("%.0f", hz);
  if (hz < 10000.0) return ui::FormatC("%.1fk", hz / 1000.0);
  return ui::FormatC("%.0fk", hz / 1000.0);
}

}  // namespace kelvara
