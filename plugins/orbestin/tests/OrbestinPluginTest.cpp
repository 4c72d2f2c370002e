// The plug-in class driven directly through the kit: parameters, identity, reset, layouts, meters and state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Orbestin.h"
#include "ParamTable.h"
#include "tests/support/AudioThreadWatch.h"

namespace {

using namespace vrenn;

// Drives the plug-in as a host would: Prepare announces rate and channels and then resets,
// SetPlain turns plain values into the normalised form a host sends, and Process pushes two
// constant signals through the buffer call and returns what was written. The tests compare this
// output, the meters, the scope counter and the saved state with fixed expectations. GoogleTest
// builds a new fixture for each test, so parameter changes do not leak between tests, but they do
// persist across the cases looped inside one.
class OrbestinPlugin : public ::testing::Test {
protected:
  void Prepare(double sr, int inputs = 2, int outputs = 2)
  {
    plug.SetSampleRateAndBlockSize(sr, 512);
    plug.SetChannelConnections(inputs, outputs);
    plug.OnReset();
  }

  // Runs n frames of constant input through the kit's buffer path.
  std::vector<std::vector<double>> Process(double x1, double x2, int n, int nOut = 2)
  {
    std::vector<std::vector<double>> in{std::vector<double>(size_t(n), x1), std::vector<double>(size_t(n), x2)};
    // Prefilled with 7.0, a value no test feeds in, so a channel the plug-in leaves unwritten
    // cannot pass for silence.
    std::vector<std::vector<double>> out(size_t(nOut), std::vector<double>(size_t(n), 7.0));
    double* ins[2] = {in[0].data(), in[1].data()};
    std::vector<double*> outs;
    for (auto& o : out) outs.push_back(o.data());
    plug.ProcessBuffers(ins, 2, outs.data(), nOut, n);
    return out;
  }

  void SetPlain(int idx, double value) { plug.SetParameterFromHost(idx, plug.GetParam(idx)->ToNormalized(value)); }

