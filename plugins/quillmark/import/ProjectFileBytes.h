#pragma once
// Reading a project file the user handed us, through the platform's open-without-waiting step: only regular files
// (a pipe or device could block or never end) and only up to a size that fits in memory.
#include <juce_core/juce_core.h>

#include <cstdint>

namespace kelvara {

inline constexpr int64_t kMaxProjectFileBytes = int64_t(512) * 1024 * 1024;

// The whole file, or false for anything that is not a regular file of at most maxBytes (symbolic links followed).
bool readRegularFileBytes(const juce::File& file, juce::MemoryBlock& out, int64_t maxBytes = kMaxProjectFileBytes);

}  // namespace kelvara
