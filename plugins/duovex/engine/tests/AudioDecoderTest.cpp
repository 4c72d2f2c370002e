// Decoding by extension: files made by sox and ffmpeg decode as those tools read them (MP3 within a tolerance, since
// decoders differ in how they trim the encoder's delay), every decoder stops at a set cancel check, and refusals keep
// their texts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AudioDecoder.h"
#include "HeapPeak.h"
#include "Mp3Decoder.h"

namespace {

namespace fs = std::filesystem;

// Gives the decoding tests one scratch folder, whose name holds the process id so that test
// programs running side by side do not delete each other's files. Tools write audio there, ReadRaw
// loads the tool's own reading of it, and the test compares that with the decoder's result.
class AudioDecoding : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    dir = fs::temp_directory_path() / ("duovex-decoding-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  static void TearDownTestSuite() { fs::remove_all(dir); }

  // True only when the command exits with 0. Its error output is dropped, so a missing tool leads
  // to a skip without noise; callers must quote paths themselves.
  static bool Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

  // What the tool itself reads: interleaved 32-bit floats of every channel.
  static std::vector<float> ReadRaw(const fs::path& raw)
  {
    // The bytes are taken over as they lie, so the raw file must have the machine's own float byte
    // order.
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> v(fs::file_size(raw) / 4);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * 4));
    return v;
  }

  // Turns a refusal into its text. Only std::runtime_error is caught; another exception type
  // escapes and fails the test.
  static std::string Error(const std::function<void()>& read)
  {
    try {
      read();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "no error";
  }

  static double Rms(const std::vector<float>& x)
  {
    double sum = 0.0;
    for (float v : x) sum += double(v) * v;
    // The divisor is at least 1, so an empty channel gives 0 instead of NaN.
    return std::sqrt(sum / double(std::max<size_t>(x.size(), 1)));
  }

  static inline fs::path dir;
  static inline const std::atomic<bool> kSet{true};
  static inline const kelvara::CancelCheck cancelled{kSet};
};

TEST_F(AudioDecoding, SoxFilesDecodeAsSoxReadsThem)
{
  if (!Run("sox --version >/dev/null")) GTEST_SKIP() << "sox missing";
  // The names mix upper and lower case and the less common extensions. sox picks a format by
  // extension, so .wave and .bwf are given theirs with -t wav.
  const struct Case {
    const char* name;
    const char* options;  // output options for sox
    unsigned channels;
  } cases[] = {{"s16.wav", "-b 16 -c 2", 2},  {"S24.WAV", "-b 24 -c 2", 2}, {"mono.wave", "-t wav -b 16 -c 1", 1},
               {"s16.aiff", "-b 16 -c 2", 2}, {"s24.AIF", "-b 24 -c 2", 2}, {"six.flac", "-b 16 -c 6", 6},
               {"bwf.bwf", "-t wav -b 16 -c 2", 2}};
  for (const Case& c : cases) {
    const fs::path file = dir / c.name, raw = dir / (std::string(c.name) + ".f32");
    // Each channel gets a sine of its own frequency, so channels that were swapped or mixed would
    // differ from the expected samples.
    ASSERT_TRUE(Run("sox -n -r 44100 " + std::string(c.options) + " \"" + file.string() +
                    "\" synth 0.3 sine 440 sine 1250 sine 90 sine 200 sine 300 sine 400 vol 0.7"))
        << c.name;
    ASSERT_TRUE(Run("sox \"" + file.string() + "\" -t f32 \"" + raw.string() + "\"")) << c.name;
    const std::vector<float> expected = ReadRaw(raw);
    const kelvara::DecodedAudio got = kelvara::DecodeAudioFile(file);
    EXPECT_EQ(got.sampleRate, 44100u) << c.name;
    EXPECT_EQ(got.channels, c.channels) << c.name;
    // Must stop the test on a mismatch, since the loop below indexes expected by the decoded
    // length.
    ASSERT_EQ(got.left.size() * c.channels, expected.size()) << c.name;
    for (size_t i = 0; i < got.left.size(); ++i) {
      ASSERT_NEAR(got.left[i], expected[c.channels * i], 1e-6f) << c.name << " " << i;
      // A mono file fills both sides with its one channel; from six channels the first two are
      // taken, not a mix. The tolerance is about a thirtieth of one 16-bit step.
      ASSERT_NEAR(got.right[i], expected[c.channels * i + (c.channels > 1 ? 1 : 0)], 1e-6f) << c.name << " " << i;
    }
    // The same file was decoded above without error, so the exception can only come from the
    // cancel check.
    EXPECT_THROW(kelvara::DecodeAudioFile(file, 0, cancelled), kelvara::FileWorkCancelled) << c.name;
  }
}

