// Automatic pairing by track name and loudness history, and the chain-latency estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "AutoPairing.h"
#include "ChainLatency.h"
#include "EngineHarness.h"

namespace ferrowin::test {
namespace {

constexpr int64_t kNow = 5'000'000;

// A loudness history that moves like music: a few LU up and down.
std::vector<float> History(int n, unsigned seed, int shift = 0)
{
  std::mt19937 rng(seed);
  std::vector<float> v(size_t(n + 64));
  double level = -20.0;
  for (float& x : v) {
    level += std::normal_distribution<double>(0.0, 1.5)(rng);
    level = std::clamp(level, -35.0, -8.0);
    x = float(level);
  }
  return std::vector<float>(v.begin() + 32 - shift, v.begin() + 32 - shift + n);
}

class Pairing : public ::testing::Test {
protected:
  // Writes a channel as a running sender would leave it, with a refresh 10 ms before the time
  // Update gets. An empty history leaves the count at 0, so such a sender can be paired by its
  // token alone.
  void AddSender(int channel, int64_t id, uint64_t token, const std::vector<float>& history)
  {
    LinkChannel& ch = block->channels[channel];
    Store(ch.senderId, id);
    StoreRefresh(ch.senderRefreshMs, kNow - 10);
    Store(ch.nameToken, token);
    for (size_t i = 0; i < history.size(); ++i) Store(ch.history[i % kHistorySize], history[i]);
    Store(ch.historyCount, int64_t(history.size()));
  }
  // The default token 0 stands for no name: senders added with token 0 must not pair by name with
  // a receiver that also has 0.
  int Update(const std::vector<float>& own, uint64_t token = 0)
  {
    return pairing.Update(*block, 1, token, own.data(), int(own.size()), kNow);
  }

