#include "ScreenshotName.h"

#include <ctime>

namespace iplug {

std::string ScreenshotFileName(const std::string& tempFolder, const std::string& displayName, long long unixTime)
{
  const std::time_t t = std::time_t(unixTime);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  return tempFolder + "/" + displayName + "_screenshot_" + stamp + ".png";
}

}  // namespace iplug
