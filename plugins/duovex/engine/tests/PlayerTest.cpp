// The player and its command queue: what is heard on each side, crossfades, transport, loop, mono, and that every
// source and kernel handed to the audio thread comes back; the input history it writes.
#include <gtest/gtest.h>

#include <bit>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "CommandQueue.h"
#include "FilterDesign.h"
#include "InputHistory.h"
#include "Player.h"

namespace {

using kelvara::AudioCommand;
using kelvara::CommandKind;
using kelvara::PreparedSource;

constexpr int kFade = 720;  // 15 ms at 48 kHz

// Both channels hold `value` throughout: any sum of two copies shows above it.
std::shared_ptr<PreparedSource> Constant(float value, size_t n = 200'000)
{
  auto s = std::make_shared<PreparedSource>();
  s->left.assign(n, value);
  s->right.assign(n, value);
  return s;
}

// Sample k of side "base" holds base + k, so a sample tells where a voice plays.
std::shared_ptr<PreparedSource> Ramp(float base, size_t n = 1'000'000)
{
  auto s = std::make_shared<PreparedSource>();
  s->left.resize(n);
  s->right.resize(n);
  for (size_t k = 0; k < n; ++k) {
    s->left[k] = base + float(k);
    s->right[k] = -(base + float(k));
  }
  return s;
}

AudioCommand Cmd(CommandKind kind, uint8_t side = 0, double value = 0.0, int64_t position = 0, int64_t position2 = 0)
{
  AudioCommand c;
  c.kind = uint8_t(kind);
  c.side = side;
  c.value = value;
  c.position = position;
  c.position2 = position2;
  return c;
}

struct Rig {
  explicit Rig(bool live)
  {
    player->Init(48000.0, live);
    player->SetHistory(&history);
  }
  // One block; the live input is a constant per channel.
  void Run(int frames, bool running = false, double hostPos = 0.0, double inL = 0.5, double inR = 0.25)
  {
    inLeft.assign(size_t(frames), inL);
    inRight.assign(size_t(frames), inR);
    outLeft.assign(size_t(frames), 0.0);
    outRight.assign(size_t(frames), 0.0);
    const double* in[2] = {inLeft.data(), inRight.data()};
    double* out[2] = {outLeft.data(), outRight.data()};
    player->Process(in, 2, out, frames, running, hostPos);
  }
  std::unique_ptr<kelvara::Player> player = std::make_unique<kelvara::Player>();
  kelvara::CommandQueue queue{*player};
  kelvara::InputHistory history;
  std::vector<double> inLeft, inRight, outLeft, outRight;
};

float FadeIn(int i) { return std::sin(float(i) / kFade * std::numbers::pi_v<float> / 2); }

TEST(Player, LiveInputPassesFromTheFirstFrameTimesGainA)
{
  Rig rig(true);
  rig.queue.Post(Cmd(CommandKind::SetGain, 0, 0.5));
  rig.Run(1024);
  EXPECT_EQ(rig.player->CrossfadeLength(), kFade);
  for (int i : {0, 1, 719, 1023}) {
    EXPECT_EQ(rig.outLeft[size_t(i)], 0.25) << i;
    EXPECT_EQ(rig.outRight[size_t(i)], 0.125) << i;
  }
}

// Noise whose samples are exact floats, as a host's 32-bit buffers give them.
std::vector<double> FloatNoise(size_t n, uint32_t seed)
{
  std::vector<double> x(n);
  for (double& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = double(float(int32_t(seed) / 2147483648.0 * 0.9));
  }
  return x;
}

// With nothing loaded the host's mix leaves as it came, from the first frame, at any rate and block size, also
// through the commands a new rate and its files send (both sides emptied, the gains sent again).
TEST(Player, NothingLoadedPassesTheInputBitForBit)
{
  for (double rate : {44100.0, 96000.0, 8000.0})
    for (int block : {1, 64, 256, 1000, 4096}) {
      Rig rig(true);
      rig.player->Init(rate, true);
      const size_t n = 3 * size_t(rate) / 10;
      const std::vector<double> left = FloatNoise(n, 1), right = FloatNoise(n, 2);
      std::vector<double> outL(n), outR(n);
      for (size_t at = 0, b = 0; at < n; at += size_t(block), ++b) {
        if (b == 1 || b == 3) {
          rig.queue.PostSource(0, nullptr);
          rig.queue.PostSource(1, nullptr);
          rig.queue.Post(Cmd(CommandKind::SetGain, 0, 1.0));
          rig.queue.Post(Cmd(CommandKind::SetGain, 1, 1.0));
        }
        const int frames = int(std::min(size_t(block), n - at));
        const double* in[2] = {left.data() + at, right.data() + at};
        double* out[2] = {outL.data() + at, outR.data() + at};
        rig.player->Process(in, 2, out, frames, b >= 5, double(at));
      }
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(outL[i]), std::bit_cast<uint64_t>(left[i])) << rate << " " << block << " " << i;
        ASSERT_EQ(std::bit_cast<uint64_t>(outR[i]), std::bit_cast<uint64_t>(right[i])) << rate << " " << block << " " << i;
      }
    }
}

