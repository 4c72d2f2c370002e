// The matrix engine on its own: routings, pans, solos, ramps, meters and the scope ring.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "MatrixEngine.h"

namespace vrenn {
namespace {

// Both channels must have the same length, because Process takes the sample count from l.
struct Stereo {
  std::vector<double> l, r;
};

// An engine in its plug-in reset form at rate sr, settled on `s`.
MatrixEngine MakeEngine(const MatrixSettings& s, double sr = 48000.0, ScopeRing* ring = nullptr)
{
  // The first SetParams after Reset jumps to its targets instead of ramping, so tests can expect
  // settled gains from the first sample. Setting the parameters before the Reset would lose that.
  MatrixEngine e;
  e.Reset(sr);
  e.SetRing(ring);
  e.SetParams(s);
  return e;
}

// Runs the whole signal as one block into separate output buffers. The engine keeps its state
// between calls, so a second call continues the ramps, the filter and the meters where the first
// left them.
Stereo Process(MatrixEngine& e, const Stereo& in)
{
  Stereo out{std::vector<double>(in.l.size()), std::vector<double>(in.r.size())};
  const double* ins[2] = {in.l.data(), in.r.data()};
  double* outs[2] = {out.l.data(), out.r.data()};
  e.Process(ins, outs, int(in.l.size()));
  return out;
}

Stereo Constant(double x1, double x2, size_t n) { return {std::vector<double>(n, x1), std::vector<double>(n, x2)}; }

// The fixed seed repeats the same signal on each run, so a failing sample index can be reproduced.
Stereo Noise(size_t n, unsigned seed = 1)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  Stereo s{std::vector<double>(n), std::vector<double>(n)};
  for (size_t i = 0; i < n; ++i) {
    s.l[i] = dist(rng);
    s.r[i] = dist(rng);
  }
  return s;
}

MatrixSettings WithRouting(int routing)
{
  MatrixSettings s;
  s.routing = routing;
  return s;
}

TEST(OrbestinEngine, DefaultSettingsPassTheInputThrough)
{
  MatrixEngine e = MakeEngine(MatrixSettings{});
  const Stereo in = Noise(1000);
  const Stereo out = Process(e, in);
  // Compared with a tolerance because the samples travel through mid and side and back, which may
  // round.
  for (size_t i = 0; i < in.l.size(); ++i) {
    ASSERT_NEAR(out.l[i], in.l[i], 1e-12);
    ASSERT_NEAR(out.r[i], in.r[i], 1e-12);
  }
}

struct RoutingCase {
  int routing;
  double x1, x2, out1, out2;
};

TEST(OrbestinEngine, EveryRoutingOnUnitVectors)
{
  // Encoding halves the sum and the difference, decoding does not: 1, 0 encodes to 0.5, 0.5, and
  // decoding that gives 0.5 + 0.5 = 1 and 0.5 - 0.5 = 0 again.
  const RoutingCase cases[] = {
      {0, 1, 0, 1, 0},      {0, 0, 1, 0, 1},                           // stereo
      {1, 1, 1, 1, 0},      {1, 1, -1, 0, 1},    {1, 1, 0, 0.5, 0.5},  // encode L/R to M/S
      {2, 1, 0, 1, 1},      {2, 0, 1, 1, -1},                          // decode M/S to L/R
      {3, 1, 0, 1, 0},      {3, 0, 1, 0, 1},                           // M/S in and out
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE("routing " + std::to_string(c.routing) + " in " + std::to_string(c.x1) + "," + std::to_string(c.x2));
    MatrixEngine e = MakeEngine(WithRouting(c.routing));
    const Stereo out = Process(e, Constant(c.x1, c.x2, 4));
    EXPECT_NEAR(out.l.back(), c.out1, 1e-12);
    EXPECT_NEAR(out.r.back(), c.out2, 1e-12);
  }
}

TEST(OrbestinEngine, MidSideControlsApplyInMSThrough)
{
  MatrixSettings s = WithRouting(3);
  // The decibel value of exactly one half, about -6.02 dB, so the side falls from 0.4 to 0.2 while
  // the inverted mid turns 0.8 into -0.8.
  s.side_gain = 20.0 * std::log10(0.5);
  s.invert_mid = true;
  MatrixEngine e = MakeEngine(s);
  const Stereo out = Process(e, Constant(0.8, 0.4, 4));
  EXPECT_NEAR(out.l.back(), -0.8, 1e-12);
  EXPECT_NEAR(out.r.back(), 0.2, 1e-12);
}

struct PanCase {
  double midPan, left, right;
};

TEST(OrbestinEngine, MidPanAttenuatesOnlyTheFarSide)
{
  // The far side follows a quarter cosine: at 50 % it is cos(45 degrees) = 0.70711, at 100 % zero,
  // while the near side stays at 1. The looser tolerance below allows for the five digits written
  // here.
  for (const PanCase c : {PanCase{50, 0.70711, 1.0}, PanCase{100, 0.0, 1.0}, PanCase{-100, 1.0, 0.0},
                          PanCase{-50, 1.0, 0.70711}}) {
    SCOPED_TRACE(c.midPan);
    MatrixSettings s;
    s.mid_pan = c.midPan;
    MatrixEngine e = MakeEngine(s);
    const Stereo out = Process(e, Constant(1.0, 1.0, 2));  // mid only
    EXPECT_NEAR(out.l.back(), c.left, 1e-5);
    EXPECT_NEAR(out.r.back(), c.right, 1e-5);
  }
}

TEST(OrbestinEngine, WidthAndRotation)
{
  MatrixSettings mono;
  mono.width = 0;
  MatrixEngine e = MakeEngine(mono);
  // Mid is (1.0 + 0.2) / 2 = 0.6; at width 0 the side is gone, so both outputs carry the mid.
  Stereo out = Process(e, Constant(1.0, 0.2, 2));
  EXPECT_NEAR(out.l.back(), 0.6, 1e-12);
  EXPECT_NEAR(out.r.back(), 0.6, 1e-12);

  MatrixSettings wide;
  wide.width = 200;
  e = MakeEngine(wide);
  out = Process(e, Constant(1.0, 0.2, 2));  // mid 0.6, side 0.4 doubled
  EXPECT_NEAR(out.l.back(), 1.4, 1e-12);
  EXPECT_NEAR(out.r.back(), -0.2, 1e-12);

  MatrixSettings rotated;
  rotated.rotation = 45;
  e = MakeEngine(rotated);
  // Rotation turns mid 0.5 into mid 0.35355 and side -0.35355; left is their sum, 0, and right
  // their difference, 0.70711.
  out = Process(e, Constant(0.5, 0.5, 2));  // centred: mid 0.5, no side
  EXPECT_NEAR(out.l.back(), 0.0, 1e-12);
  EXPECT_NEAR(out.r.back(), std::sqrt(2.0) * 0.5, 1e-12);

  rotated.rotation = 180;
  e = MakeEngine(rotated);
  out = Process(e, Constant(1.0, 0.2, 2));  // mid and side inverted: L and R both negated
  EXPECT_NEAR(out.l.back(), -1.0, 1e-12);
  EXPECT_NEAR(out.r.back(), -0.2, 1e-12);
}

struct SoloCase {
  const char* what;
  bool soloMid, soloSide, muteMid, soloLeft, soloRight, inPlace;
  double out1, out2;  // for input L = 1, R = 0.5: mid 0.75, side 0.25
};

TEST(OrbestinEngine, MutesAndSolos)
{
  // In place, a soloed signal keeps its position and polarity, so the side comes out as 0.25 and
  // -0.25; otherwise it goes to both outputs alike. Soloing both members of a pair equals soloing
  // neither, and a mute beats the solo of the same signal.
  const SoloCase cases[] = {
      {"mute mid wins over its solo", true, false, true, false, false, true, 0.0, 0.0},
      {"both mid and side soloed: no solo", true, true, false, false, false, true, 1.0, 0.5},
      {"solo side in place", false, true, false, false, false, true, 0.25, -0.25},
      {"solo side mono", false, true, false, false, false, false, 0.25, 0.25},
      {"solo mid", true, false, false, false, false, true, 0.75, 0.75},
      {"solo left in place", false, false, false, true, false, true, 1.0, 0.0},
      {"solo left mono", false, false, false, true, false, false, 1.0, 1.0},
      {"solo right in place", false, false, false, false, true, true, 0.0, 0.5},
      {"solo right mono", false, false, false, false, true, false, 0.5, 0.5},
      {"solo left and right: stereo", false, false, false, true, true, false, 1.0, 0.5},
  };
  for (const SoloCase& c : cases) {
    SCOPED_TRACE(c.what);
    MatrixSettings s;
    s.solo_mid = c.soloMid;
    s.solo_side = c.soloSide;
    s.mute_mid = c.muteMid;
    s.solo_left = c.soloLeft;
    s.solo_right = c.soloRight;
    s.solo_in_place = c.inPlace;
    MatrixEngine e = MakeEngine(s);
    const Stereo out = Process(e, Constant(1.0, 0.5, 2));
    EXPECT_NEAR(out.l.back(), c.out1, 1e-12);
    EXPECT_NEAR(out.r.back(), c.out2, 1e-12);
  }
}

TEST(OrbestinEngine, MonoBassStartsAt20Hz)
{
  // 19 and 20 lie on either side of the threshold. FormatValue uses the same 20 Hz to show "OFF",
  // so the two must change together.
  MatrixSettings s;
  s.mono_bass = 19;
  EXPECT_EQ(MatrixEngine::ComputeTargets(s, 48000)[cMonoBassOn], 0.0);
  s.mono_bass = 20;
  EXPECT_EQ(MatrixEngine::ComputeTargets(s, 48000)[cMonoBassOn], 1.0);
  s.mono_bass = 900;  // the engine's own limit
  EXPECT_DOUBLE_EQ(MatrixEngine::ComputeTargets(s, 48000)[cMonoBassFilter], std::tan(M_PI * 500 / 48000));

  // A constant side (DC, far below 200 Hz) is removed; the mid stays.
  s.mono_bass = 200;
  MatrixEngine e = MakeEngine(s);
  // The input is mid 0.5 and side 0.5. The low-pass needs part of this second to reach the
  // constant side; from then on subtracting it leaves nothing, and both outputs hold the mid.
  const Stereo out = Process(e, Constant(1.0, 0.0, 48000));
  EXPECT_NEAR(out.l.back(), 0.5, 1e-6);
  EXPECT_NEAR(out.r.back(), 0.5, 1e-6);
}

TEST(OrbestinEngine, SwitchesRampLinearlyOverTenMilliseconds)
{
  for (const double sr : {48000.0, 44100.0}) {
    SCOPED_TRACE(sr);
    // 480 samples at 48000 Hz, 441 at 44100 Hz.
    const int length = int(0.01 * sr);
    MatrixEngine e = MakeEngine(MatrixSettings{}, sr);
    MatrixSettings muted;
    muted.mute_left = true;
    e.SetParams(muted);
    EXPECT_EQ(e.GetRamp(cLeftGain).remaining, length);
    const Stereo out = Process(e, Constant(1.0, 1.0, size_t(length) + 10));
    // A coefficient moves before it is used, so the first sample is already one step down: 1 -
    // 1/480 at 48000 Hz.
    for (int i = 0; i < length; ++i) ASSERT_NEAR(out.l[size_t(i)], 1.0 - double(i + 1) / length, 1e-9) << i;
    EXPECT_EQ(out.l[size_t(length) - 1], 0.0);  // exactly on the target
    EXPECT_EQ(e.GetRamp(cLeftGain).remaining, 0);
    EXPECT_DOUBLE_EQ(out.r.back(), 1.0);
  }
}

TEST(OrbestinEngine, ASecondChangeRestartsTheRampFromWhereItIs)
{
  MatrixEngine e = MakeEngine(MatrixSettings{});
  MatrixSettings muted;
  muted.mute_left = true;
  e.SetParams(muted);
  // 240 of the 480 ramp samples, which leaves the gain at 0.5.
  Process(e, Constant(1.0, 1.0, 240));
  const double halfway = e.GetRamp(cLeftGain).value;
  EXPECT_NEAR(halfway, 0.5, 1e-12);
  e.SetParams(MatrixSettings{});
  // The way back gets the full length again although only half the distance is left, so each step
  // is 0.5 / 480.
  EXPECT_EQ(e.GetRamp(cLeftGain).remaining, 480);
  const Stereo out = Process(e, Constant(1.0, 1.0, 480));
  EXPECT_NEAR(out.l[0], 0.5 + 0.5 / 480, 1e-12);
  EXPECT_EQ(out.l.back(), 1.0);
  // An unchanged target leaves a running ramp alone.
  e.SetParams(muted);
  Process(e, Constant(1.0, 1.0, 100));
  e.SetParams(muted);
  // 480 less the 100 samples processed; a restarted ramp would show 480.
  EXPECT_EQ(e.GetRamp(cLeftGain).remaining, 380);
}

TEST(OrbestinEngine, ResetMakesTheNextChangeJump)
{
  MatrixEngine e = MakeEngine(MatrixSettings{});
  // Reset takes the new rate, and with it a new ramp length, and also makes the next SetParams a
  // jump although the engine has been settled before.
  e.Reset(44100);
  EXPECT_EQ(e.RampLength(), 441);
  MatrixSettings muted;
  muted.mute_left = true;
  e.SetParams(muted);
  EXPECT_EQ(e.GetRamp(cLeftGain).remaining, 0);
  EXPECT_EQ(e.GetRamp(cLeftGain).value, 0.0);
}

TEST(OrbestinEngine, FlipGlidesThroughSilence)
{
  MatrixEngine e = MakeEngine(MatrixSettings{});
  MatrixSettings flipped;
  flipped.flip = true;
  e.SetParams(flipped);
  const Stereo out = Process(e, Constant(1.0, 1.0, 480));
  // The flip coefficient runs from 0 to 1 and the gain is 1 - 2 * flip. After 240 samples flip is
  // 0.5 and the gain 0; at the end it is -1.
  EXPECT_NEAR(out.l[239], 0.0, 1e-12);
  EXPECT_EQ(out.l.back(), -1.0);
}

TEST(OrbestinEngine, BypassMetersTheUntouchedInputEvenWithMSOutput)
{
  MatrixSettings s = WithRouting(1);
  s.bypass = true;
  MatrixEngine e = MakeEngine(s);
  // With routing 1 the meters would normally decode the outputs, and 1, 0 read as mid and side
  // would put energy on both channels. Bypass must meter the input as it is, so the right energy
  // stays exactly 0.
  const Stereo out = Process(e, Constant(1.0, 0.0, 48000));
  EXPECT_EQ(out.l.back(), 1.0);
  EXPECT_EQ(out.r.back(), 0.0);
  EXPECT_GT(e.EnergyLeft(), 0.9);
  EXPECT_EQ(e.EnergyRight(), 0.0);
}

TEST(OrbestinEngine, MSOutputIsMeteredAsTheLeftAndRightItDecodesTo)
{
  MatrixEngine e = MakeEngine(WithRouting(1));
  ScopeRing ring;
  e.SetRing(&ring);
  Process(e, Constant(1.0, 0.5, 48000));
  // The energies are averages that are still rising, so the test compares ratios, in which that
  // cancels. Decoded left is 0.75 + 0.25 = 1 and right 0.75 - 0.25 = 0.5, giving 0.25 for the
  // energies and 0.5 for the cross term.
  EXPECT_NEAR(e.EnergyRight() / e.EnergyLeft(), 0.25, 1e-9);
  EXPECT_NEAR(e.CrossEnergy() / e.EnergyLeft(), 0.5, 1e-9);
  EXPECT_NEAR(e.Peak(), 0.75, 1e-12);  // the raw output channels: mid 0.75
  float pair[2];
  ASSERT_EQ(ring.CopyNewest(pair, 1), 1u);
  EXPECT_FLOAT_EQ(pair[0], 1.0f);
  EXPECT_FLOAT_EQ(pair[1], 0.5f);
}

TEST(OrbestinEngine, InPlaceBuffersGiveTheSameResult)
{
  // Decoding and panning make each output depend on both inputs, so the engine must read both
  // samples before writing either. The mono bass adds filter state, which is why each run gets its
  // own engine.
  MatrixSettings s = WithRouting(2);
  s.mid_pan = 30;
  s.mono_bass = 120;
  MatrixEngine a = MakeEngine(s), b = MakeEngine(s);
  const Stereo in = Noise(777);
  const Stereo separate = Process(a, in);
  Stereo buffer = in;
  double* io[2] = {buffer.l.data(), buffer.r.data()};
  b.Process(io, io, int(in.l.size()));
  EXPECT_EQ(buffer.l, separate.l);
  EXPECT_EQ(buffer.r, separate.r);
}

TEST(OrbestinEngine, RingHoldsTheNewestPairsAndWraps)
{
  ScopeRing ring;
  // The counter stands 16 short of 2^32 and ends at 2984 after 3000 writes, still above kSize, so
  // a full ring can be copied.
  ring.writeCount = 0xFFFFFFF0u;  // about to wrap
  MatrixEngine e = MakeEngine(MatrixSettings{}, 48000, &ring);
  Stereo in = Constant(0.0, 0.0, 3000);
  // Each left sample carries its own index, which shows exactly which points come back: 952 to
  // 2999.
  for (size_t i = 0; i < in.l.size(); ++i) in.l[i] = double(i);
  Process(e, in);
  EXPECT_EQ(ring.writeCount.load(), 0xFFFFFFF0u + 3000u);
  std::vector<float> dest(2 * 4096);
  ASSERT_EQ(ring.CopyNewest(dest.data(), 4096), ScopeRing::kSize);
  EXPECT_EQ(dest[0], float(3000 - 2048));
  EXPECT_EQ(dest[2 * 2047], 2999.0f);

  ScopeRing fresh;
  EXPECT_EQ(fresh.CopyNewest(dest.data(), 512), 0u);
}

TEST(OrbestinEngine, RunsWithoutARing)
{
  MatrixEngine e = MakeEngine(MatrixSettings{});
  Process(e, Constant(0.5, 0.5, 100));
  EXPECT_GT(e.EnergyLeft(), 0.0);
}

// A single bad sample from the host must not leave the filter state or the meters broken until the next reset.
TEST(OrbestinEngine, RecoversFromANonFiniteInputSample)
{
  MatrixEngine e = MakeEngine(MatrixSettings{});
  Stereo in = Constant(0.5, -0.25, 48000);
  // NaN and infinity stay in recursive state: an average that has taken one in never decays back
  // to a number. The rest of the second gives the filter and the meters time to settle again.
  in.l[10] = std::numeric_limits<double>::quiet_NaN();
  in.r[20] = std::numeric_limits<double>::infinity();
  const Stereo out = Process(e, in);
  EXPECT_NEAR(out.l.back(), 0.5, 1e-9);
  EXPECT_NEAR(out.r.back(), -0.25, 1e-9);
  EXPECT_TRUE(std::isfinite(e.EnergyLeft()) && std::isfinite(e.EnergyRight()) && std::isfinite(e.CrossEnergy()));
  EXPECT_TRUE(std::isfinite(e.Peak()));
}

// The matrix written out stage by stage, one coefficient at a time, as a reference for the engine's folded form.
class ReferenceMatrix {
public:
  explicit ReferenceMatrix(double sr) : rampLength(int(0.01 * sr)), rate(sr) {}

