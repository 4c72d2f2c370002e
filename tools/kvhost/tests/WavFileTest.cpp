/*
 * Checks the WAV reader and writer and the buffer comparison that goes with them. MakeWav builds
 * whole files in memory from the little-endian writers Put16 and Put32 and from Tag, so the
 * parsing tests need nothing on disk and can damage single bytes at known offsets. The round trip
 * goes through a real temporary file, which it removes again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "kvhost/HostError.h"
#include "kvhost/WavFile.h"

namespace {

using namespace kvhost;

void Put16(std::vector<uint8_t>& v, uint16_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
  // Low byte first, as RIFF stores numbers: 48000 is 0xBB80 and becomes 80 BB 00 00.
  v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)});
}
void Tag(std::vector<uint8_t>& v, const char* t)
{
  // Takes four characters and no terminator, so t must hold at least four; "fmt " needs its
  // trailing space.
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(t[i]));
}

// A WAV file with the given format fields and raw sample bytes; `extensible` wraps the tag in WAVE_FORMAT_EXTENSIBLE.
std::vector<uint8_t> MakeWav(uint16_t tag, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data,
                             bool extensible = false)
{
  std::vector<uint8_t> fmt;
  Put16(fmt, extensible ? 0xFFFE : tag);
  Put16(fmt, channels);
  Put32(fmt, 48000);
  // Bytes per second, then bytes per frame: 16-bit stereo gives 192000 and 4.
  Put32(fmt, 48000u * channels * bits / 8);
  Put16(fmt, uint16_t(channels * bits / 8));
  Put16(fmt, bits);
  if (extensible) {
    // Counts the bytes of the extension after this field, 2 + 4 + 2 + 14, and so brings the chunk
    // from 16 to 40 bytes.
    Put16(fmt, 22);
    Put16(fmt, bits);
    Put32(fmt, 3);
    Put16(fmt, tag);
    fmt.insert(fmt.end(), 14, 0);  // rest of the sub-format GUID
  }
  std::vector<uint8_t> v;
  Tag(v, "RIFF");
  Put32(v, uint32_t(4 + 8 + fmt.size() + 8 + data.size()));
  Tag(v, "WAVE");
  Tag(v, "LIST");  // a chunk readers must step over (odd size: padded)
  // The size leaves out the pad byte, so a reader that steps on by 3 alone lands on the zero and
  // misses the fmt chunk.
  Put32(v, 3);
  v.insert(v.end(), {'a', 'b', 'c', 0});
  Tag(v, "fmt ");
  Put32(v, uint32_t(fmt.size()));
  v.insert(v.end(), fmt.begin(), fmt.end());
  Tag(v, "data");
  Put32(v, uint32_t(data.size()));
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

TEST(WavFile, ReadsEveryPcmAndFloatLayout)
{
  struct Case {
    const char* what;
    uint16_t tag, bits;
    std::vector<uint8_t> twoFrames;  // stereo: L R L R
    bool extensible;
  };
  std::vector<uint8_t> f32(16), f64(32);
  const float floats[4] = {0.5f, -0.25f, 1.0f, -1.0f};
  const double doubles[4] = {0.5, -0.25, 1.0, -1.0};
  std::memcpy(f32.data(), floats, 16);
  std::memcpy(f64.data(), doubles, 32);
  // The rows hold the same four samples, so one set of expectations serves them all. In pcm16,
  // 0x4000 is 16384 / 32768 = 0.5 and 0xE000 is -8192 / 32768 = -0.25.
  const std::vector<Case> cases = {
      {"pcm16", 1, 16, {0x00, 0x40, 0x00, 0xE0, 0xFF, 0x7F, 0x00, 0x80}, false},
      {"pcm24", 1, 24, {0, 0, 0x40, 0, 0, 0xE0, 0xFF, 0xFF, 0x7F, 0, 0, 0x80}, false},
      {"pcm32", 1, 32, {0, 0, 0, 0x40, 0, 0, 0, 0xE0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80}, false},
      {"float32", 3, 32, f32, false},
      {"float64", 3, 64, f64, false},
      {"extensible pcm24", 1, 24, {0, 0, 0x40, 0, 0, 0xE0, 0xFF, 0xFF, 0x7F, 0, 0, 0x80}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AudioBuffer b = ParseWav(MakeWav(c.tag, 2, c.bits, c.twoFrames, c.extensible));
    // The two ASSERTs end the test on a wrong shape, before the lines below index into the
    // channels.
    ASSERT_EQ(b.NumChannels(), 2);
    ASSERT_EQ(b.NumFrames(), 2);
    EXPECT_EQ(b.sampleRate, 48000.0);
    EXPECT_FLOAT_EQ(b.channels[0][0], 0.5f);
    EXPECT_FLOAT_EQ(b.channels[1][0], -0.25f);
    // The largest PCM value lies one step below 1 (32767 / 32768 is about 0.99997), so this sample
    // needs a tolerance.
    EXPECT_NEAR(b.channels[0][1], 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(b.channels[1][1], -1.0f);
  }
}

TEST(WavFile, RefusesDamagedAndUnsupportedFiles)
{
  const std::vector<uint8_t> good = MakeWav(1, 1, 16, {1, 0, 2, 0});
  std::vector<uint8_t> overlong = good;
  // The last four bytes are the samples and the four before them their size, whose low byte goes
  // from 4 to 255.
  overlong[overlong.size() - 8] = 0xFF;  // data size far past the end
  std::vector<uint8_t> wildChunk = good;
  // Offset 16 follows the 12-byte header and the LIST tag. The size is odd, and with its pad byte
  // it makes 2^32, which wraps to 0 in 32-bit arithmetic.
  wildChunk[16] = 0xFF;  // the LIST chunk claims 4 GiB
  wildChunk[17] = 0xFF;
  wildChunk[18] = 0xFF;
  wildChunk[19] = 0xFF;

  // The cut at 40 leaves 8 of the 16 fmt bytes, which start at offset 32. The 65-channel file
  // holds one full frame of 130 bytes, so only its channel count is out of bounds.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
      {"cut in the fmt chunk", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"data past the end", overlong},
      {"chunk size past the end", wildChunk},
      {"8-bit", MakeWav(1, 1, 8, {1, 2})},
      {"a-law", MakeWav(6, 1, 8, {1, 2})},
      {"no channels", MakeWav(1, 0, 16, {})},
      {"too many channels", MakeWav(1, 65, 16, std::vector<uint8_t>(130))},
      {"24-bit float", MakeWav(3, 1, 24, {1, 2, 3})},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    EXPECT_THROW(ParseWav(bytes), HostError);
  }
  // Whole-file reads name the file.
  try {
    ReadWav("/nonexistent/in.wav");
    FAIL();
  } catch (const HostError& e) {
    EXPECT_STREQ(e.what(), "/nonexistent/in.wav: no such file");
  }
}

TEST(WavFile, FloatFileRoundTripsExactly)
{
  AudioBuffer b(3, 1001, 44100.0);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 1001; ++i) b.channels[size_t(c)][size_t(i)] = float(std::sin(0.01 * i * (c + 1)));
  // The process id keeps test runs that go on at the same time out of each other's file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kvhost-wav-" + std::to_string(::getpid()) + ".wav")).string();
  WriteWavFloat(path, b);
  const AudioBuffer back = ReadWav(path);
  std::filesystem::remove(path);
  EXPECT_EQ(back.sampleRate, 44100.0);
  EXPECT_EQ(back.channels, b.channels);
  // Silence is minus infinity in decibels; the comparison is for equality because the difference
  // of two infinities is not a number.
  EXPECT_EQ(RmsDbfs(AudioBuffer(2, 10, 48000.0)), -INFINITY);
}

TEST(AudioBuffer, LargestDifferenceFindsItsPlace)
{
  AudioBuffer a(2, 100, 48000.0), b(2, 120, 48000.0);
  EXPECT_EQ(LargestDifference(a, b).largest, 0.0);
  // The largest difference is negative and in the second channel, while a smaller one comes
  // earlier: taking the first difference, or forgetting the absolute value, fails here.
  b.channels[1][42] = -0.5f;
  b.channels[0][7] = 0.25f;
  b.channels[0][110] = 1.0f;  // past the shorter buffer's end: not compared
  const BufferDifference d = LargestDifference(a, b);
  EXPECT_DOUBLE_EQ(d.largest, 0.5);
  EXPECT_EQ(d.channel, 1);
  EXPECT_EQ(d.frame, 42);
}

}  // namespace
