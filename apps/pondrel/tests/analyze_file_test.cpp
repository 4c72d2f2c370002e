/*
 * Measures generated and deliberately broken audio files with analyze_file and compares either the
 * report or the German error text with exact expectations. The fixture writes one reference tone
 * per suite into a temporary folder; a test adds its own files there through test_files.h or the
 * ffmpeg program and passes the path to analyze_file. Tests that expect a report mostly go through
 * measured(), while the refusals look at the outcome directly. Under the address sanitizer two
 * more tests watch the process's peak memory, since a refusal alone would not show how much was
 * allocated on the way.
 */
#include "analyze_file.h"

#include "allocation_limit.h"
#include "media_reader.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature. The test is nested because a preprocessor
// without __has_feature could not parse the call in the same #if.
#define PONDREL_ALLOCATION_HOOK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro instead. Where both branches apply, the second define is identical to the
// first, which the language allows.
#define PONDREL_ALLOCATION_HOOK 1
#endif
#ifdef PONDREL_ALLOCATION_HOOK
#include <sanitizer/allocator_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace pondrel {
namespace {

using test::TempDir;

constexpr std::uint32_t kRate = 48000;

// The folder is shared by the whole suite, so a test must pick a file name that no other test in
// the suite uses with different content. The parameterised suite below inherits the set-up as well
// and gets a folder and a reference tone of its own.
class PondrelAnalyzeFile : public ::testing::Test {
protected:
  // The reference tone is made once: 20 s of stereo 1 kHz at -23 dBFS, 24-bit, 48 kHz.
  static void SetUpTestSuite() {
    // The folder has to exist before reference() or file() is called, as both dereference dir_.
    dir_ = new TempDir;
    test::writeWav24(reference(), kRate, 2, 20 * kRate, test::sine(1000.0, -23.0, kRate));
  }
  static void TearDownTestSuite() {
    delete dir_;
    // Suites run one after the other, so the next one that inherits this fixture starts from a
    // null pointer and makes a new folder.
    dir_ = nullptr;
  }
  static std::filesystem::path reference() { return *dir_ / "reference.wav"; }
  static std::filesystem::path file(const std::string& name) { return *dir_ / name; }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
  // caller gets a default report, and its own checks go on without touching an empty optional.
  static LoudnessReport measured(const std::filesystem::path& path) {
    auto outcome = analyze_file(path.string());
    EXPECT_TRUE(outcome.report.has_value()) << path << ": " << outcome.error;
    return outcome.report.value_or(LoudnessReport{});
  }

