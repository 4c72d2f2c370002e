#pragma once
// The chains as one self-contained block of the saved state: 'VPC1', version 1, the entry count, then each occupied
// slot with its plug-in reference, bypass flag and the plug-in's own state bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ChainEngine.h"

namespace pc {

constexpr uint32_t kChainBlobMarker = 0x56504331;  // 'VPC1'

std::vector<uint8_t> WriteChainBlob(const std::vector<ChainEntry>& entries);
// False for a wrong marker or a blob cut short; the entries read whole before the cut stay in the list. Every count
// is checked against the bytes left before anything is read or reserved.
bool ReadChainBlob(const uint8_t* bytes, size_t length, std::vector<ChainEntry>& entries, size_t* consumed = nullptr);

}  // namespace pc
