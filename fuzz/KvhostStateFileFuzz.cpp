// kvhost's state files: a damaged or foreign file is refused with kvhost's error; one it accepts encodes back to
// bytes that decode to the same content.
#include <cstdint>
#include <vector>

#include "kvhost/HostError.h"
#include "kvhost/StateFile.h"

namespace {

void Check(bool condition)
{
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::vector<uint8_t> bytes(data, data + size);
  kvhost::StateFile file;
  try {
    file = kvhost::DecodeStateFile(bytes);
  } catch (const kvhost::HostError&) {
    return 0;
  }
  const kvhost::StateFile again = kvhost::DecodeStateFile(kvhost::EncodeStateFile(file));
  Check(again.format == file.format && again.pluginId == file.pluginId && again.parts == file.parts);
  return 0;
}