  static TempDir* dir_;
};

TempDir* PondrelAnalyzeFile::dir_ = nullptr;

#ifdef PONDREL_ALLOCATION_HOOK
// The most bytes the process held while `work` ran, beyond what it held before. The sanitizer's allocator reports
// every allocation, FFmpeg's included.
std::atomic<bool> countingPeak{false};
// Holds the absolute number of allocated bytes; peakBytesDuring subtracts the starting level at
// the end.
std::atomic<std::size_t> peakBytes{0};

// Runs inside the allocator on whichever thread allocates, so it must not allocate itself and
// shares its result through atomics alone.
void notePeak(const volatile void*, std::size_t) {
  if (!countingPeak.load(std::memory_order_relaxed)) return;
  const std::size_t now = __sanitizer_get_current_allocated_bytes();
  std::size_t seen = peakBytes.load(std::memory_order_relaxed);
  // Raises the maximum without a lock. A failed exchange reloads `seen`, so if another thread has
  // meanwhile stored 900 and this one holds 700, the loop ends and the 900 stays.
  while (now > seen && !peakBytes.compare_exchange_weak(seen, now)) {
  }
}

std::size_t peakBytesDuring(const std::function<void()>& work) {
  // The hooks stay in place for the rest of the process, so the static installs them once however
  // often this function is called. The call returns 0 when it cannot install them. Frees need no
  // work: a peak can only rise on an allocation.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(notePeak, [](const volatile void*) {}) != 0;
  EXPECT_TRUE(installed);
  const std::size_t before = __sanitizer_get_current_allocated_bytes();
  // Starting the peak at the current level before counting begins keeps the subtraction below from
  // going under zero: work that allocates nothing gives 0, and a rise from 5 MB to 9 MB gives 4
  // MB.
  peakBytes = before;
  countingPeak = true;
  work();
  countingPeak = false;
  return peakBytes.load() - before;
}
#endif

// A stereo 1 kHz sine whose peak is -23 dBFS reads -23 LUFS under ITU-R BS.1770: each channel has
// half its squared peak as mean square, the two channels add up to the full value, and the
// filter's gain at 1 kHz cancels the formula's constant offset. Loudness and peak can therefore be
// checked against the same number.
TEST_F(PondrelAnalyzeFile, ReferenceToneReadsMinus23) {
  const auto report = measured(reference());
  EXPECT_EQ(report.file_name, "reference.wav");
  ASSERT_TRUE(report.integrated);
  EXPECT_NEAR(*report.integrated, -23.0, 0.1);
  ASSERT_TRUE(report.sample_peak);
  EXPECT_NEAR(*report.sample_peak, -23.0, 0.01);
  ASSERT_TRUE(report.true_peak);
  // The true peak also covers the curve between the samples, so it may exceed the sample peak but
  // not fall below it.
  EXPECT_GE(*report.true_peak, *report.sample_peak);
  EXPECT_NEAR(*report.true_peak, -23.0, 0.1);
  ASSERT_TRUE(report.lra);
  EXPECT_NEAR(*report.lra, 0.0, 0.1);
  ASSERT_TRUE(report.max_momentary && report.max_short_term);
  EXPECT_NEAR(*report.max_momentary, -23.0, 0.1);
  EXPECT_NEAR(*report.max_short_term, -23.0, 0.1);
  EXPECT_EQ(report.sample_rate, kRate);
  EXPECT_EQ(report.channels, 2u);
  EXPECT_DOUBLE_EQ(report.duration_secs, 20.0);
  // A point at least every 100 ms of audio, on block boundaries.
  EXPECT_GT(report.curve.size(), 150u);
  // 200 is 20 s divided by 100 ms. Blocks that do not divide 4,800 frames overshoot and give fewer
  // points: with blocks of 1,152 frames a point would come after 5,760 frames, or 120 ms, which
  // makes 166.
  EXPECT_LE(report.curve.size(), 200u);
  EXPECT_NEAR(report.curve.back(), -23.0f, 0.1f);
}

// `name` is both the file extension, from which ffmpeg picks the container, and the suffix of the
// test's name, so it must be unique and made of letters and digits.
struct EncodedCase {
  const char* name;
  const char* codecArguments;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class PondrelEncodedFormat : public PondrelAnalyzeFile, public ::testing::WithParamInterface<EncodedCase> {};

TEST_P(PondrelEncodedFormat, AgreesWithTheWaveFile) {
  const auto& c = GetParam();
  const auto encoded = file(std::string("reference.") + c.name);
  ASSERT_TRUE(test::runFfmpeg("-i '" + reference().string() + "' " + c.codecArguments + " '" + encoded.string() + "'"))
      << "ffmpeg could not make the " << c.name << " file";
  // The wave file is measured again as the yardstick, so the comparison shows the effect of the
  // encoding rather than any offset of the meter.
  const auto wave = measured(reference());
  const auto report = measured(encoded);
  ASSERT_TRUE(report.integrated && wave.integrated);
  EXPECT_NEAR(*report.integrated, *wave.integrated, 0.2);
  EXPECT_EQ(report.channels, 2u);
  EXPECT_NEAR(report.duration_secs, 20.0, 0.1);  // encoder padding makes lossy lengths inexact
  EXPECT_EQ(report.file_name, encoded.filename().string());
}

// The list mixes lossless and lossy codecs, and FLAC appears twice: in its own container and
// inside Matroska.
INSTANTIATE_TEST_SUITE_P(Formats, PondrelEncodedFormat,
                         ::testing::Values(EncodedCase{"flac", "-c:a flac"},
                                           EncodedCase{"mp3", "-c:a libmp3lame -b:a 320k"},
                                           EncodedCase{"ogg", "-c:a libvorbis -q:a 5"},
                                           EncodedCase{"m4a", "-c:a aac -b:a 192k"},
                                           EncodedCase{"aiff", "-c:a pcm_s16be"},
                                           EncodedCase{"caf", "-c:a alac"},
                                           EncodedCase{"mkv", "-c:a flac"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Five seconds are longer than both the 400 ms and the 3 s window, so the missing values come from
// the silence and not from the length. The logarithm of zero has no finite value, hence empty
// fields, while the curve stays drawable at its floor of -60.
TEST_F(PondrelAnalyzeFile, DigitalSilenceHasNoLoudnessAndAFlatFloor) {
  const auto path = file("silence.wav");
  test::writeWav24(path, kRate, 2, 5 * kRate, [](std::uint64_t, std::uint32_t) { return 0.0; });
  const auto report = measured(path);
  EXPECT_FALSE(report.integrated);
  EXPECT_FALSE(report.true_peak);
  EXPECT_FALSE(report.sample_peak);
  EXPECT_FALSE(report.max_momentary);
  EXPECT_FALSE(report.max_short_term);
  ASSERT_FALSE(report.curve.empty());
  EXPECT_TRUE(std::all_of(report.curve.begin(), report.curve.end(), [](float p) { return p == -60.0f; }));
}

// 14,400 frames at 48 kHz are 0.3 s, less than the 400 ms gating block of BS.1770. The sample peak
// needs no window and is still there.
TEST_F(PondrelAnalyzeFile, FileShorterThanOneBlockHasNoIntegratedValue) {
  const auto path = file("short.wav");
  test::writeWav24(path, kRate, 2, 14400, test::sine(1000.0, -23.0, kRate));
  const auto report = measured(path);
  EXPECT_FALSE(report.integrated);
  EXPECT_FALSE(report.max_short_term);  // shorter than 3 s
  EXPECT_DOUBLE_EQ(report.duration_secs, 0.3);
  EXPECT_TRUE(report.sample_peak);
}

TEST_F(PondrelAnalyzeFile, SurroundUsesTheDefaultChannelRoles) {
  // 5.1 in the default order: L R C LFE Ls Rs. The LFE channel does not count, however loud.
  const auto path = file("surround.wav");
  const auto tone = test::sine(1000.0, -23.0, kRate);
  test::writeWav24(path, kRate, 6, 10 * kRate, [&](std::uint64_t frame, std::uint32_t channel) {
    // Channel 3 is the LFE: a tone of about 76 Hz (0.01 radians per frame) at 0.9 of full scale.
    // If it were weighted like the others, the integrated value would land far above -23.
    if (channel == 3) return 0.9 * std::sin(static_cast<double>(frame) * 0.01);
    return channel < 2 ? tone(frame, channel) : 0.0;
  });
  const auto report = measured(path);
  EXPECT_EQ(report.channels, 6u);
  ASSERT_TRUE(report.integrated);
  EXPECT_NEAR(*report.integrated, -23.0, 0.1);
  ASSERT_TRUE(report.sample_peak);
  // 20·log10(0.9) is about -0.92 dBFS, so this peak can only come from the LFE channel.
  EXPECT_NEAR(*report.sample_peak, 20.0 * std::log10(0.9), 0.05);  // the peak covers every channel
}

// Both channel cases sit directly at the limit, 64 accepted and 65 refused. The ten-hertz file
// lasts 10 s, so its length is not what gets it refused, and the 64-channel file is accepted
// although it lasts only 0.1 s.
TEST_F(PondrelAnalyzeFile, MeterRangeDecidesWhatIsMeasured) {
  struct Case {
    const char* name;
    std::uint32_t rate;
    std::uint32_t channels;
    std::uint64_t frames;
    const char* error;  // null: measured
  };
  const Case cases[] = {
      {"telephone.wav", 8000, 1, 2 * 8000, nullptr},
      {"64-channels.wav", kRate, 64, kRate / 10, nullptr},
      {"ten-hertz.wav", 10, 1, 100, "Messung nicht möglich: InvalidSampleRate"},
      {"65-channels.wav", kRate, 65, kRate / 10, "Messung nicht möglich: InvalidChannelCount"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = file(c.name);
    // A twentieth of the rate keeps the tone below half the sample rate in each case: 400 Hz at
    // 8,000 Hz, 0.5 Hz at 10 Hz.
    test::writeWav24(path, c.rate, c.channels, c.frames, test::sine(c.rate / 20.0, -20.0, c.rate));
    const auto outcome = analyze_file(path.string());
    if (c.error == nullptr) {
      ASSERT_TRUE(outcome.report) << outcome.error;
      EXPECT_EQ(outcome.report->sample_rate, c.rate);
      EXPECT_EQ(outcome.report->channels, c.channels);
    } else {
      EXPECT_FALSE(outcome.report);
      EXPECT_EQ(outcome.error, c.error);
    }
  }
}

// One NaN that reached a recursive filter would stay in its state and spoil all later output, and
// one infinity would become the peak. The unchanged readings show that neither happens.
TEST_F(PondrelAnalyzeFile, NonFiniteFloatSamplesCountAsSilence) {
  // A float file with a few broken samples still reads like the reference tone.
  const auto path = file("broken-float.wav");
  const auto tone = test::sine(1000.0, -23.0, kRate);
  test::writeWavFloat(path, kRate, 2, 10 * kRate, [&](std::uint64_t frame, std::uint32_t channel) {
    if (frame == 2 * kRate) return std::numeric_limits<double>::quiet_NaN();
    // The NaN hits both channels in the same frame, the infinity one channel at a time: channel 0
    // in frame 288,000 and channel 1 in frame 288,001.
    if (frame == 6 * kRate + channel) return std::numeric_limits<double>::infinity();
    return tone(frame, channel);
  });
  const auto report = measured(path);
  ASSERT_TRUE(report.integrated);
  EXPECT_NEAR(*report.integrated, -23.0, 0.1);
  ASSERT_TRUE(report.true_peak && report.sample_peak);
  EXPECT_NEAR(*report.sample_peak, -23.0, 0.01);
  EXPECT_NEAR(*report.true_peak, -23.0, 0.1);
}

// The copy keeps its RIFF content under an .mp3 name, so it can only be read if the format is
// taken from the bytes.
TEST_F(PondrelAnalyzeFile, ContentDecidesOverAWrongExtension) {
  const auto disguised = file("actually-wave.mp3");
  std::filesystem::copy_file(reference(), disguised, std::filesystem::copy_options::overwrite_existing);
  const auto report = measured(disguised);
  ASSERT_TRUE(report.integrated);
  EXPECT_NEAR(*report.integrated, -23.0, 0.1);
}

TEST_F(PondrelAnalyzeFile, LayoutChangeMidStreamKeepsTheFirstLayout) {
  // Two MP3 streams glued together: 5 s stereo at 44.1 kHz, then 5 s mono at 48 kHz.
  const auto first = file("part1.mp3");
  const auto second = file("part2.mp3");
  // Without tags and without a Xing header the second part starts directly with an audio frame,
  // and the first part does not state a length of its own that would end the file after 5 s.
  const std::string plain = " -map_metadata -1 -id3v2_version 0 -write_xing 0 -c:a libmp3lame -b:a 128k ";
  ASSERT_TRUE(test::runFfmpeg("-f lavfi -i sine=frequency=1000:sample_rate=44100:duration=5 -ac 2" + plain + "'" +
                              first.string() + "'"));
  ASSERT_TRUE(test::runFfmpeg("-f lavfi -i sine=frequency=500:sample_rate=48000:duration=5 -ac 1" + plain + "'" +
                              second.string() + "'"));
  const auto glued = file("glued.mp3");
  {
    // The inner scope closes the stream, so the glued file is complete on disk before it is
    // measured.
    std::ofstream out(glued, std::ios::binary);
    out << test::readText(first) << test::readText(second);
  }
  const auto report = measured(glued);
  EXPECT_EQ(report.channels, 2u);
  EXPECT_EQ(report.sample_rate, 44100u);
  // The second part has 240,000 frames at 48 kHz. Counted as 44.1 kHz frames without conversion
  // they would last 5.44 s, and the total of 10.44 s would miss the tolerance.
  EXPECT_NEAR(report.duration_secs, 10.0, 0.2);  // the second part is converted, not dropped
  EXPECT_TRUE(report.integrated);
}

TEST_F(PondrelAnalyzeFile, CorruptPacketsInTheMiddleAreSkipped) {
  const auto clean = file("clean.mp3");
  ASSERT_TRUE(test::runFfmpeg("-i '" + reference().string() + "' -c:a libmp3lame -b:a 320k '" + clean.string() + "'"));
  std::string bytes = test::readText(clean);
  // At 320 kbit/s and 48 kHz an MP3 frame is 960 bytes and 24 ms long, so 2,000 bytes damage three
  // or four frames, under 0.1 s of the 20 s. The pattern depends only on the position, so each run
  // damages the file alike.
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000; ++i) bytes[i] = static_cast<char>(i * 37);
  const auto damaged = file("damaged.mp3");
  test::writeText(damaged, bytes);
  const auto report = measured(damaged);
  ASSERT_TRUE(report.integrated);
  EXPECT_NEAR(*report.integrated, -23.0, 0.5);  // what the damaged frames still decode to counts
  EXPECT_LE(report.duration_secs, 20.1);
}

// `make` creates the file in the given folder and returns its path. `expected` is a std::string
// because some texts are put together at run time from strerror, whose wording belongs to the
// platform.
struct ErrorCase {
  const char* name;
  std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
  std::string expected;
};

TEST_F(PondrelAnalyzeFile, UnreadableFilesGiveTheirErrorTexts) {
  const std::vector<ErrorCase> cases = {
      {"missing file", [](const auto& d) { return d / "does-not-exist.wav"; },
       std::string("Datei kann nicht geöffnet werden: ") + std::strerror(ENOENT)},
      {"folder", [](const auto& d) { return d; },
       std::string("Datei kann nicht geöffnet werden: ") + std::strerror(EISDIR)},
      // A FIFO or a device would block the measuring thread and every file queued after it.
      {"FIFO named like a WAV file",
       [](const auto& d) {
         ::mkfifo((d / "pipe.wav").c_str(), 0600);
         // Nothing opens the writing end, so a plain blocking open for reading would hang the test
         // here instead of failing it.
         return d / "pipe.wav";
       },
       "Datei kann nicht geöffnet werden: keine gewöhnliche Datei"},
      {"link to a device",
       [](const auto& d) {
         // The link itself has a harmless name and its target never reaches an end, so the file
         // type has to be judged after following the link.
         std::filesystem::create_symlink("/dev/zero", d / "zero.wav");
         return d / "zero.wav";
       },
       "Datei kann nicht geöffnet werden: keine gewöhnliche Datei"},
      {"text file",
       [](const auto& d) {
         test::writeText(d / "notes.wav", "Dies ist keine Audiodatei, nur ein wenig Text.\n");
         return d / "notes.wav";
       },
       "Format wird nicht unterstützt"},
      {"empty file",
       [](const auto& d) {
         test::writeText(d / "empty.flac", "");
         return d / "empty.flac";
       },
       "Format wird nicht unterstützt"},
      {"video without sound",
       [](const auto& d) {
         const auto file = (d / "video.mkv").string();
         // The result of ffmpeg needs no check of its own: without the file the outcome would be
         // the ENOENT text, and the comparison would fail.
         test::runFfmpeg("-f lavfi -i color=black:size=32x32:duration=1 -c:v mjpeg '" + file + "'");
         return d / "video.mkv";
       },
       "Keine Audiospur gefunden"},
      {"codec outside the list",
       [](const auto& d) {
         // The Ogg container is accepted with Vorbis in the format tests above, so here it is the
         // codec alone that is refused.
         test::runFfmpeg("-f lavfi -i sine=duration=1 -c:a libopus '" + (d / "opus.ogg").string() + "'");
         return d / "opus.ogg";
       },
       "Codec wird nicht unterstützt"},
      {"header without samples",
       [](const auto& d) {
         // The header is valid and names a rate and channels, so the failure shows up only once no
         // frame has arrived.
         test::writeWav24(d / "no-samples.wav", kRate, 2, 0, [](std::uint64_t, std::uint32_t) { return 0.0; });
         return d / "no-samples.wav";
       },
       "Datei enthält keine Audiodaten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = analyze_file(c.make(dir_->path()).string());
    EXPECT_FALSE(outcome.report);
    EXPECT_EQ(outcome.error, c.expected);
  }
}

TEST_F(PondrelAnalyzeFile, SizesBeyondTheFileCostNoMemory) {
#ifndef PONDREL_ALLOCATION_HOOK
  // Ends the test as skipped, so a build without the sanitizer does not report it as passed.
  GTEST_SKIP() << "counts allocations through the address sanitizer's hook";
#else
  // 114 bytes whose LIST chunk claims 0xCA00001A bytes and holds a name tag of 1.6 GB: FFmpeg's WAV reader asks
  // for the tag's size before it reads the tag.
  const std::string crafted = KV_SOURCE_DIR "/fuzz/seeds/pondrel_media_header/list-chunk-size-beyond-file.wav";
  AnalysisOutcome outcome;
  // `outcome` lives outside the lambda, so the result can still be checked after counting has
  // stopped.
  const std::size_t peak = peakBytesDuring([&] { outcome = analyze_file(crafted); });
  EXPECT_FALSE(outcome.report);
  EXPECT_EQ(outcome.error, "Format wird nicht unterstützt");
  // 8 MiB leaves room for the reader's ordinary buffers and is still far below the claimed 1.6 GB.
  EXPECT_LT(peak, std::size_t{8} << 20);
#endif
}

TEST_F(PondrelAnalyzeFile, ABigFileBesideItLendsACraftedFileNoMemory) {
#ifndef PONDREL_ALLOCATION_HOOK
  GTEST_SKIP() << "counts allocations through the address sanitizer's hook";
#else
  // A long recording is open while the crafted file is read: 420 MB of (sparse) PCM would justify the 384 MB the
  // crafted file's LIST chunk claims, but only for itself.
  const auto recording = file("long-recording.wav");
  {
    constexpr std::uint32_t kDataBytes = 420u << 20;
    std::ofstream out(recording, std::ios::binary);
    const auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i))); };
    const auto put16 = [&](std::uint16_t v) { out.put(static_cast<char>(v)); out.put(static_cast<char>(v >> 8)); };
    out << "RIFF";
    // A RIFF size leaves out its own first 8 bytes: the header has 44, so 36 of them count along
    // with the data.
    put32(36 + kDataBytes);
    out << "WAVEfmt ";
    put32(16);
    put16(1);
    put16(2);
    put32(kRate);
    // Bytes per second: 48,000 frames of 2 channels with 3 bytes each, 288,000 in all. The data
    // thus claims about 25 minutes.
    put32(kRate * 6);
    put16(6);
    put16(24);
    out << "data";
    put32(kDataBytes);
    // Closing writes out the 44 header bytes; the file is then extended to its claimed length, and
    // the added part reads as zeros.
    out.close();
    std::filesystem::resize_file(recording, 44 + std::uint64_t{kDataBytes});
  }
  std::string error;
  // The reader stays open until the test ends. It is opened before counting starts, so its own
  // memory belongs to the starting level and not to the peak.
  const auto open = MediaReader::open(recording.string(), error);
  ASSERT_TRUE(open) << error;

  std::ifstream seed(KV_SOURCE_DIR "/fuzz/seeds/pondrel_media_header/list-chunk-size-beyond-file.wav",
                     std::ios::binary);
  std::string crafted{std::istreambuf_iterator<char>(seed), std::istreambuf_iterator<char>()};
  // Also catches a seed that could not be opened, which would leave the string empty. The last
  // byte changed below is at 0x37.
  ASSERT_GT(crafted.size(), 0x3Bu);
  const auto claim = [&](std::size_t at, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) crafted[at + std::size_t(i)] = static_cast<char>(size >> (8 * i));
  };
  claim(0x28, 0x18000000);  // the LIST chunk
  // The LIST body starts at 0x2C and the tag's data at 0x38, 12 bytes later. 0x17FFFFF0 plus 12
  // stays 4 bytes below the chunk's 0x18000000, so the tag fits its chunk and only the file is too
  // short.
  claim(0x34, 0x17FFFFF0);  // its name tag
  const auto craftedPath = file("crafted-beside.wav");
  // The temporary stream closes at the end of this statement, before the file is analysed.
  std::ofstream(craftedPath, std::ios::binary) << crafted;

