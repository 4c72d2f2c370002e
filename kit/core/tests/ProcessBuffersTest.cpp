/*
 * Drives ProcessBuffers with float and double buffers shaped as a host's and checks both the
 * samples that come back and the blocks that ProcessBlock was handed. SwapPlugin crosses the
 * channels and logs its calls, and Ramp numbers the samples, so a wrong channel or offset shows as
 * a wrong value. Outputs filled with 9 beforehand tell a sample left alone from one that was
 * cleared. The last test overlaps audio and main-thread calls on one plug-in.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "TestDoubles.h"

namespace iplug {
namespace {

using test::MakeConfig;

// Writes each output from the input of the other channel (a swap), doubled; a lone channel keeps its own input.
// Reading input 1 after writing output 0 is what breaks when the host's buffers are shared in place.
class SwapPlugin : public Plugin {
public:
  SwapPlugin() : Plugin(InstanceInfo{}, MakeConfig(1, "1-1 2-2"))
  {
    GetParam(0)->InitDouble("Gain", 2.0, 0.0, 4.0, 0.0);
  }
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    const double gain = GetParam(0)->Value();
    for (int c = 0; c < NOutChansConnected(); ++c) {
      // With two inputs, output 0 reads input 1 and output 1 reads input 0; with one input both
      // read it. With none, the loop below writes zeros without touching the inputs.
      const int from = NInChansConnected() == 2 ? 1 - c : 0;
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = NInChansConnected() > 0 ? inputs[from][i] * gain : 0.0;
    }
    // The pointers are kept only to be compared with the host's own, which shows whether its
    // memory was used directly. They are not read through later.
    blocks.push_back({nFrames, NInChansConnected(), NOutChansConnected(), GetSamplePos(), inputs[0], outputs[0]});
  }
  struct Block {
    int frames, ins, outs;
    double samplePos;
    const sample* in0;
    const sample* out0;
  };
  std::vector<Block> blocks;
};

// Owns the samples in data and offers them as the array of channel pointers a host passes. The
// outer vector gets its full size before the pointers are taken, as growing it later could leave
// them dangling.
template <typename T>
struct Buffers {
  Buffers(int channels, int frames, T fill) : data(size_t(channels), std::vector<T>(size_t(frames), fill))
  {
    for (auto& channel : data) ptrs.push_back(channel.data());
  }
  T** get() { return ptrs.data(); }
  int size() const { return int(ptrs.size()); }
  std::vector<std::vector<T>> data;
  std::vector<T*> ptrs;
};

template <typename T>
Buffers<T> Ramp(int channels, int frames)
{
  Buffers<T> b(channels, frames, T(0));
  // Sample i of channel c is c * 1000 + i, so 1005 can only be sample 5 of channel 1.
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) b.data[size_t(c)][size_t(i)] = T(c * 1000 + i);
  // Built in place or moved, the inner vectors keep their storage and ptrs stays right. A copy's
  // pointers would still lead to the source's samples.
  return b;
}

TEST(ProcessBuffers, OneConnectedInputFeedsBothOutputs)
{
  SwapPlugin plug;
  plug.SetChannelConnections(1, 2);
  // The host brings two channels though one is connected: values from 1000 up in the result would
  // mean that the second was read.
  auto in = Ramp<float>(2, 32);
  Buffers<float> out(2, 32, 9.0f);
  plug.ProcessBuffers(in.get(), in.size(), out.get(), out.size(), 32);
  ASSERT_EQ(plug.blocks.size(), 1u);
  EXPECT_EQ(plug.blocks[0].ins, 1);
  EXPECT_EQ(plug.blocks[0].outs, 2);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(out.data[0][size_t(i)], 2.0f * float(i));
    EXPECT_EQ(out.data[1][size_t(i)], 2.0f * float(i));
  }
}

TEST(ProcessBuffers, MissingInputsReadAsSilence)
{
  SwapPlugin plug;
  plug.SetChannelConnections(2, 2);
  auto in = Ramp<float>(2, 16);
  auto withNull = Ramp<float>(2, 16);
  withNull.ptrs[1] = nullptr;
  struct Case {
    const char* what;
    float** inputs;
    int nInputs;
  };
  const Case cases[] = {{"a null channel", withNull.get(), 2},
                        {"fewer channels than connected", in.get(), 1},
                        {"no inputs at all", nullptr, 0}};
  // One plug-in takes all three cases in turn, so samples left from an earlier call must not show
  // through as input either.
  for (const Case& c : cases) {
    Buffers<float> out(2, 16, 9.0f);
    plug.ProcessBuffers(c.inputs, c.nInputs, out.get(), 2, 16);
    for (float v : out.data[0]) EXPECT_EQ(v, 0.0f) << c.what;  // from the missing input 1
    if (c.nInputs > 0) {
      // Output 1 takes input 0, which the first two cases do have: sample 3 times the gain of 2.
      EXPECT_EQ(out.data[1][3], 6.0f) << c.what;
    }
  }
}

TEST(ProcessBuffers, OutputsPastTheConnectedOnesAreCleared)
{
  SwapPlugin plug;
  plug.SetChannelConnections(2, 1);
  auto in = Ramp<double>(2, 8);
  Buffers<double> out(3, 8, 9.0);
  plug.ProcessBuffers(in.get(), 2, out.get(), 3, 8);
  // Output 0 reads input 1 even though only one output is connected: sample 3 there is 1003.
  EXPECT_EQ(out.data[0][3], 2.0 * 1003.0);
  for (int c = 1; c < 3; ++c)
    for (double v : out.data[size_t(c)]) EXPECT_EQ(v, 0.0) << c;
}

TEST(ProcessBuffers, BlocksLargerThanPreparedArePieced)
{
  SwapPlugin plug;
  plug.SetSampleRateAndBlockSize(48000.0, 64);
  ITimeInfo time;
  time.mTransportIsRunning = true;
  time.mSamplePos = 1000.0;
  plug.SetTimeInfo(time);

  auto in = Ramp<float>(2, 150);
  Buffers<float> out(2, 150, 9.0f);
  plug.ProcessBuffers(in.get(), 2, out.get(), 2, 150);

  ASSERT_EQ(plug.blocks.size(), 3u);
  // 150 frames against 64 prepared make 64 + 64 + 22, and each piece starts where the one before
  // ended: 1000 + 64 = 1064, then 1128.
  const int frames[] = {64, 64, 22};
  const double positions[] = {1000.0, 1064.0, 1128.0};
  for (size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(plug.blocks[b].frames, frames[b]);
    EXPECT_EQ(plug.blocks[b].samplePos, positions[b]);
  }
  EXPECT_EQ(plug.GetSamplePos(), 1000.0);  // the host's block position is back afterwards
  for (int i = 0; i < 150; ++i) {
    // Frame 64, the first of the second piece, must give 2128 here. A piece that started again at
    // the host's first frame would give 2000.
    EXPECT_EQ(out.data[0][size_t(i)], 2.0f * float(1000 + i)) << i;
    EXPECT_EQ(out.data[1][size_t(i)], 2.0f * float(i)) << i;
  }

  // The same in double, where pieces cannot use the host's memory directly.
  plug.blocks.clear();
  auto din = Ramp<double>(2, 150);
  Buffers<double> dout(2, 150, 9.0);
  plug.ProcessBuffers(din.get(), 2, dout.get(), 2, 150);
  EXPECT_EQ(plug.blocks.size(), 3u);
  EXPECT_EQ(dout.data[1][149], 2.0 * 149.0);
}

TEST(ProcessBuffers, DoubleBuffersPassStraightThroughOnlyWhenTheyDoNotShareMemory)
{
  SwapPlugin plug;
  auto in = Ramp<double>(2, 32);
  Buffers<double> out(2, 32, 9.0);
  plug.ProcessBuffers(in.get(), 2, out.get(), 2, 32);
  ASSERT_EQ(plug.blocks.size(), 1u);
  // Equal pointers mean that the plug-in worked in the host's memory, with no copy between.
  EXPECT_EQ(plug.blocks[0].in0, in.ptrs[0]);
  EXPECT_EQ(plug.blocks[0].out0, out.ptrs[0]);
  EXPECT_EQ(out.data[0][5], 2.0 * 1005.0);

  // In place: the swap must still see the untouched inputs.
  auto inPlace = Ramp<double>(2, 32);
  // Without a copy, output 0 would overwrite channel 0 with 2 * (1000 + i) before output 1 reads
  // it, and output 1 would come out as 4 * (1000 + i) instead of 2 * i.
  plug.ProcessBuffers(inPlace.get(), 2, inPlace.get(), 2, 32);
  EXPECT_NE(plug.blocks[1].in0, inPlace.ptrs[0]);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(inPlace.data[0][size_t(i)], 2.0 * (1000 + i)) << i;
    EXPECT_EQ(inPlace.data[1][size_t(i)], 2.0 * i) << i;
  }
}

TEST(ProcessBuffers, ConnectionsAndSizesAreKeptSane)
{
  SwapPlugin plug;
  EXPECT_EQ(plug.NInChansConnected(), 2);  // the widest configuration until told otherwise
  EXPECT_EQ(plug.MaxNOutputChannels(), 2);
  // Counts are brought into what the configurations allow: 5 inputs become 2, and -1 outputs
  // become 0.
  plug.SetChannelConnections(5, -1);
  EXPECT_EQ(plug.NInChansConnected(), 2);
  EXPECT_EQ(plug.NOutChansConnected(), 0);

  plug.SetSampleRateAndBlockSize(-1.0, 0);
  EXPECT_EQ(plug.GetSampleRate(), 44100.0);
  EXPECT_EQ(plug.GetBlockSize(), 1);
  plug.SetSampleRateAndBlockSize(96000.0, 1 << 30);
  EXPECT_EQ(plug.GetSampleRate(), 96000.0);
  EXPECT_EQ(plug.GetBlockSize(), Plugin::kMaxBlockSize);

  Buffers<float> out(2, 4, 9.0f);
  // With no frames ProcessBlock is not called and the output keeps its 9: nothing may be written,
  // not even silence.
  plug.ProcessBuffers(nullptr, 0, out.get(), 2, 0);
  EXPECT_TRUE(plug.blocks.empty());
  EXPECT_EQ(out.data[0][0], 9.0f);
  plug.ProcessBuffers(nullptr, 0, out.get(), 2, 4);  // no output connected: every host output cleared
  EXPECT_EQ(out.data[1][3], 0.0f);
}

TEST(ProcessBuffers, MalformedChannelStringGivesNoChannelsAndNoCrash)
{
  // The string holds no pair of input and output counts, so no channel is connected, yet the
  // host's outputs must still be silenced.
  class Bare : public Plugin {
  public:
    Bare() : Plugin(InstanceInfo{}, MakeConfig(0, "stereo")) {}
  } plug;
  EXPECT_EQ(plug.MaxNInputChannels(), 0);
  Buffers<float> out(2, 8, 9.0f);
  plug.ProcessBuffers(nullptr, 0, out.get(), 2, 8);
  EXPECT_EQ(out.data[0][7], 0.0f);
}

TEST(ProcessBuffers, DefaultBlockPassesInputThrough)
{
  class Bare : public Plugin {
  public:
    Bare() : Plugin(InstanceInfo{}, MakeConfig(0, "1-1 1-2")) {}
  } plug;
  auto in = Ramp<float>(1, 8);
  Buffers<float> out(2, 8, 9.0f);
  plug.ProcessBuffers(in.get(), 1, out.get(), 2, 8);
  EXPECT_EQ(out.data[0][7], 7.0f);
  // The one input goes to the output of the same index only. Output 1 has no partner and is
  // cleared, not given a second copy.
  EXPECT_EQ(out.data[1][7], 0.0f);
}

// The audio thread processes and takes host automation while the main thread edits, saves, restores and idles.
TEST(ProcessBuffers, AudioAndMainThreadShareThePluginWithoutRaces)
{
  class Quiet : public Plugin {
  public:
    Quiet() : Plugin(InstanceInfo{}, MakeConfig(2, "2-2"))
    {
      GetParam(0)->InitDouble("Gain", 1.0, 0.0, 2.0, 0.01);
      GetParam(1)->InitBool("Bypass", false);
    }
    void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
    {
      const double gain = GetParam(1)->Bool() ? 1.0 : GetParam(0)->Value();
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < nFrames; ++i) outputs[c][i] = inputs[c][i] * gain;
      // Read on the audio thread while the main thread calls SetLatency, one of the overlaps this
      // test is after.
      lastLatency = GetLatency();
    }
    int lastLatency = 0;
  } plug;
  test::RecordingHost host;
  test::RecordingEditor editor;
  plug.SetHostBridge(&host);
  plug.SetSampleRateAndBlockSize(48000.0, 128);
  plug.AttachEditor(&editor);

  std::thread audio([&plug] {
    // 256 frames against 128 prepared, so the calls go through the splitting into pieces as well.
    Buffers<float> in(2, 256, 0.5f), out(2, 256, 0.0f);
    for (int block = 0; block < 2000; ++block) {
      plug.SetParameterFromHost(block % 2, (block % 7) / 7.0);
      plug.ProcessBuffers(in.get(), 2, out.get(), 2, 256);
    }
  });
  IByteChunk chunk;
  for (int round = 0; round < 500; ++round) {
    plug.SetParameterValue(0, (round % 5) / 5.0);
    plug.SetLatency(round % 3);
    plug.RunIdle();
    chunk.Clear();
    ASSERT_TRUE(plug.GetStateChunk(chunk));
    ASSERT_TRUE(plug.SetStateChunk(chunk));
  }
  audio.join();
  // Which thread's value wins at a given moment is not fixed, so beyond the saves and restores
  // succeeding the test asks only that the editor heard something.
  EXPECT_FALSE(editor.received.empty());
}

}  // namespace
}  // namespace iplug