  void SetParams(const MatrixSettings& s)
  {
    // The targets come from the engine itself, so the comparison covers the ramps and the signal
    // path but not ComputeTargets.
    const CoeffTargets t = MatrixEngine::ComputeTargets(s, rate);
    for (size_t k = 0; k < t.size(); ++k) {
      if (first) {
        value[k] = target[k] = t[k];
      } else if (t[k] != target[k]) {
        target[k] = t[k];
        remaining[k] = rampLength;
        step[k] = (t[k] - value[k]) / rampLength;
      }
    }
    first = false;
  }

  void Sample(double x1, double x2, double& out1, double& out2)
  {
    // All coefficients advance before the sample is computed. The last step assigns the target, so
    // summed rounding errors never remain in a settled value.
    for (size_t k = 0; k < value.size(); ++k) {
      if (remaining[k] > 0 && --remaining[k] == 0) value[k] = target[k];
      else if (remaining[k] > 0) value[k] += step[k];
    }
    const auto& c = value;
    const double a = c[cInputGain1] * x1, b = c[cInputGain2] * x2;
    // Each switch is a crossfade: at 0 the pair stays, at 1 it is exchanged, and between them the
    // two blend, so a ramped switch does not click.
    const double A = a + c[cInputSwap] * (b - a), B = b + c[cInputSwap] * (a - b);
    double M = (1 - c[cInputIsMS]) * 0.5 * (A + B) + c[cInputIsMS] * A;
    double S = (1 - c[cInputIsMS]) * 0.5 * (A - B) + c[cInputIsMS] * B;
    M = c[cMidGain] * M;
    S = c[cSideGain] * c[cWidth] * S;
    const double Mr = c[cRotationCos] * M + c[cRotationSin] * S, Sr = c[cRotationCos] * S - c[cRotationSin] * M;
    // One-pole low-pass with a trapezoidal integrator; z is its state between samples. It runs
    // even while mono bass is off, so switching it on finds a filter that already follows the
    // side.
    const double v = (Sr - z) * c[cMonoBassFilter] / (1 + c[cMonoBassFilter]);
    const double lp = z + v;
    z = lp + v;
    const double S2 = Sr - c[cMonoBassOn] * lp;
    const double Lp = c[cMidToLeft] * Mr + c[cSideToLeft] * S2;
    const double Rp = c[cMidToRight] * Mr + c[cSideToRight] * c[cSideSignRight] * S2;
    const double L2 = Lp + c[cOutputSwap] * (Rp - Lp), R2 = Rp + c[cOutputSwap] * (Lp - Rp);
    const double m = 0.5 * (L2 + R2);
    const double L3 = L2 + c[cMonoCheck] * (m - L2), R3 = R2 + c[cMonoCheck] * (m - R2);
    const double G = (1 - 2 * c[cFlip]) * c[cOutputGain] * c[cWet];
    const double O1 = G * ((1 - c[cOutputIsMS]) * L3 + c[cOutputIsMS] * Mr);
    // In M/S form, swapping left and right means negating the side, and the mono check means
    // dropping it. The mid needs neither, since both leave the sum unchanged.
    const double O2 =
        G * ((1 - c[cOutputIsMS]) * R3 + c[cOutputIsMS] * (1 - 2 * c[cOutputSwap]) * (1 - c[cMonoCheck]) * S2);
    // The dry part is the raw input, added after the left and right gains, so mutes and channel
    // inversions do not touch a bypassed signal.
    out1 = c[cLeftGain] * (c[cFirstToOut1] * O1 + c[cSecondToOut1] * O2) + (1 - c[cWet]) * x1;
    out2 = c[cRightGain] * (c[cFirstToOut2] * O1 + c[cSecondToOut2] * O2) + (1 - c[cWet]) * x2;
  }

private:
  std::array<double, kNumCoeffs> value{}, target{}, step{};
  std::array<int, kNumCoeffs> remaining{};
  int rampLength;
  double rate, z = 0.0;
  bool first = true;
};

// The draws happen in a fixed order, so reordering or adding one changes every later setting for
// the same seed.
MatrixSettings RandomSettings(std::mt19937& rng)
{
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto flag = [&] { return u(rng) < 0.3; };
  MatrixSettings s;
  s.routing = int(u(rng) * 4);
  s.mid_gain = -24 + 48 * u(rng);
  s.side_gain = -24 + 48 * u(rng);
  s.width = 200 * u(rng);
  s.mono_bass = 500 * u(rng);
  s.output = -24 + 36 * u(rng);
  s.mid_pan = -100 + 200 * u(rng);
  s.side_pan = -100 + 200 * u(rng);
  s.rotation = -180 + 360 * u(rng);
  s.input_gain = -24 + 48 * u(rng);
  s.balance = -100 + 200 * u(rng);
  s.mute_mid = flag(), s.mute_side = flag(), s.solo_mid = flag(), s.solo_side = flag();
  s.invert_mid = flag(), s.invert_side = flag(), s.swap = flag(), s.mono = flag(), s.bypass = flag();
  s.input_swap = flag(), s.flip = flag(), s.mute_left = flag(), s.mute_right = flag(), s.solo_left = flag();
  s.solo_right = flag(), s.solo_in_place = flag(), s.invert_left = flag(), s.invert_right = flag();
  return s;
}

// Random settings changed every third block of 100 to 300 samples, so blocks mix settled stretches, ramps that end
// inside a block and ramps restarted halfway.
TEST(OrbestinEngine, MatchesTheStageByStageMatrix)
{
  std::mt19937 rng(7);
  MatrixEngine engine;
  engine.Reset(44100);
  ReferenceMatrix reference(44100);
  const Stereo in = Noise(300 * 40, 3);
  MatrixSettings s;
  for (int block = 0; block < 40; ++block) {
    // The two blocks between changes repeat the same settings, which must leave running ramps
    // alone in both versions.
    if (block % 3 == 0) s = RandomSettings(rng);
    engine.SetParams(s);
    reference.SetParams(s);
    // Ramps last 441 samples here. Blocks 3 to 5 hold 139 + 152 + 165 = 456, so a ramp begun in
    // block 3 ends inside block 5; blocks 33 to 35 hold 426, so one begun there is cut short by
    // the next change. The length stays below the stride of 300.
    const int n = 100 + block * 13 % 200;
    Stereo slice{std::vector<double>(in.l.begin() + block * 300, in.l.begin() + block * 300 + n),
                 std::vector<double>(in.r.begin() + block * 300, in.r.begin() + block * 300 + n)};
    const Stereo out = Process(engine, slice);
    for (int i = 0; i < n; ++i) {
      double r1 = 0, r2 = 0;
      reference.Sample(slice.l[size_t(i)], slice.r[size_t(i)], r1, r2);
      // Absolute up to a magnitude of 1 and relative above it, since stacked gains can make the
      // output large.
      ASSERT_NEAR(out.l[size_t(i)], r1, 1e-9 * std::max(1.0, std::fabs(r1))) << "block " << block << " sample " << i;
      ASSERT_NEAR(out.r[size_t(i)], r2, 1e-9 * std::max(1.0, std::fabs(r2))) << "block " << block << " sample " << i;
    }
  }
}

}  // namespace
}  // namespace vrenn
