// The WAV and AIFF readers: small byte fixtures for the header rules and their texts, and files written by ffmpeg
// read back as ffmpeg reads them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "AudioFileReaders.h"
#include "FlacDecoder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, least significant first, so Le(b, 16, 4) gives 10 00 00 00. Higher
// bytes are dropped without notice.
void Le(Bytes& b, uint64_t v, int n)
{
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Big-endian counterpart: Be(b, 18, 4) gives 00 00 00 12.
void Be(Bytes& b, uint64_t v, int n)
{
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so t must have at least four readable bytes.
void Tag(Bytes& b, const char* t)
{
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

// The defaults describe a valid mono 16-bit PCM header, and a test overrides only what it is
// about. Designated initializers must follow the order of these fields.
struct WavSpec {
  int tag = 1, channels = 1, rate = 48000, bits = 16;
  Bytes samples;
  int64_t riffSize = -1;  // -1: the right one
  // -1 writes the true sample byte count. The field is 64 bits wide so that 0xFFFFFFFF can be
  // asked for and still differ from -1.
  int64_t dataSize = -1;
  bool fmtAfterData = false;
  bool oddChunkFirst = false;
};

Bytes Wav(const WavSpec& s)
{
  Bytes fmt;
  Tag(fmt, "fmt ");
  Le(fmt, 16, 4);
  Le(fmt, uint64_t(s.tag), 2);
  Le(fmt, uint64_t(s.channels), 2);
  Le(fmt, uint64_t(s.rate), 4);
  // Bytes per second, 48000 * 1 * 16 / 8 = 96000 for the defaults; the next field is the same
  // without the rate, 2 bytes per frame.
  Le(fmt, uint64_t(s.rate * s.channels * s.bits / 8), 4);
  Le(fmt, uint64_t(s.channels * s.bits / 8), 2);
  Le(fmt, uint64_t(s.bits), 2);
  Bytes data;
  Tag(data, "data");
  // The size field is independent of the bytes that follow, so a case can declare 100 bytes and
  // carry 2.
  Le(data, s.dataSize >= 0 ? uint64_t(s.dataSize) : s.samples.size(), 4);
  // No pad byte is added after an odd number of sample bytes, so with fmtAfterData the samples
  // must have an even length for "fmt " to start where a reader looks for it.
  data.insert(data.end(), s.samples.begin(), s.samples.end());
  Bytes body;
  Tag(body, "WAVE");
  if (s.oddChunkFirst) {
    Tag(body, "junk");
    Le(body, 3, 4);
    // Three payload bytes plus the pad byte that RIFF requires after an odd size. A reader that
    // skips only the declared 3 bytes lands one byte before the next chunk.
    body.insert(body.end(), {1, 2, 3, 0});
  }
  const Bytes& first = s.fmtAfterData ? data : fmt;
  const Bytes& second = s.fmtAfterData ? fmt : data;
  body.insert(body.end(), first.begin(), first.end());
  body.insert(body.end(), second.begin(), second.end());
  Bytes out;
  Tag(out, "RIFF");
  // The size counts everything after this field, "WAVE" included: with two sample bytes, 4 + 24 +
  // 10 = 38.
  Le(out, s.riffSize >= 0 ? uint64_t(s.riffSize) : body.size(), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Like WavSpec, for AIFF and AIFC. The frame count goes into COMM as given and is not derived from
// the samples, so the two can disagree.
struct AiffSpec {
  const char* form = "AIFF";
  const char* compression = "NONE";
  int channels = 1, bits = 16;
  uint32_t frames = 1;
  double rate = 44100;
  Bytes samples;
  int64_t ssndOffset = 0;
};

Bytes Aiff(const AiffSpec& s)
{
  Bytes comm;
  Tag(comm, "COMM");
  // AIFC adds a four-byte compression type to COMM, hence 22 bytes instead of 18; plain AIFF
  // ignores the compression field of the spec.
  const bool aifc = std::strcmp(s.form, "AIFC") == 0;
  Be(comm, aifc ? 22 : 18, 4);
  Be(comm, uint64_t(s.channels), 2);
  Be(comm, s.frames, 4);
  Be(comm, uint64_t(s.bits), 2);
  int exponent = 0;
  const double m = std::frexp(s.rate, &exponent);  // rate = m * 2^exponent, m in [0.5, 1)
  // The rate is an 80-bit extended float. For 44100, frexp gives 0.6729 * 2^16; the extended
  // format wants a mantissa in [1, 2), so the exponent is 15 and is stored as 16383 + 15 = 16398.
  Be(comm, uint64_t(16383 + exponent - 1), 2);
  // Since m is at least 0.5, m * 2^64 has its top bit set, which is the explicit integer bit of
  // this format; since m is below 1, it fits 64 bits.
  Be(comm, uint64_t(std::ldexp(m, 64)), 8);
  if (aifc) Tag(comm, s.compression);
  Bytes ssnd;
  Tag(ssnd, "SSND");
  // The 8 extra bytes are the offset and block size fields written next.
  Be(ssnd, s.samples.size() + 8, 4);
  // Only the field changes; no filler bytes are inserted, so a nonzero offset claims that the
  // samples start later than they do.
  Be(ssnd, uint64_t(s.ssndOffset), 4);
  Be(ssnd, 0, 4);
  ssnd.insert(ssnd.end(), s.samples.begin(), s.samples.end());
  Bytes out;
  Tag(out, "FORM");
  Be(out, 4 + comm.size() + ssnd.size(), 4);
  Tag(out, s.form);
  out.insert(out.end(), comm.begin(), comm.end());
  out.insert(out.end(), ssnd.begin(), ssnd.end());
  return out;
}

// Gives each test its own scratch folder, a way to write fixture bytes there, and a way to turn a
// reader's exception into its text for comparison.
class AudioFileReaders : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id and test name keep tests that run in parallel processes out of each other's
    // files.
    dir = fs::temp_directory_path() / ("duovex-readers-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // With the default name each call replaces the previous fixture, so a path from an earlier call
  // then refers to the new bytes.
  fs::path Write(const Bytes& b, const std::string& name = "f")
  {
    const fs::path p = dir / name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a reader opens it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return p;
  }

  // Returns the text of a std::runtime_error, or "no error" when read returns normally. Other
  // exception types pass through and fail the test.
  std::string Error(const std::function<void()>& read)
  {
    try {
      read();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "no error";
  }

  fs::path dir;
};

TEST_F(AudioFileReaders, WavSamplesScaleAndLayout)
{
  // Little-endian 0x8000 is -32768 and gives -1; 0x7FFF gives 32767 / 32768, so full scale is
  // reached only on the negative side.
  const auto wav = kelvara::ReadWav(Write(Wav({.samples = {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00}})));
  EXPECT_EQ(wav.sampleRate, 48000u);
  EXPECT_EQ(wav.channels, 1u);
  EXPECT_EQ(wav.left, (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.0f}));
  // Mono is delivered on both sides.
  EXPECT_EQ(wav.right, wav.left);

  // One 24-bit stereo frame: 0x800000 is -1 and 0x400000 is 0.5. The data chunk comes before "fmt
  // ", so its samples can be interpreted only once the later chunk is known.
  const auto w24 = kelvara::ReadWav(
      Write(Wav({.channels = 2, .bits = 24, .samples = {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, .fmtAfterData = true,
                 .oddChunkFirst = true})));
  EXPECT_EQ(w24.left, std::vector<float>{-1.0f});
  EXPECT_EQ(w24.right, std::vector<float>{0.5f});

  // RIFF size 0 and data size 0xFFFFFFFF: read to the end, whole frames only.
  const auto open = kelvara::ReadWav(
      Write(Wav({.bits = 16, .samples = {0x00, 0x40, 0x00, 0xC0, 0x11}, .riffSize = 0, .dataSize = 0xFFFFFFFF})));
  // Five bytes hold two 16-bit frames, 0x4000 and 0xC000; the odd 0x11 is dropped.
  EXPECT_EQ(open.left, (std::vector<float>{0.5f, -0.5f}));
}

TEST_F(AudioFileReaders, WavRefusals)
{
  Bytes nan;
  // The bit pattern of a quiet NaN as a 32-bit float.
  Le(nan, 0x7FC00000, 4);
  Bytes shortFmt = Wav({.samples = {0, 0}});
  // Offset 16 is the low byte of the "fmt " size: 12 bytes of file header plus the 4-byte tag. The
  // 16 payload bytes stay in place.
  shortFmt[16] = 14;  // fmt chunk of 14 bytes
  const struct Case {
    const char* what;
    Bytes bytes;
    const char* text;
  } cases[] = {
      {"8-bit", Wav({.bits = 8, .samples = {1, 2}}), "Unsupported WAV format"},
      {"3 channels", Wav({.channels = 3, .samples = Bytes(6)}), "Unsupported WAV format"},
      {"7999 Hz", Wav({.rate = 7999, .samples = {0, 0}}), "Unsupported WAV format"},
      {"384001 Hz", Wav({.rate = 384001, .samples = {0, 0}}), "Unsupported WAV format"},
      {"float 16", Wav({.tag = 3, .bits = 16, .samples = {0, 0}}), "Unsupported WAV format"},
      {"NaN", Wav({.tag = 3, .bits = 32, .samples = nan}), "Nonfinite samples"},
      {"data past a trusted end", Wav({.samples = {0, 0}, .dataSize = 100}), "Truncated WAV"},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "Unsupported WAV header"},
      {"eleven bytes", Bytes(11, 0), "Unsupported WAV header"},
      {"no chunks", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "Unsupported WAV format"},
      {"short fmt", shortFmt, "WAV format"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Error([&] { kelvara::ReadWav(Write(c.bytes)); }), c.text) << c.what;
  }

  EXPECT_EQ(Error([&] { kelvara::ReadWav(dir / "missing.wav"); }), "Cannot open WAV");
  const fs::path pipe = dir / "pipe.wav";
  // A plain blocking open of a pipe without a writer waits for one, so a reader that did not
  // refuse it would hang here rather than fail.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(Error([&] { kelvara::ReadWav(pipe); }), "Cannot open WAV");

  // Truncated, and cut anywhere: a text, never a crash.
  const Bytes good = Wav({.channels = 2, .samples = Bytes(64, 0x11)});
  // The loop stops one byte short of the whole file. Even a cut on a frame boundary must fail,
  // because the header still declares all 64 sample bytes; only the open-ended sizes tested above
  // allow reading to the end.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::string e = Error([&] { kelvara::ReadWav(Write(Bytes(good.begin(), good.begin() + long(n)))); });
    EXPECT_NE(e, "no error") << n;
  }
}

TEST_F(AudioFileReaders, WavFrameLimit)
{
  // Frames past the limit fail before any sample memory is taken (the default limit is 1800 s at the rate).
  const fs::path p = Write(Wav({.samples = Bytes(20, 0)}));
  // 20 bytes are 10 mono frames: a limit equal to the count passes, and one less is refused.
  EXPECT_EQ(kelvara::ReadWav(p, 10).left.size(), 10u);
  EXPECT_EQ(Error([&] { kelvara::ReadWav(p, 9); }), "WAV memory budget exceeded");

  // An unfinished stream (sizes 0 and 0xFFFFFFFF) of 1800 s + 1 frame at 48 kHz, as a sparse file.
  const Bytes head = Wav({.samples = {}, .riffSize = 0, .dataSize = 0xFFFFFFFF});
  const fs::path big = Write(head, "big.wav");
  // 1800 * 48000 = 86,400,000 frames, plus one, at 2 bytes each. Extending with truncate gives the
  // length without writing the zeros.
  ASSERT_EQ(::truncate(big.c_str(), off_t(head.size()) + 86400001LL * 2), 0);
  EXPECT_EQ(Error([&] { kelvara::ReadWav(big); }), "WAV memory budget exceeded");
}

// Chunk lists are bounded: a thousand empty chunks before "fmt " are walked, and 100 MB of them (a sparse file of
// zeros: each 8 bytes are an empty chunk) end with the walk's own text instead of twelve million reads.
TEST_F(AudioFileReaders, ChunkListsAreBufferedAndBounded)
{
  const Bytes wav = Wav({.samples = {0x00, 0x40}});
  const Bytes aiff = Aiff({.samples = {0x40, 0x00}});
  // Inserts the empty chunks right after the 12-byte file header. putSize writes the zero size in
  // the byte order of the format.
  auto withEmptyChunks = [](const Bytes& file, size_t count, auto putSize) {
    Bytes out(file.begin(), file.begin() + 12);
    for (size_t i = 0; i < count; ++i) {
      Tag(out, "junk");
      putSize(out);
    }
    out.insert(out.end(), file.begin() + 12, file.end());
    const uint64_t size = out.size() - 8;
    // The outer size must be rewritten or the original chunks would lie past the declared end. For
    // the WAV, 46 + 8000 bytes give 8038, stored as 66 1F 00 00; a file starting with 'F' gets the
    // big-endian order.
    for (int i = 0; i < 4; ++i) out[4 + size_t(i)] = uint8_t(file[0] == 'R' ? size >> (8 * i) : size >> (8 * (3 - i)));
    return out;
  };
  EXPECT_EQ(kelvara::ReadWav(Write(withEmptyChunks(wav, 1000, [](Bytes& b) { Le(b, 0, 4); }))).left[0], 0.5f);
  EXPECT_EQ(kelvara::ReadAiff(Write(withEmptyChunks(aiff, 1000, [](Bytes& b) { Be(b, 0, 4); }))).left[0], 0.5f);

  // Both heads leave the end of the file open to the walk: the WAV has RIFF size 0, and the AIFF
  // declares more than the file holds.
  const struct Case {
    const char* what;
    Bytes head;
    std::function<kelvara::DecodedAudio(const fs::path&)> read;
    const char* text;
  } cases[] = {
      {"WAV", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
       [](const fs::path& p) { return kelvara::ReadWav(p); }, "Too many WAV chunks"},
      {"AIFF", {'F', 'O', 'R', 'M', 0x7F, 0xFF, 0xFF, 0xFF, 'A', 'I', 'F', 'F'},
       [](const fs::path& p) { return kelvara::ReadAiff(p); }, "Too many AIFF chunks"},
  };
  for (const Case& c : cases) {
    const fs::path p = Write(c.head, std::string("zeros-") + c.what);
    ASSERT_EQ(::truncate(p.c_str(), off_t(12) + (100LL << 20)), 0);
    EXPECT_EQ(Error([&] { c.read(p); }), c.text) << c.what;
  }
}

TEST_F(AudioFileReaders, AiffSamplesAndRefusals)
{
  // 12-bit samples sit left-justified in two bytes, so 0x7FF0 is read as 32752 of 32768.
  const auto twelve = kelvara::ReadAiff(Write(Aiff({.bits = 12, .frames = 5, .samples = {0x7F, 0xF0, 0x80, 0x00}})));
  EXPECT_EQ(twelve.sampleRate, 44100u);
  EXPECT_EQ(twelve.left, (std::vector<float>{32752.0f / 32768.0f, -1.0f}));  // COMM's 5 frames: only 2 present

  // "sowt" is little-endian PCM, so 00 40 is 0.5. The count stays 3, but only the first two
  // channels are delivered and the 1, 1 sample is left out.
  const auto sowt = kelvara::ReadAiff(
      Write(Aiff({.form = "AIFC", .compression = "sowt", .channels = 3, .samples = {0x00, 0x40, 0x00, 0xC0, 1, 1}})));
  EXPECT_EQ(sowt.channels, 3u);
  EXPECT_EQ(sowt.left, std::vector<float>{0.5f});
  EXPECT_EQ(sowt.right, std::vector<float>{-0.5f});

  Bytes nan;
  // Despite the variable's name this is positive infinity, the other kind of value the finite
  // check must catch.
  Be(nan, 0x7F800000, 4);
  const struct Case {
    const char* what;
    Bytes bytes;
    const char* text;
  } cases[] = {
      {"ulaw", Aiff({.form = "AIFC", .compression = "ulaw", .samples = {0, 0}}), "Compressed AIFC is not supported"},
      {"fl32 inf", Aiff({.form = "AIFC", .compression = "fl32", .samples = nan}), "Nonfinite samples"},
      {"7 bits", Aiff({.bits = 7, .samples = {0}}), "Unsupported AIFF bit depth"},
      {"no channels", Aiff({.channels = 0, .samples = {0, 0}}), "Unsupported AIFF format"},
      {"rate 7000", Aiff({.rate = 7000, .samples = {0, 0}}), "Unsupported AIFF format"},
      {"offset past the chunk", Aiff({.samples = {0, 0}, .ssndOffset = 0x7FFFFFFF}), "AIFF SSND"},
      {"not FORM", Bytes{'F', 'O', 'R', 'N', 0, 0, 0, 4, 'A', 'I', 'F', 'F'}, "Unsupported AIFF header"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Error([&] { kelvara::ReadAiff(Write(c.bytes)); }), c.text) << c.what;
  }

  const Bytes good = Aiff({.channels = 2, .frames = 8, .samples = Bytes(32, 0x11)});
  // Samples start at byte 54: 12 of file header, 26 of COMM and 16 of SSND header. Unlike the WAV
  // loop, a cut among the samples may succeed with fewer frames.
  for (size_t n = 0; n < good.size(); ++n) {
    // Cut files either fail with a text or give the frames present.
    try {
      const auto a = kelvara::ReadAiff(Write(Bytes(good.begin(), good.begin() + long(n))));
      EXPECT_LE(a.left.size(), 8u);
    } catch (const std::runtime_error&) {
    }
  }
}

// Files written by ffmpeg decode as ffmpeg itself reads them into 32-bit floats.
TEST_F(AudioFileReaders, FfmpegFilesReadAsFfmpegReadsThem)
{
  // GTEST_SKIP returns from the test body, so nothing below runs without the tool.
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
  // The .aifc rows name the container with -f aiff; the last field picks the reader.
  const struct Case {
    const char* name;
    const char* codec;
    bool aiff;
  } cases[] = {{"s16.wav", "-c:a pcm_s16le", false},  {"s24.wav", "-c:a pcm_s24le", false},
               {"s32.wav", "-c:a pcm_s32le", false},  {"f32.wav", "-c:a pcm_f32le", false},
               {"s16.aiff", "-c:a pcm_s16be", true},  {"s24.aiff", "-c:a pcm_s24be", true},
               {"sowt.aifc", "-c:a pcm_s16le -f aiff", true}, {"fl32.aifc", "-c:a pcm_f32be -f aiff", true}};
  for (const Case& c : cases) {
    const fs::path file = dir / c.name, raw = dir / (std::string(c.name) + ".raw");
    // The channels differ in level and sign, so swapped sides or a lost sign would show. The &&
    // makes a failure of either ffmpeg run a nonzero status.
    const std::string make = "ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:duration=0.25:sample_rate=44100\" "
                             "-af \"pan=stereo|c0=0.9*c0|c1=-0.5*c0\" " + std::string(c.codec) + " \"" +
                             file.string() + "\" && ffmpeg -v error -y -i \"" + file.string() +
                             "\" -f f32le -c:a pcm_f32le \"" + raw.string() + "\"";
    ASSERT_EQ(std::system(make.c_str()), 0) << c.name;
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> expected(fs::file_size(raw) / 4);
    // Raw little-endian floats are read straight into memory, which assumes a little-endian host.
    in.read(reinterpret_cast<char*>(expected.data()), std::streamsize(expected.size() * 4));
    const auto got = c.aiff ? kelvara::ReadAiff(file) : kelvara::ReadWav(file);
    EXPECT_EQ(got.sampleRate, 44100u) << c.name;
    // The reference is interleaved stereo. This has to be an ASSERT, because the loop indexes
    // expected by the length of got.
    ASSERT_EQ(got.left.size() * 2, expected.size()) << c.name;
    for (size_t i = 0; i < got.left.size(); ++i) {
      // The tolerance is below one 24-bit step, 2^-23 or about 1.2e-7, so an error of a single
      // step fails.
      ASSERT_NEAR(got.left[i], expected[2 * i], 1e-7f) << c.name << " " << i;
      ASSERT_NEAR(got.right[i], expected[2 * i + 1], 1e-7f) << c.name << " " << i;
    }
  }
}

}  // namespace

namespace {

// Reuses the scratch folder and helpers under a suite name of its own.
class FlacDecoding : public AudioFileReaders {};

// Six channels at 24 bits from ffmpeg: the first two come out as ffmpeg reads them, the count is kept.
TEST_F(FlacDecoding, DecodesAsFfmpegReadsAndRefusesGarbage)
{
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
  const fs::path file = dir / "six.flac", raw = dir / "six.raw";
  const std::string make =
      "ffmpeg -v error -y -f lavfi -i \"sine=frequency=330:duration=0.3:sample_rate=48000\" -af "
      "\"pan=5.1|c0=0.8*c0|c1=-0.4*c0|c2=0.1*c0|c3=0.1*c0|c4=0.1*c0|c5=0.1*c0\" -sample_fmt s32 -c:a flac \"" +
      file.string() + "\" && ffmpeg -v error -y -i \"" + file.string() + "\" -f f32le -c:a pcm_f32le \"" +
      raw.string() + "\"";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> expected(fs::file_size(raw) / 4);
  in.read(reinterpret_cast<char*>(expected.data()), std::streamsize(expected.size() * 4));
  const auto got = kelvara::DecodeFlac(file);
  EXPECT_EQ(got.channels, 6u);
  EXPECT_EQ(got.sampleRate, 48000u);
  ASSERT_EQ(got.left.size() * 6, expected.size());
  for (size_t i = 0; i < got.left.size(); ++i) {
    // Six interleaved values make a frame, so the left sample of frame i is at 6 * i and the right
    // one follows it.
    ASSERT_NEAR(got.left[i], expected[6 * i], 1e-6f) << i;
    ASSERT_NEAR(got.right[i], expected[6 * i + 1], 1e-6f) << i;
  }
  // 0.3 s at 48 kHz is 14,400 frames, well over the limit of 1000.
  EXPECT_EQ(Error([&] { kelvara::DecodeFlac(file, 1000); }), "Audio file is too long");

  std::ifstream whole(file, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const Bytes bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  // The FLAC marker, a block header and STREAMINFO take 4 + 4 + 34 = 42 bytes, so 30 bytes end
  // inside STREAMINFO.
  EXPECT_EQ(Error([&] { kelvara::DecodeFlac(Write(Bytes(bytes.begin(), bytes.begin() + 30), "cut.flac")); }),
            "Cannot decode FLAC");
  EXPECT_EQ(Error([&] { kelvara::DecodeFlac(Write(Bytes(200, 0x5A), "junk.flac")); }), "Cannot decode FLAC");
  EXPECT_EQ(Error([&] { kelvara::DecodeFlac(dir / "missing.flac"); }), "Cannot decode FLAC");
}

}  // namespace
