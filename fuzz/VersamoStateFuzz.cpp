// KV Versamo's state chunk: the version, the chain blob with its entries and their plug-in states, the parameters and
// the editor block. The loader here loads nothing (every named plug-in becomes a missing slot), so fuzzed paths are
// never opened. A restored state must save, and that save must read back into a fresh instance and save the same.
#include <cstdint>
#include <vector>

#include "KVVersamo.h"
#include "FuzzCheck.h"

namespace {

pc::LoadResult LoadNothing(const pc::PluginRef&, double, int, int) { return {nullptr, "Not a CLAP file"}; }

std::vector<uint8_t> Save(KVVersamo& plug)
{
  iplug::IByteChunk chunk;
  Check(plug.SerializeState(chunk));
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1024 * 1024) return 0;
  iplug::IByteChunk chunk;
  chunk.PutBytes(data, int(size));
  KVVersamo first{iplug::InstanceInfo{}, LoadNothing};
  const int end = first.UnserializeState(chunk, 0);
  Check(end == -1 || (end >= 0 && end <= chunk.Size()));
  const std::vector<uint8_t> saved = Save(first);

  iplug::IByteChunk again;
  again.PutBytes(saved.data(), int(saved.size()));
  KVVersamo second{iplug::InstanceInfo{}, LoadNothing};
  Check(second.UnserializeState(again, 0) == int(saved.size()));
  Check(Save(second) == saved);
  return 0;
}
