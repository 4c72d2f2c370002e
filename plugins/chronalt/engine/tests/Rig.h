#pragma once
// Plug-in objects driven by hand: a replaced clock, blocks of audio fed straight to ProcessBlock and idle ticks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Chronalt.h"
#include "Clock.h"
#include "Registry.h"

namespace chronalt::test {

inline double gSteadyNow = 1000.0;
inline double gWallNow = 1.7e9;

// Steady and wall clocks that move only when the test moves them.
class Rig : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("TZ", "UTC0", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent-kv-settings", 1);
    setenv("USER", "tester", 1);
    gSteadyNow = 1000.0;
    gWallNow = 1.7e9;
    SetSteadyClockSource([] { return gSteadyNow; });
    SetWallClockSource([] { return gWallNow; });
    ProcessRegistry().audio.Clear();
    ProcessRegistry().transport.Clear();
    ProcessRegistry().runGapMicros.store(300000000);
  }
  void TearDown() override
  {
    SetSteadyClockSource(nullptr);
    SetWallClockSource(nullptr);
  }

  static std::unique_ptr<Chronalt> Make(int inputs = 2, int outputs = 2)
  {
    auto plug = std::make_unique<Chronalt>(iplug::InstanceInfo{});
    plug->SetSampleRateAndBlockSize(48000.0, 512);
    plug->SetChannelConnections(inputs, outputs);
    return plug;
  }
  static void Advance(double seconds)
  {
    gSteadyNow += seconds;
    gWallNow += seconds;
  }
  // Idle ticks every 1/8 s (exact in binary, so no tick falls a rounding short of the 0.1 s spacing).
  static constexpr double kTick = 0.125;
  static void Run(std::initializer_list<Chronalt*> plugs, double seconds)
  {
    for (double t = 0.0; t < seconds - 1e-9; t += kTick) {
      Advance(kTick);
      for (Chronalt* p : plugs) p->OnIdle();
    }
  }
  // One block whose samples are all `level`, with or without the transport running.
  static void Feed(Chronalt& plug, double level, bool transport = false)
  {
    iplug::ITimeInfo info;
    info.mTransportIsRunning = transport;
    plug.SetTimeInfo(info);
    std::vector<double> in(64, level), out0(64), out1(64);
    double* ins[2] = {in.data(), in.data()};
    double* outs[2] = {out0.data(), out1.data()};
    plug.ProcessBlock(ins, outs, 64);
  }
  static void Set(Chronalt& plug, int param, double value) { plug.GetParam(param)->Set(value); }
  static double LoggedSeconds(const Chronalt& plug) { return plug.CopyWorkLog().TotalSeconds(); }
};

}  // namespace chronalt::test
