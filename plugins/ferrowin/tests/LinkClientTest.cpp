// The send and receive engine: chunking at meter blocks, publishing, the gain law, Chain off and the audio ring.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "EngineHarness.h"

namespace ferrowin::test {
namespace {

const auto kPass = [](const std::vector<double>& out, int k, int) { return out[size_t(k)]; };

TEST(LinkClientChunks, HostBlockIsCutAtMeterBlockEnds)
{
  auto block = MakeBlock();
  Engine sender(5);
  sender.params.linkChannel = 1;
  const std::vector<double> x = Noise(4000, 0.3, 1);
  const std::vector<double>* in[2] = {&x, &x};
  sender.Process(*block, in, 0, 280);  // 200 samples left in the meter block
  ASSERT_EQ(sender.client.inputMeter.samplesInBlock, 280);
  EXPECT_EQ(Load(block->channels[0].historyCount), 0);

  // 200 + 480 + 320: two meter blocks finish, so two publishes.
  const LinkResult r = sender.Process(*block, in, 280, 1000);
  EXPECT_TRUE(r.updated);
  EXPECT_EQ(Load(block->channels[0].historyCount), 2);
  EXPECT_EQ(sender.client.inputMeter.samplesInBlock, 320);
  EXPECT_EQ(sender.client.inputMeter.ringCount, 2);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(sender.out[0][size_t(k)], x[size_t(280 + k)]) << "send passes audio";
}

TEST(LinkClientSend, PublishesLoudnessHistoryAndAudioIntoItsChannel)
{
  auto block = MakeBlock();
  Engine sender(5);
  sender.params.nameToken = 0xA8DF1CA38CA2FA04ull;
  const std::vector<double> l = Noise(48000, 0.5, 1), r = Noise(48000, 0.25, 2);
  const std::vector<double>* in[2] = {&l, &r};
  for (size_t p = 0; p + 480 <= 9600; p += 480) sender.Process(*block, in, p, 480);

  const LinkChannel& ch = block->channels[0];  // Auto takes the first free channel
  EXPECT_EQ(Load(ch.senderId), 5);
  EXPECT_EQ(Load(ch.senderRefreshMs), gNowMs);
  EXPECT_EQ(Load(ch.historyCount), 20);
  EXPECT_EQ(Load(ch.nameToken), 0xA8DF1CA38CA2FA04ull);
  EXPECT_EQ(Load(ch.autoLinked), 1);
  EXPECT_NEAR(Lufs(Load(ch.momentaryPower)), sender.client.inputMeter.MomentaryLufs(), 1e-9);
  EXPECT_GT(Load(ch.history[19]), -30.f);

  const LinkAudio& audio = block->audio[0];
  EXPECT_EQ(Load(audio.senderId), 5);
  EXPECT_EQ(Load(audio.writePosition), 9600);
  EXPECT_EQ(Load(audio.sampleRate), 48000);
  EXPECT_EQ(Load(audio.channelCount), 2);
  EXPECT_EQ(audio.samples[9599], float(l[9599]));
  EXPECT_EQ(audio.samples[kRingSize + 9599], float(r[9599]));
}

TEST(LinkClientSend, MonoSenderFillsBothHalvesOfItsRing)
{
  auto block = MakeBlock();
  Engine sender(5);
  sender.numInputs = sender.numOutputs = 1;
  const std::vector<double> x = Noise(4800, 0.5, 3);
  const std::vector<double>* in[2] = {&x, &x};
  for (size_t p = 0; p + 480 <= 4800; p += 480) sender.Process(*block, in, p, 480);
  const LinkAudio& audio = block->audio[0];
  EXPECT_EQ(Load(audio.channelCount), 1);
  EXPECT_EQ(std::memcmp(audio.samples, audio.samples + kRingSize, 4800 * sizeof(float)), 0);
}

TEST(LinkClientSend, RefusedSenderWritesNoAudio)
{
  auto block = MakeBlock();
  Store(block->channels[2].senderId, int64_t{99});
  StoreRefresh(block->channels[2].senderRefreshMs, gNowMs - 100);  // live elsewhere
  Engine sender(5);
  sender.params.linkChannel = 3;
  const std::vector<double> x = Noise(4800, 0.5, 3);
  const std::vector<double>* in[2] = {&x, &x};
  LinkResult r;
  for (size_t p = 0; p + 480 <= 4800; p += 480) r = sender.Process(*block, in, p, 480);
  EXPECT_TRUE(r.busy);
  EXPECT_EQ(r.channel, 2);
  EXPECT_EQ(Load(block->channels[2].senderId), 99);
  EXPECT_EQ(Load(block->audio[2].senderId), 0);
  EXPECT_EQ(Load(block->audio[2].writePosition), 0);
}

TEST(LinkClientSend, SwitchingToReceiveReleasesTheChannelAtOnce)
{
  auto block = MakeBlock();
  Engine e(5);
  const std::vector<double> x = Noise(4800, 0.5, 3);
  const std::vector<double>* in[2] = {&x, &x};
  e.Process(*block, in, 0, 480);
  ASSERT_EQ(Load(block->channels[0].senderId), 5);
  e.params.receive = true;
  e.Process(*block, in, 480, 480);
  EXPECT_EQ(Load(block->channels[0].senderId), 0);
  EXPECT_EQ(Load(block->channels[0].senderRefreshMs), 0);
}

TEST(LinkClientSend, TransportStartRaisesTheGeneration)
{
  auto block = MakeBlock();
  Engine e(5);
  const std::vector<double> x = Noise(4800, 0.5, 3);
  const std::vector<double>* in[2] = {&x, &x};
  e.Process(*block, in, 0, 480);
  EXPECT_EQ(Load(block->channels[0].generation), 1);
  e.params.transportRunning = true;
  e.Process(*block, in, 480, 480);
  e.Process(*block, in, 960, 480);
  EXPECT_EQ(Load(block->channels[0].generation), 2);
}

TEST(LinkClientSend, NoInputsGiveSilenceAndNoPublish)
{
  auto block = MakeBlock();
  Engine e(5);
  e.numInputs = 0;
  const std::vector<double> x = Noise(480, 0.5, 3);
  const std::vector<double>* in[2] = {&x, &x};
  const LinkResult r = e.Process(*block, in, 0, 480);
  EXPECT_FALSE(r.updated);
  for (double v : e.out[0]) ASSERT_EQ(v, 0.0);
  EXPECT_EQ(Load(block->channels[0].senderId), 0);
}

// The receiver's gain law on a steady sine, with the sender's loudness written into the record by hand.
class GainLaw : public ::testing::Test {
protected:
  void SetUp() override
  {
    receiver.params.receive = true;
    receiver.params.linkChannel = 1;
    receiver.params.match = false;
    Run(100);  // 1 s: the momentary window is full
    ownPower = LinkClient::MomentaryPower(receiver.client.inputMeter);
    Store(block->channels[0].senderId, int64_t{77});
    Store(block->channels[0].generation, int64_t{1});
    SetSender(ownPower * std::pow(10.0, 0.6));  // +6 dB
    receiver.params.match = true;
  }
  void SetSender(double power)
  {
    Store(block->channels[0].momentaryPower, power);
    StoreRefresh(block->channels[0].senderRefreshMs, gNowMs);
  }
  LinkResult Run(int blocks, bool refresh = false)
  {
    LinkResult r;
    for (int b = 0; b < blocks; ++b) {
      const std::vector<double>* in[2] = {&sine, &sine};
      r = receiver.Process(*block, in, (position % 40) * 480, 480);
      ++position;
      gNowMs += 10;
      if (refresh) StoreRefresh(block->channels[0].senderRefreshMs, gNowMs);
    }
    return r;
  }