  Orbestin plug{iplug::InstanceInfo{}};
};

TEST_F(OrbestinPlugin, IdentityAndEditorSize)
{
  const iplug::Config& c = plug.GetConfig();
  EXPECT_EQ(c.nParams, 29);
  EXPECT_EQ(c.channelIO, "2-2");
  EXPECT_EQ(c.pluginName, "KV Orbestin");
  EXPECT_EQ(c.mfrName, "Kelvara Audio");
  EXPECT_EQ(iplug::VersionText(c.vendorVersion), "0.4.1");
  EXPECT_EQ(c.uniqueID, iplug::FourCC("VrOb"));
  EXPECT_EQ(c.mfrID, iplug::FourCC("VrHl"));
  EXPECT_FALSE(c.stateChunks);
  EXPECT_EQ(c.editorWidth, 900);
  EXPECT_EQ(c.editorHeight, 522);
  EXPECT_EQ(c.minWidth, 600);
  EXPECT_EQ(c.maxHeight, 1044);
  EXPECT_EQ(plug.GetLatency(), 0);
}

TEST_F(OrbestinPlugin, ParametersFollowTheTable)
{
  // Must hold before the loop, which uses one index for both the table and the plug-in's
  // parameters.
  ASSERT_EQ(plug.NParams(), kNumParams);
  for (int i = 0; i < kNumParams; ++i) {
    const ParamSpec& spec = kParamTable[size_t(i)];
    const iplug::IParam* p = plug.GetParam(i);
    SCOPED_TRACE(spec.name);
    EXPECT_STREQ(p->GetName(), spec.name);
    EXPECT_DOUBLE_EQ(p->GetMin(), spec.minimum);
    EXPECT_DOUBLE_EQ(p->GetMax(), spec.maximum);
    EXPECT_DOUBLE_EQ(p->Value(), spec.defaultValue);
    if (spec.type == ParamType::Double) {
      EXPECT_STREQ(p->GetLabel(), spec.unit);
      EXPECT_DOUBLE_EQ(p->GetStep(), spec.step);
    }
  }
  EXPECT_EQ(plug.GetParam(kRouting)->GetDisplay(2.0), "Decode M/S to L/R");
  // Without an argument the display is that of the current value, so these two lines also pin the
  // defaults: solo in place on, mute left off.
  EXPECT_EQ(plug.GetParam(kSoloInPlace)->GetDisplay(), "on");
  EXPECT_EQ(plug.GetParam(kMuteLeft)->GetDisplay(), "off");
  EXPECT_EQ(plug.GetParam(kMidGain)->GetDisplay(1.3, true), "1.3 dB");
  EXPECT_EQ(plug.GetParam(kMidGain)->GetDisplay(1.25, true), "1.25 dB");  // a host's value between two steps
}

TEST_F(OrbestinPlugin, RoutingValueRoundsToTheNearestIndex)
{
  std::array<double, kNumParams> values{};
  values[kRouting] = 1.4;
  EXPECT_EQ(MatrixSettings::FromParamValues(values).routing, 1);
  values[kRouting] = 1.5;
  EXPECT_EQ(MatrixSettings::FromParamValues(values).routing, 2);

  // The same through the host's normalised value.
  plug.SetParameterFromHost(kRouting, 1.4 / 3.0);
  EXPECT_EQ(MatrixSettings(plug).routing, 1);
  plug.SetParameterFromHost(kRouting, 1.5 / 3.0);
  EXPECT_EQ(MatrixSettings(plug).routing, 2);
}

struct ResetCase {
  double hostRate;
  int rampLength, tail;
};

TEST_F(OrbestinPlugin, ResetSetsRampLengthAndTail)
{
  // The ramp is 10 ms and the tail 250 ms: 44100 Hz gives 441 and 11025 samples. The 4000 Hz row
  // expects 80 and 2000, the figures for 8000 Hz, so lower rates are raised to that floor.
  for (const ResetCase c : {ResetCase{44100, 441, 11025}, ResetCase{4000, 80, 2000}, ResetCase{96000, 960, 24000}}) {
    SCOPED_TRACE(c.hostRate);
    Prepare(c.hostRate);
    EXPECT_EQ(plug.GetEngine().RampLength(), c.rampLength);
    EXPECT_EQ(plug.GetTailSize(), c.tail);
    EXPECT_EQ(plug.GetLatency(), 0);
  }
}

TEST_F(OrbestinPlugin, DefaultsPassStereoThrough)
{
  Prepare(48000);
  const auto out = Process(0.25, -0.5, 256);
  EXPECT_NEAR(out[0].back(), 0.25, 1e-12);
  EXPECT_NEAR(out[1].back(), -0.5, 1e-12);
}

TEST_F(OrbestinPlugin, TooFewChannelsGiveSilenceAndFreezeTheMeters)
{
  Prepare(48000);
  // 100 ms of signal first, so the meters hold something that could change; on fresh meters the
  // freeze check would prove nothing.
  Process(0.5, 0.5, 4800);
  const Meter before = plug.GetMeter();
  ASSERT_TRUE(before.hasSignal);
  const uint32_t written = plug.GetScopeRing().writeCount.load();

  for (const auto& [ins, outs] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 1}}) {
    SCOPED_TRACE(std::to_string(ins) + " in, " + std::to_string(outs) + " out");
    // Only the connections change here, with no reset, since a reset could clear the readings that
    // must stay frozen.
    plug.SetChannelConnections(ins, outs);
    for (const auto& channel : Process(0.5, 0.5, 64, outs))
      for (double v : channel) {
        ASSERT_EQ(v, 0.0);
      }
    EXPECT_EQ(plug.GetMeter().correlation, before.correlation);
    EXPECT_EQ(plug.GetScopeRing().writeCount.load(), written);
  }
}

struct MeterCase {
  const char* what;
  double x1, x2;
  bool muteLeft;
  bool hasSignal;
  double correlation, balance;
};

