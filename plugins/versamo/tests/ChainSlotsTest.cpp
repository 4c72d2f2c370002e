// Slot operations: loading, missing slots, swapping, copying, restoring entries, and the latency follow-up.
#include <gtest/gtest.h>

#include <vector>

#include "ChainEngine.h"
#include "FakePlugin.h"

namespace pc {
namespace {

using test::FakeLoader;
using test::FakePlugin;
using test::Ref;

// Works on the engine's slots through loading, swapping, copying, restoring and clearing, without
// processing audio, and checks the outcome with GetSlotInfo, CollectEntries and the fake plug-ins
// themselves. The engine's loader is built on the shared FakeLoader, which therefore has to be
// declared first. SetUp records each slot-change callback in order, and Fake reaches the plug-in
// behind a slot, so tests can see both what the engine reports and what the plug-in received.
class SlotsTest : public ::testing::Test {
protected:
  std::shared_ptr<FakeLoader> fakes = std::make_shared<FakeLoader>();
  ChainEngine engine{test::MakeLoader(fakes)};
  std::vector<std::pair<int, int>> changing;

  void SetUp() override
  {
    engine.onSlotChanging = [this](int chain, int slot) { changing.emplace_back(chain, slot); };
  }
  std::shared_ptr<FakePlugin> Fake(int chain, int slot)
  {
    // The cast is unchecked and relies on the engine's loader making fakes only. The returned
    // pointer shares ownership and keeps the plug-in alive while it is held.
    return std::static_pointer_cast<FakePlugin>(engine.GetSlotPlugin(chain, slot));
  }
};

TEST_F(SlotsTest, LoadingActivatesWithDefaultsBeforePrepareAndTakesThePluginsOwnNames)
{
  EXPECT_EQ(engine.LoadPlugin(2, 3, Ref("gain1"), nullptr, true), "");
  auto fake = Fake(2, 3);
  ASSERT_TRUE(fake);
  // Without a Prepare the engine activates at its defaults, 44100 Hz and blocks of 512.
  EXPECT_EQ(fake->lastRate, 44100.0);
  EXPECT_EQ(fake->lastBlock, 512);
  const SlotInfo info = engine.GetSlotInfo(2, 3);
  EXPECT_TRUE(info.loaded);
  EXPECT_TRUE(info.bypass);
  // The reference is updated with the names the loaded plug-in reports.
  EXPECT_EQ(info.ref.name, "Fake gain1");
  EXPECT_EQ(info.ref.vendor, "Fakes");

  engine.Prepare(96000.0, 128, 1);
  // The first activation came from LoadPlugin, the second from Prepare.
  EXPECT_EQ(fake->activations, 2) << "Prepare re-activates every hosted plug-in";
  EXPECT_EQ(fake->lastRate, 96000.0);
  EXPECT_EQ(fake->lastChannels, 1);
}

TEST_F(SlotsTest, AFailedLoadLeavesAMissingSlotThatKeepsItsStateAndError)
{
  const std::vector<uint8_t> state = {1, 2, 3};
  struct Case {
    const char* path;
    const char* error;
  } cases[] = {{"missing", "Not a CLAP file"}, {"missing-silent", "Plugin could not be loaded"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(engine.LoadPlugin(0, 1, Ref(c.path), &state, true), c.error);
    const SlotInfo info = engine.GetSlotInfo(0, 1);
    EXPECT_FALSE(info.loaded);
    EXPECT_EQ(info.error, c.error);
    EXPECT_EQ(info.ref.path, c.path);
    // A missing slot is still collected with its state and bypass, so saving a chain on a system
    // that lacks the plug-in does not lose its settings.
    const std::vector<ChainEntry> entries = engine.CollectEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].state, state);
    EXPECT_TRUE(entries[0].bypass);
  }
  // A load without state bytes discards what the slot kept.
  engine.LoadPlugin(0, 1, Ref("missing"), nullptr, false);
  EXPECT_TRUE(engine.CollectEntries()[0].state.empty());
}

TEST_F(SlotsTest, StateBytesGoToTheLoadedPluginAndComeBackFromIt)
{
  const std::vector<uint8_t> state = {9, 8, 7};
  engine.LoadPlugin(1, 0, Ref("gain1"), &state, false);
  EXPECT_EQ(Fake(1, 0)->stateBytes, state);
  // Changes the bytes after loading, so the next check passes only if CollectEntries asks the
  // plug-in and does not return what was loaded.
  Fake(1, 0)->stateBytes = {5};
  EXPECT_EQ(engine.CollectEntries()[0].state, std::vector<uint8_t>{5});
  const std::vector<uint8_t> none;
  engine.LoadPlugin(1, 1, Ref("gain1"), &none, false);
  EXPECT_EQ(Fake(1, 1)->setStateCalls, 0) << "an empty state leaves the plug-in at its defaults";
}

TEST_F(SlotsTest, SwappingWithAnEmptySlotMovesEverythingAndClosesBothEditorsFirst)
{
  const std::vector<uint8_t> state = {4};
  engine.LoadPlugin(0, 0, Ref("missing"), &state, true);
  engine.LoadPlugin(0, 1, Ref("lat10"), nullptr, true);
  // Drops what the two loads above may have recorded, so that only the swaps are compared.
  changing.clear();
  engine.SwapSlots(0, 0, 3, 7);
  engine.SwapSlots(0, 1, 2, 5);
  // Each swap reports both of its slots, the first argument's slot before the other, even though
  // one of them is empty.
  EXPECT_EQ(changing, (std::vector<std::pair<int, int>>{{0, 0}, {3, 7}, {0, 1}, {2, 5}}));
  EXPECT_FALSE(engine.GetSlotInfo(0, 0).ref.IsSet());
  EXPECT_FALSE(engine.GetSlotInfo(0, 1).ref.IsSet());
  const SlotInfo missing = engine.GetSlotInfo(3, 7);
  EXPECT_EQ(missing.error, "Not a CLAP file");
  EXPECT_TRUE(missing.bypass);
  const SlotInfo moved = engine.GetSlotInfo(2, 5);
  EXPECT_TRUE(moved.loaded);
  EXPECT_TRUE(moved.bypass);
  const auto entries = engine.CollectEntries();
  ASSERT_EQ(entries.size(), 2u);
  // Entries come in chain order: the plug-in moved to chain 2 is entry 0, the missing one in chain
  // 3 is entry 1.
  EXPECT_EQ(entries[1].chain, 3);
  EXPECT_EQ(entries[1].state, state);
  changing.clear();
  engine.SwapSlots(1, 1, 1, 1);
  EXPECT_TRUE(changing.empty()) << "a slot swapped with itself changes nothing";
}

TEST_F(SlotsTest, CopyingAChainMakesNewInstancesAndClearsWhatTheSourceLacks)
{
  engine.LoadPlugin(0, 0, Ref("gain2"), nullptr, false);
  // Set after the load, so the copy can only get it by asking the source for its current state.
  Fake(0, 0)->stateBytes = {42};
  const std::vector<uint8_t> kept = {7};
  engine.LoadPlugin(0, 2, Ref("missing"), &kept, true);
  // Slot 5 is empty in chain 0, so the copy has to clear it in chain 1.
  engine.LoadPlugin(1, 5, Ref("gain1"), nullptr, false);

  const int loadsBefore = fakes->loads;
  engine.CopyChain(0, 0);
  EXPECT_EQ(fakes->loads, loadsBefore) << "a chain copied onto itself is left alone";

  engine.CopyChain(0, 1);
  ASSERT_TRUE(Fake(1, 0));
  // The copy is an instance of its own; sharing one would run the same plug-in in two chains.
  EXPECT_NE(Fake(1, 0), Fake(0, 0));
  EXPECT_EQ(Fake(1, 0)->stateBytes, std::vector<uint8_t>{42});
  // A missing slot is copied as a missing one, with its error and bypass.
  EXPECT_EQ(engine.GetSlotInfo(1, 2).error, "Not a CLAP file");
  EXPECT_TRUE(engine.GetSlotInfo(1, 2).bypass);
  EXPECT_FALSE(engine.GetSlotInfo(1, 5).ref.IsSet());
}

TEST_F(SlotsTest, RestoringEntriesSkipsThoseOutsideTheChains)
{
  // This slot is not among the entries below, so it must be gone after the restore: LoadEntries
  // replaces the chains and does not merge.
  engine.LoadPlugin(3, 3, Ref("gain1"), nullptr, false);
  // Chains run from 0 to 3 and slots from 0 to 7, so chain 4, slot 8 and chain -1 are skipped, and
  // only the last entry is loaded.
  std::vector<ChainEntry> entries = {
      {4, 0, Ref("gain1"), false, {}}, {0, 8, Ref("gain1"), false, {}}, {-1, 0, Ref("gain1"), false, {}},
      {1, 2, Ref("gain1"), true, {}}};
  engine.LoadEntries(entries);
  const auto now = engine.CollectEntries();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].chain, 1);
  EXPECT_EQ(now[0].slot, 2);
  EXPECT_TRUE(now[0].bypass);
}

