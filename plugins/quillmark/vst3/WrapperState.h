#pragma once
// The VST3 state as JUCE's VST3 wrapper writes it: the processor's notes tree, then the wrapper's own settings in a
// trailer: eight zero bytes, the value tree "JUCEPrivateData" (the wrapper's bypass switch), its size as a 64-bit
// little-endian integer and the text "JUCEPrivateData". The wrapper believes every size and count of that trailer,
// so a damaged one makes it read far outside the state. States are checked here before the wrapper sees them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara::vst3 {

// Upper bound of a state a host hands back; larger streams are refused.
inline constexpr size_t kMaxStateBytes = 64u * 1024u * 1024u;

// The state as the wrapper may read it, or nothing when any part of it is damaged: the notes tree must read whole,
// and the trailer, when there is one, must be exactly what the wrapper writes. A state without a trailer (written
// elsewhere) comes back with an empty one, so the wrapper takes all of it for the notes and leaves its settings.
std::optional<std::vector<uint8_t>> checkedWrapperState(const uint8_t* bytes, size_t size);

}  // namespace kelvara::vst3
