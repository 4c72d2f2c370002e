#include "kvhost/StateFile.h"

#include "kit/hosting/HostError.h"

namespace kvhost {

StateFile DecodeStateFile(const std::vector<uint8_t>& bytes)
{
  return OrThrow(TryDecodeStateFile(bytes));
}

}  // namespace kvhost
