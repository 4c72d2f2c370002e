/*
 * Runs IPlugAPP without a sound device: Stream plays the device by calling AudioCallback by hand,
 * and ProbePlug stands at the other end and records what reaches it. Comparing the two sides shows
 * block alignment, delay, fades, denormal mode and the routing of MIDI. Because the probe's gains
 * differ in sign and size between left and right, swapped channels would show up in the output.
 * Most tests need a callback between sending a message and looking for it, since the wrapper hands
 * messages over only when a block is processed.
 */
#include "kit/app/IPlugAPP.h"
#include "kit/core/DenormalMode.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace iplug {
namespace {

Config StereoConfig()
{
  Config c;
  c.channelIO = "2-2";
  c.pluginName = "Probe";
  return c;
}

// Passes audio through with known gains (left x 1, right x -0.5) and records blocks, impulses and MIDI.
class ProbePlug : public Plugin {
public:
  ProbePlug() : Plugin(InstanceInfo{}, StereoConfig()) {}
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    // Masked to the two flush bits, so rounding and exception bits of the control register cannot
    // affect the comparison.
    fpMode = _mm_getcsr() & ScopedFlushDenormals::kFlushBits;
    blockSizes.push_back(nFrames);
    for (int i = 0; i < nFrames; ++i) {
      // The block count gives the stream position: an impulse at index 40 of block 78 is recorded
      // as 78 * 64 + 40 = 5032.
      if (inputs[0][i] != 0.0) impulses.push_back(blocks * 64 + i);
      outputs[0][i] = inputs[0][i];
      outputs[1][i] = -0.5 * inputs[1][i];
    }
    // Messages come in before the block they belong to, so they are held back until here, where
    // the block number is known.
    for (const IMidiMsg& m : pendingMidi) midi.push_back({blocks, m});
    pendingMidi.clear();
    ++blocks;
  }
  void ProcessMidiMsg(const IMidiMsg& msg) override { pendingMidi.push_back(msg); }
  void ProcessSysEx(const ISysEx& msg) override { sysExSizes.push_back(msg.mSize); }
  void OnMidiMsgUI(const IMidiMsg& msg) override { uiMidi.push_back(msg); }
  void OnSysexMsgUI(const ISysEx& msg) override { uiSysExSizes.push_back(msg.mSize); }

  int blocks = 0;
  unsigned fpMode = 0;  // the flush-to-zero and denormals-are-zero bits the last block ran with
  std::vector<int> blockSizes;
  std::vector<int> impulses;  // stream frames where the left input was not zero
  std::vector<IMidiMsg> pendingMidi;
  std::vector<std::pair<int, IMidiMsg>> midi;  // block in which each message arrived
  std::vector<int> sysExSizes, uiMidiSizes, uiSysExSizes;
  std::vector<IMidiMsg> uiMidi;
};

// A stereo device stream driven callback by callback; buffers are exactly one callback long so ASan sees any
// access outside them.
struct Stream {
  explicit Stream(IPlugAPP& app, int frames) : app(app), frames(frames) { app.PrepareStream(2, 2, frames); }
  // Runs one callback with the given input (both channels) and returns the output.
  std::vector<double> Run(const std::vector<double>& in)
  {
    // The callback ramps its input in place, so it gets a copy and the caller's vector can be used
    // again.
    input = in;
    // Prefilled with NaN so that a sample the callback fails to write can be told from a written
    // zero.
    output.assign(size_t(2 * frames), std::numeric_limits<double>::quiet_NaN());
    app.AudioCallback(output.data(), input.data(), frames);
    return output;
  }
  std::vector<double> Silence() const { return std::vector<double>(size_t(2 * frames), 0.0); }

  IPlugAPP& app;
  int frames;
  std::vector<double> input, output;
};

