// kvhost's state files: a damaged or foreign file is refused with a text; one it accepts encodes back to
// bytes that decode to the same content.
#include <cstdint>
#include <vector>

#include "kit/hosting/StateFile.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::vector<uint8_t> bytes(data, data + size);
  const kvhost::Result<kvhost::StateFile> decoded = kvhost::TryDecodeStateFile(bytes);
  if (!decoded.ok()) return 0;
  const kvhost::StateFile& file = decoded.value;
  const kvhost::Result<kvhost::StateFile> again = kvhost::TryDecodeStateFile(kvhost::EncodeStateFile(file));
  Check(again.ok());
  Check(again.value.format == file.format && again.value.pluginId == file.pluginId && again.value.parts == file.parts);
  return 0;
}
