/*
 * Adapts the shared non-throwing decoder to callers that expect exceptions, and recognises the
 * format by its first four bytes alone.
 */
#include "kvhost/StateFile.h"

#include <cstring>

#include "kit/hosting/HostError.h"

namespace kvhost {

StateFile DecodeStateFile(const std::vector<uint8_t>& bytes)
{
  return OrThrow(TryDecodeStateFile(bytes));
}

bool IsStateFile(const std::vector<uint8_t>& bytes)
{
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "KVHS", 4) == 0;
}

}  // namespace kvhost
