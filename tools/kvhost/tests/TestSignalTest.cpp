/*
 * Checks the text form of test signals and the samples made from it. Specs are parsed first, and
 * the parsed result is passed to MakeSignal, whose output is judged by level, by single samples or
 * by comparison with a second run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kvhost/HostError.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;
using Kind = SignalSpec::Kind;

TEST(TestSignal, ParsesSpecsAndRefusesNonsense)
{
  struct Case {
    const char* text;
    Kind kind;
    double frequency, level;
  };
  // The parts left out take defaults: 1000 Hz, and -18 dBFS except for the impulse, which has 0.
  // The first number is a frequency for the sine but a level for impulse and noise.
  for (const Case& c : {Case{"sine", Kind::Sine, 1000, -18}, Case{"sine:440", Kind::Sine, 440, -18},
                        Case{"sine:50:-3.5", Kind::Sine, 50, -3.5}, Case{"impulse", Kind::Impulse, 1000, 0},
                        Case{"impulse:-6", Kind::Impulse, 1000, -6}, Case{"noise:-12", Kind::Noise, 1000, -12},
                        Case{"silence", Kind::Silence, 1000, -18}}) {
    SCOPED_TRACE(c.text);
    const SignalSpec s = ParseSignalSpec(c.text);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_DOUBLE_EQ(s.frequency, c.frequency);
    EXPECT_DOUBLE_EQ(s.levelDbfs, c.level);
  }
  for (const char* bad : {"", "square", "sine:", "sine:abc", "sine:0", "sine:-5", "sine:1:2:3", "silence:-6",
                          "noise:nan", "noise:40", "impulse:1x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseSignalSpec(bad), HostError);
  }
}

TEST(TestSignal, MakesTheSignalOnEveryChannel)
{
  const AudioBuffer sine = MakeSignal(ParseSignalSpec("sine:1000:-6"), 2, 48000, 48000.0);
  // A sine's RMS lies 3.01 dB below its peak, here over 1000 whole cycles.
  EXPECT_NEAR(RmsDbfs(sine), -6.0 - 3.0103, 0.01);
  EXPECT_EQ(sine.channels[0], sine.channels[1]);

  const AudioBuffer impulse = MakeSignal(ParseSignalSpec("impulse"), 1, 100, 48000.0);
  EXPECT_FLOAT_EQ(impulse.channels[0][0], 1.0f);
  for (size_t i = 1; i < 100; ++i) EXPECT_EQ(impulse.channels[0][i], 0.0f);

  const AudioBuffer a = MakeSignal(ParseSignalSpec("noise:0"), 1, 10000, 48000.0);
  EXPECT_EQ(a.channels, MakeSignal(ParseSignalSpec("noise:0"), 1, 10000, 48000.0).channels);  // repeatable
  for (float s : a.channels[0]) ASSERT_LE(std::abs(s), 1.0f);
  EXPECT_NEAR(RmsDbfs(a), -4.77, 0.2);  // uniform noise: peak / sqrt(3)

  // Silence has an RMS of 0, whose logarithm is minus infinity.
  EXPECT_EQ(RmsDbfs(MakeSignal(ParseSignalSpec("silence"), 2, 10, 48000.0)), -INFINITY);
}

}  // namespace