TEST_F(AudioDecoding, Mp3DecodesCloseToFfmpeg)
{
  if (!Run("ffmpeg -version >/dev/null")) GTEST_SKIP() << "ffmpeg missing";
  for (const char* layout : {"stereo", "mono"}) {
    const fs::path file = dir / (std::string(layout) + ".mp3"), raw = dir / (std::string(layout) + ".f32");
    // The right side is made half as loud as the left, so swapped channels would miss the 1 %
    // level tolerance by far.
    ASSERT_TRUE(Run("ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:duration=0.5:sample_rate=44100\" -af "
                    "\"pan=" + std::string(layout) + "|c0=0.5*c0" + (layout[0] == 's' ? "|c1=-0.25*c0" : "") +
                    "\" -c:a libmp3lame -b:a 192k \"" + file.string() + "\""));
    ASSERT_TRUE(Run("ffmpeg -v error -y -i \"" + file.string() + "\" -f f32le -c:a pcm_f32le \"" + raw.string() + "\""));
    const std::vector<float> expected = ReadRaw(raw);
    const unsigned channels = layout[0] == 's' ? 2 : 1;
    std::vector<float> expLeft, expRight;
    // Stops before an incomplete last frame. With one channel the second index equals the first,
    // so both sides get the same samples.
    for (size_t i = 0; i + channels - 1 < expected.size(); i += channels) {
      expLeft.push_back(expected[i]);
      expRight.push_back(expected[i + channels - 1]);
    }
    const kelvara::DecodedAudio got = kelvara::DecodeAudioFile(file);
    EXPECT_EQ(got.sampleRate, 44100u);
    EXPECT_EQ(got.channels, channels);
    ASSERT_EQ(got.left.size(), got.right.size());
    // Levels are compared instead of samples, because a different trim shifts the sine and changes
    // the length.
    EXPECT_NEAR(Rms(got.left), Rms(expLeft), 0.01 * Rms(expLeft)) << layout;
    EXPECT_NEAR(Rms(got.right), Rms(expRight), 0.01 * Rms(expRight)) << layout;
    if (channels == 1) {
      EXPECT_EQ(got.left, got.right);
    }
    // Half a second is about 22050 frames, far over the limit of 1000 passed here.
    EXPECT_EQ(Error([&] { kelvara::DecodeMp3(file, 1000); }), "Audio file is too long");
    EXPECT_THROW(kelvara::DecodeAudioFile(file, 0, cancelled), kelvara::FileWorkCancelled) << layout;
  }
}

