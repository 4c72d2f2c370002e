/*
 * Writes and reads the framed state chunk. Both readers start with ReadHeader, which on success
 * leaves the stream at the chunk's first byte; ReadStateStream carries on from there, while
 * ReadStateBypass stops. Reading and writing both loop, because a host's stream may move fewer
 * bytes than asked in one call.
 */
#include "kit/vst3/Vst3StateStream.h"

#include <algorithm>
#include <cstring>

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

constexpr char kMagic[4] = {'K', 'V', 'v', 's'};
constexpr uint32_t kFormatPlain = 1;
constexpr uint32_t kFormatWithBypass = 2;
constexpr uint32_t kFlagBypassOn = 1u << 0;
// Magic, format and size, 16 bytes. The flags are read separately, since in a plain frame the
// chunk follows at once.
constexpr int kHeaderSize = 4 + 4 + 8;
constexpr int kReadPiece = 64 * 1024;

// Reads n bytes, however the host splits them; false when the stream ends or fails first.
bool ReadExactly(IBStream* stream, uint8_t* out, int n)
{
  int done = 0;
  while (done < n) {
    int32 got = 0;
    const tresult result = stream->read(out + done, n - done, &got);
    // Zero bytes would loop forever, and a count above what was asked for would carry done past
    // the buffer.
    if (got <= 0 || got > n - done) return false;
    done += got;
    // A failing result is forgiven when the bytes are all there anyway.
    if (result != kResultOk && done < n) return false;
  }
  return true;
}

// The header up to the chunk: magic, format, size and, in format 2, the flags.
bool ReadHeader(IBStream* stream, uint64_t& size, std::optional<bool>& hostBypass)
{
  hostBypass.reset();
  if (!stream) return false;
  IByteChunk header;
  header.Resize(kHeaderSize);
  if (!ReadExactly(stream, header.GetData(), kHeaderSize)) return false;
  uint32_t format = 0;
  const int pos = header.Get(&format, 4);
  header.Get(&size, pos);
  if (std::memcmp(header.GetData(), kMagic, 4) != 0) return false;
  if (format == kFormatPlain) return true;
  if (format != kFormatWithBypass) return false;
  IByteChunk rest;
  rest.Resize(4);
  uint32_t flags = 0;
  if (!ReadExactly(stream, rest.GetData(), 4) || rest.Get(&flags, 0) < 0) return false;
  if (flags & ~kFlagBypassOn) return false;
  hostBypass = (flags & kFlagBypassOn) != 0;
  return true;
}

}  // namespace

bool ReadStateStream(IBStream* stream, StateFrame& frame, int maxBytes)
{
  IByteChunk& chunk = frame.chunk;
  chunk.Clear();
  uint64_t size = 0;
  // The size is compared in 64 bits before the cast to int, so a huge one cannot wrap into a small
  // one. A negative maxBytes counts as 0.
  if (!ReadHeader(stream, size, frame.hostBypass) || size > uint64_t(std::max(maxBytes, 0))) return false;
  // Grow with what actually arrives, so a frame that announces more than it holds costs nothing.
  const int total = int(size);
  // A chunk of 150000 bytes is read in pieces of 65536, 65536 and 18928.
  while (chunk.Size() < total) {
    const int at = chunk.Size();
    const int piece = std::min(kReadPiece, total - at);
    chunk.Resize(at + piece);
    if (!ReadExactly(stream, chunk.GetData() + at, piece)) return false;
  }
  return true;
}

bool ReadStateBypass(IBStream* stream, std::optional<bool>& hostBypass)
{
  uint64_t size = 0;
  return ReadHeader(stream, size, hostBypass);
}

bool WriteStateStream(IBStream* stream, const IByteChunk& chunk, std::optional<bool> hostBypass)
{
  if (!stream) return false;
  IByteChunk framed;
  const uint32_t format = hostBypass ? kFormatWithBypass : kFormatPlain;
  const uint64_t size = uint64_t(chunk.Size());
  // The whole frame is built in memory first, so a failure here leaves the host's stream
  // untouched.
  if (framed.PutBytes(kMagic, 4) < 0 || framed.Put(&format) < 0 || framed.Put(&size) < 0) return false;
  if (hostBypass) {
    const uint32_t flags = *hostBypass ? kFlagBypassOn : 0u;
    if (framed.Put(&flags) < 0) return false;
  }
  if (framed.PutChunk(chunk) < 0) return false;
  int done = 0;
  while (done < framed.Size()) {
    int32 written = 0;
    auto* data = framed.GetData() + done;
    if (stream->write(data, framed.Size() - done, &written) != kResultOk || written <= 0) return false;
    // A stream that claims more than it was offered cannot push done past the frame's end.
    done += std::min(written, int32(framed.Size() - done));
  }
  return true;
}

}  // namespace iplug::vst3
