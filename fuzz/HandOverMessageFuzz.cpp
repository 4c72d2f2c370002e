// A message on the running program's hand-over socket, as any local program of the user could send it. What decodes
// must encode back to the same bytes.
#include <cstdint>
#include <string>

#include "platform/InstanceHandOver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<std::string>> arguments = kv::platform::DecodeHandOver(bytes);
  if (arguments && kv::platform::EncodeHandOver(*arguments) != bytes) __builtin_trap();
  return 0;
}
