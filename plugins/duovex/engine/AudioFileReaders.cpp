/*
 * Reads WAV and AIFF files into two float channels, with mono copied to both. Each reader checks
 * the container header, walks the chunks to find the format and the samples, tests format and
 * length before allocating, and only then converts. Both share the buffered chunk walk, the file
 * wrapper and the length limit, and report bad input by throwing. WAV samples are converted piece
 * by piece, while AIFF samples are loaded whole first.
 */
#include "AudioFileReaders.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "platform/RegularFile.h"

namespace kelvara {
namespace {

// At 48000 Hz this allows 86,400,000 frames; a nonzero frame limit from the caller replaces it.
constexpr double kDefaultLimitSeconds = 1800.0;

[[noreturn]] void Fail(const char* text) { throw std::runtime_error(text); }

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[1] | p[0] << 8); }

// An exponent field of all ones marks infinity or NaN. Testing the bits also works under compiler
// options that assume finite floats.
bool IsNonFinite(float f) { return (std::bit_cast<uint32_t>(f) & 0x7F800000u) == 0x7F800000u; }

uint64_t LimitFor(double rate, uint64_t frameLimit)
{
  if (frameLimit != 0) return frameLimit;
  return uint64_t(std::floor(rate * kDefaultLimitSeconds));
}

// Chunk headers read through a small window: a file of many tiny chunks costs one read per window, not one per
// chunk, and the walk gives up past kMaxChunks.
class ChunkHeaders {
public:
  // Keeps references only, so the file and the cancel check must outlive this object.
  ChunkHeaders(const ReadOnlyFile& file, const char* tooMany, const CancelCheck& cancel)
      : file(file), tooMany(tooMany), cancel(cancel)
  {
  }

  // The 8 bytes at offset, else false.
  bool Read(int64_t offset, uint8_t out[8])
  {
    if (++count > kMaxChunks) Fail(tooMany);
    if (count % 1024 == 0) cancel.ThrowIfCancelled();
    // Refills when the 8 bytes are not wholly inside the window. A window read at 12 ends at 4108,
    // so a header at 4104 causes a new read starting there.
    if (offset < windowStart || offset + 8 > windowStart + windowBytes) {
      const int64_t n = std::min<int64_t>(kWindow, file.Size() - offset);
      if (n < 8 || !file.ReadAt(offset, window, size_t(n))) return false;
      windowStart = offset;
      windowBytes = n;
    }
    std::memcpy(out, window + (offset - windowStart), 8);
    return true;
  }

private:
  static constexpr int64_t kWindow = 4096;
  const ReadOnlyFile& file;
  const char* tooMany;
  const CancelCheck& cancel;
  uint8_t window[kWindow];
  int64_t windowStart = 0;
  int64_t windowBytes = 0;
  int64_t count = 0;
};

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
{
  // Anything but a regular file is refused before it is opened: opening a device can do things of its own.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  kv::platform::ReadOutcome outcome;
  uint64_t bytes = 0;
  fd = kv::platform::OpenRegularFile(path.string(), outcome, bytes);
  if (fd >= 0) size = int64_t(bytes);
}

ReadOnlyFile::~ReadOnlyFile()
{
  if (fd >= 0) ::close(fd);
}

bool ReadOnlyFile::ReadAt(int64_t offset, void* out, size_t n) const
{
  // A negative offset has to be refused before the cast, which would turn it into a huge position.
  return offset >= 0 && kv::platform::ReadFullyAt(fd, uint64_t(offset), out, n);
}

// Ownership of the descriptor passes to the caller, who must close it; the destructor then finds
// -1 and closes nothing.
int ReadOnlyFile::Release() { return std::exchange(fd, -1); }

void ReserveAnnounced(DecodedAudio& audio, uint64_t announced, int64_t fileBytes, uint64_t framesPerByte)
{
  // A header can announce any number of frames, so the reservation is capped by what the file's
  // bytes could hold. A 1000-byte file with 8 frames per byte reserves at most 8000, whatever it
  // announces. The vectors' sizes do not change.
  const uint64_t most = uint64_t(std::max<int64_t>(fileBytes, 0)) * framesPerByte;
  const size_t frames = size_t(std::min(announced, most));
  audio.left.reserve(frames);
  audio.right.reserve(frames);
}