  std::unique_ptr<LinkBlock> block = MakeBlock();
  AutoPairing pairing;
};

TEST_F(Pairing, SameTrackNamePairsAtOnceWithoutHistory)
{
  AddSender(4, 50, 0xBEEF, {});
  AddSender(6, 60, 0xCAFE, {});
  EXPECT_EQ(Update({}, 0xBEEF), 4);
  EXPECT_EQ(pairing.pairingKind, 1);
  EXPECT_EQ(pairing.pairedSenderId, 50);
}

TEST_F(Pairing, TwoSendersWithTheNameAreToldApartBySignal)
{
  const std::vector<float> followed = History(230, 1), other = History(230, 2);
  AddSender(2, 50, 0xBEEF, other);
  AddSender(9, 60, 0xBEEF, followed);
  // The receiver's own history trails the sender by 70 ms.
  std::vector<float> own(followed.begin(), followed.end() - 7);
  // Seven filler values put own[i] at followed[i - 7] and keep the length at 230. One entry is 10
  // ms, so the score above 0.99 needs a comparison that allows for the lag.
  own.insert(own.begin(), 7, -20.f);
  EXPECT_EQ(Update(own, 0xBEEF), 9);
  EXPECT_EQ(pairing.pairingKind, 2);
  EXPECT_GT(pairing.pairedScore, 0.99);
}

TEST_F(Pairing, ShortFlatOrQuietHistoriesDoNotPair)
{
  AddSender(2, 50, 0, History(230, 1));
  // 199 entries are one short of the 200 that make 2 s.
  EXPECT_EQ(Update(History(199, 1)), -1) << "less than 2 s";
  EXPECT_EQ(Update(std::vector<float>(230, -20.f)), -1) << "flat";
  EXPECT_EQ(Update(std::vector<float>(230, -80.f)), -1) << "silent";
  EXPECT_FALSE(IsUsableHistory(std::vector<float>(200, -65.f).data(), 200));
  // A flat history has no variance to divide by, so the correlation has to come out as exactly 0,
  // not as NaN.
  EXPECT_EQ(HistoryCorrelation(std::vector<float>(200, -20.f).data(), History(200, 3).data(), 200), 0.0);
}

TEST_F(Pairing, RemovedSenderEndsThePairing)
{
  AddSender(4, 50, 0xBEEF, {});
  ASSERT_EQ(Update({}, 0xBEEF), 4);
  ReleaseChannel(block->channels[4], 50);
  // The time has not moved since the pairing, so it is the release that ends it and not an aged
  // refresh.
  EXPECT_EQ(Update({}, 0xBEEF), -1);
  EXPECT_EQ(pairing.pairingKind, 0);
}

TEST_F(Pairing, ChallengerTakesOverOnlyAfterThreeWinsInARow)
{
  const std::vector<float> a = History(230, 1), b = History(230, 2);
  AddSender(1, 50, 0, a);
  AddSender(3, 60, 0, b);
  // The newest 200 of 230 entries: just long enough to be usable, and ending at the same moment as
  // the sender's history.
  const std::vector<float> ownA(a.begin() + 30, a.end());
  ASSERT_EQ(Update(ownA), 1);
  const std::vector<float> ownB(b.begin() + 30, b.end());
  EXPECT_EQ(Update(ownB), 1);
  EXPECT_EQ(pairing.challenger, 3);
  EXPECT_EQ(Update(ownB), 1);
  EXPECT_EQ(Update(ownB), 3);
  EXPECT_EQ(pairing.pairedSenderId, 60);
}

// A chain that delays the audio by `delay` samples.
struct DelayChain {
  int delay;
  std::deque<double> line[2];
  double operator()(const std::vector<double>& out, int k, int c)
  {
    auto& d = line[c];
    if (d.empty()) d.assign(size_t(delay), 0.0);
    d.push_back(out[size_t(k)]);
    const double v = d.front();
    d.pop_front();
    return v;
  }
};

class Latency : public ::testing::Test {
protected:
  Latency()
  {
    // Channel number 1 is index 0 in the block, the index Step passes to Update.
    pair.receiver.params.linkChannel = 1;
    pair.receiver.params.match = false;
  }
  int Step(DelayChain& chain, double seconds)
  {
    // Run takes the chain by value; without std::ref the queues would fill in a copy and each step
    // would start again from silence. The steps of a test share the 10 s of signal, as Run stops
    // at its end.
    pair.Run(signal, signal, seconds, 480, std::ref(chain));
    return latency.Update(*pair.block, 0, pair.receiver.client);
  }
  LinkPair pair;
  ChainLatency latency;
  std::vector<double> signal = Noise(48000 * 10, 0.4, 5);
};

TEST_F(Latency, FindsTheChainDelayAndAcceptsItOnTheSecondAgreeingEstimate)
{
  DelayChain chain{1500, {}};
  EXPECT_EQ(Step(chain, 1.2), 0);
  EXPECT_EQ(latency.candidateLatency, 1500);
  EXPECT_EQ(Step(chain, 0.5), 1500);
  EXPECT_TRUE(latency.confirmed);
}

TEST_F(Latency, SmallWobbleIsIgnoredAndANewValueNeedsTwoEstimates)
{
  DelayChain first{1500, {}};
  Step(first, 1.2);
  ASSERT_EQ(Step(first, 0.5), 1500);
  DelayChain wobble{1506, {}};
  EXPECT_EQ(Step(wobble, 1.2), 1500);
  DelayChain moved{1600, {}};
  // One estimate of 1600 leaves the accepted 1500 in place; the second one in agreement replaces
  // it.
  EXPECT_EQ(Step(moved, 1.2), 1500);
  EXPECT_EQ(Step(moved, 0.5), 1600);
}

TEST_F(Latency, NothingIsEstimatedWithoutChannelOrAudio)
{
  DelayChain chain{1500, {}};
  // As much audio as gives a candidate in the first latency test, so the zeros below come from the
  // channel index.
  pair.Run(signal, signal, 1.2, 480, std::ref(chain));
  EXPECT_EQ(latency.Update(*pair.block, -1, pair.receiver.client), 0);
  EXPECT_EQ(latency.Update(*pair.block, 5, pair.receiver.client), 0) << "no audio on that channel";
  EXPECT_EQ(latency.candidateLatency, -1);
}

}  // namespace
}  // namespace ferrowin::test
