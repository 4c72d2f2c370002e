/*
 * Carries a plug-in's state through the host's streams behind a 16-byte header. WriteClapState
 * builds the header and pushes it and then the chunk through WriteAll, which repeats the host's
 * write until the bytes are gone. ReadClapState pulls through ReadUpTo and checks in order:
 * header, announced size, body, end of stream. The caller's chunk is assigned last, once nothing
 * can refuse the data any more. No state is kept between calls.
 */
#include "ClapStateStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace iplug {

namespace {

constexpr std::array<uint8_t, 4> kMagic = {'K', 'V', 'c', 's'};
constexpr uint32_t kFormat = 1;
constexpr size_t kHeaderSize = 16;
constexpr uint64_t kReadPiece = 64 * 1024;

void PutLE(uint8_t* out, uint64_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i) out[i] = uint8_t(value >> (8 * i));
}

uint64_t GetLE(const uint8_t* in, int bytes)
{
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= uint64_t(in[i]) << (8 * i);
  return value;
}

bool WriteAll(const clap_ostream_t& stream, const uint8_t* data, uint64_t size)
{
  while (size > 0) {
    const int64_t written = stream.write(&stream, data, size);
    // The host may take fewer bytes than offered, and the loop then offers the rest. Zero counts
    // as failure, because repeating it might never end.
    if (written <= 0 || uint64_t(written) > size) return false;
    data += written;
    size -= uint64_t(written);
  }
  return true;
}

// Reads up to size bytes; returns how many arrived before the end of the stream, or -1 on a stream error.
int64_t ReadUpTo(const clap_istream_t& stream, uint8_t* data, uint64_t size)
{
  uint64_t got = 0;
  while (got < size) {
    const int64_t n = stream.read(&stream, data + got, size - got);
    if (n < 0 || uint64_t(n) > size - got) return -1;
    if (n == 0) break;
    got += uint64_t(n);
  }
  return int64_t(got);
}

}  // namespace

bool WriteClapState(const clap_ostream_t& stream, const IByteChunk& chunk)
{
  if (!stream.write) return false;
  uint8_t header[kHeaderSize];
  std::memcpy(header, kMagic.data(), kMagic.size());
  PutLE(header + 4, kFormat, 4);
  PutLE(header + 8, uint64_t(chunk.Size()), 8);
  return WriteAll(stream, header, kHeaderSize) && WriteAll(stream, chunk.GetData(), uint64_t(chunk.Size()));
}

bool ReadClapState(const clap_istream_t& stream, IByteChunk& chunk)
{
  if (!stream.read) return false;
  uint8_t header[kHeaderSize];
  if (ReadUpTo(stream, header, kHeaderSize) != int64_t(kHeaderSize)) return false;
  if (std::memcmp(header, kMagic.data(), kMagic.size()) != 0 || GetLE(header + 4, 4) != kFormat) return false;
  const uint64_t size = GetLE(header + 8, 8);
  if (size > kMaxClapStateBytes) return false;

  // Grow with what actually arrives, so a lying size costs nothing.
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    // An announced size of 100000 is read as 65536 and then 34464 bytes.
    const uint64_t piece = std::min<uint64_t>(kReadPiece, size - bytes.size());
    const size_t at = bytes.size();
    bytes.resize(at + size_t(piece));
    if (ReadUpTo(stream, bytes.data() + at, piece) != int64_t(piece)) return false;
  }
  uint8_t extra = 0;
  // Just a proper end gives 0 here: a surplus byte gives 1, a stream error -1.
  if (ReadUpTo(stream, &extra, 1) != 0) return false;

  IByteChunk result;
  if (!bytes.empty()) result.PutBytes(bytes.data(), int(bytes.size()));
  chunk = std::move(result);
  return true;
}

}  // namespace iplug
