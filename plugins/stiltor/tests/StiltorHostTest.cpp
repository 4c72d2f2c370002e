// The built Stiltor.vst3 driven through kvhost: timing of every path, routing, crossfades, state and latency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kvhost/HostError.h"
#include "kvhost/PluginLoader.h"
#include "kvhost/StateFile.h"

namespace {

using namespace kvhost;

// The values index the plug-in's parameter list, so their order has to match the expected table in
// IdentityAndParameters and the order of the doubles in the saved state: kRight is 1, the second
// of each.
enum { kLeft, kRight, kUnit, kLink, kInvertLeft, kInvertRight, kBypass, kMidSide };
// 10 ms at 48 kHz. Only tests that run at that rate may use it; LatencyFollowsTheSampleRate has
// the figures for the others.
constexpr int kLatency48k = 480;
// Not frame 0, so an output that plays a few frames too early still lands inside the buffer and
// fails the test.
constexpr int64_t kAt = 10;  // where the test impulses sit
constexpr size_t kFrameHeader = 16;  // the kit's VST3 state frame: "KVvs", format, chunk size

std::unique_ptr<ThrowingPlugin> Load(double rate = 48000.0, int block = 512)
{
  auto plugin = LoadPlugin(KV_STILTOR_VST3);
  plugin->Activate({rate, block, false});
  return plugin;
}

AudioBuffer Impulse(int64_t frames, float left = 1.0f, float right = 1.0f)
{
  AudioBuffer b(2, frames, 48000.0);
  b.channels[0][kAt] = left;
  b.channels[1][kAt] = right;
  return b;
}

// Frame of the one non-zero sample, or -1 (-2 when there are several).
int64_t Peak(const std::vector<float>& channel)
{
  int64_t at = -1;
  for (size_t i = 0; i < channel.size(); ++i) {
    // The comparison with zero is exact, so the slightest residue counts as a second sample. An
    // expected peak therefore also proves silence everywhere else in the channel.
    if (channel[i] == 0.0f) continue;
    if (at >= 0) return -2;
    at = int64_t(i);
  }
  return at;
}

// Places every change at frame 0, so the values hold from the first rendered sample. They are
// plain values, 100 meaning 100 samples, not normalised ones.
std::vector<ParamChange> Set(std::initializer_list<std::pair<int, double>> values)
{
  std::vector<ParamChange> changes;
  for (const auto& [index, value] : values) changes.push_back({0, index, value, false});
  return changes;
}

void ExpectHostRulesKept(const HostedPlugin& plugin)
{
  for (const std::string& m : plugin.Record().messages) EXPECT_EQ(m.find("host rule broken"), std::string::npos) << m;
}

TEST(StiltorHost, IdentityAndParameters)
{
  auto plugin = LoadPlugin(KV_STILTOR_VST3);
  EXPECT_EQ(plugin->Info().name, "KV Stiltor");
  EXPECT_EQ(plugin->Info().vendor, "Kelvara Audio");
  EXPECT_EQ(plugin->Info().version, "1.1.0");
  EXPECT_EQ(plugin->NumInputChannels(), 2);
  EXPECT_EQ(plugin->NumOutputChannels(), 2);

  struct Expected {
    const char* name;
    double min, max, def;
    int steps;
    const char* unit;
    const char* offText;  // the texts of 0 and 1, for the enumerated and bool parameters
    const char* onText;
  };
  // The delays step by whole samples: 192000 + 8192 = 200192 steps. Their null texts keep them out
  // of the display check below.
  const Expected expected[] = {{"Left delay", -8192, 192000, 0, 200192, "samples", nullptr, nullptr},
                               {"Right delay", -8192, 192000, 0, 200192, "samples", nullptr, nullptr},
                               {"Display unit", 0, 1, 0, 1, "", "Samples", "Milliseconds"},
                               {"Link L/R", 0, 1, 1, 1, "", "off", "on"},
                               {"Invert left", 0, 1, 0, 1, "", "off", "on"},
                               {"Invert right", 0, 1, 0, 1, "", "off", "on"},
                               {"Bypass", 0, 1, 0, 1, "", "off", "on"},
                               {"Mid/Side", 0, 1, 0, 1, "", "off", "on"}};
  const std::vector<ParamInfo> params = plugin->Params();
  // Has to stop the test on a mismatch, because the loops below index expected by the plug-in's
  // own parameter count.
  ASSERT_EQ(params.size(), std::size(expected));
  std::vector<ParamChange> allOff, allOn;
  for (size_t i = 0; i < params.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(params[i].name, expected[i].name);
    EXPECT_DOUBLE_EQ(params[i].minValue, expected[i].min);
    EXPECT_DOUBLE_EQ(params[i].maxValue, expected[i].max);
    EXPECT_DOUBLE_EQ(params[i].defaultValue, expected[i].def);
    EXPECT_EQ(params[i].stepCount, expected[i].steps);
    EXPECT_EQ(params[i].unit, expected[i].unit);
    if (expected[i].offText) {
      allOff.push_back({0, int(i), 0.0, false});
      allOn.push_back({0, int(i), 1.0, false});
    }
  }
  for (const auto* changes : {&allOff, &allOn}) {
    plugin->ApplyChanges(*changes);
    // The display text belongs to the current value, so the list is fetched again after each set
    // of changes.
    const std::vector<ParamInfo> shown = plugin->Params();
    for (size_t i = 0; i < shown.size(); ++i) {
      if (!expected[i].offText) continue;
      EXPECT_EQ(shown[i].display, changes == &allOn ? expected[i].onText : expected[i].offText) << shown[i].name;
    }
  }
}

TEST(StiltorHost, ImpulseComesOutAfterLatencyPlusEachChannelsDelay)
{
  auto plugin = Load();
  // The link is on by default and would make the right channel follow the left, so it is switched
  // off here. The peaks are then due at 10 + 480 + 100 = 590 and 10 + 480 + 250 = 740.
  const AudioBuffer out = plugin->Render(Impulse(2000), Set({{kLink, 0}, {kLeft, 100}, {kRight, 250}}));
  EXPECT_EQ(Peak(out.channels[0]), kAt + kLatency48k + 100);
  EXPECT_EQ(Peak(out.channels[1]), kAt + kLatency48k + 250);
  ExpectHostRulesKept(*plugin);
}

TEST(StiltorHost, NegativeDelayPlaysEarlyByAtMostTheLatency)
{
  struct Case {
    double delay;
    int64_t at;
  };
  // A negative delay is taken out of the latency: -300 leaves 180 frames, so the impulse comes at
  // 190. At -480 nothing is left, and -8192 gives the same result, as output cannot precede input.
  for (const Case c : {Case{-300, kAt + 180}, Case{-480, kAt}, Case{-8192, kAt}, Case{0, kAt + 480}}) {
    SCOPED_TRACE(c.delay);
    auto plugin = Load();
    const AudioBuffer out = plugin->Render(Impulse(1200), Set({{kLeft, c.delay}}));
    EXPECT_EQ(Peak(out.channels[0]), c.at);
    EXPECT_EQ(Peak(out.channels[1]), c.at);
  }
}

TEST(StiltorHost, LinkedModeIgnoresTheRightHandValues)
{
  auto plugin = Load();
  // The right delay and polarity contradict the left ones, so using either would show: a peak at
  // 740 instead of 590, or a sample of +1.
  const AudioBuffer out = plugin->Render(
      Impulse(2000), Set({{kLeft, 100}, {kRight, 250}, {kInvertLeft, 1}, {kInvertRight, 0}, {kMidSide, 1}}));
  for (const auto& channel : out.channels) {
    EXPECT_EQ(Peak(channel), kAt + kLatency48k + 100);
    EXPECT_EQ(channel[size_t(kAt + kLatency48k + 100)], -1.0f);  // the left polarity on both
  }
}

TEST(StiltorHost, MidSideDelaysMidByTheLeftAndSideByTheRightValue)
{
  auto plugin = Load();
  // Left only: mid = side = 0.5; the side comes 100 samples later and leaves the right channel inverted.
  const AudioBuffer out =
      plugin->Render(Impulse(2000, 1.0f, 0.0f), Set({{kLink, 0}, {kMidSide, 1}, {kLeft, 0}, {kRight, 100}}));
  // Decoding gives left = mid + side and right = mid - side, so each output has one sample at 490
  // and one at 590.
  const size_t mid = size_t(kAt + kLatency48k), side = mid + 100;
  EXPECT_EQ(out.channels[0][mid], 0.5f);
  EXPECT_EQ(out.channels[0][side], 0.5f);
  EXPECT_EQ(out.channels[1][mid], 0.5f);
  EXPECT_EQ(out.channels[1][side], -0.5f);
  // The four samples of 0.5 contribute 0.25 each, 1.0 in all. Stray output anywhere else would
  // raise the sum.
  double energy = 0.0;
  for (const auto& channel : out.channels)
    for (float x : channel) energy += double(x) * x;
  EXPECT_DOUBLE_EQ(energy, 1.0);
}

TEST(StiltorHost, DelayChangeCrossfadesOver128Frames)
{
  // With blocks of 256, frame 2000 lies 208 frames into the block that starts at 1792, and the
  // fade runs on past the boundary at 2048. The test so covers a change inside a block and a fade
  // carried over into the next one.
  auto plugin = Load(48000.0, 256);
  const int64_t frames = 4096, change = 2000;
  AudioBuffer ramp(2, frames, 48000.0);
  // On a ramp each output value tells which input frame it came from. One frame is worth 1e-4, so
  // the tolerance of 1e-5 is a tenth of a frame.
  for (int64_t n = 0; n < frames; ++n) ramp.channels[0][size_t(n)] = ramp.channels[1][size_t(n)] = float(n) * 1e-4f;
  const AudioBuffer out = plugin->Render(ramp, {{0, kLeft, 100, false}, {change, kLeft, 300, false}});
  const auto input = [&](int64_t n) { return double(n) * 1e-4; };
  for (int64_t k = 0; k < 128; ++k) {
    const int64_t n = change + k;
    // The new delay already has 1/128 of the weight at the frame of the change and all of it at k
    // = 127. For k = 0 the blend of input frames 1420 and 1220 equals the ramp at 1418.4375, or
    // about 0.14184.
    const double t = double(k + 1) / 128.0;
    const double expected = (1.0 - t) * input(n - 480 - 100) + t * input(n - 480 - 300);
    EXPECT_NEAR(out.channels[0][size_t(n)], expected, 1e-5) << k;
  }
  // The frame before the change still has the old total of 480 + 100. The next check, 72 frames
  // after the fade, has the new 480 + 300. Both read the right channel, which follows the left
  // while linked.
  EXPECT_NEAR(out.channels[1][size_t(change - 1)], input(change - 1 - 580), 1e-5);
  EXPECT_NEAR(out.channels[1][size_t(change + 200)], input(change + 200 - 780), 1e-5);
}

TEST(StiltorHost, BypassPlaysTheInputDelayedByTheLatency)
{
  auto plugin = Load();
  // Each of the other settings would move or invert the impulse if bypass let it through. The
  // latency stays, so switching bypass does not shift the track against the host's compensation.
  const AudioBuffer out =
      plugin->Render(Impulse(2000), Set({{kBypass, 1}, {kLink, 0}, {kLeft, 700}, {kRight, -200}, {kInvertLeft, 1}}));
  for (const auto& channel : out.channels) {
    EXPECT_EQ(Peak(channel), kAt + kLatency48k);
    EXPECT_EQ(channel[size_t(kAt + kLatency48k)], 1.0f);
  }
}

TEST(StiltorHost, StateIsTheParameterBlockAndSurvivesRestore)
{
  auto first = Load();
  // All parameters but kInvertLeft leave their defaults, so a value lost in the restore shows up
  // in the comparison below.
  first->Render(Impulse(600), Set({{kLeft, -123}, {kRight, 4567}, {kUnit, 1}, {kLink, 0}, {kInvertRight, 1},
                                   {kBypass, 1}, {kMidSide, 1}}));
  const std::vector<uint8_t> saved = first->SaveState();

  const StateFile file = DecodeStateFile(saved);
  ASSERT_FALSE(file.parts.empty());
  // Inside the kit's stream frame: eight little-endian doubles, nothing else.
  ASSERT_EQ(file.parts[0].size(), kFrameHeader + 8u * sizeof(double));
  uint64_t size = 0;
  // The chunk size fills the second half of the 16-byte frame header, from byte 8, and counts only
  // the 64 bytes of parameters after it.
  std::memcpy(&size, file.parts[0].data() + 8, sizeof(size));
  EXPECT_EQ(size, 8u * sizeof(double));
  double right = 0.0;
  // kRight is the second double, so it starts at byte 16 + 8 = 24 of the part.
  std::memcpy(&right, file.parts[0].data() + kFrameHeader + sizeof(double), sizeof(double));
  EXPECT_EQ(right, 4567.0);

  auto fresh = LoadPlugin(KV_STILTOR_VST3);
  fresh->LoadState(saved);
  const std::vector<ParamInfo> a = first->Params(), b = fresh->Params();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_DOUBLE_EQ(a[i].value, b[i].value) << a[i].name;
  EXPECT_EQ(fresh->SaveState(), saved);
}

TEST(StiltorHost, DamagedStateIsRefusedAndChangesNothing)
{
  auto plugin = Load();
  // 42 is not the default, so a refused state that reset the parameter would be noticed as well as
  // one that was partly applied.
  plugin->ApplyChanges(Set({{kLeft, 42}}));
  const StateFile file = DecodeStateFile(plugin->SaveState());
  std::vector<StateFile> damaged(4, file);
  damaged[0].parts[0].clear();
  // Only the header is left, and it still announces 64 bytes that do not follow.
  damaged[1].parts[0].resize(kFrameHeader);
  damaged[2].parts[0].pop_back();  // the last parameter cut short
  // A frame whose chunk is longer than the parameter block: not a Stiltor state.
  damaged[3].parts[0].insert(damaged[3].parts[0].end(), 8, 0xAB);
  // The size is raised to 72 to agree with the 64 + 8 bytes now present. The frame is consistent
  // in itself, so the refusal has to come from the length of the block.
  const uint64_t longer = 9 * sizeof(double);
  std::memcpy(damaged[3].parts[0].data() + 8, &longer, sizeof(longer));
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(plugin->LoadState(EncodeStateFile(damaged[i])), HostError);
    EXPECT_DOUBLE_EQ(plugin->Params()[kLeft].value, 42.0);
  }
}

