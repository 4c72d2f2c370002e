// The link block: layout, ownership by compare-and-swap, liveness, the audio span rule, ids and name tokens, and
// garbage from a crashed or foreign process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "AutoPairing.h"
#include "ChainLatency.h"
#include "EngineHarness.h"
#include "NameToken.h"
#include "platform/SharedMemory.h"

namespace ferrowin::test {
namespace {

TEST(LinkBlockLayout, RecordsSitAtTheirOffsets)
{
  auto block = MakeBlock();
  const auto* base = reinterpret_cast<const char*>(block.get());
  // Processes map the same bytes, so these offsets are a contract between them. A channel record
  // takes 0x4A0 bytes and sixteen take 0x4A00, where the audio records begin. Each of those is a
  // 0x18 header plus two rings of 65,536 floats, 0x80018 in all. The total is 18,944 + 16 *
  // 524,312 = 8,407,936 bytes.
  EXPECT_EQ(reinterpret_cast<const char*>(&block->channels[5]) - base, 5 * 0x4A0);
  EXPECT_EQ(reinterpret_cast<const char*>(&block->channels[15].receiverGainDb) - base, 15 * 0x4A0 + 0x50);
  EXPECT_EQ(reinterpret_cast<const char*>(&block->audio[3]) - base, 0x4A00 + 3 * 0x80018);
  EXPECT_EQ(reinterpret_cast<const char*>(&block->audio[15].samples[65536]) - base,
            0x4A00 + 15 * 0x80018 + 0x18 + 65536 * 4);
  EXPECT_EQ(sizeof(LinkBlock), 8407936u);
}

TEST(LinkOwnership, CrashedSenderIsReplacedOnlyAfterFiveSeconds)
{
  auto block = MakeBlock();
  LinkChannel& ch = block->channels[0];
  Store(ch.senderId, int64_t{99});
  StoreRefresh(ch.senderRefreshMs, int64_t{1000});
  Store(ch.historyCount, int64_t{500});
  // Age 4999 ms is refused and leaves the old id in place, while age 5000 ms is accepted.
  EXPECT_FALSE(ClaimChannel(ch, 7, 1000 + 4999));
  EXPECT_EQ(Load(ch.senderId), 99);
  EXPECT_TRUE(ClaimChannel(ch, 7, 1000 + 5000));
  EXPECT_EQ(Load(ch.senderId), 7);
  // The new owner starts at zero, so the 500 entries of the old one are not taken for its own.
  EXPECT_EQ(Load(ch.historyCount), 0);
}

TEST(LinkOwnership, ReleaseClearsOwnFieldsAndKeepsGenerationAndHistory)
{
  auto block = MakeBlock();
  LinkChannel& ch = block->channels[0];
  ASSERT_TRUE(ClaimChannel(ch, 7, 1000));
  StoreRefresh(ch.senderRefreshMs, int64_t{1000});
  Store(ch.momentaryPower, 0.5);
  Store(ch.generation, int64_t{4});
  Store(ch.history[0], -12.f);
  Store(ch.historyCount, int64_t{1});
  Store(ch.nameToken, uint64_t{42});
  Store(ch.receiverId, int64_t{8});
  Store(ch.receiverRefreshMs, int64_t{1000});

  // The id decides which side is released: 8 matches only the receiver field and 7 only the sender
  // field.
  ReleaseChannel(ch, 8);  // a receiver leaves: only its own fields go
  EXPECT_EQ(Load(ch.senderId), 7);
  EXPECT_EQ(Load(ch.receiverId), 0);
  EXPECT_EQ(Load(ch.receiverRefreshMs), 0);

  ReleaseChannel(ch, 99);  // not the owner: nothing changes
  EXPECT_EQ(Load(ch.senderId), 7);

  ReleaseChannel(ch, 7);
  EXPECT_EQ(Load(ch.senderId), 0);
  EXPECT_EQ(Load(ch.senderRefreshMs), 0);
  EXPECT_EQ(Load(ch.momentaryPower), 0.0);
  EXPECT_EQ(Load(ch.nameToken), 0u);
  EXPECT_EQ(Load(ch.historyCount), 0);
  // The generation is kept, so the next owner counts on from 4. The old value in history[0] may
  // stay because a count of 0 says that no entry is valid.
  EXPECT_EQ(Load(ch.generation), 4);
  EXPECT_EQ(Load(ch.history[0]), -12.f);
}

TEST(LinkOwnership, TwoAutoSendersEndOnDifferentChannels)
{
  auto block = MakeBlock();
  Engine a(1), b(2);
  const std::vector<double> x = Noise(4800, 0.3, 1);
  const std::vector<double>* in[2] = {&x, &x};
  // Blocks of 480 samples finish a meter block each time, which is when an engine publishes.
  // Because a runs first in every pass, it gets index 0 and b finds that taken.
  for (size_t p = 0; p + 480 <= 4800; p += 480) {
    a.Process(*block, in, p, 480);
    b.Process(*block, in, p, 480);
  }
  EXPECT_EQ(a.last.channel, 0);
  EXPECT_EQ(b.last.channel, 1);
  EXPECT_FALSE(b.last.busy);
}

TEST(LinkOwnership, AllChannelsTakenLeavesAnAutoSenderBusy)
{
  auto block = MakeBlock();
  for (LinkChannel& ch : block->channels) {
    Store(ch.senderId, int64_t{99});
    StoreRefresh(ch.senderRefreshMs, gNowMs);
  }
  Engine e(5);
  const std::vector<double> x = Noise(480, 0.3, 1);
  const std::vector<double>* in[2] = {&x, &x};
  const LinkResult r = e.Process(*block, in, 0, 480);
  EXPECT_TRUE(r.busy);
  // A sender on Auto has no channel to report, hence -1. A refused sender on a fixed channel
  // reports that channel's index instead.
  EXPECT_EQ(r.channel, -1);
}

TEST(LinkLiveness, SenderAndReceiverAgeRules)
{
  LinkChannel ch{};
  Store(ch.senderId, int64_t{3});
  StoreRefresh(ch.senderRefreshMs, int64_t{10'000});
  // Two limits apply to the same time stamp. Up to 749 ms the sender is live; from 750 ms it
  // counts as paused but still keeps others out until 5000 ms. The snapshot at age 1000 ms falls
  // between the two: present, but not alive.
  EXPECT_TRUE(SenderLive(ch, 10'749));
  EXPECT_FALSE(SenderLive(ch, 10'750));
  EXPECT_TRUE(ChannelTaken(ch, 4, 14'999));
  EXPECT_FALSE(ChannelTaken(ch, 3, 11'000)) << "never taken for its owner";
  const ChannelSnapshot s = ReadChannelSnapshot(ch, 11'000);
  EXPECT_TRUE(s.present);
  EXPECT_FALSE(s.alive);
  EXPECT_EQ(s.age, 1000);
  Store(ch.receiverId, int64_t{9});
  Store(ch.receiverRefreshMs, int64_t{10'000});
  EXPECT_TRUE(ReceiverLinked(ch, 10'500));
  EXPECT_FALSE(ReceiverLinked(ch, 10'750));
}

TEST(LinkLiveness, TimesFromGarbageNeverKeepARecordAlive)
{
  LinkChannel ch{};
  Store(ch.senderId, int64_t{3});
  // The smallest value would overflow a plain signed subtraction from the current time. The
  // largest lies in the future and gives a negative age, which a bare "less than 750" check would
  // take for fresh.
  for (int64_t t : {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), int64_t{-1}}) {
    StoreRefresh(ch.senderRefreshMs, t);
    EXPECT_FALSE(SenderLive(ch, gNowMs)) << t;
    EXPECT_FALSE(ChannelTaken(ch, 4, gNowMs)) << t;
  }
}

TEST(LinkAudioSpan, ReaderKeepsAwayFromTheWriter)
{
  struct Case {
    int64_t write, start, count;
    bool readable;
  };
  // The limit of 61,440 leaves 4,096 samples of the 65,536 in the ring as distance from the
  // writer, who overwrites the oldest first. A span must also end at or before the write position:
  // 99,600 + 400 is accepted and 99,601 + 400 is not. The rows near the largest integer check that
  // the arithmetic does not overflow.
  const Case cases[] = {
      {100'000, 100'000 - 61'440, 480, true},   // 61,440 behind: accepted
      {100'000, 100'000 - 61'441, 480, false},  // 61,441 behind: refused
      {100'000, 99'600, 400, true},             // ends at the write position
      {100'000, 99'601, 400, false},            // not written yet
      {100, -1, 10, false},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max() - 10, 10, true},
      {-5, 0, 1, false},
      {100'000, 0, 70'000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpanReadable(c.write, c.start, c.count), c.readable) << c.write << " " << c.start << " " << c.count;

  auto block = MakeBlock();
  float out[4] = {};
  block->audio[0].samples[3] = 7.f;
  // The write position is one past the newest sample, so position 65,539 is the last one readable.
  StoreWritePosition(block->audio[0], int64_t{65536 + 4});
  EXPECT_TRUE(ReadSenderRing(block->audio[0], 0, 65536 + 3, 1, out, 65536 + 4));  // wraps to index 3
  EXPECT_EQ(out[0], 7.f);
  // The span itself is valid for a write position of 10, so only the channel index can cause the
  // refusal.
  EXPECT_FALSE(ReadSenderRing(block->audio[0], 2, 0, 1, out, 10)) << "no third channel";
}

// A block under the name that another user (or anything foreign) holds is not used: the process works alone.
TEST(LinkOpening, ForeignObjectGivesTheProcessBlock)
{
  const std::string name = "KVFerrowin.test.foreign." + std::to_string(getpid());
  // O_EXCL makes sure the object is made here and not left from elsewhere. The umask may strip
  // bits from the mode given, so fchmod sets it again. With the size right as well, a wrong size
  // cannot be why the block is refused.
  const int fd = shm_open(kv::platform::SharedMemoryObjectName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  fchmod(fd, 0644);
  ASSERT_EQ(ftruncate(fd, off_t(sizeof(LinkBlock))), 0);
  close(fd);
  setenv("KV_FERROWIN_LINK_NAME", name.c_str(), 1);
  const LinkHandle foreign = OpenLinkBlock();
  // With the foreign object gone, the second open can create its own under the same name. All
  // clean-up comes before the assertions, because a failed ASSERT returns at once and would leave
  // the variable and the object behind.
  kv::platform::RemoveSharedMemory(name);
  const LinkHandle own = OpenLinkBlock();
  unsetenv("KV_FERROWIN_LINK_NAME");
  // Only a shared block is a mapping to close. The foreign handle points to the process block,
  // which is still read below.
  if (own.shared) kv::platform::CloseSharedMemory(own.block);
  kv::platform::RemoveSharedMemory(name);
  ASSERT_NE(foreign.block, nullptr);
  EXPECT_FALSE(foreign.shared);
  EXPECT_EQ(Load(foreign.block->channels[0].senderId), 0);
  EXPECT_TRUE(own.shared);
  EXPECT_STREQ(LinkName(), "Local\\KVFerrowin.link.v1");
}

// The instances of a process share one hold on the named block; it stays while any holds it and goes with the last.
TEST(LinkOpening, TheLastHoldLetsGoOfTheNamedBlock)
{
  const std::string name = "KVFerrowin.test.holds." + std::to_string(getpid());
  const auto exists = [&name] {
    // Opened without O_CREAT, so the probe never creates what it looks for.
    const int fd = shm_open(kv::platform::SharedMemoryObjectName(name).c_str(), O_RDONLY, 0);
    if (fd >= 0) close(fd);
    return fd >= 0;
  };
  setenv("KV_FERROWIN_LINK_NAME", name.c_str(), 1);
  {
    // Held by pointer so that the first hold can go while the second remains.
    auto first = std::make_unique<LinkHold>();
    ASSERT_TRUE(first->Shared());
    const LinkHold second;
    EXPECT_EQ(second.Block(), first->Block());
    first.reset();
    EXPECT_TRUE(exists());
  }
  EXPECT_FALSE(exists());
  unsetenv("KV_FERROWIN_LINK_NAME");
  // Matters only if the check above failed; otherwise the name is already gone.
  kv::platform::RemoveSharedMemory(name);
}

TEST(LinkIds, InstanceIdsDifferAndAreNeverZero)
{
  std::set<int64_t> ids;
  for (int i = 0; i < 1000; ++i) {
    const int64_t id = MakeInstanceId();
    // Zero marks a channel without an owner, so it can't serve as an id.
    EXPECT_NE(id, 0);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}

TEST(LinkIds, NameTokens)
{
  EXPECT_EQ(NameToken("Bass"), 0xA8DF1CA38CA2FA04ull);
  // Zero is also what a released channel holds as its token, so an empty name looks like no name.
  EXPECT_EQ(NameToken(""), 0u);
  EXPECT_NE(NameToken("Bass 2"), NameToken("Bass"));
  EXPECT_EQ(NameToken("K\xC3\xB6rper"), NameToken("K\xC3\xB6rper"));
}

TEST(LinkLoudness, MeanSquareToLufs)
{
  // A mean square of 1.0 has a logarithm of zero, which leaves just the -0.691 offset of the
  // loudness formula.
  EXPECT_NEAR(MeanSquareToLufs(1.0), -0.691, 1e-12);
  EXPECT_TRUE(std::isinf(MeanSquareToLufs(0.0)));
  // The result must be infinite: passing the NaN through would fail, since isinf is false for it.
  EXPECT_TRUE(std::isinf(MeanSquareToLufs(std::nan(""))));
}

// Whatever a crashed or foreign process leaves in the block, the engines, pairing and latency estimation keep to
// their own memory (run under AddressSanitizer and UBSan in CI).
TEST(LinkGarbage, RandomBytesNeverMakeAnInstanceTouchForeignMemory)
{
  LinkPair pair;
  LinkBlock* block = pair.block.get();
  std::mt19937_64 rng(7);
  const auto scramble = [&] {
    auto* bytes = reinterpret_cast<uint64_t*>(block);
    // Steps of 1 to 61 words, about 31 on average, change some 34,000 words per round and leave
    // old values between them. The fixed seed makes a failing round repeatable.
    for (size_t i = 0; i < sizeof(LinkBlock) / 8; i += 1 + rng() % 61) bytes[i] = rng();
    // Ids and times that look plausible, so the readers get past the first checks.
    for (int c = 0; c < kNumChannels; ++c) {
      if (rng() % 2) Store(block->channels[c].senderId, int64_t(rng() % 3));
      // Ages run from 0 to 999 ms, on both sides of the 750 ms limit.
      if (rng() % 2) StoreRefresh(block->channels[c].senderRefreshMs, gNowMs - int64_t(rng() % 1000));
      if (rng() % 2) Store(block->audio[c].senderId, Load(block->channels[c].senderId));
      if (rng() % 2) Store(block->audio[c].sampleRate, int32_t{48000});
      // Counts run from -100 to 499, so negative ones occur too.
      if (rng() % 3 == 0) Store(block->channels[c].historyCount, int64_t(rng() % 600) - 100);
    }
  };
  pair.receiver.client.chainLatency = 100;
  const std::vector<double> l = Noise(48000 * 4, 0.4, 1);
  AutoPairing pairing;
  ChainLatency latency;
  float own[kHistorySize];
  for (int round = 0; round < 30; ++round) {
    scramble();
    // Both settings run through 0 to 16, but 7 steps at a time for the sender, so the two agree
    // only in rounds 0 and 17.
    pair.receiver.params.linkChannel = round % 17;
    pair.receiver.params.chainOff = round % 2 == 0;
    pair.receiver.params.measure = round % 3;
    pair.sender.params.linkChannel = (round * 7) % 17;
    // Values from -2 to 17 go past both ends of the valid indices 0 to 15.
    pair.receiver.client.autoChannel = int32_t(rng() % 20) - 2;
    // Block sizes cycle through 480, 517, 554, 591 and 628, so the ends of meter blocks fall at
    // changing places within them.
    pair.Run(l, l, 0.1, 480 + 37 * (round % 5), [](const std::vector<double>& o, int k, int) { return o[size_t(k)]; });
    // Starts the noise again before less than one second of it is left, so Run does not read past
    // its end.
    if (pair.position > l.size() - 48000) pair.position = 0;
    for (int i = 0; i < kHistorySize; ++i) own[i] = float(int(rng() % 80) - 70);
    pairing.Update(*pair.block, 22, rng() % 3, own, int(rng() % 257), gNowMs);
    latency.Update(*pair.block, int(rng() % 16), pair.receiver.client);
    // The sanitizers catch stray memory access; these checks catch garbage that gets into the gain
    // or the output as a number.
    EXPECT_TRUE(std::isfinite(pair.receiver.client.gain));
    for (double v : pair.receiver.out[0]) ASSERT_TRUE(std::isfinite(v));
  }
}

}  // namespace
}  // namespace ferrowin::test
