// The plug-in class without a host: preset recognition, mono processing and the latency it reports.
#include <gtest/gtest.h>

#include <vector>

#include "Stiltor.h"

namespace kelvara {
namespace {

using namespace iplug;

// Counts the latency announcements and ignores parameter edits, which these tests do not look at.
class CountingHost : public IHostBridge {
public:
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override {}
  void EndEdit(int) override {}
  void LatencyChanged() override { ++latencyChanges; }
  int latencyChanges = 0;
};

class StiltorPluginTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The bridge is connected before the first reset, so an announcement made during that reset
    // would be counted too.
    plugin.SetHostBridge(&host);
    Prepare(48000.0);
  }
  void Prepare(double rate)
  {
    plugin.SetSampleRateAndBlockSize(rate, 512);
    plugin.OnReset();
  }
  void Set(std::initializer_list<std::pair<int, double>> values)
  {
    for (const auto& [index, value] : values) plugin.GetParam(index)->Set(value);
  }

  // Declared before the plug-in and so destroyed after it: the pointer handed over in SetUp stays
  // valid for the plug-in's whole life.
  CountingHost host;
  Stiltor plugin{InstanceInfo{}};
};

TEST_F(StiltorPluginTest, CurrentPresetFollowsTheParameters)
{
  Prepare(44100.0);
  struct Case {
    double left, right, link, invertLeft, invertRight, bypass, midSide;
    int preset;
  };
  // The Haas presets need exactly 441 samples here; 440 is already custom. Linking hides the right
  // delay from the comparison but not the right polarity, so a linked 0 / 441 is neutral while a
  // linked inverted right channel is custom.
  const Case cases[] = {
      {0, 0, 1, 0, 0, 0, 0, kPresetNeutral},     {0, 441, 0, 0, 0, 0, 0, kPresetHaasLeft},
      {441, 0, 0, 0, 0, 0, 0, kPresetHaasRight}, {0, 0, 0, 0, 0, 0, 0, kPresetNeutral},  // unlinked at 0 / 0
      {0, 441, 1, 0, 0, 0, 0, kPresetNeutral},   // linked: the right value is not looked at
      {441, 0, 1, 0, 0, 0, 0, kPresetCustom},    {0, 440, 0, 0, 0, 0, 0, kPresetCustom},
      {0, 441, 0, 1, 0, 0, 0, kPresetCustom},    {0, 0, 1, 0, 1, 0, 0, kPresetCustom},
      {0, 0, 1, 0, 0, 1, 0, kPresetCustom},      {0, 0, 0, 0, 0, 0, 1, kPresetCustom},  // mid/side mode
      {0, 0, 1, 0, 0, 0, 1, kPresetNeutral},     // mid/side is off while linked
  };
  for (const Case& c : cases) {
    Set({{kLeftDelay, c.left}, {kRightDelay, c.right}, {kLinkLR, c.link}, {kInvertLeft, c.invertLeft},
         {kInvertRight, c.invertRight}, {kBypass, c.bypass}, {kMidSide, c.midSide}});
    EXPECT_EQ(plugin.CurrentPreset(), c.preset) << c.left << " " << c.right << " link " << c.link;
  }
  EXPECT_STREQ(PresetName(kPresetCustom), "CUSTOM");
  EXPECT_STREQ(PresetName(7), "CUSTOM");
}

TEST_F(StiltorPluginTest, HaasLeftSetsEveryParameter)
{
  Prepare(44100.0);
  // Starts away from the preset in the left delay, the switches and the unit, so a parameter that
  // ApplyPreset left out would keep its wrong value.
  Set({{kLeftDelay, 77}, {kInvertLeft, 1}, {kInvertRight, 1}, {kBypass, 1}, {kMidSide, 1}, {kDisplayUnit, 0}});
  plugin.ApplyPreset(kPresetHaasLeft);
  // In parameter order: the right delay is 441, the third value switches the display to
  // milliseconds, and the link is off so that the two delays can differ.
  const std::vector<double> expected{0, 441, 1, 0, 0, 0, 0, 0};
  for (int i = 0; i < kNumStiltorParams; ++i) EXPECT_EQ(plugin.GetParam(i)->Value(), expected[size_t(i)]) << i;
  EXPECT_EQ(plugin.CurrentPreset(), kPresetHaasLeft);
  plugin.ApplyPreset(kPresetHaasRight);
  EXPECT_EQ(plugin.GetParam(kLeftDelay)->Value(), 441.0);
  plugin.ApplyPreset(kPresetNeutral);
  EXPECT_EQ(plugin.GetParam(kLinkLR)->Value(), 1.0);
  EXPECT_EQ(plugin.CurrentPreset(), kPresetNeutral);
}

TEST_F(StiltorPluginTest, MonoProcessesOneChannelWithoutMidSide)
{
  plugin.SetChannelConnections(1, 1);
  Prepare(48000.0);
  Set({{kLinkLR, 0}, {kMidSide, 1}, {kLeftDelay, 20}, {kRightDelay, 300}});
  // The mode still reads mid/side with one channel; it is the processing that must leave it out.
  EXPECT_EQ(plugin.GetLinkMode(), kModeMidSide);
  std::vector<float> in(1024, 0.0f), out(1024, 0.0f);
  in[3] = 1.0f;
  float* ins[] = {in.data()};
  float* outs[] = {out.data()};
  plugin.ProcessBuffers(ins, 1, outs, 1, 1024);
  // The left delay alone counts, which puts the impulse at 3 + 480 + 20 = 503. Full height shows
  // that no mid/side halving took place.
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], i == 3 + 480 + 20 ? 1.0f : 0.0f) << i;
}

TEST_F(StiltorPluginTest, LatencyAndTailFollowEachReset)
{
  EXPECT_EQ(plugin.GetLatency(), 480);
  EXPECT_EQ(plugin.GetTailSize(), 480 + 192000);
  EXPECT_EQ(host.latencyChanges, 0);
  Prepare(96000.0);
  EXPECT_EQ(plugin.GetLatency(), 960);
  EXPECT_EQ(plugin.GetTailSize(), 960 + 192000);
  EXPECT_EQ(host.latencyChanges, 1);
  // Neither switching the activation nor a reset at an unchanged rate may announce the latency
  // again.
  plugin.OnActivate(true);
  plugin.OnActivate(false);
  Prepare(96000.0);
  EXPECT_EQ(host.latencyChanges, 1);
  plugin.OnIdle();  // no editor: nothing to do
}

}  // namespace
}  // namespace kelvara