  std::unique_ptr<LinkBlock> block = MakeBlock();
  Engine receiver{22};
  std::vector<double> sine = Sine(48000, 0.1, 1000.0);  // 1 kHz: whole periods in every 480-sample block
  size_t position = 0;
  double ownPower = 0.0;
};

TEST_F(GainLaw, ReachesSixtyThreePercentAfterOneTimeConstant)
{
  const LinkResult r = Run(5, true);
  EXPECT_NEAR(receiver.client.targetDb, 6.0, 1e-6);
  EXPECT_NEAR(r.gainDb, 6.0 * (1.0 - std::exp(-1.0)), 1e-3);
  EXPECT_FALSE(r.atRangeLimit);
  EXPECT_EQ(Load(block->channels[0].receiverId), 22);
  EXPECT_NEAR(Load(block->channels[0].receiverGainDb), r.gainDb, 1e-12);
}

TEST_F(GainLaw, RangeLimitsTheTarget)
{
  receiver.params.rangeDb = 4.0;
  const LinkResult r = Run(200, true);
  EXPECT_NEAR(receiver.client.targetDb, 4.0, 1e-9);
  EXPECT_NEAR(r.gainDb, 4.0, 1e-9);
  EXPECT_TRUE(r.atRangeLimit);
  // The output level follows: 4 dB above the input.
  EXPECT_NEAR(Lufs(r.outputPower) - Lufs(r.inputPower), 4.0, 0.05);
}

TEST_F(GainLaw, PausedSenderHoldsAndMatchOffReturnsToZero)
{
  Run(100, true);
  const double held = receiver.client.smoothedDb;
  EXPECT_NEAR(held, 6.0, 0.01);
  Run(100);  // no refresh: paused after 750 ms
  EXPECT_NEAR(receiver.client.smoothedDb, held, 1e-9);
  receiver.params.match = false;
  Run(100);
  EXPECT_NEAR(receiver.client.smoothedDb, 0.0, 1e-6);
}

TEST_F(GainLaw, SilentInputHoldsTheGain)
{
  Run(100, true);
  std::fill(sine.begin(), sine.end(), 0.0);
  Run(50, true);  // the momentary window is silent from here on
  const double held = receiver.client.targetDb;
  EXPECT_NE(held, 0.0);
  Run(300, true);
  EXPECT_EQ(receiver.client.targetDb, held);
  EXPECT_NEAR(receiver.client.smoothedDb, held, 1e-6);
}

TEST_F(GainLaw, NoSenderBringsTheGainBack)
{
  Run(100, true);
  Store(block->channels[0].senderId, int64_t{0});
  const LinkResult r = Run(100);
  EXPECT_NEAR(r.gainDb, 0.0, 1e-6);
}

TEST(LinkMatch, ChainThatAddsSixDecibelsIsMatchedToMinusSix)
{
  LinkPair pair;
  pair.receiver.client.autoChannel = 0;  // as pairing hands it over
  const std::vector<double> l = Noise(48000 * 4, 0.4, 1), r = Noise(48000 * 4, 0.4, 2);
  pair.Run(l, r, 3.0, 480, [](const std::vector<double>& out, int k, int) { return 2.0 * out[size_t(k)]; });
  EXPECT_NEAR(pair.receiver.last.gainDb, -20.0 * std::log10(2.0), 0.1);
  EXPECT_EQ(pair.receiver.last.channel, 0);
  EXPECT_TRUE(pair.receiver.last.audioLinked);
  EXPECT_NEAR(Lufs(pair.receiver.last.outputPower), Lufs(pair.sender.last.momentaryPower), 0.2);
  // The sender sees the receiver's correction.
  EXPECT_TRUE(ReceiverLinked(pair.block->channels[0], gNowMs));
  EXPECT_NEAR(Load(pair.block->channels[0].receiverGainDb), -6.02, 0.1);
}

TEST(LinkChainOff, OutputMovesToTheSenderWithin20MsAndBackAtOnce)
{
  LinkPair pair;
  pair.receiver.params.match = false;
  pair.receiver.params.linkChannel = 1;
  const std::vector<double> l = Noise(48000 * 3, 0.4, 1), r = Noise(48000 * 3, 0.4, 2);
  const auto chain = [](const std::vector<double>& out, int k, int) { return -0.5 * out[size_t(k)]; };
  pair.Run(l, r, 0.5, 480, chain);
  pair.receiver.params.chainOff = true;
  const size_t switchAt = pair.position;
  pair.Run(l, r, 0.03, 480, chain);
  ASSERT_TRUE(pair.receiver.last.audioLinked);
  // Samples from 960 after the switch on are the sender's input itself.
  const size_t last = pair.position - 1;
  ASSERT_GE(last, switchAt + 960);
  EXPECT_NEAR(pair.receiver.out[0][479], l[last], 1e-6);
  EXPECT_NEAR(pair.receiver.out[1][479], r[last], 1e-6);
  EXPECT_DOUBLE_EQ(pair.receiver.client.chainOffMix, 1.0);

  // The sender stops writing: the chain is heard again in the very next block.
  pair.senderRuns = false;
  pair.Run(l, r, 0.01, 480, chain);
  EXPECT_EQ(pair.receiver.client.chainOffMix, 0.0);
  EXPECT_NEAR(pair.receiver.out[0][0], -0.5 * pair.sender.out[0][0], 1e-12);
}

// The ring is written by whatever process holds the channel: a crashed or foreign writer's garbage never reaches
// the receiver's output, and the sender's good samples around it still do.
TEST(LinkChainOff, BadSamplesInTheSendersRingAreNotPassedOn)
{
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 5000.f};
  LinkPair pair;
  pair.receiver.params.match = false;
  pair.receiver.params.linkChannel = 1;
  pair.receiver.params.chainOff = true;
  const std::vector<double> l = Noise(48000, 0.4, 1), r = Noise(48000, 0.4, 2);
  pair.Run(l, r, 0.1, 480, kPass);
  ASSERT_DOUBLE_EQ(pair.receiver.client.chainOffMix, 1.0);