// The plug-in processes with denormals flushed; the device thread gets its own mode back after each callback.
TEST(IPlugAPPTest, CallbacksFlushDenormalsAndGiveTheDeviceThreadItsModeBack)
{
  ProbePlug plug;
  IPlugAPP app(plug);
  Stream stream(app, 64);
  const unsigned saved = _mm_getcsr();
  // Both starting modes are tried: a callback that merely cleared the bits on its way out would
  // pass with 0 and fail with the bits set.
  for (const unsigned threadMode : {0u, ScopedFlushDenormals::kFlushBits}) {
    _mm_setcsr((saved & ~ScopedFlushDenormals::kFlushBits) | threadMode);
    // Cleared so the check below cannot pass on the value left from the previous round.
    plug.fpMode = 0;
    stream.Run(stream.Silence());
    EXPECT_EQ(plug.fpMode, ScopedFlushDenormals::kFlushBits);
    EXPECT_EQ(_mm_getcsr() & ScopedFlushDenormals::kFlushBits, threadMode);
  }
  // The register belongs to the thread, so later tests would otherwise run in the mode set last.
  _mm_setcsr(saved);
}

TEST(IPlugAPPTest, BlocksAre64FramesAlignedToTheStreamAndMultiplesOf64AreNotDelayed)
{
  struct Case {
    int frames;
    int delay;  // frames between input and output
  };
  // 32 and 96 are not multiples of 64 and go through the carry, one shorter and one longer than a
  // block; 512 and 4096 are processed in place.
  for (const Case& c : {Case{32, 64}, Case{96, 64}, Case{512, 0}, Case{4096, 0}}) {
    SCOPED_TRACE(c.frames);
    ProbePlug plug;
    IPlugAPP app(plug);
    Stream stream(app, c.frames);
    stream.Run(stream.Silence());  // the program's first buffer fades in
    // Impulses at stream frames 5000 and 5000 + 77 (+ whatever the first buffer took), one callback at a time.
    const int start = c.frames;
    const std::vector<int> at = {start + 5000, start + 5077};
    std::vector<double> outLeft, outRight;
    // Whole callbacks that reach at least 200 frames past the later impulse, more than the
    // 64-frame delay. For 96 frames this is (5373 / 96 + 1) * 96 = 56 * 96 = 5376.
    const int total = ((5077 + 200 + c.frames) / c.frames + 1) * c.frames;
    for (int pos = start; pos < start + total; pos += c.frames) {
      std::vector<double> in = stream.Silence();
      for (int a : at)
        if (a >= pos && a < pos + c.frames) in[size_t(a - pos)] = in[size_t(c.frames + a - pos)] = 1.0;
      const std::vector<double> out = stream.Run(in);
      for (double v : out) ASSERT_FALSE(std::isnan(v)) << "an output sample was not written";
      outLeft.insert(outLeft.end(), out.begin(), out.begin() + c.frames);
      outRight.insert(outRight.end(), out.begin() + c.frames, out.end());
    }
    for (int size : plug.blockSizes) EXPECT_EQ(size, 64);
    // The probe sees impulses at their original stream frames in the carried cases too: the carry
    // delays the output but does not shift the input within the blocks.
    EXPECT_EQ(plug.impulses, at);
    // Counts processed frames, not delivered ones, so frames still waiting in the carry are not
    // included.
    EXPECT_EQ(app.SamplesElapsed(), uint32_t(plug.blocks * 64));
    for (size_t i = 0; i < outLeft.size(); ++i) {
      // Output collection began after the first buffer, so start turns the index back into a
      // stream frame.
      const bool hit = int(i) + start == at[0] + c.delay || int(i) + start == at[1] + c.delay;
      EXPECT_EQ(outLeft[i], hit ? 1.0 : 0.0) << "left frame " << i;
      EXPECT_EQ(outRight[i], hit ? -0.5 : 0.0) << "right frame " << i;
    }
  }
}

