// An audio thread per instance beside the idle ticks, registry actions and a phase learn of the main thread
// (ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Rig.h"

namespace {

using namespace levora;
using namespace levora::test;

TEST(LevoraThreads, AudioThreadsBesideIdlesAndRegistryActions)
{
  Rig rig;
  rig.Add("Master Bus", Sine(100.0, -20.0, 1.0), 2);
  rig.Add("Kick In", Sine(60.0, -18.0, 1.0), 2);
  rig.Add("Bass DI", Sine(80.0, -22.0, 1.0));
  rig.Add("Vocals", Sine(1000.0, -20.0, 1.0));
  rig.Add("Kick Out", Sine(60.0, -24.0, 1.0), 2);
  rig.Idle(12);
  rig.Play();  // the phase learn below reads the capture rings the audio threads fill
  Levora& vox = rig.Plug(3);
  Registry& reg = vox.Engine().Reg();
  // The vocal ducks the bass where they meet: a dynamic band keyed by another instance.
  eq::State st;
  st.bands[0] = {.used = true, .frequencyHz = 100.0f, .dynamic = true, .sourceSlot = vox.Engine().Slot()};
  rig.Plug(2).Engine().SetEqState(st);

  std::atomic<bool> stop{false};
  std::vector<std::thread> audio;
  for (size_t i = 0; i < 5; ++i)
    audio.emplace_back([&rig, &stop, i] {
      while (!stop.load()) rig.Render(rig.At(i), 2048);
    });
  reg.RequestLearn(-1);  // also starts the Kick group's phase learn on its reference's idle
  for (int t = 0; t < 30; ++t) {
    rig.Idle();
    reg.ApplyGainStaging(-1);
    reg.RequestParamAll(kLevelPlane, float(t % 3));
    reg.WriteEqState(rig.Plug(1).Engine().Slot(), st);
    rig.Plug(0).SetParameterFromEditor(kDca, float(-t % 5));
    rig.Plug(1).Engine().SetPhaseSetup(PhaseSetup{.enabled = true, .delaySamples = float(t)});
    if (t == 15) reg.FinishLearn(-1);
  }
  stop = true;
  for (auto& th : audio) th.join();
  EXPECT_EQ(reg.learnAll.load(), 0);
  EXPECT_NE(reg.ReadPhaseReport(rig.Plug(4).Engine().Slot()).status, 0);
  // However slowly the audio threads ran, the vocal measures its bands for the bass's keyed band.
  const int32_t before = reg.slots[vox.Engine().Slot()].liveBandsVersion.load();
  rig.Render(rig.At(3), 2048);
  EXPECT_GT(reg.slots[vox.Engine().Slot()].liveBandsVersion.load(), before);
}

}  // namespace
