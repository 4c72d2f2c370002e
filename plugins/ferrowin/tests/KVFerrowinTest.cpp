// The plug-in class: what the editor is shown, idle work, and two instances in one process matching loudness while
// their audio threads run next to the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <random>
#include <thread>

#include "KVFerrowin.h"
#include "NameToken.h"
#include "kit/clap/ClapAbiExtras.h"
#include "TestLinkName.h"
#include "platform/SharedMemory.h"

namespace ferrowin::test {
namespace {

// GoogleTest takes ownership of the environment, so nothing here may delete it. The registration
// runs during static initialization, before the tests start. The cast only recovers the derived
// type, since the call returns a plain Environment pointer.
TestLinkName* const gLinkName =
    static_cast<TestLinkName*>(::testing::AddGlobalTestEnvironment(new TestLinkName("plugin")));

// A plug-in together with the buffers and noise source a host would supply. Input comes from a
// seeded generator, so the same seed and block sizes give the same samples again.
struct Instance {
  KVFerrowin plug{iplug::InstanceInfo{}};
  std::vector<float> in[2], out[2];
  std::mt19937 rng;
  double amplitude;

  // The sample rate is fixed at 48 kHz, so the default block of 480 frames is 10 ms and stays
  // under the announced 512. Rate and connections are set before OnReset, and mode and track name
  // after it.
  Instance(double amp, unsigned seed, bool receive, const char* track = "") : rng(seed), amplitude(amp)
  {
    plug.SetSampleRateAndBlockSize(48000.0, 512);
    plug.SetChannelConnections(2, 2);
    plug.OnReset();
    Set(KVFerrowin::kMode, receive ? 1.0 : 0.0);
    plug.SetTrackInfo({track});
  }
  ~Instance() = default;
  // Takes the plain value, not a normalized one: 12.0 for the range is later read back as 12.0.
  void Set(int idx, double plain) { plug.GetParam(idx)->Set(plain); }
  void Process(int frames = 480)
  {
    std::uniform_real_distribution<float> u(float(-amplitude), float(amplitude));
    for (int c = 0; c < 2; ++c) {
      in[c].resize(size_t(frames));
      out[c].resize(size_t(frames));
      for (float& v : in[c]) v = u(rng);
    }
    // The pointers are taken only after both resizes, because a resize may move a vector's
    // storage.
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    plug.ProcessBuffers(ins, 2, outs, 2, frames);
  }
};

TEST(KVFerrowinConfig, IdentityParametersAndState)
{
  Instance i(0.1, 1, false);
  const iplug::Config& c = i.plug.GetConfig();
  EXPECT_EQ(c.pluginName, "KV Ferrowin");
  EXPECT_EQ(c.vendorVersion, 0x00010005);
  EXPECT_EQ(c.uniqueID, iplug::FourCC("Frwn"));
  EXPECT_EQ(c.channelIO, "1-1 1-2 2-2");
  EXPECT_EQ(i.plug.NParams(), 7);
  EXPECT_STREQ(i.plug.GetParam(KVFerrowin::kLinkChannel)->GetDisplay().c_str(), "Auto");
  EXPECT_FALSE(i.plug.GetParam(KVFerrowin::kRange)->GetCanAutomate());
  EXPECT_TRUE(i.plug.GetParam(KVFerrowin::kChain)->GetCanAutomate());
  EXPECT_NE(i.plug.InstanceId(), 0);

  // The state is the parameter block: seven little-endian doubles, nothing more.
  i.Set(KVFerrowin::kRange, 12.0);
  iplug::IByteChunk chunk;
  ASSERT_TRUE(i.plug.GetStateChunk(chunk));
  EXPECT_EQ(chunk.Size(), 7 * 8);
  Instance j(0.1, 2, false);
  ASSERT_TRUE(j.plug.SetStateChunk(chunk));
  EXPECT_EQ(j.plug.GetParam(KVFerrowin::kRange)->Value(), 12.0);

  // Cut short: refused, nothing changes. Values out of range or not numbers: clamped or the defaults.
  iplug::IByteChunk cut;
  // 20 bytes are two and a half doubles, so the cut falls inside the third value.
  cut.PutBytes(chunk.GetData(), 20);
  EXPECT_FALSE(j.plug.SetStateChunk(cut));
  EXPECT_EQ(j.plug.GetParam(KVFerrowin::kRange)->Value(), 12.0);
  iplug::IByteChunk odd;
  // Traced in order: mode 7 becomes 1, link channel 99 becomes 16, measure -3 becomes 0, the
  // response that is not a number becomes 0.05, and range 1e9 becomes 40. All seven are written,
  // so the chunk has its full length and gets past the refusal tested above.
  const double values[7] = {7.0, 99.0, -3.0, std::nan(""), 1e9, 0.2, -1.0};
  for (const double& v : values) odd.Put(&v);
  ASSERT_TRUE(j.plug.SetStateChunk(odd));
  EXPECT_EQ(j.plug.GetParam(KVFerrowin::kMode)->Value(), 1.0);
  EXPECT_EQ(j.plug.LinkChannelParam(), 16);
  EXPECT_EQ(j.plug.MeasureParam(), 0);
  EXPECT_EQ(j.plug.GetParam(KVFerrowin::kResponse)->Value(), 0.05);
  EXPECT_EQ(j.plug.GetParam(KVFerrowin::kRange)->Value(), 40.0);
}

TEST(KVFerrowinIdle, TrackNameBecomesTheToken)
{
  Instance named(0.1, 1, false, "Bass"), unnamed(0.1, 2, false);
  named.plug.RunIdle();
  unnamed.plug.RunIdle();
  // A literal instead of a call to NameToken, so a change to the hash itself fails here too.
  EXPECT_EQ(named.plug.GetNameToken(), 0xA8DF1CA38CA2FA04ull);
  EXPECT_EQ(unnamed.plug.GetNameToken(), 0u);
}

// A CLAP host is asked for the name itself, each time: a name that fills all 256 bytes without a terminating zero
// counts whole, and a rename needs no notice from the host.
TEST(KVFerrowinIdle, ClapHostIsAskedForTheWholeTrackName)
{
  struct Host : iplug::IHostBridge {
    void BeginEdit(int) override {}
    void PerformEdit(int, double) override {}
    void EndEdit(int) override {}
    void LatencyChanged() override {}
    const void* GetClapHost() const override { return &host; }

    std::string name;
    clap_host_t host{};
    // Captureless lambdas convert to the plain function pointers CLAP wants, so host_data is their
    // only way back to this object. A short name is copied without a terminating zero: "Bass"
    // writes four bytes, and the caller must have cleared the rest.
    const iplug::clapabi::HostTrackInfo trackInfo = {[](const clap_host_t* h, iplug::clapabi::TrackInfo* info) {
      const std::string& name = static_cast<const Host*>(h->host_data)->name;
      info->flags = iplug::clapabi::kTrackInfoHasName;
      std::memcpy(info->name, name.data(), std::min(name.size(), sizeof info->name));
      return true;
    }};
  } bridge;
  bridge.host.host_data = &bridge;
  bridge.host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
    return std::string(id) == iplug::clapabi::kExtTrackInfo ? &static_cast<const Host*>(h->host_data)->trackInfo
                                                            : nullptr;
  };