  AnalysisOutcome outcome;
  const std::size_t peak = peakBytesDuring([&] { outcome = analyze_file(craftedPath.string()); });
  EXPECT_FALSE(outcome.report);
  EXPECT_LT(peak, std::size_t{8} << 20);
#endif
}

TEST_F(PondrelAnalyzeFile, LargeFilesMayHoldLargeHeaders) {
  // A FLAC file whose cover picture, read with the header, is larger than what a small file may ask for.
  const auto picture = file("noise.rgb");
  {
    std::ofstream out(picture, std::ios::binary);
    // Noise hardly compresses, so the PNG stays near the raw 5,070,000 bytes; the fixed seed makes
    // the same picture on each run.
    std::mt19937 rng(7);
    for (int i = 0; i < 1300 * 1300 * 3; ++i) out.put(static_cast<char>(rng()));
  }
  const auto covered = file("covered.flac");
  ASSERT_TRUE(test::runFfmpeg("-t 1 -i '" + reference().string() + "' -f rawvideo -pix_fmt rgb24 -s 1300x1300 -i '" +
                              picture.string() + "' -map 0:a -map 1:v -c:a flac -c:v png -disposition:v attached_pic '" +
                              covered.string() + "'"));
  // Guards the premise: a file within the allowance would not show that the limit grows with the
  // file's size.
  ASSERT_GT(std::filesystem::file_size(covered), AllocationLimit::kAllowance);
  const auto report = measured(covered);
  ASSERT_TRUE(report.integrated);
  EXPECT_NEAR(*report.integrated, -23.0, 0.1);
  EXPECT_DOUBLE_EQ(report.duration_secs, 1.0);
}

TEST_F(PondrelAnalyzeFile, ProtocolLikeNamesAreOnlyFileNames) {
  // The path goes to our own reader, never to a URL parser.
  const auto outcome = analyze_file("concat:" + reference().string() + "|" + reference().string());
  EXPECT_FALSE(outcome.report);
  EXPECT_EQ(outcome.error, std::string("Datei kann nicht geöffnet werden: ") + std::strerror(ENOENT));
}

}  // namespace
}  // namespace pondrel