DecodedAudio ReadWav(const std::filesystem::path& path, uint64_t frameLimit, const CancelCheck& cancel)
{
  const ReadOnlyFile in(path);
  if (!in.IsOpen()) Fail("Cannot open WAV");
  const int64_t fileSize = in.Size();
  uint8_t head[12];
  if (!in.ReadAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    Fail("Unsupported WAV header");
  const uint32_t riffSize = Le32(head + 4);
  // Writers that stream leave 0 or all ones here because they never learn the final size; the end
  // of the file then serves as the end of the chunks.
  const bool sizeKnown = riffSize != 0 && riffSize != 0xFFFFFFFFu;
  const int64_t end = sizeKnown ? std::min<int64_t>(int64_t(riffSize) + 8, fileSize) : fileSize;
  // 12 header bytes plus one 8-byte chunk header are the least the walk can start with.
  if (end < 20) Fail("Unsupported WAV format");

  uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  bool haveData = false;
  int64_t dataStart = 0, dataSize = 0;
  ChunkHeaders headers(in, "Too many WAV chunks", cancel);
  for (int64_t offset = 12;;) {
    uint8_t ch[8];
    if (!headers.Read(offset, ch)) Fail("Chunk header");
    int64_t size = Le32(ch + 4);
    const bool isData = std::memcmp(ch, "data", 4) == 0;
    const bool firstData = isData && !haveData;
    // In such a streamed file the data chunk may lack its size as well, and then takes everything
    // up to the end.
    if (!sizeKnown && firstData && (size == 0 || size == 0xFFFFFFFF)) size = end - offset - 8;
    // Only the first data chunk of a file with unknown size may run past the end, and it is
    // shortened; any other overrun is an error.
    if (offset + 8 + size > end) {
      if (!sizeKnown && firstData)
        size = end - offset - 8;
      else
        Fail("Truncated WAV");
    }
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      if (size < 16) Fail("WAV format");
      uint8_t f[40] = {};
      const size_t n = size_t(std::min<int64_t>(size, 40));
      if (!in.ReadAt(offset + 8, f, n)) Fail("WAV format");
      tag = Le16(f);
      channels = Le16(f + 2);
      rate = Le32(f + 4);
      blockAlign = Le16(f + 12);
      bits = Le16(f + 14);
      // In the extensible form the real format tag is in bytes 24 and 25, and the 14 bytes after
      // it must match the fixed tail for that tag to count.
      if (tag == 0xFFFE) {
        static const uint8_t kTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        if (size < 40 || std::memcmp(f + 26, kTail, 14) != 0) Fail("Unsupported WAV format");
        tag = Le16(f + 24);
      }
    } else if (firstData) {
      haveData = true;
      dataStart = offset + 8;
      dataSize = size;
    }
    // Stops unless another 8-byte header fits after this chunk and its pad byte. A chunk of 5
    // bytes at 12 puts the next header at 26, which needs 34 = 12 + 5 + 17. A few stray bytes at
    // the end are thereby ignored.
    if (offset + size + (size & 1 ? 17 : 16) > end) break;
    offset += 8 + size + (size & 1);
  }

  const bool pcm = tag == 1 && (bits == 16 || bits == 24 || bits == 32);
  const bool flt = tag == 3 && bits == 32;
  // Accepts only tightly packed frames, such as 6 bytes for 24-bit stereo. The same test keeps
  // blockAlign from being 0 in the division below, which drops an incomplete last frame.
  if (!haveData || (channels != 1 && channels != 2) || rate < 8000 || rate > 384000 || !(pcm || flt) ||
      blockAlign != channels * bits / 8)
    Fail("Unsupported WAV format");
  const uint64_t frames = uint64_t(dataSize) / blockAlign;
  // Checked before the sample buffers are allocated, so an overlong file costs no memory for them.
  if (frames > LimitFor(double(rate), frameLimit)) Fail("WAV memory budget exceeded");

  DecodedAudio out;
  out.sampleRate = rate;
  out.channels = channels;
  out.left.assign(frames, 0.0f);
  out.right.assign(frames, 0.0f);
  const int bytes = bits / 8;
  constexpr uint64_t kPiece = 8192;
  std::vector<uint8_t> buffer(kPiece * blockAlign);
  for (uint64_t done = 0; done < frames;) {
    cancel.ThrowIfCancelled();
    const uint64_t n = std::min(kPiece, frames - done);
    if (!in.ReadAt(dataStart + int64_t(done * blockAlign), buffer.data(), n * blockAlign)) Fail("Truncated samples");
    for (uint64_t i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) {
        const uint8_t* p = buffer.data() + i * blockAlign + size_t(c * bytes);
        float v;
        if (flt) {
          v = std::bit_cast<float>(Le32(p));
        } else {
          int64_t s = 0;
          // Assembles the bytes from the highest down, then moves values with the sign bit set
          // below zero. In 24 bits FF FF FF is 16777215, minus 16777216 gives -1, and the division
          // by 8388608 scales it. The most negative integer becomes exactly -1.0.
          for (int b = bytes - 1; b >= 0; --b) s = (s << 8) | p[b];
          if (s & (int64_t(1) << (bits - 1))) s -= int64_t(1) << bits;
          v = float(double(s) / double(int64_t(1) << (bits - 1)));
        }
        if (IsNonFinite(v)) Fail("Nonfinite samples");
        (c == 0 ? out.left : out.right)[done + i] = v;
      }
      if (channels == 1) out.right[done + i] = out.left[done + i];
    }
    done += n;
  }
  return out;
}