  // After each sender block, every other sample it wrote becomes garbage.
  LinkAudio& audio = pair.block->audio[0];
  const auto corrupt = [&](const std::vector<double>& out, int k, int c) {
    const int64_t w = audio.writePosition;
    if (k % 2 == 0) audio.samples[size_t(c) * kRingSize + size_t((w - 480 + k) & (kRingSize - 1))] = bad[(k / 2) % 6];
    return out[size_t(k)];
  };
  pair.Run(l, r, 0.05, 480, corrupt);
  ASSERT_TRUE(pair.receiver.last.audioLinked);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 480; ++k) {
      const double y = pair.receiver.out[c][size_t(k)];
      ASSERT_TRUE(std::isfinite(y) && std::abs(y) <= 1.0) << "channel " << c << " sample " << k << ": " << y;
      const double source = (c == 0 ? l : r)[pair.position - 480 + size_t(k)];
      EXPECT_NEAR(y, k % 2 == 0 ? 0.0 : source, 1e-6) << "channel " << c << " sample " << k;
    }
}

TEST(LinkChainOff, MonoOutputReadsOnlySenderChannelZero)
{
  LinkPair pair;
  pair.receiver.params.match = false;
  pair.receiver.params.linkChannel = 1;
  pair.receiver.params.chainOff = true;
  pair.receiver.numOutputs = 1;
  const std::vector<double> l = Noise(48000, 0.4, 1), r = Noise(48000, 0.4, 2);
  pair.Run(l, r, 0.2, 480, kPass);
  EXPECT_NEAR(pair.receiver.out[0][100], l[pair.position - 480 + 100], 1e-6);
}

