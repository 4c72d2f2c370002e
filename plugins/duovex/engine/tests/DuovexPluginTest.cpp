// The plug-in object: configuration, state queued by a restore and applied on the idle tick, the rate taken on the
// idle tick, and restores from a host thread while the idle timer runs.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Duovex.h"
#include "StateChunk.h"

namespace {

iplug::IByteChunk ChunkWith(const std::string& text)
{
  iplug::IByteChunk c;
  kelvara::WriteStateChunk(c, text);
  return c;
}

TEST(DuovexPlugin, Configuration)
{
  const iplug::Config c = KVDuovex::MakeConfig();
  EXPECT_EQ(c.nParams, 0);
  EXPECT_EQ(c.vendorVersion, 65794);
  EXPECT_EQ(c.uniqueID, iplug::FourCC("Dvex"));
  EXPECT_EQ(c.mfrID, iplug::FourCC("Kelv"));
  EXPECT_EQ(c.latency, 0);
  EXPECT_TRUE(c.stateChunks);
  EXPECT_EQ(c.pluginName, "KV Duovex");
  KVDuovex plug{iplug::InstanceInfo{}};
  EXPECT_TRUE(plug.LiveInput());
  EXPECT_TRUE(plug.Engine().liveInput);
}

TEST(DuovexPlugin, RestoredStateAppliesOnTheIdleTick)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  const iplug::IByteChunk chunk = ChunkWith("kelvara-duovex-preset 1\ntrim=-6 0\npreset=/p/x.dvpreset\n");
  ASSERT_EQ(plug.SetStateChunk(chunk), true);
  EXPECT_EQ(plug.Engine().trimA, 0.0);  // never inside the restore

  iplug::IByteChunk saved;  // saving before the tick gives the queued state back
  ASSERT_TRUE(plug.GetStateChunk(saved));
  EXPECT_EQ(saved, chunk);

  plug.RunIdle();
  EXPECT_EQ(plug.Engine().trimA, -6.0);
  EXPECT_EQ(plug.Presets().CurrentPresetName(), "x");

  iplug::IByteChunk garbage = ChunkWith("not a preset");
  EXPECT_TRUE(plug.SetStateChunk(garbage));  // a well-formed chunk whose text the store refuses on the tick
  plug.RunIdle();
  EXPECT_EQ(plug.Engine().trimA, -6.0);

  iplug::IByteChunk version3;
  const int32_t words[2] = {3, 0};
  version3.PutBytes(words, 8);
  EXPECT_FALSE(plug.SetStateChunk(version3));
  plug.RunIdle();
  EXPECT_EQ(plug.Engine().trimA, -6.0);
}

TEST(DuovexPlugin, ResetRateReachesTheEngineOnTheNextTick)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  plug.SetSampleRateAndBlockSize(44100.0, 512);
  plug.OnReset();
  EXPECT_EQ(plug.EngineSampleRate(), 48000.0);
  plug.RunIdle();
  EXPECT_EQ(plug.EngineSampleRate(), 44100.0);
}

TEST(DuovexPlugin, HostThreadRestoresWhileTheIdleTimerRuns)
{
  KVDuovex plug{iplug::InstanceInfo{}};
  const iplug::IByteChunk chunk = ChunkWith("kelvara-duovex-preset 1\ntrim=-3 2\n");
  std::thread host([&] {
    for (int i = 0; i < 200; ++i) {
      plug.SetStateChunk(chunk, false);
      iplug::IByteChunk saved;
      plug.GetStateChunk(saved);
    }
  });
  for (int i = 0; i < 200; ++i) plug.RunIdle();
  host.join();
  plug.RunIdle();
  EXPECT_EQ(plug.Engine().trimA, -3.0);
  EXPECT_EQ(plug.Engine().trimB, 2.0);
}

}  // namespace
