#pragma once
// State chunks through the host's streams. The chunk travels in a small frame, so a cut or foreign stream is refused
// before the product sees it, and the frame's length bounds every read:
//   "KVvs"  4 bytes
//   format  uint32, little-endian (1)
//   size    uint64, little-endian: bytes of the chunk that follows
//   chunk
// Whatever a stream holds after the frame is left unread: hosts may hand over a stream that goes on past our state.
#include "kit/core/IByteChunk.h"
#include "pluginterfaces/base/ibstream.h"

namespace iplug::vst3 {

// No product state comes near this; a frame announcing more is refused without reading it.
constexpr int kMaxStateBytes = 128 * 1024 * 1024;

// Reads one frame into chunk. False (chunk then unspecified) when the stream is missing or fails, the frame is not
// ours, it is cut short, or its chunk is larger than maxBytes.
bool ReadStateStream(Steinberg::IBStream* stream, IByteChunk& chunk, int maxBytes = kMaxStateBytes);

// Writes the chunk in its frame; false when the stream is missing or takes less than everything.
bool WriteStateStream(Steinberg::IBStream* stream, const IByteChunk& chunk);

}  // namespace iplug::vst3
