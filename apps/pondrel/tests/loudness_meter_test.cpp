// Pondrel's meter against libebur128, which measured the files before: the same signals, fed in the same blocks,
// must give the same readings within 0.01 (LU, LUFS or dB).
#include "loudness_meter.h"

#include <gtest/gtest.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace pondrel {
namespace {

constexpr double kTolerance = 0.01;
constexpr double kInf = std::numeric_limits<double>::infinity();

double decibels(double linear) { return 20.0 * std::log10(linear); }

// libebur128 with every measurement the report uses, as the analysis used it.
class Reference {
public:
  Reference(std::uint32_t channels, std::uint32_t rate)
      : state_(ebur128_init(channels, rate,
                            EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA |
                                EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK)) {}
  ~Reference() { ebur128_destroy(&state_); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  void add(const float* samples, std::size_t frames) { ebur128_add_frames_float(state_, samples, frames); }
  double momentary() const { return ask(ebur128_loudness_momentary); }
  double shortTerm() const { return ask(ebur128_loudness_shortterm); }
  double integrated() const { return ask(ebur128_loudness_global); }
  double loudnessRange() const { return ask(ebur128_loudness_range); }
  double samplePeak(std::uint32_t channel) const {
    double value = 0.0;
    ebur128_sample_peak(state_, channel, &value);
    return value;
  }
  // Never below the sample peak, as the report took it.
  double truePeak(std::uint32_t channel) const {
    double value = 0.0;
    ebur128_true_peak(state_, channel, &value);
    return std::max(value, samplePeak(channel));
  }

private:
  double ask(int (*query)(ebur128_state*, double*)) const {
    double value = std::numeric_limits<double>::quiet_NaN();
    query(state_, &value);
    return value;
  }
  ebur128_state* state_;
};

// sample(frame, channel), full scale -1 .. 1.
using Signal = std::function<double(std::size_t frame, std::uint32_t channel)>;

struct MeterCase {
  const char* name;
  std::uint32_t rate;
  std::uint32_t channels;
  double seconds;
  Signal signal;
};

Signal sine(double frequency, double dbfs, std::uint32_t rate, double phase = 0.0) {
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  return [=](std::size_t frame, std::uint32_t) {
    return amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(frame) / rate + phase);
  };
}

// Nearly Gaussian noise (a sum of four uniform values) of the given RMS, different in every channel, clipped to
// full scale.
Signal noise(double rms, std::uint64_t seed) {
  return [=](std::size_t frame, std::uint32_t channel) {
    std::uint64_t state = seed * 0x9e3779b97f4a7c15ull ^ (frame << 8 | channel);
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) {
      state += 0x9e3779b97f4a7c15ull;  // splitmix64
      std::uint64_t z = state;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      z ^= z >> 31;
      sum += static_cast<double>(z >> 11) * 0x1.0p-53 - 0.5;  // uniform in -0.5 .. 0.5, variance 1/12
    }
    return std::clamp(sum * std::sqrt(3.0) * rms, -1.0, 1.0);
  };
}

// The same signal with a gain per channel.
Signal scaled(Signal signal, std::vector<double> gains) {
  return [=](std::size_t frame, std::uint32_t channel) { return gains[channel] * signal(frame, channel); };
}

// 4 s of a -12 dBFS tone, then 1 dB quieter every second down to 24 dB below it, 2 s of digital silence and 4 s of
// the tone again: blocks fall on both sides of both relative gates (10 LU below for the integrated loudness, 20 LU
// below for the loudness range) and under the absolute one.
Signal staircase(std::uint32_t rate) {
  const auto tone = sine(997.0, -12.0, rate);
  return [=](std::size_t frame, std::uint32_t channel) {
    const double t = static_cast<double>(frame) / rate;
    double gainDb = 0.0;
    if (t >= 4.0 && t < 28.0) gainDb = -std::floor(t - 3.0);
    if (t >= 28.0 && t < 30.0) return 0.0;
    return std::pow(10.0, gainDb / 20.0) * tone(frame, channel);
  };
}

