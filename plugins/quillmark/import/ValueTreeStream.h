#pragma once
// Reading a value tree in JUCE's binary stream form from bytes nobody vouches for (host states, project files).
// JUCE's own reader believes the counts it finds; this one checks every count against the bytes left, limits the
// nesting, and returns the properties read before the bytes ran out.
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace kelvara {

struct StreamTree {
  enum class Outcome { Invalid, Truncated, Complete };
  Outcome outcome = Outcome::Invalid;
  juce::ValueTree tree;  // valid unless Invalid; a Truncated tree holds what was read before the end
};

inline constexpr int kMaxTreeDepth = 8;

// Reads one tree starting at `bytes`; bytes after the tree are ignored. Texts come out as valid UTF-8.
StreamTree readValueTreeStream(const void* bytes, size_t count);

}  // namespace kelvara
