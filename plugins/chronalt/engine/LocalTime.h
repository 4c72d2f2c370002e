#pragma once
// Wall time to local calendar fields and back, following TZ. Times that are not finite or fall outside the years 1
// to 9999 are refused, so huge stored values never reach the system's conversions.
#include <ctime>

namespace chronalt {

// False for a time that is not finite or outside the years 1 to 9999.
bool ToLocalTime(double wallTime, std::tm& out);
// The wall time of a local calendar time (daylight saving decided by the system).
double FromLocalTime(std::tm fields);

}  // namespace chronalt
