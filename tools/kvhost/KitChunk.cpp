#include "KitChunk.h"

#include <cstring>

#include "kvhost/StateFile.h"

namespace kvhost {

namespace {

// Bytes before the chunk: tag, format word and 64-bit size, then in format 2 (VST3 with the host's bypass switch) a
// 32-bit flags word. 0 for a blob that is no frame of ours or whose size does not match.
size_t FrameHeader(const std::vector<uint8_t>& blob)
{
  if (blob.size() < 16) return 0;
  uint32_t format = 0;
  uint64_t size = 0;
  std::memcpy(&format, blob.data() + 4, 4);
  std::memcpy(&size, blob.data() + 8, 8);
  const size_t header = format == 2 ? 20 : 16;
  return blob.size() >= header && size == blob.size() - header ? header : 0;
}

}  // namespace

std::vector<uint8_t> KitChunkOf(const std::vector<uint8_t>& savedState)
{
  const StateFile file = DecodeStateFile(savedState);
  if (file.parts.empty()) return {};
  const std::vector<uint8_t>& blob = file.parts.front();
  const size_t header = FrameHeader(blob);
  if (header == 0) return {};
  return {blob.begin() + long(header), blob.end()};
}

bool HasKitChunk(const std::vector<uint8_t>& savedState)
{
  const StateFile file = DecodeStateFile(savedState);
  return !file.parts.empty() && FrameHeader(file.parts.front()) != 0;
}

std::vector<uint8_t> WithKitChunk(const std::vector<uint8_t>& savedState, const std::vector<uint8_t>& chunk)
{
  StateFile file = DecodeStateFile(savedState);
  for (std::vector<uint8_t>& blob : file.parts) {
    const size_t header = FrameHeader(blob);
    if (header == 0) continue;
    blob.resize(header);
    const uint64_t size = chunk.size();
    std::memcpy(blob.data() + 8, &size, 8);
    blob.insert(blob.end(), chunk.begin(), chunk.end());
  }
  return EncodeStateFile(file);
}

}  // namespace kvhost
