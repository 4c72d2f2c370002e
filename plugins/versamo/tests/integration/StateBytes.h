#pragma once
// Building Versamo states and kit state frames byte by byte, as the integration tests hand them to plug-ins.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ChainBlob.h"

namespace pc::test {

inline void Append(std::vector<uint8_t>& out, const void* p, size_t n)
{
  out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

// The kit's state frame around a chunk ("KVcs" for CLAP streams, "KVvs" for VST3 ones).
inline std::vector<uint8_t> KitFrame(const char (&magic)[5], const std::vector<uint8_t>& chunk)
{
  std::vector<uint8_t> out(magic, magic + 4);
  const uint32_t format = 1;
  const uint64_t size = chunk.size();
  Append(out, &format, 4);
  Append(out, &size, 8);
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

// A Versamo chunk with these entries and the default parameters, with the chain Chain set to `chain`.
inline std::vector<uint8_t> VersamoChunk(const std::vector<ChainEntry>& entries, double chain = 0.0)
{
  const std::vector<uint8_t> blob = WriteChainBlob(entries);
  std::vector<uint8_t> out;
  const int32_t version = 1, length = int32_t(blob.size());
  Append(out, &version, 4);
  Append(out, &length, 4);
  out.insert(out.end(), blob.begin(), blob.end());
  const double params[25] = {chain, 0, 0, 0, 0, 0, 1, 1, 1, 1, 100, 100, 100, 100, 1, 0, 0, 0, 0, 0.05, 24, 0, 0, 0, 0};
  Append(out, params, sizeof(params));
  return out;
}

inline ChainEntry Entry(int chain, int slot, int32_t format, const std::string& path, bool bypass = false,
                        std::vector<uint8_t> state = {})
{
  return ChainEntry{chain, slot, PluginRef{format, path, "", "", "", ""}, bypass, std::move(state)};
}

}  // namespace pc::test