DecodedAudio ReadAiff(const std::filesystem::path& path, uint64_t frameLimit, const CancelCheck& cancel)
{
  const ReadOnlyFile in(path);
  if (!in.IsOpen()) Fail("Cannot open AIFF");
  const int64_t fileSize = in.Size();
  uint8_t head[12];
  if (!in.ReadAt(0, head, 12) || std::memcmp(head, "FORM", 4) != 0 ||
      (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0))
    Fail("Unsupported AIFF header");
  const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
  const int64_t end = std::min<int64_t>(int64_t(Be32(head + 4)) + 8, fileSize);

  int channels = 0, bits = 0;
  uint32_t commFrames = 0;
  double rate = 0.0;
  char compression[4] = {'N', 'O', 'N', 'E'};
  bool haveSound = false;
  int64_t dataStart = 0, dataBytes = 0;
  // A shorter form skips the walk and is refused below, since no sound chunk was found.
  if (end >= 20) {
    ChunkHeaders headers(in, "Too many AIFF chunks", cancel);
    for (int64_t offset = 12;;) {
      uint8_t ch[8];
      if (!headers.Read(offset, ch)) Fail("AIFF chunk header");
      const int64_t size = Be32(ch + 4);
      if (std::memcmp(ch, "COMM", 4) == 0) {
        uint8_t c[22] = {};
        if (size < 18 || !in.ReadAt(offset + 8, c, size_t(std::min<int64_t>(size, 22)))) Fail("AIFF COMM");
        channels = Be16(c);
        commFrames = Be32(c + 2);
        bits = Be16(c + 6);
        const int exponent = Be16(c + 8) & 0x7FFF;
        uint64_t mantissa = 0;
        for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | c[10 + i];
        // The rate is an 80-bit extended float whose 64-bit mantissa includes the integer bit, so
        // 16446 is the bias 16383 plus 63 fraction bits. For 44100 the exponent is 16398 and the
        // mantissa 44100 * 2^48, scaled by 2^-48.
        rate = exponent == 0 && mantissa == 0 ? 0.0 : std::ldexp(double(mantissa), exponent - 16446);
        if (c[8] & 0x80) rate = -rate;
        if (aifc && size >= 22) std::memcpy(compression, c + 18, 4);
      } else if (std::memcmp(ch, "SSND", 4) == 0) {
        uint8_t s[8];
        if (size < 8 || !in.ReadAt(offset + 8, s, 8)) Fail("AIFF SSND");
        const int64_t dataOffset = Be32(s);
        // The samples follow the 8-byte chunk header, two 4-byte fields and the offset given in
        // the first of them. A chunk size of 1008 with offset 0 leaves 1000 bytes of samples.
        dataStart = offset + 16 + dataOffset;
        dataBytes = size - dataOffset - 8;
        if (dataBytes < 0) Fail("AIFF SSND");  // an offset past the chunk's own end
        haveSound = true;
      }
      if (offset + size + (size & 1 ? 17 : 16) > end) break;
      offset += 8 + size + (size & 1);
    }
  }

  const bool isFloat = std::memcmp(compression, "fl32", 4) == 0 || std::memcmp(compression, "FL32", 4) == 0;
  const bool littleEndian = std::memcmp(compression, "sowt", 4) == 0;
  // Plain AIFF keeps the preset NONE and passes this test like uncompressed AIFC.
  if (!isFloat && !littleEndian && std::memcmp(compression, "NONE", 4) != 0 && std::memcmp(compression, "twos", 4) != 0)
    Fail("Compressed AIFC is not supported");
  if (isFloat) bits = 32;
  // More than two channels are accepted here, but only the first two are converted below.
  if (channels <= 0 || !haveSound || !(rate >= 8000.0 && rate <= 768000.0)) Fail("Unsupported AIFF format");
  if (bits < 8 || bits > 32) Fail("Unsupported AIFF bit depth");

  // Odd depths occupy whole bytes: 12 bits take 2 and 20 bits take 3.
  const int b = (bits + 7) / 8;
  const int64_t frameBytes = int64_t(channels) * b;
  // Limited by both the file and the chunk, then by the COMM frame count. A cut-off file therefore
  // yields the whole frames it still has, where the WAV reader would throw.
  const int64_t available = std::min(std::max<int64_t>(fileSize - dataStart, 0), dataBytes);
  const uint64_t frames = std::min<uint64_t>(uint64_t(available / frameBytes), commFrames);
  if (frames > LimitFor(std::max(rate, 1.0), frameLimit)) Fail("Audio file is too long");

  std::vector<uint8_t> data(size_t(frames * uint64_t(frameBytes)));
  constexpr size_t kReadPiece = size_t(1) << 20;
  for (size_t done = 0; done < data.size(); done += kReadPiece) {
    cancel.ThrowIfCancelled();
    const size_t n = std::min(kReadPiece, data.size() - done);
    if (!in.ReadAt(dataStart + int64_t(done), data.data() + done, n)) Fail("AIFF data is truncated");
  }

  DecodedAudio out;
  out.sampleRate = uint32_t(std::round(rate));
  out.channels = uint32_t(channels);
  out.left.resize(frames);
  out.right.resize(frames);
  for (uint64_t i = 0; i < frames; ++i) {
    if (i % 65536 == 0) cancel.ThrowIfCancelled();
    for (int c = 0; c < 2; ++c) {
      // For mono, the minimum picks channel 0 both times, which fills the right side with the same
      // samples.
      const uint8_t* p = data.data() + i * uint64_t(frameBytes) + uint64_t(std::min(c, channels - 1) * b);
      uint32_t word = 0;
      for (int k = 0; k < b; ++k) word = (word << 8) | p[littleEndian ? b - 1 - k : k];
      float v;
      if (isFloat) {
        v = std::bit_cast<float>(word);
        // Passed through, a NaN or infinity would poison the filter and the loudness gains.
        if (IsNonFinite(v)) Fail("Nonfinite samples");
      } else {
        // Shifting the sample to the top of 32 bits puts its sign bit in place, so one scale fits
        // each width: 16-bit 0x8000 becomes 0x80000000, which is -2^31 and gives -1.0.
        v = float(double(int32_t(word << (32 - 8 * b))) * std::ldexp(1.0, -31));
      }
      (c == 0 ? out.left : out.right)[i] = v;
    }
  }
  return out;
}

}  // namespace kelvara
