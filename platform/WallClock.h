#pragma once
// Wall-clock time that every process of the machine reads alike.
#include <cstdint>

namespace kv::platform {

// Milliseconds since 1970-01-01 00:00 UTC. Cheap enough for the audio thread (no lock, no allocation).
int64_t WallClockMs();

}  // namespace kv::platform
