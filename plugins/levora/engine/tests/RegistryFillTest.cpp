// A process whose registry starts empty: the first instance holds slot 0, the 129th none and passes its audio
// untouched. The registry lives until the process ends, so this runs as a program of its own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Rig.h"

namespace {

using namespace levora;
using namespace levora::test;

TEST(LevoraRegistry, FirstIsInstanceOneAndThe129thGetsNone)
{
  Rig rig;
  Levora& first = rig.Add("");
  ASSERT_EQ(first.Engine().Slot(), 0);
  EXPECT_EQ(first.Engine().Reg().InstanceName(0), "Instance 1");
  for (int i = 1; i < 128; ++i) rig.Add("");
  EXPECT_EQ(rig.Plug(127).Engine().Slot(), 127);

  // With every slot taken the 129th does no work, even under a state that would change its audio.
  const std::vector<float> tone = Sine(1000.0, -20.0, 0.1);
  Levora& extra = rig.Add("", tone);
  EXPECT_EQ(extra.Engine().Slot(), -1);
  extra.SetParameterFromEditor(kLevelPlane, -12.0f);
  extra.SetParameterFromEditor(kMute, 1.0f);
  extra.Engine().ReadStateText("lvr 1\nappliedGainDb 6\nhasAppliedGain 1\n");
  std::vector<float> out = tone;
  std::vector<float> in = tone;
  float* ins[1] = {in.data()};
  float* outs[1] = {out.data()};
  extra.ProcessBuffers(ins, 1, outs, 1, int(tone.size()));
  EXPECT_EQ(out, tone);
  rig.Idle();
  iplug::IByteChunk chunk;
  EXPECT_TRUE(extra.SerializeState(chunk));

  // A freed slot goes to the next instance, with its registration counted up.
  const int32_t id = first.Engine().Reg().slots[5].registrationId.load();
  rig.Remove(5);
  EXPECT_EQ(rig.Add("").Engine().Slot(), 5);
  EXPECT_EQ(first.Engine().Reg().slots[5].registrationId.load(), id + 1);
}

}  // namespace