  KVFerrowin plug{iplug::InstanceInfo{}};
  // A different name by the other route: if it were used, the length and token checks below would
  // fail.
  plug.SetTrackInfo({"ignored by CLAP builds"});
  plug.SetHostBridge(&bridge);
  bridge.name = std::string(256, 'x');
  plug.UpdateNameToken();
  EXPECT_EQ(plug.HostTrackName().size(), 256u);
  EXPECT_EQ(plug.GetNameToken(), NameToken(std::string(256, 'x')));
  bridge.name = "Bass";
  plug.UpdateNameToken();
  EXPECT_EQ(plug.GetNameToken(), 0xA8DF1CA38CA2FA04ull);
  plug.SetHostBridge(nullptr);
}

TEST(KVFerrowinDisplay, FixedReceiverShowsItsChannelWithoutSender)
{
  Instance rx(0.1, 1, true);
  rx.Set(KVFerrowin::kLinkChannel, 5);
  for (int b = 0; b < 5; ++b) rx.Process();
  const DisplayState d = rx.plug.MakeDisplayState(NowMs());
  EXPECT_TRUE(d.receive);
  EXPECT_FALSE(d.autoMode);
  EXPECT_EQ(d.channelNumber, 5);
  // In these tests link state 0 is a receiver without a sender, 1 a working link and 3 a sender
  // that found no channel.
  EXPECT_EQ(d.linkState, 0);
  EXPECT_TRUE(std::isinf(d.sourceLufs));
  EXPECT_FALSE(d.hostOnly);
}

TEST(KVFerrowinDisplay, AutoSenderWithoutChannelShowsBusy)
{
  const LinkHold link;
  LinkBlock* block = link.Block();
  for (LinkChannel& ch : block->channels) {
    // Every channel gets a made-up owner with a fresh time before tx exists, so tx has none to
    // claim.
    Store(ch.senderId, int64_t{424242});
    StoreRefresh(ch.senderRefreshMs, NowMs());
  }
  Instance tx(0.1, 1, false);
  tx.Process();
  const DisplayState d = tx.plug.MakeDisplayState(NowMs());
  // No instance stands behind the made-up id whose destructor would free the channels, so the test
  // does it, once the display state is taken.
  ReleaseAllChannels(*block, 424242);
  EXPECT_EQ(d.linkState, 3);
  EXPECT_EQ(d.channelNumber, 0);
}

TEST(KVFerrowinDisplay, StoppedProcessingShowsNoLoudnessAfter750Ms)
{
  Instance tx(0.3, 1, false);
  tx.Set(KVFerrowin::kLinkChannel, 9);
  // 60 blocks are 600 ms of audio, enough to fill the 400 ms momentary window.
  for (int b = 0; b < 60; ++b) tx.Process();
  const int64_t now = NowMs();
  DisplayState d = tx.plug.MakeDisplayState(now);
  EXPECT_TRUE(std::isfinite(d.momentaryLufs));
  EXPECT_TRUE(std::isfinite(d.integratedLufs));
  EXPECT_EQ(d.channelNumber, 9);
  // The later time is passed in instead of slept through. The last block ran no later than now, so
  // its age is at least 750 ms. Integrated loudness must survive the pause.
  d = tx.plug.MakeDisplayState(now + 750);
  EXPECT_TRUE(std::isinf(d.momentaryLufs));
  EXPECT_TRUE(std::isinf(d.shortTermLufs));
  EXPECT_TRUE(std::isfinite(d.integratedLufs));
}

TEST(KVFerrowinIdle, FixedReceiverClearsPairing)
{
  Instance rx(0.1, 1, true, "Keys");
  rx.Set(KVFerrowin::kLinkChannel, 3);
  rx.plug.UpdateAutoPairing(NowMs());
  EXPECT_EQ(rx.plug.Pairing().pairedChannel, -1);
  EXPECT_EQ(rx.plug.Engine().autoChannel.load(), -1);
}

TEST(KVFerrowinLifetime, DestructorFreesTheChannelAtOnce)
{
  // This hold outlives tx, so the block can still be read after the destructor has run.
  const LinkHold link;
  LinkBlock* block = link.Block();
  int channel = -1;
  {
    Instance tx(0.1, 1, false);
    tx.Set(KVFerrowin::kLinkChannel, 12);
    tx.Process();
    // Channel numbers count from 1 and the array from 0, so channel 12 is index 11.
    channel = 11;
    EXPECT_EQ(Load(block->channels[channel].senderId), tx.plug.InstanceId());
  }
  EXPECT_EQ(Load(block->channels[channel].senderId), 0);
}

// A sender and a receiver on Auto on tracks of the same name, each processing on its own thread while this thread
// runs their idle work; the receiver brings its 12 dB quieter input up to the sender's loudness. Meanwhile garbage
// lands in the channels nobody uses.
TEST(KVFerrowinTwoInstances, PairByNameAndMatchWhileThreadsRun)
{
  // Amplitudes 0.4 and 0.1 differ by 20 log10(4), about 12.04 dB, which is the gain expected
  // below.
  Instance tx(0.4, 1, false, "Lead Vox"), rx(0.1, 2, true, "Lead Vox");
  std::atomic<bool> stop{false};
  std::atomic<int> rxBlocks{0};
  const auto run = [&stop](Instance& i, std::atomic<int>* count) {
    while (!stop.load()) {
      i.Process();
      if (count) count->fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  };
  const LinkHold link;
  LinkBlock* block = link.Block();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // std::ref is needed because std::thread copies its arguments. Both threads must be joined
  // before tx and rx go out of scope.
  std::thread sender(run, std::ref(tx), nullptr);
  // The receiver starts once the sender holds its channel.
  while (Load(block->channels[0].senderId) != tx.plug.InstanceId() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread receiver(run, std::ref(rx), &rxBlocks);

  std::mt19937_64 rng(3);
  bool matched = false;
  while (!matched && std::chrono::steady_clock::now() < deadline) {
    tx.plug.RunIdle();
    rx.plug.RunIdle();
    for (int k = 0; k < 64; ++k) {
      // Indices 4 to 15 only: the sender on Auto holds index 0, which must stay intact.
      const int c = 4 + int(rng() % 12);
      auto* words = reinterpret_cast<uint64_t*>(&block->channels[c]);
      Store(words[rng() % (sizeof(LinkChannel) / 8)], uint64_t(rng()));
    }
    const DisplayState d = rx.plug.MakeDisplayState(NowMs());
    // 300 blocks are 3 s of audio, so a gain that merely passes 12 dB early does not count. While
    // both loudness values are still infinite their difference is not a number, the comparison is
    // false and the loop goes on.
    matched = rx.plug.Pairing().pairingKind == 1 && rxBlocks.load() > 300 && std::abs(d.gainDb - 12.0) < 0.5 &&
              std::abs(d.outputLufs - d.sourceLufs) < 1.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop = true;
  // Both joins come before smoothedDb is read directly, so no audio thread is writing it then.
  sender.join();
  receiver.join();
  EXPECT_TRUE(matched) << "gain " << rx.plug.Engine().smoothedDb << " pairing " << rx.plug.Pairing().pairingKind;
  const DisplayState d = rx.plug.MakeDisplayState(NowMs());
  EXPECT_EQ(d.pairing, 1);
  EXPECT_EQ(d.linkState, 1);
  EXPECT_NEAR(d.outputLufs, d.sourceLufs, 1.0);
  // The receiver's gain reaches the sender's display through the shared block.
  const DisplayState s = tx.plug.MakeDisplayState(NowMs());
  EXPECT_EQ(s.linkState, 1);
  EXPECT_NEAR(s.receiverGainDb, 12.0, 0.5);
}

}  // namespace
}  // namespace ferrowin::test
