#pragma once
// The products' tests include the hosting layer under kvhost's name.
#include "kit/hosting/StateFile.h"

namespace kvhost {

StateFile DecodeStateFile(const std::vector<uint8_t>& bytes);  // throws HostError on a damaged or foreign file
// True for bytes that begin as kvhost's state file ("KVHS"), damaged or not: anything else may be a product's bare
// chunk.
bool IsStateFile(const std::vector<uint8_t>& bytes);

}  // namespace kvhost