TEST(IPlugAPPTest, FirstBufferFadesInAndClosingFadesOneBufferOutThenSilence)
{
  ProbePlug plug;
  IPlugAPP app(plug);
  const int n = 512;
  Stream stream(app, n);
  const std::vector<double> ones(size_t(2 * n), 1.0);
  std::vector<double> out = stream.Run(ones);
  // Input and output are both ramped: i/n twice.
  for (int i = 0; i < n; i += 37) EXPECT_DOUBLE_EQ(out[size_t(i)], (i / double(n)) * (i / double(n)));
  EXPECT_EQ(out[0], 0.0);
  out = stream.Run(ones);
  EXPECT_EQ(out[0], 1.0);
  // The right channel starts at index n because the buffer holds one whole channel after the
  // other.
  EXPECT_EQ(out[size_t(n)], -0.5);

  // Asking for the end changes nothing by itself; the next callback does the fade and reports it.
  app.BeginEnding();
  EXPECT_FALSE(app.Ended());
  out = stream.Run(ones);
  for (int i = 0; i < n; i += 37) {
    // The down ramp reaches 0 on the last frame: with n = 512, frame 0 has 511/512 and frame 511
    // has 0.
    const double g = (n - 1 - i) / double(n);
    EXPECT_DOUBLE_EQ(out[size_t(i)], g * g);
  }
  EXPECT_EQ(out[size_t(n - 1)], 0.0);
  EXPECT_TRUE(app.Ended());
  const int blocks = plug.blocks;
  out = stream.Run(ones);
  for (double v : out) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(plug.blocks, blocks) << "an ended stream does not run the plug-in";

  // A stream opened again later starts without a fade.
  app.PrepareStream(2, 2, n);
  EXPECT_FALSE(app.Ended());
  out = stream.Run(ones);
  EXPECT_EQ(out[0], 1.0);
}

// The probe reads both input channels although the wrapper passes on none, so this passes only if
// the plug-in side supplies silent channels for those missing. The null input also goes through
// the first buffer's fade.
TEST(IPlugAPPTest, MissingInputBufferReadsAsSilence)
{
  ProbePlug plug;
  IPlugAPP app(plug);
  app.PrepareStream(0, 2, 64);
  std::vector<double> out(128, std::numeric_limits<double>::quiet_NaN());
  app.AudioCallback(out.data(), nullptr, 64);
  for (double v : out) EXPECT_EQ(v, 0.0);
}

TEST(IPlugAPPTest, MidiInputIsSortedBySizeAndArrivesInTheNextBlock)
{
  struct Case {
    size_t size;
    int midi, sysEx;  // how many reach the plug-in
  };
  // The sizes sit on both sides of each limit: 3 and 4 between message and SysEx, 512 and 513
  // between SysEx and dropped. Size 0 must be ignored without reading a byte.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{3, 1, 0}, Case{4, 0, 1}, Case{512, 0, 1},
                        Case{513, 0, 0}, Case{600, 0, 0}}) {
    SCOPED_TRACE(c.size);
    ProbePlug plug;
    IPlugAPP app(plug);
    Stream stream(app, 64);
    std::vector<uint8_t> bytes(c.size, 0x11);
    // The same status byte starts each non-empty record, which shows that length alone decides the
    // kind: four bytes starting with 0x90 still count as SysEx.
    if (!bytes.empty()) bytes[0] = 0x90;
    app.OnMidiInput(bytes.data(), bytes.size());
    EXPECT_TRUE(plug.midi.empty());
    stream.Run(stream.Silence());
    EXPECT_EQ(int(plug.midi.size()), c.midi);
    EXPECT_EQ(int(plug.sysExSizes.size()), c.sysEx);
    if (c.sysEx) {
      EXPECT_EQ(plug.sysExSizes[0], int(c.size));
    }
    // The editor's copies are delivered from the idle call, not from the audio callback.
    plug.RunIdle();
    EXPECT_EQ(int(plug.uiMidi.size()), c.midi) << "processed messages are forwarded to the editor";
    EXPECT_EQ(int(plug.uiSysExSizes.size()), c.sysEx);
  }
}

TEST(IPlugAPPTest, ShortMessagesFillMissingDataBytesWithZero)
{
  ProbePlug plug;
  IPlugAPP app(plug);
  Stream stream(app, 64);
  const uint8_t one[] = {0xF8}, three[] = {0x91, 60, 100};
  app.OnMidiInput(one, 1);
  app.OnMidiInput(three, 3);
  stream.Run(stream.Silence());
  ASSERT_EQ(plug.midi.size(), 2u);
  EXPECT_EQ(plug.midi[0].second, IMidiMsg(0, 0xF8, 0, 0));
  EXPECT_EQ(plug.midi[1].second, IMidiMsg(0, 0x91, 60, 100));
  // The channel is the low four bits of the status byte, counted from 0, so 0x91 gives 1.
  EXPECT_EQ(plug.midi[1].second.Channel(), 1);
}

