#include "kit/vst3/Vst3StateStream.h"

#include <algorithm>
#include <cstring>

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

constexpr char kMagic[4] = {'K', 'V', 'v', 's'};
constexpr uint32_t kFormat = 1;
constexpr int kHeaderSize = 4 + 4 + 8;
constexpr int kReadPiece = 64 * 1024;

// Reads n bytes, however the host splits them; false when the stream ends or fails first.
bool ReadExactly(IBStream* stream, uint8_t* out, int n)
{
  int done = 0;
  while (done < n) {
    int32 got = 0;
    const tresult result = stream->read(out + done, n - done, &got);
    if (got <= 0 || got > n - done) return false;
    done += got;
    if (result != kResultOk && done < n) return false;
  }
  return true;
}

}  // namespace

bool ReadStateStream(IBStream* stream, IByteChunk& chunk, int maxBytes)
{
  chunk.Clear();
  if (!stream) return false;
  IByteChunk header;
  header.Resize(kHeaderSize);
  if (!ReadExactly(stream, header.GetData(), kHeaderSize)) return false;
  uint32_t format = 0;
  uint64_t size = 0;
  header.Get(&format, 4);
  header.Get(&size, 8);
  if (std::memcmp(header.GetData(), kMagic, 4) != 0 || format != kFormat || size > uint64_t(std::max(maxBytes, 0)))
    return false;
  // Grow with what actually arrives, so a frame that announces more than it holds costs nothing.
  const int total = int(size);
  while (chunk.Size() < total) {
    const int at = chunk.Size();
    const int piece = std::min(kReadPiece, total - at);
    chunk.Resize(at + piece);
    if (!ReadExactly(stream, chunk.GetData() + at, piece)) return false;
  }
  return true;
}

bool WriteStateStream(IBStream* stream, const IByteChunk& chunk)
{
  if (!stream) return false;
  IByteChunk framed;
  const uint64_t size = uint64_t(chunk.Size());
  if (framed.PutBytes(kMagic, 4) < 0 || framed.Put(&kFormat) < 0 || framed.Put(&size) < 0 ||
      framed.PutChunk(chunk) < 0)
    return false;
  int done = 0;
  while (done < framed.Size()) {
    int32 written = 0;
    auto* data = framed.GetData() + done;
    if (stream->write(data, framed.Size() - done, &written) != kResultOk || written <= 0) return false;
    done += std::min(written, int32(framed.Size() - done));
  }
  return true;
}

}  // namespace iplug::vst3
