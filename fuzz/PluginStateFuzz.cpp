// A product's state as a host hands it back: the bytes go through the VST3 frame reader and the CLAP frame reader
// (each refuses the other's frame), and a chunk that comes out is restored into the product. A restored state must
// save again and come back the same, and the product must process audio with it. Linked once per product: the
// product library supplies MakePlug.
#include <clap/stream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/clap/ClapStateStream.h"
#include "kit/core/Plugin.h"
#include "kit/vst3/Vst3StateStream.h"
#include "FuzzCheck.h"

namespace {

iplug::Plugin& Instance()
{
  static std::unique_ptr<iplug::Plugin> plug = [] {
    std::unique_ptr<iplug::Plugin> p(iplug::MakePlug(iplug::InstanceInfo{}));
    p->SetSampleRateAndBlockSize(48000.0, 64);
    p->SetChannelConnections(2, 2);
    p->OnReset();
    return p;
  }();
  return *plug;
}

// The bytes as a host's stream that hands out at most `piece` bytes per read, as hosts may.
struct Pieces {
  const uint8_t* data;
  size_t size;
  size_t piece;
  size_t at = 0;

  size_t Read(void* buffer, size_t wanted)
  {
    const size_t n = std::min({wanted, piece, size - at});
    std::memcpy(buffer, data + at, n);
    at += n;
    return n;
  }
};

int64_t ClapRead(const clap_istream_t* stream, void* buffer, uint64_t size)
{
  return int64_t(static_cast<Pieces*>(stream->ctx)->Read(buffer, size_t(size)));
}

// Only reading is asked of the stream; it is used on the stack, so counting references is moot.
class Vst3Stream final : public Steinberg::IBStream {
public:
  explicit Vst3Stream(Pieces pieces) : mPieces(pieces) {}

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
  {
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
  {
    const size_t n = numBytes > 0 ? mPieces.Read(buffer, size_t(numBytes)) : 0;
    if (numBytesRead) *numBytesRead = Steinberg::int32(n);
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32*) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64, Steinberg::int32, Steinberg::int64*) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
  {
    if (pos) *pos = Steinberg::int64(mPieces.at);
    return Steinberg::kResultOk;
  }

private:
  Pieces mPieces;
};

void RestoreAndPlay(iplug::Plugin& plug, const iplug::IByteChunk& chunk)
{
  if (!plug.SetStateChunk(chunk)) return;
  iplug::IByteChunk saved;
  Check(plug.GetStateChunk(saved));
  Check(plug.SetStateChunk(saved));
  iplug::IByteChunk again;
  Check(plug.GetStateChunk(again));
  Check(again.Size() == saved.Size() && std::memcmp(again.GetData(), saved.GetData(), size_t(saved.Size())) == 0);

  plug.OnReset();
  std::vector<float> left(64, 0.25f), right(64, -0.5f), outLeft(64), outRight(64);
  float* in[2] = {left.data(), right.data()};
  float* out[2] = {outLeft.data(), outRight.data()};
  plug.ProcessBuffers(in, 2, out, 2, 64);
}

}  // namespace

// The first byte picks how many bytes each read of the host's stream gives (0: all it can); the rest is the stream,
// given to both readers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  iplug::Plugin& plug = Instance();
  const Pieces pieces{data + 1, size - 1, data[0] == 0 ? SIZE_MAX : size_t(data[0])};
  {
    Vst3Stream stream(pieces);
    iplug::vst3::StateFrame frame;
    if (iplug::vst3::ReadStateStream(&stream, frame)) RestoreAndPlay(plug, frame.chunk);
  }
  {
    Pieces clapPieces = pieces;
    const clap_istream_t stream{&clapPieces, &ClapRead};
    iplug::IByteChunk chunk;
    if (iplug::ReadClapState(stream, chunk)) RestoreAndPlay(plug, chunk);
  }
  return 0;
}
