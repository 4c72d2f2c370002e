// A logo file the user picked for KV Chronalt's PDF report: any bytes decode to a valid image or to nothing.
#include <cstdint>
#include <string>

#include "LogoImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  chronalt::LogoImage image;
  const bool ok = chronalt::DecodeLogoImage(std::string(reinterpret_cast<const char*>(data), size), image);
  if (ok != image.IsValid() || image.width > 600) __builtin_trap();
  return 0;
}