// Everything a run gave: both outputs, and the history's frames with their positions.
struct Played {
  std::vector<double> left, right;
  std::vector<kelvara::HistoryFrame> frames;
  std::vector<int64_t> positions;
};

// Blocks of changing sizes (one frame among them) of noise from the host, with the script's commands before block b
// and the host transport as running(b) says; the host jumps ahead at block 20.
Played PlayScript(bool live, bool blockPaths, const std::function<void(Rig&, int)>& script,
                  const std::function<bool(int)>& running)
{
  static constexpr int kSizes[] = {256, 1, 700, 64, 1000, 512, 37, 300};
  Rig rig(live);
  rig.player->SetBlockPaths(blockPaths);
  Played played;
  const std::vector<double> left = FloatNoise(40'000, 3), right = FloatNoise(40'000, 4);
  size_t at = 0;
  for (int b = 0; b < 40; ++b) {
    script(rig, b);
    const int frames = kSizes[b % 8];
    const double* in[2] = {left.data() + at % 30'000, right.data() + at % 30'000};
    std::vector<double> outL(static_cast<size_t>(frames)), outR(static_cast<size_t>(frames));
    double* out[2] = {outL.data(), outR.data()};
    rig.player->Process(in, 2, out, frames, running(b), double(at) + (b >= 20 ? 200'000.0 : 48'000.0));
    played.left.insert(played.left.end(), outL.begin(), outL.end());
    played.right.insert(played.right.end(), outR.begin(), outR.end());
    std::vector<kelvara::HistoryFrame> frames2;
    std::vector<int64_t> positions;
    rig.history.Snapshot(frames2, positions);
    played.frames.insert(played.frames.end(), frames2.begin(), frames2.end());
    played.positions.insert(played.positions.end(), positions.begin(), positions.end());
    at += size_t(frames);
  }
  return played;
}