TEST(IPlugAPPTest, FullRingsDropTheNewestAndShutdownIgnoresInput)
{
  ProbePlug plug;
  IPlugAPP app(plug);
  Stream stream(app, 64);
  // No callback runs while these are pushed, so the rings fill up. The ring declared with 33 slots
  // holds 32 messages, so notes 0 to 31 stay and 32 to 39 are lost; the SysEx ring declared with 5
  // holds 4 of the 6 records.
  for (int i = 0; i < 40; ++i) {
    const uint8_t note[] = {0x90, uint8_t(i), 1};
    app.OnMidiInput(note, 3);
  }
  const std::vector<uint8_t> sysEx(10, 0xF0);
  for (int i = 0; i < 6; ++i) app.OnMidiInput(sysEx.data(), sysEx.size());
  stream.Run(stream.Silence());
  ASSERT_EQ(plug.midi.size(), 32u);
  EXPECT_EQ(plug.midi.front().second.mData1, 0);
  EXPECT_EQ(plug.midi.back().second.mData1, 31);
  EXPECT_EQ(plug.sysExSizes.size(), 4u);

  app.SetShuttingDown();
  const uint8_t note[] = {0x90, 1, 1};
  app.OnMidiInput(note, 3);
  stream.Run(stream.Silence());
  EXPECT_EQ(plug.midi.size(), 32u);
}

TEST(IPlugAPPTest, EditorMidiIsProcessedAndPluginMidiReachesTheOutput)
{
  ProbePlug plug;
  IPlugAPP app(plug);
  Stream stream(app, 64);
  EXPECT_TRUE(plug.SendMidiMsgFromUI(IMidiMsg(0, 0x80, 64, 0)));
  stream.Run(stream.Silence());
  ASSERT_EQ(plug.midi.size(), 1u);
  EXPECT_EQ(plug.midi[0].second.mStatus, 0x80);

  EXPECT_TRUE(plug.SendMidiMsg(IMidiMsg(0, 0xB0, 7, 100)));
  const uint8_t sysExBytes[] = {0xF0, 1, 2, 3, 0xF7};
  EXPECT_TRUE(plug.SendSysEx(ISysEx{0, 5, sysExBytes}));
  std::vector<std::vector<uint8_t>> sent;
  // The bytes are copied out inside the callback, because the wrapper passes a pointer to a local
  // array that is gone afterwards.
  app.DrainMidiOutput([&](const uint8_t* b, size_t n) { sent.emplace_back(b, b + n); });
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (std::vector<uint8_t>{0xB0, 7, 100}));
  EXPECT_EQ(sent[1], (std::vector<uint8_t>(sysExBytes, sysExBytes + 5)));
}

TEST(IPlugAPPTest, MidiFromItsOwnThreadArrivesInOrderWhileAudioRuns)
{
  ProbePlug plug;
  IPlugAPP app(plug);
  Stream stream(app, 64);
  std::atomic<bool> done{false};
  std::thread midi([&] {
    for (int i = 0; i < 2000; ++i) {
      // The index is split over the two 7-bit data bytes so it can be rebuilt below: 300 becomes
      // 44 and 2, and 44 | (2 << 7) is 300 again.
      const uint8_t note[] = {0x90, uint8_t(i & 0x7F), uint8_t(i >> 7)};
      app.OnMidiInput(note, 3);
    }
    done = true;
  });
  while (!done.load()) stream.Run(stream.Silence());
  midi.join();
  // Picks up messages pushed after the loop's last callback but before the flag was seen.
  stream.Run(stream.Silence());
  int last = -1;
  for (const auto& [block, m] : plug.midi) {
    const int index = m.mData1 | (m.mData2 << 7);
    // Only rising order is required, not all 2000 messages, since a full ring may drop some when
    // the sender outruns the audio loop.
    EXPECT_GT(index, last);
    last = index;
  }
  EXPECT_FALSE(plug.midi.empty());
}

}  // namespace
}  // namespace iplug