const MeterCase kCases[] = {
    {"sine 997 Hz -23 dBFS stereo 48 kHz", 48000, 2, 10.0, sine(997.0, -23.0, 48000)},
    {"sine 440 Hz -3 dBFS stereo 44.1 kHz", 44100, 2, 10.0, sine(440.0, -3.0, 44100)},
    {"sine 5 kHz -40 dBFS stereo 96 kHz", 96000, 2, 6.0, sine(5000.0, -40.0, 96000)},
    {"sine 15 kHz -6 dBFS stereo 192 kHz", 192000, 2, 4.0, sine(15000.0, -6.0, 192000, 0.4)},
    {"sine 1 kHz -10 dBFS mono 8 kHz", 8000, 1, 10.0, sine(1000.0, -10.0, 8000)},
    {"sine 100 Hz -18 dBFS mono 22.05 kHz", 22050, 1, 10.0, sine(100.0, -18.0, 22050)},
    {"noise stereo 48 kHz", 48000, 2, 12.0, noise(0.1, 1)},
    // Mostly in the centre and surround channels, whose roles depend on the channel count.
    {"noise 5.1 48 kHz", 48000, 6, 8.0, scaled(noise(0.05, 2), {0.1, 0.1, 1.0, 1.0, 1.0, 1.0})},
    {"noise L R Ls Rs 44.1 kHz", 44100, 4, 8.0, scaled(noise(0.05, 3), {0.1, 0.1, 1.0, 1.0})},
    {"noise L R C Ls Rs 48 kHz", 48000, 5, 8.0, scaled(noise(0.05, 4), {0.1, 0.1, 1.0, 1.0, 1.0})},
    {"noise 8 channels 48 kHz", 48000, 8, 5.0, noise(0.05, 5)},
    {"digital silence stereo 48 kHz", 48000, 2, 5.0, [](std::size_t, std::uint32_t) { return 0.0; }},
    {"gated quiet sections stereo 48 kHz", 48000, 2, 34.0, staircase(48000)},
    // Samples at +-0.85 of full scale, the points between them above full scale.
    {"clipped inter-sample peaks stereo 48 kHz", 48000, 2, 5.0,
     [](std::size_t frame, std::uint32_t) {
       const double x = 1.2 * std::sin(std::numbers::pi / 2.0 * static_cast<double>(frame) + std::numbers::pi / 4.0);
       return std::clamp(x, -0.85, 0.85);
     }},
    {"clipped noise stereo 44.1 kHz", 44100, 2, 6.0, noise(0.5, 6)},
};

// Blocks as decoders hand them out, from a single frame to more than the meter's internal chunk.
constexpr std::size_t kBlockSizes[] = {1152, 4096, 7, 480, 16384, 1, 2048};

void PrintTo(const MeterCase& c, std::ostream* out) { *out << c.name; }

class PondrelLoudnessMeter : public ::testing::TestWithParam<MeterCase> {};

// Finite readings agree within the tolerance; below -70 LUFS (under every gate and the curve's floor) both only
// need to be that low.
void expectSameLoudness(double ours, double theirs, const std::string& what) {
  if (theirs < -70.0) {
    EXPECT_LT(ours, -70.0 + kTolerance) << what;
  } else {
    EXPECT_NEAR(ours, theirs, kTolerance) << what;
  }
}

TEST_P(PondrelLoudnessMeter, ReadsWhatLibebur128Read) {
  const auto& c = GetParam();
  const auto frames = static_cast<std::size_t>(c.seconds * c.rate);
  std::vector<float> samples(frames * c.channels);
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::uint32_t ch = 0; ch < c.channels; ++ch) samples[i * c.channels + ch] = static_cast<float>(c.signal(i, ch));
  }

  std::string error;
  const auto meter = LoudnessMeter::create(c.channels, c.rate, error);
  ASSERT_TRUE(meter) << error;
  Reference reference(c.channels, c.rate);
  double worstWindow = 0.0;
  std::size_t block = 0;
  for (std::size_t done = 0; done < frames; ++block) {
    const std::size_t n = std::min(kBlockSizes[block % std::size(kBlockSizes)], frames - done);
    meter->addFrames(samples.data() + done * c.channels, n);
    reference.add(samples.data() + done * c.channels, n);
    done += n;
    // The curve asks for both windows after blocks.
    for (const auto& [ours, theirs] : {std::pair{meter->momentary(), reference.momentary()},
                                       std::pair{meter->shortTerm(), reference.shortTerm()}}) {
      if (theirs >= -70.0) {
        worstWindow = std::max(worstWindow, std::abs(ours - theirs));
      } else {
        EXPECT_LT(ours, -70.0 + kTolerance) << "after " << done << " frames";
      }
    }
  }
  EXPECT_LE(worstWindow, kTolerance) << "momentary or short-term loudness";

  const double integrated = reference.integrated();
  if (std::isinf(integrated)) {
    EXPECT_EQ(meter->integrated(), -kInf);
  } else {
    expectSameLoudness(meter->integrated(), integrated, "integrated");
  }
  EXPECT_NEAR(meter->loudnessRange(), reference.loudnessRange(), kTolerance) << "loudness range";
  for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    const double sample = reference.samplePeak(ch);
    const double truePeak = reference.truePeak(ch);
    EXPECT_EQ(meter->samplePeak(ch), sample);
    if (sample == 0.0) {
      EXPECT_EQ(meter->truePeak(ch), 0.0);
    } else {
      EXPECT_NEAR(decibels(meter->truePeak(ch)), decibels(truePeak), kTolerance) << "true peak";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, PondrelLoudnessMeter, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
});

TEST(PondrelLoudnessMeterLimits, RefusesWhatItCannotMeasure) {
  struct Case {
    std::uint32_t channels, rate;
    const char* error;  // null: made
  };
  for (const Case& c : {Case{1, 16, nullptr}, Case{64, 2822400, nullptr}, Case{0, 48000, "InvalidChannelCount"},
                        Case{65, 48000, "InvalidChannelCount"}, Case{2, 15, "InvalidSampleRate"},
                        Case{2, 2822401, "InvalidSampleRate"}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz");
    std::string error;
    const auto meter = LoudnessMeter::create(c.channels, c.rate, error);
    EXPECT_EQ(meter != nullptr, c.error == nullptr);
    EXPECT_EQ(error, c.error ? c.error : "");
  }
}

}  // namespace
}  // namespace pondrel