// The player goes block by block while one voice plays steadily and no filter is in use: its output, its history
// and the signal its convolver keeps (heard once a filter comes) are those of the per-sample way, through a
// transport start, a version loaded mid-way, side switches, an unlocked B, a host jump, a filter switched on and
// off, mono, a loop's wraps and a stop.
TEST(Player, BlockPathsPlayAndRecordWhatThePerSampleWayDoes)
{
  kelvara::ListeningFilterSettings band;
  band.mode = 1;
  band.band = 2;
  const std::shared_ptr<kelvara::FirKernel> kernel = kelvara::MakeFirKernel(band, 48000.0);
  const auto version = Ramp(0.001f, 400'000);
  const auto reference = Ramp(-0.002f, 400'000);
  const auto post = [&](Rig& rig, CommandKind kind, uint8_t side = 0, double value = 0.0, int64_t position = 0,
                        int64_t position2 = 0) { rig.queue.Post(Cmd(kind, side, value, position, position2)); };
  const auto filter = [&](Rig& rig, kelvara::FirKernel* k) {
    AudioCommand c = Cmd(CommandKind::SetKernel);
    c.kernel = k;
    rig.queue.Post(c);
  };
  struct Case {
    const char* what;
    bool live;
    std::function<void(Rig&, int)> script;
    std::function<bool(int)> running;
  };
  const std::vector<Case> cases = {
      {"host's mix",
       true,
       [&](Rig& rig, int b) {
         if (b == 5) rig.queue.PostSource(1, version);
         if (b == 6) post(rig, CommandKind::SetGain, 1, 0.5);
         if (b == 8) post(rig, CommandKind::SelectSide, 1);
         if (b == 12) post(rig, CommandKind::SetLock, 1, 0.0);
         if (b == 15) post(rig, CommandKind::SetOffset, 1, 0.0, 1234);
         if (b == 17) post(rig, CommandKind::SelectSide, 0);
         if (b == 22) filter(rig, kernel.get());
         if (b == 27) filter(rig, nullptr);
         if (b == 33) post(rig, CommandKind::SetMono, 0, 1.0);
       },
       [](int b) { return b >= 3 && b < 37; }},
      {"program's files",
       false,
       [&](Rig& rig, int b) {
         if (b == 0) rig.queue.PostSource(0, reference);
         if (b == 1) post(rig, CommandKind::SetPlaying, 0, 1.0);
         if (b == 2) post(rig, CommandKind::SetCue, 0, 1.0, 1500, 4000);
         if (b == 4) rig.queue.PostSource(1, version);
         if (b == 9) post(rig, CommandKind::SelectSide, 1);
         if (b == 13) post(rig, CommandKind::SetLock, 1, 0.0);
         if (b == 18) post(rig, CommandKind::SetCue, 0, 0.0, 1500, 4000);
         if (b == 22) filter(rig, kernel.get());
         if (b == 27) filter(rig, nullptr);
         if (b == 33) post(rig, CommandKind::SetMono, 0, 1.0);
         if (b == 37) post(rig, CommandKind::SetPlaying, 0, 0.0);
       },
       [](int) { return false; }},
  };
  for (const Case& c : cases) {
    const Played perSample = PlayScript(c.live, false, c.script, c.running);
    const Played blocks = PlayScript(c.live, true, c.script, c.running);
    ASSERT_EQ(blocks.left.size(), perSample.left.size()) << c.what;
    for (size_t i = 0; i < perSample.left.size(); ++i) {
      ASSERT_EQ(blocks.left[i], perSample.left[i]) << c.what << ", frame " << i;
      ASSERT_EQ(blocks.right[i], perSample.right[i]) << c.what << ", frame " << i;
    }
    ASSERT_EQ(blocks.positions, perSample.positions) << c.what;
    ASSERT_EQ(blocks.frames, perSample.frames) << c.what;
    EXPECT_GT(perSample.frames.size(), 10'000u) << c.what;
  }
}

// A gain change or a restart of the side being heard keeps playing the same samples: it moves the gain and never
// crossfades two copies of one signal, which would sum above both levels. A constant signal shows any such sum.
TEST(Player, GainChangesAndRestartsNeverSumTwoCopies)
{
  struct Case {
    const char* what;
    bool live;
    bool running;  // the host's transport
    uint8_t side;
    std::vector<AudioCommand> commands;
    double before, after;  // the side's gain before and after the commands
  };
  const std::vector<Case> cases = {
      {"live A: gain down", true, true, 0, {Cmd(CommandKind::SetGain, 0, 0.5)}, 1.0, 0.5},
      {"live A: gain up", true, true, 0, {Cmd(CommandKind::SetGain, 0, 2.0)}, 1.0, 2.0},
      {"live A: emptied and the gains sent again", true, false, 0,
       {Cmd(CommandKind::SetSource, 0), Cmd(CommandKind::SetGain, 0, 1.0), Cmd(CommandKind::SetGain, 1, 1.0)}, 1.0,
       1.0},
      {"live A: gain up and back in one block", true, true, 0,
       {Cmd(CommandKind::SetGain, 0, 2.0), Cmd(CommandKind::SetGain, 0, 1.0)}, 1.0, 1.0},
      {"live A: a play command while the host transport stands", true, false, 0, {Cmd(CommandKind::SetPlaying, 0, 1.0)},
       1.0, 1.0},
      {"live B: gain down", true, true, 1, {Cmd(CommandKind::SetGain, 1, 0.25)}, 1.0, 0.25},
      {"live B: the same offset again", true, true, 1, {Cmd(CommandKind::SetOffset, 1, 0.0, 0)}, 1.0, 1.0},
      {"program A: gain up", false, false, 0, {Cmd(CommandKind::SetGain, 0, 1.5)}, 1.0, 1.5},
      {"program B: gain down", false, false, 1, {Cmd(CommandKind::SetGain, 1, 0.5)}, 1.0, 0.5},
  };
  for (const Case& c : cases) {
    Rig rig(c.live);
    rig.queue.PostSource(0, Constant(0.5f));
    rig.queue.PostSource(1, Constant(0.5f));
    if (c.side == 1) rig.queue.Post(Cmd(CommandKind::SelectSide, 1));
    if (!c.live) rig.queue.Post(Cmd(CommandKind::SetPlaying, 0, 1.0));
    rig.Run(3 * kFade, c.running, 0.0, 0.5, 0.5);
    for (const AudioCommand& command : c.commands) rig.queue.Post(command);
    const double louder = 0.5 * std::max(c.before, c.after);
    double peak = 0.0;
    for (int b = 0; b < 4; ++b) {
      rig.Run(kFade / 2, c.running, 3 * kFade + b * kFade / 2, 0.5, 0.5);
      for (double v : rig.outLeft) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, louder * (1 + 1e-6)) << c.what;
    EXPECT_NEAR(rig.outLeft.back(), 0.5 * c.after, 1e-6) << c.what;
  }
}

// A version prepared anew (a state restored again, a bank switched back) comes as other samples' objects with the
// same samples: the voice moves over to them without a crossfade of two copies, and the old ones go back.
TEST(Player, ASourceWithTheSameSamplesCarriesOnUnheard)
{
  Rig rig(true);
  auto first = Constant(0.5f, 100'000);
  std::weak_ptr<PreparedSource> firstWatch = first;
  rig.queue.PostSource(1, std::move(first));
  rig.queue.Post(Cmd(CommandKind::SelectSide, 1));
  rig.Run(2 * kFade, true, 0.0);
  rig.queue.PostSource(1, Constant(0.5f, 100'000));
  rig.Run(2 * kFade, true, 2 * kFade);
  for (double v : rig.outLeft) {
    ASSERT_EQ(v, 0.5);
  }
  rig.queue.CollectReplies();
  EXPECT_TRUE(firstWatch.expired());

  rig.queue.PostSource(1, Constant(0.25f, 100'000));  // other samples: crossfaded as before
  rig.Run(kFade / 2, true, 4 * kFade);
  EXPECT_NE(rig.outLeft.back(), 0.5);
  EXPECT_NE(rig.outLeft.back(), 0.25);
  rig.Run(kFade, true, 4 * kFade + kFade / 2);
  EXPECT_EQ(rig.outLeft.back(), 0.25);
}

TEST(Player, HostSamplesThatAreNotNumbersAreHeardAsSilence)
{
  Rig rig(true);
  rig.Run(kFade);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    rig.Run(64, true, 0.0, bad, 0.25);
    EXPECT_EQ(rig.outLeft[10], 0.0) << bad;
    EXPECT_EQ(rig.outRight[10], 0.25) << bad;
  }
  std::vector<kelvara::HistoryFrame> frames;
  std::vector<int64_t> positions;
  rig.history.Snapshot(frames, positions);
  for (const auto& f : frames) {
    EXPECT_TRUE(std::isfinite(f[0]) && std::isfinite(f[1]));
  }
}

TEST(Player, CrossfadeLengthFollowsTheRate)
{
  kelvara::Player p;
  for (auto [rate, length] : {std::pair{48000.0, 720}, {44100.0, 662}, {96000.0, 1440}, {500.0, 16}}) {
    p.Init(rate, true);
    EXPECT_EQ(p.CrossfadeLength(), length) << rate;
  }
}

TEST(CommandQueue, The257thPostIsDroppedAndItsSourceReleased)
{
  Rig rig(false);
  auto kept = Ramp(0, 4);
  for (int i = 0; i < 256; ++i) {
    ASSERT_TRUE(rig.queue.PostSource(1, kept));
  }
  EXPECT_EQ(rig.queue.PostCount(kept.get()), 256);
  auto extra = Ramp(0, 4);
  std::weak_ptr<PreparedSource> watch = extra;
  EXPECT_FALSE(rig.queue.PostSource(1, std::move(extra)));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(rig.queue.PostCount(kept.get()), 256);
  EXPECT_FALSE(rig.queue.Post(Cmd(CommandKind::SetMono, 0, 1.0)));

  rig.Run(64);  // 255 copies displaced by later posts of the same pointer go back at once
  rig.queue.CollectReplies();
  EXPECT_EQ(rig.queue.PostCount(kept.get()), 1);
}

TEST(CommandQueue, EverySourceComesBackOnceNoVoicePlaysIt)
{
  Rig rig(false);
  rig.queue.Post(Cmd(CommandKind::SelectSide, 1));
  rig.queue.Post(Cmd(CommandKind::SetPlaying, 0, 1.0));
  auto first = Ramp(0);
  std::weak_ptr<PreparedSource> firstWatch = first;
  rig.queue.PostSource(1, std::move(first));
  rig.Run(2 * kFade);
  EXPECT_NEAR(rig.outLeft[50], 50 * FadeIn(50), 1e-4);

  // Displaced while its voice still fades out: it comes back only after the fade.
  rig.queue.PostSource(1, Ramp(1000));
  rig.Run(kFade / 2);
  rig.queue.CollectReplies();
  EXPECT_FALSE(firstWatch.expired());
  rig.Run(kFade);
  rig.queue.CollectReplies();
  EXPECT_TRUE(firstWatch.expired());

  // A null source leaves B silent; the displaced one is returned as usual.
  rig.queue.PostSource(1, nullptr);
  rig.Run(2 * kFade);
  rig.queue.CollectReplies();
  EXPECT_EQ(rig.queue.HeldSources(), 0u);
  EXPECT_EQ(rig.outLeft.back(), 0.0);
}

TEST(CommandQueue, AFullRetireListHoldsTheCommandInsteadOfLosingTheSource)
{
  Rig rig(false);
  rig.queue.Post(Cmd(CommandKind::SelectSide, 1));
  rig.queue.Post(Cmd(CommandKind::SetPlaying, 0, 1.0));
  std::vector<std::weak_ptr<PreparedSource>> watches;
  // Sources displaced while the user-interface thread does not collect: the return ring and the retire list fill.
  for (int round = 0; round < 300; ++round) {
    auto s = Ramp(float(round), 8);
    watches.push_back(s);
    rig.queue.PostSource(1, std::move(s));
    rig.Run(1);
  }
  for (int i = 0; i < 40; ++i) {
    rig.Run(kFade);
    rig.queue.CollectReplies();
  }
  rig.queue.PostSource(1, nullptr);
  rig.Run(kFade + 1);
  rig.Run(1);
  rig.queue.CollectReplies();
  EXPECT_EQ(rig.queue.HeldSources(), 0u);
  for (const auto& w : watches) {
    EXPECT_TRUE(w.expired());
  }
}

TEST(Player, CommandEdgeCases)
{
  Rig rig(false);
  rig.queue.Post(Cmd(CommandKind::SetCue, 0, 1.0, -5, -10));  // end not after start: stored, no loop
  AudioCommand unknown = Cmd(CommandKind::SetMono);
  unknown.kind = 11;
  rig.queue.Post(unknown);
  rig.queue.Post(Cmd(CommandKind::SetMono, 0, std::numeric_limits<double>::quiet_NaN()));  // NaN is on
  rig.queue.Post(Cmd(CommandKind::SetGain, 1, std::numeric_limits<double>::infinity()));  // never taken
  rig.Run(1);
  EXPECT_FALSE(rig.player->Looping());
  EXPECT_EQ(rig.player->CueStart(), 0);
  EXPECT_EQ(rig.player->CueEnd(), -10);
  EXPECT_TRUE(rig.player->Mono());
  EXPECT_EQ(rig.player->Gain(1), 1.0f);

  Rig live(true);
  live.Run(1, true, 1000.0);
  live.queue.Post(Cmd(CommandKind::Seek, 0, 0.0, 50000));
  live.Run(1, true, 1001.0);
  EXPECT_EQ(live.player->PublishedTimeline(), 1002);  // the host's position, the seek ignored
}

// Offsets, seeks, cues and host positions past any sensible length are held within kMaxPosition, so the
// position sums of the audio thread never overflow.
TEST(Player, PositionsFarOutOfRangeStayBounded)
{
  constexpr int64_t kMax = kelvara::Player::kMaxPosition;
  constexpr int64_t kHuge = std::numeric_limits<int64_t>::max();
  Rig live(true);
  live.queue.Post(Cmd(CommandKind::SetOffset, 1, 0.0, kHuge));
  live.Run(4, true, 1e300);
  EXPECT_EQ(live.player->PublishedTimeline(), kMax + 4);
  EXPECT_EQ(live.player->PublishedBPosition(), 2 * kMax + 4);

  Rig program(false);
  program.queue.Post(Cmd(CommandKind::SetOffset, 1, 0.0, -kHuge - 1));
  program.queue.Post(Cmd(CommandKind::SeekB, 1, 0.0, kHuge));  // locked: the timeline goes to B minus the offset
  program.queue.Post(Cmd(CommandKind::SetCue, 0, 1.0, kHuge - 1, kHuge));  // both past the limit: no loop
  program.Run(1);
  EXPECT_EQ(program.player->PublishedTimeline(), 2 * kMax);
  EXPECT_EQ(program.player->PublishedBPosition(), kMax);
  EXPECT_FALSE(program.player->Looping());
  EXPECT_EQ(program.player->CueEnd(), kMax);
}

TEST(Player, StandaloneLoopWrapsToTheCueStart)
{
  Rig rig(false);
  rig.queue.PostSource(0, Ramp(0));
  rig.queue.Post(Cmd(CommandKind::SetCue, 0, 1.0, 192000, 480000));
  rig.queue.Post(Cmd(CommandKind::Seek, 0, 0.0, 480000 - 100));
  rig.queue.Post(Cmd(CommandKind::SetPlaying, 0, 1.0));
  rig.Run(2 * kFade);
  EXPECT_EQ(rig.player->PublishedTimeline(), 192000 + 2 * kFade - 100);
  // The end of the loop fades out while the cue start fades in; then only the cue start is heard.
  EXPECT_EQ(rig.outLeft.back(), double(192000 + 2 * kFade - 101));
  std::vector<kelvara::HistoryFrame> frames;
  std::vector<int64_t> positions;
  rig.history.Snapshot(frames, positions);
  ASSERT_EQ(positions.size(), size_t(2 * kFade));
  EXPECT_EQ(positions[99], 479999);
  EXPECT_EQ(positions[100], 192000);
  EXPECT_EQ(frames[100][0], 192000.0f);
}

TEST(Player, MonoSumsBothChannels)
{
  Rig rig(true);
  rig.queue.Post(Cmd(CommandKind::SetMono, 0, 1.0));
  rig.Run(kFade + 10);
  EXPECT_EQ(rig.outLeft.back(), rig.outRight.back());
  EXPECT_EQ(rig.outLeft.back(), (0.5 + 0.25) * 0.5);
}

TEST(Player, GainChangesCrossfadeOnTheSelectedSideOnly)
{
  Rig rig(true);
  rig.Run(kFade);
  rig.queue.Post(Cmd(CommandKind::SetGain, 1, 0.1));  // the other side: nothing heard
  rig.Run(kFade);
  EXPECT_EQ(rig.outLeft.front(), 0.5);
  rig.queue.Post(Cmd(CommandKind::SetGain, 0, 0.5));
  rig.Run(kFade);
  // Equal-power crossfade from gain 1 to gain 0.5: no step, and the end at the new gain.
  for (int i = 1; i < kFade; ++i) {
    EXPECT_LT(std::fabs(rig.outLeft[size_t(i)] - rig.outLeft[size_t(i - 1)]), 0.01);
  }
  rig.Run(1);
  EXPECT_EQ(rig.outLeft[0], 0.25);
}

TEST(Player, SideBFollowsTheHostTransport)
{
  Rig rig(true);
  rig.queue.PostSource(1, Ramp(0));
  rig.queue.Post(Cmd(CommandKind::SetOffset, 1, 0.0, 1000));
  rig.Run(kFade);
  rig.queue.Post(Cmd(CommandKind::SelectSide, 1));
  rig.Run(kFade);  // B pressed while the transport stands: the live voice fades out, nothing takes its place
  rig.Run(8);
  EXPECT_EQ(rig.outLeft.back(), 0.0);

  rig.Run(kFade, true, 48000.0);  // B fades in at offset + host position
  rig.Run(4, true, 48000.0 + kFade);
  EXPECT_EQ(rig.outLeft[0], 1000.0 + 48000 + kFade);

  rig.Run(kFade, true, 96000.0);  // a jump: crossfade to the new place
  rig.Run(4, true, 96000.0 + kFade);
  EXPECT_EQ(rig.outLeft[0], 1000.0 + 96000 + kFade);

  rig.Run(kFade, false, 0.0);  // the transport stops: B fades out
  rig.Run(4, false, 0.0);
  EXPECT_EQ(rig.outLeft[0], 0.0);
}

TEST(Player, NineStartsAtOnceReuseAFadingSlot)
{
  Rig rig(false);
  rig.queue.PostSource(0, Ramp(0));
  rig.queue.Post(Cmd(CommandKind::SetPlaying, 0, 1.0));
  for (int i = 0; i < 9; ++i) rig.queue.Post(Cmd(CommandKind::Seek, 0, 0.0, 1000 * (i + 1)));
  rig.Run(0);  // all nine restarts in one drain, before any of the fades has run
  int active = 0, fading = 0;
  for (int v = 0; v < kelvara::Player::kVoices; ++v) {
    active += rig.player->VoiceAt(v).active;
    fading += rig.player->VoiceAt(v).active && rig.player->VoiceAt(v).fadingOut;
  }
  EXPECT_EQ(active, 8);
  EXPECT_EQ(fading, 7);
  EXPECT_EQ(rig.player->VoiceAt(0).position, 9000);  // the ninth start took the first fading slot
}

TEST(Player, KernelsComeBackOnceReplaced)
{
  Rig rig(true);
  kelvara::ListeningFilterSettings solo;
  solo.mode = 1;
  solo.band = 2;
  const auto owned1 = kelvara::MakeFirKernel(solo, 48000.0), owned2 = kelvara::MakeFirKernel(solo, 48000.0);
  kelvara::FirKernel* k1 = owned1.get();
  kelvara::FirKernel* k2 = owned2.get();
  AudioCommand c = Cmd(CommandKind::SetKernel);
  c.kernel = k1;
  rig.queue.Post(c);
  c.kernel = k2;
  rig.queue.Post(c);
  c.kernel = nullptr;
  rig.queue.Post(c);  // k1 displaced twice over: back at once
  rig.Run(1);
  kelvara::FirKernel* back = nullptr;
  ASSERT_TRUE(rig.player->TakeReturnedKernel(back));
  EXPECT_EQ(back, k1);
  EXPECT_FALSE(rig.player->TakeReturnedKernel(back));
  rig.Run(2048);  // the crossfade block passed and the wet mix fell to 0
  ASSERT_TRUE(rig.player->TakeReturnedKernel(back));
  EXPECT_EQ(back, k2);
}

TEST(InputHistory, AStalledReaderGetsTheNewestFrames)
{
  kelvara::InputHistory h;
  for (int64_t k = 0; k < 70000; ++k) h.Write(float(k), 0, 0, 0, k);
  std::vector<kelvara::HistoryFrame> frames;
  std::vector<int64_t> positions;
  EXPECT_EQ(h.Snapshot(frames, positions), kelvara::InputHistory::kFrames);
  EXPECT_EQ(positions.front(), 70000 - 65536);
  EXPECT_EQ(frames.back()[0], 69999.0f);
  EXPECT_EQ(h.Snapshot(frames, positions), 0u);

  // A block announced while the reader copies may overwrite the oldest frames: those are left out.
  for (int64_t k = 70000; k < 140000; ++k) h.Write(float(k), 0, 0, 0, k);
  h.Announce(64);
  EXPECT_EQ(h.Snapshot(frames, positions), kelvara::InputHistory::kFrames - 64);
  EXPECT_EQ(positions.front(), 140000 - 65536 + 64);
}

TEST(InputHistory, SilenceIsTakenWithoutItsFrames)
{
  kelvara::InputHistory h;
  std::vector<kelvara::HistoryFrame> frames;
  std::vector<int64_t> positions;
  auto write = [&](int64_t from, int64_t to, int64_t at = -1, int column = 0, float value = 0.0f) {
    for (int64_t k = from; k < to; ++k) {
      float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      if (k == at) v[column] = value;
      h.Write(v[0], v[1], v[2], v[3], k);
    }
  };
  write(0, 100);
  EXPECT_TRUE(h.SnapshotUnlessSilent(frames, positions));
  EXPECT_TRUE(frames.empty());
  ASSERT_EQ(positions.size(), 100u);
  EXPECT_EQ(positions.back(), 99);
  // One frame of sound among silence, in any column, or a -0: every frame is copied.
  for (auto [column, value] : {std::pair{3, 0.5f}, {0, -0.0f}}) {
    write(100, 110, 104, column, value);
    EXPECT_FALSE(h.SnapshotUnlessSilent(frames, positions));
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(std::bit_cast<uint32_t>(frames[4][size_t(column)]), std::bit_cast<uint32_t>(value));
    EXPECT_EQ(positions.front(), 100);
  }
  write(110, 120);
  EXPECT_TRUE(h.SnapshotUnlessSilent(frames, positions));
  EXPECT_EQ(positions.front(), 110);
}

}  // namespace
