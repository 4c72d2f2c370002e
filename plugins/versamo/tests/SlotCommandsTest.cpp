// The plug-in side of the editor's larger commands with fake plug-ins: the blind test, loading a picked effect into
// a slot, the plug-in scan, and the status texts they leave for three seconds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FakePlugin.h"
#include "KVVersamo.h"
#include "PageTexts.h"
#include "Params.h"

namespace {

using pc::test::FakeLoader;
using pc::test::Ref;

// Records the gestures the plug-in sends its host, per parameter.
class Bridge final : public iplug::IHostBridge {
public:
  void BeginEdit(int idx) override { gestures.push_back("begin " + std::to_string(idx)); }
  void PerformEdit(int idx, double) override { gestures.push_back("set " + std::to_string(idx)); }
  void EndEdit(int idx) override { gestures.push_back("end " + std::to_string(idx)); }
  void LatencyChanged() override { ++latencyChanges; }
  std::vector<std::string> gestures;
  int latencyChanges = 0;
};

class SlotCommands : public ::testing::Test {
protected:
  std::shared_ptr<FakeLoader> fakes = std::make_shared<FakeLoader>();
  KVVersamo plug{iplug::InstanceInfo{}, pc::test::MakeLoader(fakes)};
  Bridge bridge;
  double now = 100.0;

  void SetUp() override
  {
    plug.SetHostBridge(&bridge);
    plug.SetClock([this] { return now; });
  }
  double Value(int idx) { return plug.GetParam(idx)->Value(); }
  void SetPlain(int idx, double value) { plug.SetParameterFromHost(idx, plug.GetParam(idx)->ToNormalized(value)); }
  std::string Status() { return plug.StatusText() ? plug.StatusText() : ""; }
};

TEST_F(SlotCommands, ABlindTestStartsInChainCompareOnAnotherChainAndRevealsKeepingTheOrder)
{
  SetPlain(pc::kParamMode, 1);
  SetPlain(pc::kParamChain, 2);
  plug.ToggleBlindTest();
  const pc::BlindTest first = plug.Blind();
  EXPECT_TRUE(first.active);
  EXPECT_FALSE(first.revealed);
  EXPECT_NE(first.order[0], 2);
  EXPECT_EQ(std::set<int>(first.order.begin(), first.order.end()), (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(Value(pc::kParamMode), 0);
  EXPECT_EQ(Value(pc::kParamChain), first.order[0]);
  // Mode, then the chain heard at position 1, each as one gesture.
  const std::vector<std::string> gestures{"begin 5", "set 5", "end 5", "begin 0", "set 0", "end 0"};
  EXPECT_EQ(bridge.gestures, gestures);
  EXPECT_EQ(Status(), pc::status::kBlindShuffled);

  plug.SetMode(1);  // the mode stays while the test runs
  EXPECT_EQ(Value(pc::kParamMode), 0);

  plug.ToggleBlindTest();
  EXPECT_FALSE(plug.Blind().active);
  EXPECT_TRUE(plug.Blind().revealed);
  EXPECT_EQ(plug.Blind().order, first.order);
  EXPECT_EQ(Status(), pc::status::kBlindRevealed);

  // The next test never repeats the order nor starts on the chain being heard.
  SetPlain(pc::kParamChain, first.order[0]);
  plug.ToggleBlindTest();
  EXPECT_NE(plug.Blind().order, first.order);
  EXPECT_NE(plug.Blind().order[0], first.order[0]);
}

TEST_F(SlotCommands, LoadingIntoASlotReportsTheOutcomeAndTheNewLatency)
{
  plug.SetSampleRateAndBlockSize(48000.0, 512);
  plug.SetChannelConnections(2, 2);
  plug.OnReset();

  plug.LoadIntoSlot(1, 2, Ref("lat100"));
  EXPECT_TRUE(plug.Engine().GetSlotInfo(1, 2).loaded);
  EXPECT_EQ(plug.GetLatency(), 100);
  // The fake has no editor: that replaces the loaded message.
  EXPECT_EQ(Status(), pc::status::kNoEditor);
  EXPECT_FALSE(plug.IsPluginEditorOpen(1, 2));

  plug.LoadIntoSlot(0, 0, Ref("missing"));
  const pc::SlotInfo missing = plug.Engine().GetSlotInfo(0, 0);
  EXPECT_FALSE(missing.loaded);
  EXPECT_EQ(missing.error, "Not a CLAP file");
  EXPECT_EQ(Status(), pc::status::kPluginNotLoaded);

  // Out of range: nothing is loaded and nothing breaks.
  plug.LoadIntoSlot(4, 0, Ref("gain2"));
  plug.LoadIntoSlot(0, 8, Ref("gain2"));
  plug.OpenPluginEditor(-1, 0);
  EXPECT_EQ(fakes->made.size(), 1u);
}

TEST_F(SlotCommands, WithoutADisplayAnEditorCannotOpenAndSaysSo)
{
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  setenv("DISPLAY", ":9999", 1);  // no server there
  plug.LoadIntoSlot(0, 0, Ref("editor300x200"));
  if (display)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  EXPECT_TRUE(plug.Engine().GetSlotInfo(0, 0).loaded);
  EXPECT_FALSE(plug.IsPluginEditorOpen(0, 0));
  EXPECT_EQ(Status(), pc::status::kNoEditor);
  EXPECT_EQ(fakes->made.at(0).lock()->editorOpenings, 0);
}

TEST_F(SlotCommands, TheScanRunsOnFirstUseAndOnRescanWithItsStatus)
{
  int scans = 0;
  std::vector<pc::PluginRef> installed;
  plug.SetScanner([&] {
    ++scans;
    return installed;
  });
  EXPECT_FALSE(plug.PluginsScanned());
  EXPECT_TRUE(plug.GetPlugins().empty());
  EXPECT_EQ(Status(), pc::status::kNoPluginsFound);
  plug.GetPlugins();
  EXPECT_EQ(scans, 1);

  installed = {Ref("gain2"), Ref("lat100")};
  plug.RescanPlugins();
  EXPECT_EQ(scans, 2);
  EXPECT_EQ(plug.GetPlugins().size(), 2u);
  EXPECT_EQ(Status(), pc::status::kPluginListUpdated);
}

TEST_F(SlotCommands, AStatusTextGoesAtTheFirstIdleTickAfterThreeSeconds)
{
  plug.ShowStatus(pc::status::kChainCopied);
  now += 3.0;
  plug.OnIdle();
  EXPECT_EQ(Status(), pc::status::kChainCopied);
  now += 0.01;
  plug.OnIdle();
  EXPECT_EQ(Status(), "");
}

}  // namespace
