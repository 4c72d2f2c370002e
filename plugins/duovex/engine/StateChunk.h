#pragma once
// The plug-in's state chunk: version 2, then the state text with its 32-bit length (all little-endian). Version 1,
// an older binary layout, is read and turned into the same text.
#include <string>

#include "kit/core/IByteChunk.h"

namespace kelvara {

inline constexpr int32_t kStateChunkVersion = 2;

bool WriteStateChunk(iplug::IByteChunk& chunk, const std::string& stateText);
// Returns the position after the state (the empty parameter block included) with the text in `stateText`, or -1
// for another version, a negative start or a chunk cut short; `stateText` is then untouched.
int ReadStateChunk(const iplug::IByteChunk& chunk, int startPos, std::string& stateText);

}  // namespace kelvara
