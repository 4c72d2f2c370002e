#pragma once
// The link token of a host track name: equal names give equal tokens in every build and process.
#include <cstdint>
#include <string_view>

namespace ferrowin {

// 64-bit FNV-1a steps over the UTF-8 bytes from the basis 0x14650FB0739D0383; 0 for an empty name, never 0 else.
uint64_t NameToken(std::string_view name);

}  // namespace ferrowin
