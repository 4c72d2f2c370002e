#include "KitChunk.h"

#include <cstring>

#include "kvhost/StateFile.h"

namespace kvhost {

namespace {
constexpr size_t kFrameHeader = 16;
}

std::vector<uint8_t> KitChunkOf(const std::vector<uint8_t>& savedState)
{
  const StateFile file = DecodeStateFile(savedState);
  if (file.parts.empty()) return {};
  const std::vector<uint8_t>& blob = file.parts.front();
  if (blob.size() < kFrameHeader) return {};
  uint64_t size = 0;
  std::memcpy(&size, blob.data() + 8, 8);
  if (size != blob.size() - kFrameHeader) return {};
  return {blob.begin() + long(kFrameHeader), blob.end()};
}

std::vector<uint8_t> WithKitChunk(const std::vector<uint8_t>& savedState, const std::vector<uint8_t>& chunk)
{
  StateFile file = DecodeStateFile(savedState);
  for (std::vector<uint8_t>& blob : file.parts) {
    if (blob.size() < kFrameHeader) continue;
    blob.resize(kFrameHeader);
    const uint64_t size = chunk.size();
    std::memcpy(blob.data() + 8, &size, 8);
    blob.insert(blob.end(), chunk.begin(), chunk.end());
  }
  return EncodeStateFile(file);
}

}  // namespace kvhost
