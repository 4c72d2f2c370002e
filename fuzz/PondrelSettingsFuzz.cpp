// Pondrel's settings.json as the user (or a damaged disk) may leave it. A file that parses must write back in a
// form that parses to the same settings, and write back the same again.
#include <cstdint>
#include <string>

#include "settings.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto settings = pondrel::parse_settings(text);
  if (!settings) return 0;
  const std::string written = pondrel::serialize_settings(*settings);
  const auto again = pondrel::parse_settings(written);
  Check(again.has_value());
  Check(again->window == settings->window && again->ui == settings->ui);
  Check(pondrel::serialize_settings(*again) == written);
  return 0;
}
