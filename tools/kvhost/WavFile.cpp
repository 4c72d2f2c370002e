/*
 * Converts between WAV bytes and an AudioBuffer with one float vector per channel. Reading walks
 * the chunks in file order: the fmt chunk is validated first, and its layout then drives the
 * decoding of the first data chunk, which ends the walk. Writing builds the whole file in memory,
 * with sizes computed up front, and stores it in one go. Problems with the content or layout are
 * thrown as HostError.
 */
#include "WavFile.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "FileBytes.h"
#include "kit/hosting/HostError.h"

namespace kvhost {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxChannels = 64;

// Assembling the value from single bytes reads little-endian data the same way on any machine and
// at any alignment.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

struct Format {
  uint16_t tag = 0;
  int channels = 0;
  uint32_t sampleRate = 0;
  int bitsPerSample = 0;
  int blockAlign = 0;
};

// Decoding relies on the checks made here: past this point the tag is PCM or float, the sample
// size is one DecodeSample handles, and there is at least one channel.
Format ParseFormat(const uint8_t* p, uint32_t size)
{
  if (size < 16) throw HostError("fmt chunk too short");
  Format f;
  f.tag = U16(p);
  f.channels = U16(p + 2);
  f.sampleRate = U32(p + 4);
  f.blockAlign = U16(p + 12);
  f.bitsPerSample = U16(p + 14);
  if (f.tag == kFormatExtensible) {
    if (size < 40) throw HostError("extensible fmt chunk too short");
    f.tag = U16(p + 24);  // first two bytes of the sub-format GUID
  }
  if (f.tag != kFormatPcm && f.tag != kFormatFloat) throw HostError("unsupported sample format " + std::to_string(f.tag));
  const bool pcmOk = f.tag == kFormatPcm && (f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32);
  const bool floatOk = f.tag == kFormatFloat && (f.bitsPerSample == 32 || f.bitsPerSample == 64);
  if (!pcmOk && !floatOk) throw HostError("unsupported sample size of " + std::to_string(f.bitsPerSample) + " bits");
  if (f.channels < 1 || f.channels > kMaxChannels) throw HostError("bad channel count " + std::to_string(f.channels));
  if (f.sampleRate < 1 || f.sampleRate > 1000000) throw HostError("bad sample rate " + std::to_string(f.sampleRate));
  // Also keeps ParseWav from dividing by zero, and makes samples sit back to back in a frame:
  // 24-bit stereo must give 2 * 24 / 8 = 6.
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) throw HostError("block size does not match the format");
  return f;
}

// Integer samples are scaled so that the most negative value becomes -1.0 and the largest stays at
// or just below 1.0. Float samples are not scaled or clipped, so they may exceed that range.
float DecodeSample(const uint8_t* p, const Format& f)
{
  if (f.tag == kFormatFloat) {
    if (f.bitsPerSample == 32) {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return float(v);
  }
  switch (f.bitsPerSample) {
    case 16: return float(int16_t(U16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that the shift back down extends the sign:
      // FF FF FF becomes 0xFFFFFF00, then -1.
      const int32_t v = int32_t((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8;
      return float(v) / 8388608.0f;
    }
    default: return float(double(int32_t(U32(p))) / 2147483648.0);
  }
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

}  // namespace

AudioBuffer ParseWav(const std::vector<uint8_t>& bytes)
{
  // The length test comes first, as the comparisons read up to byte 12. The size stored in the
  // RIFF header is not consulted; the real byte count sets the limits.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw HostError("not a WAV file");
  Format format;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const uint8_t* header = bytes.data() + pos;
    const uint32_t size = U32(header + 4);
    const size_t body = pos + 8;
    // The loop condition guarantees body <= bytes.size(), so the subtraction cannot wrap, whereas
    // adding size to body might where size_t has 32 bits.
    if (size > bytes.size() - body) throw HostError("chunk runs past the end of the file (truncated?)");
    if (std::memcmp(header, "fmt ", 4) == 0) {
      format = ParseFormat(bytes.data() + body, size);
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFormat) throw HostError("data chunk before the fmt chunk");
      // Integer division drops an incomplete last frame: 10 data bytes at 4 bytes a frame give 2
      // frames.
      const int64_t frames = int64_t(size / uint32_t(format.blockAlign));
      AudioBuffer buffer(format.channels, frames, double(format.sampleRate));
      const int bytesPerSample = format.bitsPerSample / 8;
      for (int64_t i = 0; i < frames; ++i) {
        const uint8_t* frame = bytes.data() + body + size_t(i) * size_t(format.blockAlign);
        for (int c = 0; c < format.channels; ++c)
          buffer.channels[size_t(c)][size_t(i)] = DecodeSample(frame + c * bytesPerSample, format);
      }
      return buffer;
    }
    pos = body + size + (size & 1);  // chunks are padded to an even size
  }
  throw HostError(haveFormat ? "no data chunk" : "no fmt chunk");
}

AudioBuffer ReadWav(const std::string& path)
{
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  try {
    return ParseWav(bytes);
  } catch (const HostError& e) {
    throw HostError(path + ": " + e.what());
  }
}

void WriteWavFloat(const std::string& path, const AudioBuffer& buffer)
{
  const uint16_t channels = uint16_t(buffer.NumChannels());
  const uint64_t dataSize = uint64_t(buffer.NumFrames()) * channels * 4;
  if (channels == 0 || channels > kMaxChannels) throw HostError(path + ": cannot write " + std::to_string(channels) + " channels");
  // The product is taken in 64 bits so that it can be compared before narrowing. The margin of 64
  // leaves room for the 50 header bytes that the RIFF size adds to the data.
  if (dataSize > std::numeric_limits<uint32_t>::max() - 64) throw HostError(path + ": too long for a WAV file");

  std::vector<uint8_t> out;
  out.reserve(size_t(dataSize) + 64);
  PutTag(out, "RIFF");
  // Counts what follows this field: "WAVE" 4, fmt 8 + 18, fact 8 + 4, the data header 8, then the
  // samples. One stereo frame gives 50 + 8 = 58.
  PutU32(out, uint32_t(4 + 26 + 12 + 8 + dataSize));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 18);
  PutU16(out, kFormatFloat);
  PutU16(out, channels);
  PutU32(out, uint32_t(std::lround(buffer.sampleRate)));
  PutU32(out, uint32_t(std::lround(buffer.sampleRate)) * channels * 4);
  PutU16(out, uint16_t(channels * 4));
  PutU16(out, 32);
  // Length of the fmt extension: none follows, and these two bytes make the chunk 18 long instead
  // of 16.
  PutU16(out, 0);
  PutTag(out, "fact");  // required for non-PCM data
  PutU32(out, 4);
  PutU32(out, uint32_t(buffer.NumFrames()));
  PutTag(out, "data");
  PutU32(out, uint32_t(dataSize));
  for (int64_t i = 0; i < buffer.NumFrames(); ++i) {
    for (const auto& channel : buffer.channels) {
      uint32_t bits;
      // Copies the bit pattern, so values beyond full scale are written unclipped.
      std::memcpy(&bits, &channel[size_t(i)], 4);
      PutU32(out, bits);
    }
  }
  WriteFileBytes(path, out);
}

}  // namespace kvhost
