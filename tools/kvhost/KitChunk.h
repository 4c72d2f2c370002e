#pragma once

#include <cstdint>
#include <vector>

namespace kvhost {

// The kit's wrappers store a product's chunk behind a 16-byte frame (tag, format word, 64-bit size) in each blob of
// a saved state. Tests read and replace the product's own bytes through these.

// The chunk of the first blob; empty when the frame is missing or its size does not match the blob.
std::vector<uint8_t> KitChunkOf(const std::vector<uint8_t>& savedState);

// The saved state with the chunk of every framed blob replaced (VST3 keeps a copy for each of its two roles, and the
// one object that plays both reads whichever arrives last).
std::vector<uint8_t> WithKitChunk(const std::vector<uint8_t>& savedState, const std::vector<uint8_t>& chunk);

}  // namespace kvhost
