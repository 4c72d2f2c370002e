#include "LocalTime.h"

#include <cmath>

namespace chronalt {

namespace {
// Seconds from 1970 to the start of year 1 and of year 10000, with a day of margin for time zones.
constexpr double kEarliest = -62135596800.0 - 86400.0;
constexpr double kLatest = 253402300800.0 + 86400.0;
}  // namespace

bool ToLocalTime(double wallTime, std::tm& out)
{
  if (!std::isfinite(wallTime) || wallTime < kEarliest || wallTime > kLatest) return false;
  tzset();  // TZ may have changed; cheap when it did not
  const std::time_t t = std::time_t(std::floor(wallTime));
  if (!localtime_r(&t, &out)) return false;
  const int year = out.tm_year + 1900;
  return year >= 1 && year <= 9999;
}

double FromLocalTime(std::tm fields)
{
  fields.tm_isdst = -1;
  return double(mktime(&fields));
}

}  // namespace chronalt