TEST_F(AudioDecoding, RefusalsKeepTheirTexts)
{
  auto write = [](const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a decoder opens it.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  };
  auto pipe = [&](const std::string& name) {
    const fs::path p = dir / name;
    // ASSERT_EQ cannot be used in a lambda that returns a value, so a failure is only recorded
    // here.
    EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
    return p;
  };
  // The table creates its files and pipes while it is initialised, before the first decode. The
  // RIFF header is given its length of 12, as its zero bytes would otherwise end the string early.
  const struct Case {
    fs::path path;
    const char* error;
  } cases[] = {
      {write("song.ogg", "OggS"), "Unsupported audio format"},
      {write("noext", "RIFF"), "Unsupported audio format"},
      {write("riff.aif", std::string("RIFF\x24\0\0\0WAVE", 12)), "Unsupported AIFF header"},  // named, not sniffed
      {write("text.mp3", std::string(4000, 'x')), "Cannot decode MP3"},
      {write("empty.mp3", ""), "Cannot decode MP3"},
      // Pipes are opened without waiting for a writer, then refused.
      {pipe("pipe.mp3"), "Cannot decode MP3"},
      {pipe("pipe.flac"), "Cannot decode FLAC"},
      {pipe("pipe.wav"), "Cannot open WAV"},
      {pipe("pipe.aiff"), "Cannot open AIFF"},
      {dir / "missing.mp3", "Cannot decode MP3"},
      {dir / "missing.wav", "Cannot open WAV"},
  };
  for (const Case& c : cases) EXPECT_EQ(Error([&] { kelvara::DecodeAudioFile(c.path); }), c.error) << c.path;
}

// No file can make a decoder take much more memory than its decoded audio, whatever its size fields claim: every
// seed of the audio file fuzzer (among them chunks, tags and headers claiming gigabytes in files of a few bytes),
// decoded with the default 30-minute limit, holds at most 4 MB beyond the samples it gives.
TEST(AudioDecoderMemory, SizeFieldsCannotMakeADecoderAllocate)
{
  size_t seeds = 0;
  for (const auto& entry : fs::directory_iterator(KV_DUOVEX_AUDIO_SEEDS)) {
    ++seeds;
    // Stays 0 when the file is refused, so a refusal may use no more than the flat 4 MB. One
    // second of 48 kHz stereo would add 2 * 48000 * 4 = 384000 bytes to that.
    size_t decoded = 0;
    std::string outcome = "read";
    const std::optional<size_t> peak = duovex_test::PeakHeapBytes([&] {
      // Caught inside the measured call, because a refused file is a valid outcome and its peak
      // counts as well.
      try {
        const kelvara::DecodedAudio audio = kelvara::DecodeAudioFile(entry.path(), 0);
        decoded = (audio.left.size() + audio.right.size()) * sizeof(float);
      } catch (const std::runtime_error& e) {
        outcome = e.what();
      }
    });
    if (!peak) GTEST_SKIP() << "no allocation hooks in a build without a sanitizer";
    EXPECT_LE(*peak, decoded + (size_t(4) << 20))
        << entry.path().filename() << " (" << fs::file_size(entry.path()) << " bytes): " << outcome;
  }
  // Keeps the test from passing on an empty or nearly empty seed folder, where the loop would
  // check little or nothing.
  EXPECT_GE(seeds, 8u);
}

TEST(AudioExtensions, LowerCaseExtensionDecidesSupport)
{
  // Only the last dot of the file name counts: a name that starts with its only dot has no
  // extension, a dot in a folder name is ignored, and x.flac.txt is a .txt file.
  const struct Case {
    const char* path;
    const char* extension;
    bool supported;
  } cases[] = {{"/a/Song.WAV", ".wav", true}, {"/a/x.AiFc", ".aifc", true}, {"mix.mp3", ".mp3", true},
               {"/a/.wav", "", false},        {"/a/..", "", false},         {"/a/name", "", false},
               {"/a.b/take", "", false},      {"x.ogg", ".ogg", false},     {"x.flac.txt", ".txt", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(kelvara::LowerExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(kelvara::IsSupportedAudioFile(c.path), c.supported) << c.path;
  }
  // Compared as a whole, so adding an extension or changing the order must be repeated here.
  EXPECT_EQ(kelvara::AudioExtensionFilter(), "wav wave bwf aif aiff aifc flac mp3");
}

}  // namespace
