/*
 * Plays noise, impulses and constant signals through the delay engine and checks the output
 * against formulas worked out from the input, or against a slow model that handles one frame at a
 * time. Play cuts the input into blocks and hands over settings once per block, so a change takes
 * effect at the first block start whose settings differ. The engine carries its rings, fades and
 * gains from block to block and from one Play to the next; Reset starts it afresh. Expected values
 * are compared exactly where a state is settled, and with a small tolerance where the formula
 * rounds differently.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "DelayEngine.h"

namespace kelvara {
namespace {

constexpr int kRing = DelayEngine::kRingLength;

// The tests fill this by position, as in Settings{200, 900, true, false, true, 480}, so the order
// of the fields must stay. It is also the order in which Process takes its arguments.
struct Settings {
  int32_t delayLeft = 0, delayRight = 0;
  bool invertLeft = false, invertRight = false, bypass = false;
  int32_t latency = 480;
  bool midSide = false;
};

using Signal = std::array<std::vector<double>, 2>;

// One generator fills the left channel and then goes on with the right, so the two differ and a
// mix-up of channels shows. The same seed and length repeat the same signal within a build.
Signal MakeSignal(size_t frames, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Signal s{std::vector<double>(frames), std::vector<double>(frames)};
  for (auto& ch : s)
    for (double& x : ch) x = u(rng);
  return s;
}

// `at` must be below `frames`, since the index is not checked.
Signal Impulses(size_t frames, size_t at)
{
  Signal s{std::vector<double>(frames, 0.0), std::vector<double>(frames, 0.0)};
  s[0][at] = 1.0;
  s[1][at] = 1.0;
  return s;
}

// Processes `in` in blocks of `block` frames; settingsAt gives the arguments of the block starting at a frame.
template <typename SettingsAt>
Signal Play(DelayEngine& engine, const Signal& in, int block, int numChannels, SettingsAt settingsAt)
{
  const size_t frames = in[0].size();
  Signal out{std::vector<double>(frames, 0.0), std::vector<double>(frames, 0.0)};
  for (size_t start = 0; start < frames; start += size_t(block)) {
    // The last block may be shorter: 4000 frames in blocks of 64 make 62 full blocks and one of
    // 32.
    const int n = int(std::min(frames - start, size_t(block)));
    const Settings s = settingsAt(start);
    // Both channel pointers are passed even when numChannels is 1; the count alone tells the
    // engine how many to process.
    const double* ins[2] = {in[0].data() + start, in[1].data() + start};
    double* outs[2] = {out[0].data() + start, out[1].data() + start};
    engine.Process(ins, outs, numChannels, n, s.delayLeft, s.delayRight, s.invertLeft, s.invertRight, s.bypass,
                   s.latency, s.midSide);
  }
  return out;
}

// Holds one set of settings for the whole signal. A signal no longer than `block` goes through in
// a single call.
Signal Play(DelayEngine& engine, const Signal& in, const Settings& s, int block = 512, int numChannels = 2)
{
  return Play(engine, in, block, numChannels, [&](size_t) { return s; });
}

// A plain frame-by-frame model of the engine, the oracle for its fast paths: the general algorithm, nothing else.
class ReferenceEngine {
public:
  // The rings start silent, so a delay that reaches back before the first frame reads 0.
  ReferenceEngine() : rings{std::vector<double>(kRing, 0.0), std::vector<double>(kRing, 0.0)} {}

  // The order within a frame matters: settle targets, step the ramps, store the input, read the
  // taps, mix, then end the fade and move the ring position. Storing before reading is what lets a
  // delay of 0 return the current frame.
  void Frame(const double* in, double* out, int n, const Settings& s)
  {
    std::array<int32_t, 2> d{std::clamp(s.delayLeft, 0, kRing - 1), std::clamp(s.delayRight, 0, kRing - 1)};
    const int32_t lat = std::clamp(s.latency, 0, kRing - 1);
    const bool ms = s.midSide && n == 2;
    const std::array<double, 2> pol{s.invertLeft ? -1.0 : 1.0, s.invertRight ? -1.0 : 1.0};
    const double wetT = s.bypass ? 0.0 : 1.0, msT = ms ? 1.0 : 0.0;
    // The first frame takes over its settings at once, so nothing fades in from the default state.
    if (first) {
      cur = tgt = d;
      gain = pol;
      wet = wetT;
      msMix = msT;
      first = false;
    }
    // Targets are taken only while no fade runs. A change that arrives during a fade is not
    // queued: the delays are compared again in each frame, so the settings in force when the fade
    // ends are what counts.
    if (fade == 0 && cur != d) {
      tgt = d;
      fade = 128;
    }
    // fade counts from 128 down to 1 while t rises from (129 - 128) / 128 = 1/128 to (129 - 1) /
    // 128 = 1.
    const double t = fade > 0 ? (129.0 - fade) / 128.0 : 0.0;
    // The ramps step before they are used, so the first frame of a bypass is already at 127/128
    // wet.
    wet = Toward(wet, wetT, 1.0 / 128);
    msMix = Toward(msMix, msT, 1.0 / 128);
    // Every channel is stored before any is read, because mid and side each need both channels of
    // this frame.
    for (int c = 0; c < n; ++c) rings[size_t(c)][size_t(pos)] = in[c];
    std::array<double, 2> direct{}, part{};
    for (int c = 0; c < n; ++c) {
      const size_t k = size_t(c);
      double a = At(c, cur[k]);
      if (fade > 0) a = std::lerp(a, At(c, tgt[k]), t);
      // Going from 1 to -1 in steps of 1/64 takes 128 frames and passes 0 at the 64th.
      gain[k] = Toward(gain[k], pol[k], 1.0 / 64);
      direct[k] = gain[k] * a;
      // With one channel the part stays 0, so a mix still above 0 pulls the output towards silence
      // until it has run down.
      if (msMix > 0.0 && n == 2) {
        const double sign = c == 0 ? 1.0 : -1.0;
        // Index 0 carries mid with the left delay and polarity, index 1 side with the right ones.
        // The factor 0.5 makes mid + side return left and mid - side return right.
        double x = 0.5 * (At(0, cur[k]) + sign * At(1, cur[k]));
        if (fade > 0) x = std::lerp(x, 0.5 * (At(0, tgt[k]) + sign * At(1, tgt[k])), t);
        part[k] = gain[k] * x;
      }
    }
    for (int c = 0; c < n; ++c) {
      const size_t k = size_t(c);
      double y = direct[k];
      if (msMix != 0.0) y = std::lerp(direct[k], c == 0 ? part[0] + part[1] : part[0] - part[1], msMix);
      // At wet 0 the output is the delayed input itself, free of rounding. Comparing exactly works
      // because Toward stops on its target.
      if (wet == 0.0)
        y = At(c, lat);
      else if (wet != 1.0)
        y = std::lerp(At(c, lat), y, wet);
      out[c] = y;
    }
    // cur takes the new delay only after the frame with t = 1 is out; the next frame may then
    // start another fade.
    if (fade > 0 && --fade == 0) cur = tgt;
    pos = (pos + 1) % kRing;
  }

private:
  // Moves v one step without passing the target. When v is already there, the max branch returns
  // the target unchanged.
  static double Toward(double v, double target, double step)
  {
    return v < target ? std::min(v + step, target) : std::max(v - step, target);
  }
  // Adding kRing keeps the index from going negative: position 3 with delay 5 reads slot kRing -
  // 2. It needs a delay from 0 to kRing - 1, as a delay of kRing would land on the frame just
  // written.
  double At(int c, int32_t delay) const { return rings[size_t(c)][size_t((pos - delay + kRing) % kRing)]; }

  std::array<std::vector<double>, 2> rings;
  std::array<int32_t, 2> cur{}, tgt{};
  std::array<double, 2> gain{1.0, 1.0};
  double wet = 1.0, msMix = 0.0;
  // fade holds the frames left in the running crossfade, 0 when there is none.
  int32_t pos = 0, fade = 0;
  bool first = true;
};

// Each test gets a new engine that has been Reset; without that call it would play silence.
class DelayEngineTest : public ::testing::Test {
protected:
  void SetUp() override { engine.Reset(); }
  DelayEngine engine;
};

TEST_F(DelayEngineTest, ImpulseComesOutAfterEachChannelsDelay)
{
  struct Case {
    int32_t left, right;
  };
  // 0 returns the frame itself; the longest delay reads the oldest sample in the ring.
  for (const Case c : {Case{100, 250}, Case{0, 7}, Case{480, 480}, Case{kRing - 1, 3}}) {
    SCOPED_TRACE(std::to_string(c.left) + "/" + std::to_string(c.right));
    // Without this the next case would crossfade from the delays of the one before instead of
    // starting on its own.
    engine.Reset();
    // The later echo falls at 5 plus the longer delay, which leaves nearly 600 frames in which a
    // stray second one would show.
    const size_t frames = size_t(std::max(c.left, c.right)) + 600;
    const Signal out = Play(engine, Impulses(frames, 5), Settings{c.left, c.right});
    for (int ch = 0; ch < 2; ++ch) {
      const size_t at = 5 + size_t(ch == 0 ? c.left : c.right);
      EXPECT_EQ(out[size_t(ch)][at], 1.0);
      double energy = 0.0;
      for (double x : out[size_t(ch)]) energy += x * x;
      // The echo alone already accounts for an energy of 1, so a second echo or a leak from
      // another tap would raise the sum.
      EXPECT_EQ(energy, 1.0);
    }
  }
}

TEST_F(DelayEngineTest, DelaysOutsideTheRingAreClamped)
{
  const Signal out = Play(engine, Impulses(40, 3), Settings{-50, 1 << 30, false, false, false, 480});
  EXPECT_EQ(out[0][3], 1.0);  // below 0 reads the frame itself
  // Beyond the ring: the longest delay, far past this signal's end.
  for (double x : out[1]) EXPECT_EQ(x, 0.0);
}

TEST_F(DelayEngineTest, DelayChangeCrossfadesOver128Frames)
{
  // The change is a multiple of the block size, so it takes effect exactly there, and it lies
  // beyond 1100, so both taps read real input.
  const size_t frames = 4000, change = 2048;
  Signal in = MakeSignal(frames, 1);
  const Signal out = Play(engine, in, 64, 2, [&](size_t start) {
    return start < change ? Settings{100, 100} : Settings{1100, 1100};
  });
  for (size_t k = 0; k < 128; ++k) {
    const size_t n = change + k;
    const double t = double(k + 1) / 128.0;
    EXPECT_NEAR(out[0][n], (1.0 - t) * in[0][n - 100] + t * in[0][n - 1100], 1e-12) << k;
  }
  // The last frame before the change must still be the old delay alone.
  EXPECT_EQ(out[0][change - 1], in[0][change - 1 - 100]);
  EXPECT_EQ(out[0][change + 127], in[0][change + 127 - 1100]);  // frame 128 is wholly the new delay
  EXPECT_EQ(out[1][change + 500], in[1][change + 500 - 1100]);
  // Once the fade is over, the engine must report the new delay as its current one.
  EXPECT_EQ(engine.CurrentDelay(0), 1100);
  EXPECT_EQ(engine.FadeCount(), 0);
}

TEST_F(DelayEngineTest, ChangeDuringAFadeWaitsForItsEnd)
{
  // 1024 and 32 frames later are both block starts, so the second change arrives when a quarter of
  // the first fade is done.
  const size_t frames = 1600, first = 1024;
  Signal in = MakeSignal(frames, 2);
  // 100, then 300 from `first`, then 700 from 32 frames later, inside the first fade.
  const Signal out = Play(engine, in, 32, 2, [&](size_t start) {
    return start < first ? Settings{100, 100} : start < first + 32 ? Settings{300, 300} : Settings{700, 700};
  });
  EXPECT_EQ(out[0][first + 127], in[0][first + 127 - 300]);  // the first fade ends on 300
  const size_t second = first + 128;                         // the next one starts right after it
  const double t = 1.0 / 128.0;
  // Delay 300 is what the second fade starts from; a jump to 700 in mid-fade or a restart from 100
  // would fail here.
  EXPECT_NEAR(out[0][second], (1.0 - t) * in[0][second - 300] + t * in[0][second - 700], 1e-12);
  EXPECT_EQ(out[0][second + 127], in[0][second + 127 - 700]);
}

TEST_F(DelayEngineTest, BypassFadesToTheInputDelayedByTheLatency)
{
  const size_t frames = 2048, change = 1024;
  Signal in = MakeSignal(frames, 3);
  const Signal out = Play(engine, in, 128, 2, [&](size_t start) {
    // Left is inverted and has a delay other than the latency, so the dry signal can't be mistaken
    // for the wet one.
    return Settings{200, 900, true, false, start >= change, 480};
  });
  for (size_t k = 0; k < 128; ++k) {
    const size_t n = change + k;
    const double wet = 1.0 - double(k + 1) / 128.0;
    EXPECT_NEAR(out[0][n], (1.0 - wet) * in[0][n - 480] + wet * -in[0][n - 200], 1e-12) << k;
  }
  // The 128th step, at change + 127, brings the wet share to 0, and from there the match must be
  // exact.
  for (size_t n = change + 127; n < frames; ++n) {
    ASSERT_EQ(out[0][n], in[0][n - 480]);
    ASSERT_EQ(out[1][n], in[1][n - 480]);
  }
}

// Both delays equal the latency, so the wet and dry signals are the same and fading between them
// must not alter a single bit, on the way in or out.
TEST_F(DelayEngineTest, BypassOfAnUntouchedTrackChangesNothing)
{
  Signal in = MakeSignal(3000, 4);
  const Signal out = Play(engine, in, 100, 2, [&](size_t start) {
    return Settings{480, 480, false, false, start >= 1000 && start < 2000, 480};
  });
  for (int ch = 0; ch < 2; ++ch)
    for (size_t n = 480; n < 3000; ++n) ASSERT_EQ(out[size_t(ch)][n], in[size_t(ch)][n - 480]) << n;
}

TEST_F(DelayEngineTest, PolarityFlipPassesThroughSilence)
{
  // A constant 1 with no delay makes the output show the gain itself.
  Signal in{std::vector<double>(1024, 1.0), std::vector<double>(1024, 1.0)};
  const Signal out = Play(engine, in, 256, 2, [&](size_t start) { return Settings{0, 0, start >= 512, false}; });
  EXPECT_EQ(out[0][511], 1.0);
  EXPECT_DOUBLE_EQ(out[0][512], 1.0 - 1.0 / 64.0);
  // 64 steps of 1/64 have used up the gain of 1; 64 more take it to -1 at frame 512 + 127.
  EXPECT_EQ(out[0][512 + 63], 0.0);
  EXPECT_EQ(out[0][512 + 127], -1.0);
  EXPECT_EQ(out[0][1023], -1.0);
  EXPECT_EQ(out[1][600], 1.0);  // the other channel keeps its polarity
}

// Splitting into mid and side and adding them again may round, hence the tolerance in place of
// exact equality.
TEST_F(DelayEngineTest, MidSideWithEqualDelaysReturnsLeftAndRight)
{
  Signal in = MakeSignal(2000, 5);
  const Signal out = Play(engine, in, Settings{30, 30, false, false, false, 480, true});
  for (int ch = 0; ch < 2; ++ch)
    for (size_t n = 30; n < 2000; ++n) ASSERT_NEAR(out[size_t(ch)][n], in[size_t(ch)][n - 30], 1e-15);
}

TEST_F(DelayEngineTest, MidSideDelaysAndInvertsMidAndSideSeparately)
{
  Signal in = MakeSignal(2000, 6);
  const Signal out = Play(engine, in, Settings{10, 40, false, true, false, 480, true});
  // Frame 40 is the first for which the longer delay, that of the side, reads real input.
  for (size_t n = 40; n < 2000; ++n) {
    const double mid = 0.5 * (in[0][n - 10] + in[1][n - 10]);
    const double side = -0.5 * (in[0][n - 40] - in[1][n - 40]);
    ASSERT_NEAR(out[0][n], mid + side, 1e-15);
    ASSERT_NEAR(out[1][n], mid - side, 1e-15);
  }
}

TEST_F(DelayEngineTest, MidSideNeedsTwoChannels)
{
  Signal in = MakeSignal(600, 7);
  const Signal out = Play(engine, in, Settings{10, 40, false, false, false, 480, true}, 512, 1);
  // The right delay of 40 plays no part, and the match is exact because no mid/side arithmetic
  // touches the signal.
  for (size_t n = 10; n < 600; ++n) ASSERT_EQ(out[0][n], in[0][n - 10]);
  EXPECT_EQ(engine.MidSideMix(), 0.0);
}

TEST_F(DelayEngineTest, MidSideStillFadingWhenAChannelGoesFadesOutItsPart)
{
  const Settings msOff{0, 0, false, false, false, 0, false};
  Settings msOn = msOff;
  msOn.midSide = true;
  Signal ones{std::vector<double>(64, 1.0), std::vector<double>(64, 1.0)};
  // This block settles the mix at 0. Without it the first block after Reset would jump straight to
  // full mid/side and there would be no fade to interrupt.
  Play(engine, ones, msOff, 32);
  Signal quarter{std::vector<double>(32, 1.0), std::vector<double>(32, 1.0)};
  Play(engine, quarter, msOn, 32);  // 32 of 128 frames into the fade
  ASSERT_EQ(engine.MidSideMix(), 0.25);

  const Signal mono = Play(engine, ones, msOn, 64, 1);
  // With one channel the mid/side part is 0, so the output dips by the mix while it fades out.
  const double mix = 0.25 - 1.0 / 128.0;
  EXPECT_DOUBLE_EQ(mono[0][0], 1.0 - mix);
  // 32 steps of 1/128 take the mix from 0.25 to 0, well within these 64 frames.
  EXPECT_EQ(engine.MidSideMix(), 0.0);
  EXPECT_EQ(mono[0][63], 1.0);
}

TEST_F(DelayEngineTest, FirstBlockAfterResetJumpsToItsTargets)
{
  Signal in = MakeSignal(300, 8);
  const Signal out = Play(engine, in, Settings{5, 9, true, false, false, 480, false});
  // The very first input frame comes out at full inverted level, so neither delay nor polarity has
  // faded in.
  EXPECT_EQ(out[0][5], -in[0][0]);
  EXPECT_EQ(out[1][9], in[1][0]);
  engine.Reset();
  const Signal bypassed = Play(engine, in, Settings{5, 9, true, true, true, 20, true});
  // Bypass is on from the first frame: the latency of 20 applies and the delays, polarity and
  // mid/side are ignored.
  EXPECT_EQ(bypassed[0][20], in[0][0]);
  EXPECT_EQ(bypassed[1][25], in[1][5]);
}

TEST_F(DelayEngineTest, ProcessesInPlace)
{
  Signal in = MakeSignal(1500, 9);
  Signal buffers = in;
  const auto settingsAt = [](size_t start) { return Settings{start < 700 ? 3 : 60, 0, false, start >= 900, false}; };
  for (size_t start = 0; start < 1500; start += 100) {
    const Settings s = settingsAt(start);
    double* io[2] = {buffers[0].data() + start, buffers[1].data() + start};
    // Input and output are the same memory, so the engine has to take each sample before it writes
    // over it. The left delay changes at 700 and the right polarity flips at 900, so fades are
    // covered too.
    engine.Process(io, io, 2, 100, s.delayLeft, s.delayRight, s.invertLeft, s.invertRight, s.bypass, s.latency,
                   s.midSide);
  }
  DelayEngine separate;
  separate.Reset();
  EXPECT_EQ(buffers, Play(separate, in, 100, 2, settingsAt));
}

// The default delay of 0 would return the input after a Reset, so zeros here come from the missing
// Reset alone.
TEST(DelayEngine, WithoutResetPlaysSilence)
{
  DelayEngine engine;
  Signal in = MakeSignal(64, 10);
  EXPECT_EQ(Play(engine, in, Settings{})[0], std::vector<double>(64, 0.0));
}

// Steady blocks take the fast paths, every other block the general one: both must give what the plain model gives,
// to the bit, through delay changes, flips, bypass and mid/side switches, across the ring's wrap.
TEST(DelayEngine, FastPathsMatchTheGeneralAlgorithm)
{
  std::mt19937 rng(11);
  // Running past the ring's length makes the write position wrap while frames are still being
  // compared.
  const size_t frames = size_t(kRing) + 40000;
  Signal in = MakeSignal(frames, 12);
  std::vector<Settings> plan;
  for (int i = 0; i < 64; ++i) {
    Settings s;
    // One left delay in three may lie anywhere in the ring, the others below 2000.
    s.delayLeft = int32_t(rng() % 3 == 0 ? rng() % kRing : rng() % 2000);
    s.delayRight = int32_t(rng() % 2000);
    s.invertLeft = rng() % 3 == 0;
    s.invertRight = rng() % 3 == 0;
    s.bypass = rng() % 5 == 0;
    s.midSide = rng() % 3 == 0;
    s.latency = int32_t(rng() % 1000);
    plan.push_back(s);
  }
  for (int numChannels : {2, 1}) {
    SCOPED_TRACE(numChannels);
    DelayEngine engine;
    engine.Reset();
    // An entry lasts 4096 frames, eight blocks of 512. Its fades take 128 frames, so the first
    // block is a changing one and steady blocks follow.
    const auto settingsAt = [&](size_t start) { return plan[(start / 4096) % plan.size()]; };
    const Signal out = Play(engine, in, 512, numChannels, settingsAt);
    ReferenceEngine reference;
    for (size_t n = 0; n < frames; ++n) {
      const double x[2] = {in[0][n], in[1][n]};
      double y[2] = {0.0, 0.0};
      // The model gets the settings of the block its frame lies in, as the engine does: frame 5000
      // belongs to the block starting at 4608.
      reference.Frame(x, y, numChannels, settingsAt(n - n % 512));
      for (int c = 0; c < numChannels; ++c) ASSERT_EQ(out[size_t(c)][n], y[c]) << "frame " << n << " channel " << c;
    }
  }
}

// Crossfades alone take their own runs, which may start and end inside a block and are cut where a ring position
// wraps; per-channel, mid/side and bypassed, with odd block sizes, delays at both ends of the ring and a change that
// arrives during a fade, each frame must still be what the plain model gives, to the bit.
TEST(DelayEngine, CrossfadeRunsMatchTheGeneralAlgorithm)
{
  struct Case {
    const char* name;
    bool midSide, bypass, invertRight;
    int block;
  };
  // Neighbouring entries lie far apart, so a read from the wrong tap lands on quite different
  // noise.
  const std::array<int32_t, 6> delays{480, 0, kRing - 1, 1111, kRing - 70, 3};
  const size_t frames = size_t(kRing) + 3000;
  const Signal in = MakeSignal(frames, 13);
  for (const Case c : {Case{"left/right", false, false, true, 37}, Case{"left/right, whole blocks", false, false, false, 512},
                       Case{"mid/side", true, false, true, 53}, Case{"bypassed", false, true, false, 41}}) {
    SCOPED_TRACE(c.name);
    // A new pair of delays every 90 frames: some arrive while the previous fade still runs.
    const auto settingsAt = [&](size_t start) {
      // The step is looked up at block starts only: with blocks of 37 the change due at frame 90
      // comes at 111. Left and right are two entries apart, so step 4 pairs kRing - 70 with 480.
      const size_t step = start / 90;
      Settings s{delays[step % delays.size()], delays[(step + 2) % delays.size()], false, c.invertRight, c.bypass,
                 480, c.midSide};
      return s;
    };
    DelayEngine engine;
    engine.Reset();
    const Signal out = Play(engine, in, c.block, 2, [&](size_t start) { return settingsAt(start); });
    ReferenceEngine reference;
    for (size_t n = 0; n < frames; ++n) {
      const double x[2] = {in[0][n], in[1][n]};
      double y[2] = {0.0, 0.0};
      reference.Frame(x, y, 2, settingsAt(n - n % size_t(c.block)));
      for (int ch = 0; ch < 2; ++ch) ASSERT_EQ(out[size_t(ch)][n], y[ch]) << "frame " << n << " channel " << ch;
    }
  }
}

}  // namespace
}  // namespace kelvara