TEST(LinkAudioLock, ChainLatencyShiftsTheSenderAudioRead)
{
  LinkPair pair;
  pair.receiver.params.match = false;
  pair.receiver.params.linkChannel = 1;
  pair.receiver.params.chainOff = true;
  pair.receiver.client.chainLatency = 300;
  const std::vector<double> l = Noise(48000, 0.4, 1), r = Noise(48000, 0.4, 2);
  pair.Run(l, r, 0.2, 480, kPass);
  EXPECT_NEAR(pair.receiver.out[0][479], l[pair.position - 1 - 300], 1e-6);
}

// Two senders of the same user on one channel: the first stops processing (its host paused it), the second takes
// the channel after five seconds. When the first runs again it must not write into the ring the receiver reads.
TEST(LinkTwoSenders, SenderThatLostItsChannelWritesNothingIntoTheNewOwnersRing)
{
  LinkPair pair;
  pair.sender.params.linkChannel = 1;
  pair.receiver.params.match = false;
  pair.receiver.params.linkChannel = 1;
  pair.receiver.params.chainOff = true;
  const std::vector<double> a = Sine(48000 * 4, 0.5), b = Noise(48000 * 4, 0.4, 7);
  pair.Run(a, a, 0.2, 480, kPass);
  ASSERT_EQ(Load(pair.block->channels[0].senderId), 11);

  pair.senderRuns = false;
  gNowMs += 6000;
  Engine other(33);
  other.params.linkChannel = 1;
  const std::vector<double>* otherIn[2] = {&b, &b};
  const std::vector<double>* first[2] = {&a, &a};
  size_t at = 0;
  const auto both = [&](int frames, bool firstRuns) {
    if (firstRuns) pair.sender.Process(*pair.block, first, pair.position, frames);
    other.Process(*pair.block, otherIn, at, frames);
    const std::vector<double>* chained[2] = {&other.out[0], &other.out[1]};
    pair.receiver.Process(*pair.block, chained, 0, frames);
    at += size_t(frames);
    pair.position += size_t(frames);
    gNowMs += frames * 1000 / 48000;
  };
  for (int i = 0; i < 20; ++i) both(480, false);
  ASSERT_EQ(Load(pair.block->channels[0].senderId), 33);
  const int64_t written = Load(pair.block->audio[0].writePosition);

  // The first sender's next block ends before its next publish would tell it the channel is gone.
  both(240, true);
  EXPECT_EQ(Load(pair.block->audio[0].senderId), 33);
  EXPECT_EQ(Load(pair.block->audio[0].writePosition), written + 240);
  EXPECT_TRUE(pair.sender.last.busy || !pair.sender.client.claimed);
  for (int i = 0; i < 10; ++i) both(480, true);
  EXPECT_TRUE(pair.sender.last.busy);
  ASSERT_TRUE(pair.receiver.last.audioLinked);
  for (int k = 0; k < 480; ++k)
    ASSERT_NEAR(pair.receiver.out[0][size_t(k)], b[at - 480 + size_t(k)], 1e-6) << "sample " << k;
}