TEST(StiltorHost, LatencyFollowsTheSampleRate)
{
  struct Case {
    double rate;
    int latency;
  };
  for (const Case c : {Case{44100, 441}, Case{48000, 480}, Case{96000, 960}, Case{192000, 1920}}) {
    SCOPED_TRACE(c.rate);
    auto plugin = Load(c.rate);
    EXPECT_EQ(plugin->Latency(), c.latency);
    // The tail adds the longest delay, 192000 samples at any rate, to the latency: 192480 at 48
    // kHz.
    EXPECT_EQ(plugin->Tail(), uint32_t(c.latency + 192000));
    // The host hears of a change only: 480 is what the plug-in reported from the start.
    EXPECT_EQ(plugin->Record().latencyChanges, c.latency == 480 ? 0 : 1);
  }
}

TEST(StiltorHost, HostIsToldOfALatencyChangeOnlyOnce)
{
  auto plugin = Load(48000.0);
  EXPECT_EQ(plugin->Record().latencyChanges, 0);
  plugin->Activate({96000.0, 512, false});
  EXPECT_EQ(plugin->Latency(), 960);
  EXPECT_EQ(plugin->Record().latencyChanges, 1);
  // Only the block size differs this time. The latency stays at 960, so the count must not move.
  plugin->Activate({96000.0, 256, false});
  EXPECT_EQ(plugin->Record().latencyChanges, 1);
  const AudioBuffer out = plugin->Render(Impulse(2000), {});
  EXPECT_EQ(Peak(out.channels[0]), kAt + 960);
}

}  // namespace
