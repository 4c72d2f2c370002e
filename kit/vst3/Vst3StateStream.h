#pragma once
// State chunks through the host's streams. The chunk travels in a small frame, so a cut or foreign stream is refused
// before the product sees it, and the frame's length bounds every read:
//   "KVvs"  4 bytes
//   format  uint32, little-endian: 1, or 2 when the frame carries the host's bypass switch
//   size    uint64, little-endian: bytes of the chunk that follows
//   flags   uint32, little-endian, format 2 only: bit 0 the bypass switch is on; other bits are refused
//   chunk
// Whatever a stream holds after the frame is left unread: hosts may hand over a stream that goes on past our state.
#include <optional>

#include "kit/core/IByteChunk.h"
#include "pluginterfaces/base/ibstream.h"

namespace iplug::vst3 {

// No product state comes near this; a frame announcing more is refused without reading it.
constexpr int kMaxStateBytes = 128 * 1024 * 1024;

struct StateFrame {
  IByteChunk chunk;
  std::optional<bool> hostBypass;  // only in frames of products with the host's bypass switch
};

// Reads one frame. False (frame then unspecified) when the stream is missing or fails, the frame is not ours, it is
// cut short, or its chunk is larger than maxBytes.
bool ReadStateStream(Steinberg::IBStream* stream, StateFrame& frame, int maxBytes = kMaxStateBytes);

// Reads only the frame's header, leaving the chunk unread: what the frame says about the bypass switch.
bool ReadStateBypass(Steinberg::IBStream* stream, std::optional<bool>& hostBypass);

// Writes the chunk in its frame (format 2 when hostBypass is given); false when the stream is missing or takes less
// than everything.
bool WriteStateStream(Steinberg::IBStream* stream, const IByteChunk& chunk,
                      std::optional<bool> hostBypass = std::nullopt);

}  // namespace iplug::vst3
