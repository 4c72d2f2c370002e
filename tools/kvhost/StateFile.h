#pragma once
// The products' tests include the hosting layer under kvhost's name.
#include "kit/hosting/StateFile.h"

namespace kvhost {

StateFile DecodeStateFile(const std::vector<uint8_t>& bytes);  // throws HostError on a damaged or foreign file

}  // namespace kvhost