TEST_F(SlotsTest, ALatencyReportMarksTheCompensationForTheNextIdleTick)
{
  engine.Prepare(48000.0, 512, 2);
  engine.LoadPlugin(0, 0, Ref("lat20"), nullptr, false);
  EXPECT_FALSE(engine.Idle()) << "LoadPlugin already updated the compensation";
  Fake(0, 0)->ChangeLatency(64);
  // The report alone must not move the delays; the new value takes effect in Idle, which returns
  // true on the tick that applies it and false again on the next.
  EXPECT_EQ(engine.Latency(), 20) << "only marked dirty";
  EXPECT_TRUE(engine.Idle());
  EXPECT_EQ(engine.Latency(), 64);
  EXPECT_GE(Fake(0, 0)->idleCalls, 2);
  EXPECT_FALSE(engine.Idle());
}

TEST_F(SlotsTest, ReplacingOrClearingASlotReleasesTheOldPlugin)
{
  engine.LoadPlugin(0, 0, Ref("gain1"), nullptr, false);
  // A weak pointer does not keep the plug-in alive, so expired() turns true only when the engine
  // has let go of its last reference.
  std::weak_ptr<FakePlugin> first = Fake(0, 0);
  engine.LoadPlugin(0, 0, Ref("gain2"), nullptr, false);
  EXPECT_TRUE(first.expired());
  std::weak_ptr<FakePlugin> second = Fake(0, 0);
  engine.ClearSlot(0, 0);
  EXPECT_TRUE(second.expired());
  EXPECT_FALSE(engine.GetSlotInfo(0, 0).ref.IsSet());
}

}  // namespace
}  // namespace pc