TEST_F(OrbestinPlugin, MetersFromTheOutput)
{
  // About 1.995, so the right channel gets 0.499 against 0.25 on the left. Balance is right over
  // left in dB, hence +6 and not -6.
  const double sixDb = std::pow(10.0, 6.0 / 20.0);
  const MeterCase cases[] = {
      {"identical channels", 0.5, 0.5, false, true, 1.0, 0.0},
      {"right 6 dB louder", 0.25, 0.25 * sixDb, false, true, 1.0, 6.0},
      {"opposite polarity", 0.5, -0.5, false, true, -1.0, 0.0},
      {"left muted", 0.5, 0.5, true, false, 0.0, 0.0},
  };
  for (const MeterCase& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(48000);
    // Written in both directions because the mute outlives Prepare. One second of signal then lets
    // ramps and meters settle. With the left muted, correlation and balance read 0 and hasSignal
    // is false, yet the peak stays above zero thanks to the right channel.
    SetPlain(kMuteLeft, c.muteLeft ? 1.0 : 0.0);
    Process(c.x1, c.x2, 48000);
    const Meter m = plug.GetMeter();
    EXPECT_EQ(m.hasSignal, c.hasSignal);
    EXPECT_NEAR(m.correlation, c.correlation, 1e-6);
    EXPECT_NEAR(m.balance, c.balance, 1e-3);
    EXPECT_GT(m.peak, 0.0);
  }
}

TEST_F(OrbestinPlugin, ProcessingAllocatesNothing)
{
  Prepare(48000);
  std::vector<double> l(512, 0.3), r(512, -0.2);
  // The same pointers serve as input and output, so this also covers in-place processing, each
  // block working on the result of the one before.
  double* io[2] = {l.data(), r.data()};
  // The counts are running totals, so the test compares the difference from this snapshot. Buffers
  // are built before EnterProcess, and the text from Describe after LeaveProcess, to keep the
  // test's own allocations out.
  const kvtest::AudioThreadCounts before = kvtest::AudioThreadCountsSoFar();
  kvtest::EnterProcess();
  for (int block = 0; block < 20; ++block) {
    // A new value for some parameter every block, switches and routing included.
    const int param = block % kNumParams;
    plug.SetParameterFromHost(param, block % 2 ? 1.0 : 0.3);
    plug.ProcessBuffers(io, 2, io, 2, 512);
  }
  kvtest::LeaveProcess();
  EXPECT_EQ(kvtest::Describe(kvtest::AudioThreadCountsSoFar() - before), "nothing");
}

TEST_F(OrbestinPlugin, StateIsTheParameterBlockAlone)
{
  SetPlain(kWidth, 150);
  SetPlain(kRouting, 3);
  SetPlain(kSoloInPlace, 0);
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plug.GetStateChunk(chunk));
  // One 8-byte value per parameter and no header: 29 * 8 = 232 bytes. Adding or removing a
  // parameter changes this size, and SetStateChunk refuses a block of another length.
  EXPECT_EQ(chunk.Size(), kNumParams * 8);

  Orbestin fresh{iplug::InstanceInfo{}};
  ASSERT_TRUE(fresh.SetStateChunk(chunk));
  for (int i = 0; i < kNumParams; ++i) {
    EXPECT_EQ(fresh.GetParam(i)->Value(), plug.GetParam(i)->Value()) << i;
  }

  // Cut short or too long: refused, nothing changes.
  iplug::IByteChunk shortChunk, longChunk;
  shortChunk.PutBytes(chunk.GetData(), chunk.Size() - 1);
  longChunk.PutChunk(chunk);
  longChunk.PutBytes("x", 1);
  Orbestin other{iplug::InstanceInfo{}};
  EXPECT_FALSE(other.SetStateChunk(shortChunk));
  EXPECT_FALSE(other.SetStateChunk(longChunk));
  // 100 is the default width, while the chunk carries 150, so a partly applied state would show
  // here.
  EXPECT_EQ(other.GetParam(kWidth)->Value(), 100.0);
}

}  // namespace
