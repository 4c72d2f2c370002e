#pragma once

#include <cstdint>
#include <vector>

namespace kvhost {

// The kit's wrappers store a product's chunk behind a frame (tag, format word, 64-bit size, and in VST3 format 2 the
// host's bypass switch) in the first blob of a saved state. Tests read and replace the product's own bytes through
// these.

// The chunk of the first blob; empty when the frame is missing or its size does not match the blob.
std::vector<uint8_t> KitChunkOf(const std::vector<uint8_t>& savedState);
// True when the first blob is in such a frame: the state of a plug-in of ours.
bool HasKitChunk(const std::vector<uint8_t>& savedState);

// The saved state with the chunk of every framed blob replaced (a VST3 state of an earlier version also keeps a copy
// as the controller's state).
std::vector<uint8_t> WithKitChunk(const std::vector<uint8_t>& savedState, const std::vector<uint8_t>& chunk);

}  // namespace kvhost