// A sender in another process writes while a receiver copies: a copy the writer overwrote meanwhile is refused,
// however large the writer's blocks, and every copy taken holds the samples of its positions.
TEST(LinkAudioRing, CopiesOverwrittenWhileTheyWereReadAreRefused)
{
  auto block = MakeBlock();
  Engine writer(5);
  writer.params.linkChannel = 1;
  constexpr int kBlock = 12000;  // larger than the reader's distance from the writer, and not a divisor of the ring
  std::vector<double> x(kBlock);
  for (int k = 0; k < kBlock; ++k) x[size_t(k)] = (k + 1) / 16384.0;
  const std::vector<double>* in[2] = {&x, &x};
  writer.Process(*block, in, 0, kBlock);
  ASSERT_EQ(Load(block->audio[0].senderId), 5);

  std::atomic<bool> stop{false};
  std::thread writing([&] {
    while (!stop.load()) writer.Process(*block, in, 0, kBlock);
  });
  const LinkAudio& audio = block->audio[0];
  std::vector<float> copy(4096);
  int taken = 0, wrong = 0;
  for (int i = 0; i < 20000 && (taken < 200 || i < 2000); ++i) {
    const int64_t w = LoadWritePosition(audio);
    // Spans all over the readable stretch: the oldest are the next to be overwritten.
    const int64_t start = w - int64_t(copy.size()) - (int64_t(i) * 7919) % (kMaxRingLag - int64_t(copy.size()) + 1);
    if (!ReadSenderRing(audio, 0, start, int64_t(copy.size()), copy.data(), w)) continue;
    ++taken;
    for (size_t k = 0; k < copy.size(); ++k)
      if (copy[k] != float(x[size_t((start + int64_t(k)) % kBlock)])) {
        ++wrong;
        break;
      }
  }
  stop = true;
  writing.join();
  EXPECT_GT(taken, 0);
  EXPECT_EQ(wrong, 0) << "of " << taken << " copies taken";
}

}  // namespace
}  // namespace ferrowin::test
