/*
 * Splits a saved state from its end into notes and wrapper settings, checks both, and builds a new
 * buffer from them. Each length is checked before it is used to form a pointer. With a trailer the
 * result equals the input byte for byte; without one it is 31 bytes longer.
 */
#include "WrapperState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

#include "../QuillmarkProcessor.h"
#include "../import/ValueTreeStream.h"

namespace kelvara::vst3 {

namespace {

constexpr char kMagic[] = "JUCEPrivateData";
// Leaves out the terminating zero, which the state does not contain: 15 bytes.
constexpr size_t kMagicSize = sizeof kMagic - 1;
constexpr size_t kSizeField = 8;

uint64_t LoadLe64(const uint8_t* b)
{
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
  return v;
}

void AppendLe64(std::vector<uint8_t>& out, uint64_t v)
{
  for (size_t i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The wrapper's settings: a tree of that name that JUCE itself would write byte for byte, so its own reader, which
// trusts every count, reads exactly what it wrote.
bool IsWrapperSettings(const uint8_t* bytes, size_t size)
{
  const StreamTree read = readValueTreeStream(bytes, size);
  if (read.outcome != StreamTree::Outcome::Complete || !read.tree.hasType(kMagic)) return false;
  juce::MemoryOutputStream again;
  read.tree.writeToStream(again);
  // Comparing sizes first keeps memcmp inside both buffers and also refuses bytes left over after
  // the tree.
  return again.getDataSize() == size && std::memcmp(again.getData(), bytes, size) == 0;
}

}  // namespace

std::optional<std::vector<uint8_t>> checkedWrapperState(const uint8_t* bytes, size_t size)
{
  if (!bytes || size == 0 || size > kMaxStateBytes) return std::nullopt;
  size_t notesSize = size;
  const uint8_t* settings = nullptr;
  size_t settingsSize = 0;
  if (size >= kMagicSize + kSizeField && std::memcmp(bytes + size - kMagicSize, kMagic, kMagicSize) == 0) {
    const size_t fixed = kSizeField + kSizeField + kMagicSize;
    const uint64_t claimed = LoadLe64(bytes + size - kMagicSize - kSizeField);
    // The first test keeps size - fixed from wrapping below zero, and claimed is compared in 64
    // bits before it is narrowed. With size 1000 and claimed 200, the notes take 769 bytes and the
    // settings start at 777.
    if (size < fixed || claimed > size - fixed) return std::nullopt;
    settingsSize = static_cast<size_t>(claimed);
    notesSize = size - fixed - settingsSize;
    settings = bytes + notesSize + kSizeField;
    for (size_t i = 0; i < kSizeField; ++i)
      if (bytes[notesSize + i] != 0) return std::nullopt;
    if (settingsSize > 0 && !IsWrapperSettings(settings, settingsSize)) return std::nullopt;
  }
  // Only whether the notes can be read matters here; the original bytes are passed on.
  if (!QuillmarkProcessor::readState(bytes, notesSize)) return std::nullopt;

  std::vector<uint8_t> out(bytes, bytes + notesSize);
  out.insert(out.end(), kSizeField, 0);
  if (settingsSize > 0) out.insert(out.end(), settings, settings + settingsSize);
  AppendLe64(out, settingsSize);
  out.insert(out.end(), kMagic, kMagic + kMagicSize);
  return out;
}

}  // namespace kelvara::vst3
