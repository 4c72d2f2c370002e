/*
 * Puts together the folder and the time-stamped name of a screenshot; it creates no file.
 */
#include "ScreenshotName.h"

#include <ctime>

#include "platform/UserFolders.h"

namespace iplug {

std::string ScreenshotFolder(const std::string& settingsFolder)
{
  const std::string pictures = kv::platform::PicturesFolder();
  return pictures.empty() ? settingsFolder : pictures;
}

std::string ScreenshotFileName(const std::string& folder, const std::string& displayName, long long unixTime)
{
  const std::time_t t = std::time_t(unixTime);
  std::tm local{};
  localtime_r(&t, &local);
  // Eight date digits, an underscore and six time digits need 16 bytes with the terminator.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  return folder + "/" + displayName + "_screenshot_" + stamp + ".png";
}

}  // namespace iplug
