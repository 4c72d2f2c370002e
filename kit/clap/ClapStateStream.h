#pragma once
// The state as it travels through the host's CLAP streams: a small frame around the plug-in's chunk, so that a cut,
// padded or foreign stream is recognised before the plug-in sees any of it.
//   "KVcs"  4 bytes
//   format  uint32, little-endian (1)
//   size    uint64, little-endian: bytes of the chunk that follows
//   chunk
#include <clap/stream.h>

#include <cstdint>

#include "kit/core/IByteChunk.h"

namespace iplug {

inline constexpr uint64_t kMaxClapStateBytes = uint64_t(64) << 20;  // no product state comes near this

// False when the host's stream refuses bytes.
bool WriteClapState(const clap_ostream_t& stream, const IByteChunk& chunk);

// False (chunk untouched) when the stream ends early, carries more than the frame says, reports an error, does not
// start with the frame or announces more than kMaxClapStateBytes.
bool ReadClapState(const clap_istream_t& stream, IByteChunk& chunk);

}  // namespace iplug
