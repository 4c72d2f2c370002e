// The peak meter against libebur128, which the products read their peaks from before: the same interleaved audio, fed
// in blocks from one frame to several of the meter's chunks, gives the same sample peaks and true peaks within a
// ten-thousandth of a dB.
#include "shared/PeakMeter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

using kelvara::PeakMeter;

struct PeakCase
{
  const char* name;
  std::uint32_t rate;
  std::uint32_t channels;
  // Interleaved audio of the case, about a second.
  std::vector<float> (*audio)(std::uint32_t rate, std::uint32_t channels);
};

// Samples at +-0.85 of full scale a quarter period apart, the points between them near 1.2: the true peak lies
// well above the sample peak.
std::vector<float> InterSamplePeaks(std::uint32_t rate, std::uint32_t channels)
{
  std::vector<float> out(size_t(rate) * channels);
  for (size_t f = 0; f < rate; ++f)
    for (std::uint32_t c = 0; c < channels; ++c) {
      const double x = 1.2 * std::sin(std::numbers::pi / 2.0 * double(f) + std::numbers::pi / 4.0 + 0.3 * c);
      out[f * channels + c] = float(std::clamp(x, -0.85, 0.85));
    }
  return out;
}

// Loud noise, clipped at full scale, different in every channel, with a half second of silence after it.
std::vector<float> ClippedNoise(std::uint32_t rate, std::uint32_t channels)
{
  std::mt19937 random(rate + channels);
  std::normal_distribution<float> gauss(0.0f, 0.5f);
  std::vector<float> out(size_t(rate) * channels * 3 / 2, 0.0f);
  for (size_t i = 0; i < size_t(rate) * channels; ++i) out[i] = std::clamp(gauss(random), -1.0f, 1.0f);
  return out;
}

std::vector<float> Silence(std::uint32_t rate, std::uint32_t channels)
{
  return std::vector<float>(size_t(rate) * channels, 0.0f);
}

const PeakCase kCases[] = {
    {"InterSampleStereo48k", 48000, 2, InterSamplePeaks},
    {"InterSampleMono44k1", 44100, 1, InterSamplePeaks},
    {"InterSampleStereo96k", 96000, 2, InterSamplePeaks},
    {"InterSampleStereo192k", 192000, 2, InterSamplePeaks},
    {"NoiseStereo8k", 8000, 2, ClippedNoise},
    {"Noise12Channels48k", 48000, 12, ClippedNoise},
    {"NoiseStereo176k4", 176400, 2, ClippedNoise},
    {"SilenceStereo48k", 48000, 2, Silence},
};

class PeakMeterAgainstLibrary : public ::testing::TestWithParam<PeakCase>
{};

TEST_P(PeakMeterAgainstLibrary, ReadsTheLibrarysPeaks)
{
  const PeakCase& c = GetParam();
  const std::vector<float> audio = c.audio(c.rate, c.channels);
  const size_t frames = audio.size() / c.channels;
  PeakMeter meter(c.channels, c.rate);
  ebur128_state* reference = ebur128_init(c.channels, c.rate, EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
  ASSERT_NE(reference, nullptr);
  constexpr size_t kBlocks[] = {1, 7, 480, 4096, 1023, 2500};
  for (size_t f = 0, b = 0; f < frames; ++b) {
    const size_t n = std::min(kBlocks[b % std::size(kBlocks)], frames - f);
    meter.AddFrames(audio.data() + f * c.channels, n);
    ASSERT_EQ(ebur128_add_frames_float(reference, audio.data() + f * c.channels, n), EBUR128_SUCCESS);
    f += n;
  }
  for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
    SCOPED_TRACE(ch);
    double sample = 0.0, truePeak = 0.0;
    ebur128_sample_peak(reference, ch, &sample);
    ebur128_true_peak(reference, ch, &truePeak);
    truePeak = std::max(truePeak, sample);
    EXPECT_EQ(meter.SamplePeak(ch), sample);
    if (truePeak == 0.0) {
      EXPECT_EQ(meter.TruePeak(ch), 0.0);
    } else {
      EXPECT_NEAR(20.0 * std::log10(meter.TruePeak(ch) / truePeak), 0.0, 1e-4);
    }
  }
  ebur128_destroy(&reference);
}

INSTANTIATE_TEST_SUITE_P(Signals, PeakMeterAgainstLibrary, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
