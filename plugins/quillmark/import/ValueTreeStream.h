#pragma once
// Reading a value tree in JUCE's binary stream form from bytes nobody vouches for (host states, project files).
// JUCE's own reader believes the counts it finds; this one checks every count against the bytes left, limits the
// nesting, and returns the properties read before the bytes ran out.
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace kelvara {

struct StreamTree {
  enum class Outcome { Invalid, Truncated, Complete };
  Outcome outcome = Outcome::Invalid;
  juce::ValueTree tree;  // valid unless Invalid; a Truncated tree holds what was read before the end
};

inline constexpr int kMaxTreeDepth = 8;

// Reads one tree starting at `bytes`; bytes after the tree are ignored. Texts come out as valid UTF-8.
StreamTree readValueTreeStream(const void* bytes, size_t count);

// One property of a tree's root as it stands in the bytes: its name's bytes and its value's marker and data.
struct RawProperty {
  const char* name;
  size_t nameLength;
  uint8_t marker;  // 0 for an empty value
  const uint8_t* data;
  size_t size;
};

// Walks the root's type and properties the way readValueTreeStream reads them, without decoding any value and
// without the children, so a scan may try it at every position. A root with more than `maxProperties` properties,
// or a property name longer than `maxNameLength` bytes, ends the walk. Returns the type's bytes; empty when no tree
// begins here. `property` sees each property read before the walk ended.
std::string_view walkRootProperties(const uint8_t* bytes, size_t count, size_t maxProperties, size_t maxNameLength,
                                const std::function<void(const RawProperty&)>& property);
// A scalar or text value as readValueTreeStream would give it (arrays and binary data: void).
juce::var scalarValue(const RawProperty& property);

}  // namespace kelvara
