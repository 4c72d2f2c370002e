// The plug-in class through the kit: parameters, channel handling, latency reports, and the saved state byte for
// byte with bad and foreign chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ChainBlob.h"
#include "FakePlugin.h"
#include "KVVersamo.h"
#include "Params.h"

namespace {

using pc::test::FakeLoader;
using pc::test::Ref;

// Counts what the plug-in tells its host.
class Bridge final : public iplug::IHostBridge {
public:
  void BeginEdit(int) override {}
  void PerformEdit(int, double) override { ++edits; }
  void EndEdit(int) override {}
  void LatencyChanged() override { ++latencyChanges; }
  int edits = 0, latencyChanges = 0;
};

// Fixture with one plug-in whose slots are filled by FakeLoader, so a path such as "gain2" or
// "lat480" decides what a loaded slot does and no module file is needed.
class VersamoPlugin : public ::testing::Test {
protected:
  // Declared before the plug-in, whose initializer already takes the loader.
  std::shared_ptr<FakeLoader> fakes = std::make_shared<FakeLoader>();
  KVVersamo plug{iplug::InstanceInfo{}, pc::test::MakeLoader(fakes)};
  Bridge bridge;

  void SetUp() override { plug.SetHostBridge(&bridge); }
  // Rate, block size and connections must be in place before OnReset, which prepares from them.
  // Tests that skip this call see the plug-in in its state before the first reset.
  void Prepare(int inputs = 2, int outputs = 2)
  {
    plug.SetSampleRateAndBlockSize(48000.0, 512);
    plug.SetChannelConnections(inputs, outputs);
    plug.OnReset();
  }
  std::vector<std::vector<double>> Process(const std::vector<double>& left, const std::vector<double>& right,
                                           int nOut = 2)
  {
    const int n = int(left.size());
    std::vector<std::vector<double>> in{left, right};
    // Outputs start at 7.0, so a buffer the plug-in leaves untouched cannot pass for silence or
    // for a copy of the input.
    std::vector<std::vector<double>> out(size_t(nOut), std::vector<double>(size_t(n), 7.0));
    double* ins[2] = {in[0].data(), in[1].data()};
    std::vector<double*> outs;
    for (auto& o : out) outs.push_back(o.data());
    // Two input buffers are handed over whatever the layout; the counts set through
    // SetChannelConnections decide which of them are used.
    plug.ProcessBuffers(ins, 2, outs.data(), nOut, n);
    return out;
  }
  // Goes the way of host automation, which sends normalized values, so tests can state plain ones
  // such as 3 dB.
  void SetPlain(int idx, double value) { plug.SetParameterFromHost(idx, plug.GetParam(idx)->ToNormalized(value)); }
  std::vector<uint8_t> Save()
  {
    iplug::IByteChunk chunk;
    EXPECT_TRUE(plug.SerializeState(chunk));
    return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
  }
  // Returns the position after the last byte taken, or -1 when the chunk is refused.
  int Restore(const std::vector<uint8_t>& bytes, int start = 0)
  {
    iplug::IByteChunk chunk;
    chunk.PutBytes(bytes.data(), int(bytes.size()));
    return plug.UnserializeState(chunk, start);
  }
};

TEST_F(VersamoPlugin, ParametersAsDeclared)
{
  // The index is also the parameter's place in the saved state, where the defaults follow one
  // another as doubles in this order. Moving a parameter would make existing states load into the
  // wrong ones.
  struct Case {
    int index;
    const char* name;
    double defaultValue, minimum, maximum;
    bool automatable;
  } cases[] = {
      {0, "Chain", 0, 0, 3, true},          {1, "Trim A", 0, -24, 24, true},
      {4, "Trim D", 0, -24, 24, true},      {5, "Mode", 0, 0, 1, false},
      {6, "Match A", 1, 0, 1, true},        {8, "Match C", 1, 0, 1, true},
      {10, "Dry/Wet A", 100, 0, 100, true}, {14, "Rack A", 1, 0, 1, true},
      {15, "Rack B", 0, 0, 1, true},        {18, "Measure", 0, 0, 2, false},
      {19, "Response", 0.05, 0.02, 10, false}, {20, "Range", 24, 1, 40, false},
      {24, "Bypass D", 0, 0, 1, true},
  };
  ASSERT_EQ(plug.NParams(), 25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const iplug::IParam* p = plug.GetParam(c.index);
    EXPECT_STREQ(p->GetName(), c.name);
    EXPECT_DOUBLE_EQ(p->GetDefault(), c.defaultValue);
    EXPECT_DOUBLE_EQ(p->GetMin(), c.minimum);
    EXPECT_DOUBLE_EQ(p->GetMax(), c.maximum);
    EXPECT_EQ(p->GetCanAutomate(), c.automatable);
  }
  EXPECT_EQ(plug.GetParam(18)->GetDisplayText(2), std::string("Integrated"));
}

TEST_F(VersamoPlugin, BeforeTheFirstResetAudioPassesUnchangedWithoutLatency)
{
  const std::vector<double> in = {0.1, -0.123456789, 0.5};
  const auto out = Process(in, in);
  // Exact equality on purpose: before the reset the doubles do not pass through the float chain,
  // which would already change 0.1.
  EXPECT_EQ(out[0], in);
  EXPECT_EQ(out[1], in);
  EXPECT_EQ(plug.GetLatency(), 0);
  Prepare();
  const auto prepared = Process(in, in);
  // Once prepared, even an empty rack processes in float, so each sample comes back rounded to
  // float precision.
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(prepared[0][i], double(float(in[i])));
}

TEST_F(VersamoPlugin, ChannelLayouts)
{
  struct Case {
    const char* what;
    int inputs, outputs;
    // Both input values are exact in float, so the outputs can be compared without a tolerance.
    double left, right;  // what the outputs carry for inputs 0.25 / 0.5
  } cases[] = {
      {"stereo", 2, 2, 0.25, 0.5},
      {"mono in, stereo out: processed once, copied", 1, 2, 0.25, 0.25},
      {"no input: silence", 0, 2, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.inputs, c.outputs);
    const auto out = Process(std::vector<double>(64, 0.25), std::vector<double>(64, 0.5));
    EXPECT_EQ(out[0].back(), c.left);
    EXPECT_EQ(out[1].back(), c.right);
    // With no input connected, one channel is still processed, hence the lower limit of 1.
    EXPECT_EQ(plug.AudioChannelCount(), std::max(1, c.inputs));
  }
}

TEST_F(VersamoPlugin, NothingIsProcessedWithoutAConnectedOutput)
{
  Prepare(2, 0);
  // Two output buffers are passed although none is connected; the connection count wins.
  Process(std::vector<double>(64, 0.25), std::vector<double>(64, 0.5));
  EXPECT_EQ(plug.AudioChannelCount(), 0);
}

TEST_F(VersamoPlugin, TheIdleTickFollowsTheChannelsTheAudioBrings)
{
  Prepare(2, 2);
  EXPECT_EQ(plug.Engine().Channels(), 2);
  // The connections change without an OnReset, so the engine is still prepared for two channels.
  // It has the new count once a block has been processed and the idle tick has run.
  plug.SetChannelConnections(1, 1);
  Process(std::vector<double>(64, 0.25), std::vector<double>(64, 0.25), 1);
  plug.RunIdle();
  EXPECT_EQ(plug.Engine().Channels(), 1);
}

TEST_F(VersamoPlugin, TheHostHearsOfEveryNewCompensation)
{
  Prepare();
  ASSERT_EQ(plug.Engine().LoadPlugin(0, 0, Ref("lat480"), nullptr, false), "");
  // The load itself tells the host nothing here; the test collects the new total from the engine
  // and reports it by hand.
  plug.ReportLatency(plug.Engine().UpdateLatencies());
  EXPECT_EQ(plug.GetLatency(), 480);
  EXPECT_EQ(bridge.latencyChanges, 1);
  // The cast holds because every plug-in FakeLoader makes is a FakePlugin.
  auto fake = std::static_pointer_cast<pc::test::FakePlugin>(plug.Engine().GetSlotPlugin(0, 0));
  // Changes only what the fake reports, not its delay. The call merely notifies the engine, and
  // the host learns of it in the idle tick.
  fake->ChangeLatency(100);
  plug.RunIdle();
  EXPECT_EQ(plug.GetLatency(), 100);
  EXPECT_EQ(bridge.latencyChanges, 2);
  EXPECT_GT(bridge.edits, 0) << "the host re-reads the parameters and marks the project changed";
}

// 01000000 0C000000 31435056 01000000 00000000, the 25 defaults, 'KVZ1', 1000, 760, 1.0f.
std::vector<uint8_t> FreshState()
{
  // Version 1, a blob length of 12, then the blob itself: its tag, its version and a count of zero
  // entries. The parameters therefore start at byte 20.
  std::vector<uint8_t> s = {1, 0, 0, 0, 12, 0, 0, 0, 0x31, 0x43, 0x50, 0x56, 1, 0, 0, 0, 0, 0, 0, 0};
  // In index order: 100 at 10 to 13 is Dry/Wet, 0.05 at 19 is Response and 24 at 20 is Range.
  const double defaults[25] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 100, 100, 100, 100, 1, 0, 0, 0, 0, 0.05, 24, 0, 0, 0, 0};
  for (double d : defaults) {
    uint8_t b[8];
    std::memcpy(b, &d, 8);
    s.insert(s.end(), b, b + 8);
  }
  const int32_t w = 1000, h = 760;
  const float scale = 1.0f;
  // The editor block starts at byte 220, after 20 + 25 * 8 bytes. Its tag, width, height and scale
  // take 4 bytes each, which makes 236 in total.
  s.insert(s.end(), {0x31, 0x5A, 0x56, 0x4B});
  for (const void* v : {static_cast<const void*>(&w), static_cast<const void*>(&h), static_cast<const void*>(&scale)}) {
    const auto* b = static_cast<const uint8_t*>(v);
    s.insert(s.end(), b, b + 4);
  }
  return s;
}

TEST_F(VersamoPlugin, AFreshStateIs236KnownBytes)
{
  const std::vector<uint8_t> state = Save();
  EXPECT_EQ(state.size(), 236u);
  EXPECT_EQ(state, FreshState());
  EXPECT_EQ(Restore(state), 236);
}

TEST_F(VersamoPlugin, RefusedChunksChangeNothing)
{
  // A loaded slot and a trim away from its default give every refused chunk something to damage,
  // so a partly applied one would show.
  plug.Engine().LoadPlugin(0, 0, Ref("gain2"), nullptr, false);
  SetPlain(pc::kParamTrim, 3.0);
  std::vector<uint8_t> fresh = FreshState();
  // Overwrites four bytes of an otherwise good state: offset 0 is the version, offset 4 the blob
  // length.
  auto patched = [&](size_t at, int32_t v) {
    std::vector<uint8_t> s = fresh;
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  // The last case starts at 234 of 236 bytes, inside the chunk but with only two bytes left, too
  // few for the version.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int start;
  } cases[] = {
      {"version 2", patched(0, 2), 0},
      {"blob length -1", patched(4, -1), 0},
      {"blob length past the end", patched(4, 0x7FFFFFF0), 0},
      {"three bytes", {1, 0, 0}, 0},
      {"empty", {}, 0},
      {"negative start", fresh, -1},
      {"start past the end", fresh, 300},
      {"start near the end", fresh, 234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Restore(c.bytes, c.start), -1);
    EXPECT_TRUE(plug.Engine().GetSlotInfo(0, 0).loaded);
    EXPECT_DOUBLE_EQ(plug.GetParam(pc::kParamTrim)->Value(), 3.0);
  }
}

TEST_F(VersamoPlugin, ABadBlobKeepsTheChainsButStillReadsTheParameters)
{
  plug.Engine().LoadPlugin(0, 0, Ref("gain2"), nullptr, false);
  std::vector<pc::ChainEntry> entries = {{1, 1, Ref("gain1"), false, {}}, {2, 2, Ref("gain1"), false, {}}};
  std::vector<uint8_t> blob = pc::WriteChainBlob(entries);
  // Byte 8 is the low byte of the count, after the blob's tag and version. The two entries
  // themselves remain well formed.
  blob[8] = 3;  // the count says three entries, two are there
  std::vector<uint8_t> state = {1, 0, 0, 0};
  const int32_t length = int32_t(blob.size());
  // The length written is the blob's true size, so a reader can step over the blob even when it
  // rejects the content.
  state.insert(state.end(), reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 4);
  state.insert(state.end(), blob.begin(), blob.end());
  const std::vector<uint8_t> fresh = FreshState();
  // Everything after the empty blob of a fresh state: the 25 parameters and the editor block.
  std::vector<uint8_t> params(fresh.begin() + 20, fresh.end());
  const double trim = -5.0;
  // Offset 8 is the second double, index 1, which is Trim A.
  std::memcpy(params.data() + 8, &trim, 8);
  state.insert(state.end(), params.begin(), params.end());

  EXPECT_EQ(Restore(state), int(state.size()));
  EXPECT_TRUE(plug.Engine().GetSlotInfo(0, 0).loaded);
  // The first entry could have been read, but a blob is applied whole or not at all.
  EXPECT_FALSE(plug.Engine().GetSlotInfo(1, 1).ref.IsSet());
  EXPECT_DOUBLE_EQ(plug.GetParam(pc::kParamTrim)->Value(), -5.0);
}

TEST_F(VersamoPlugin, AStateWithoutParametersOrEditorBlockIsReadWhole)
{
  plug.Engine().LoadPlugin(0, 0, Ref("gain2"), nullptr, false);
  const std::vector<uint8_t> fresh = FreshState();
  const std::vector<uint8_t> chainsOnly(fresh.begin(), fresh.begin() + 20);
  EXPECT_EQ(Restore(chainsOnly), 20);
  EXPECT_FALSE(plug.Engine().GetSlotInfo(0, 0).ref.IsSet()) << "an empty blob clears the chains";
  // Ends right after the parameters: 20 + 200 bytes, without the editor block.
  const std::vector<uint8_t> noEditor(fresh.begin(), fresh.begin() + 220);
  EXPECT_EQ(Restore(noEditor), 220);
}

TEST_F(VersamoPlugin, TheEditorScaleIsTakenOnlyWithinItsRange)
{
  struct Case {
    float scale;
    bool taken;
  } cases[] = {{1.5f, true}, {0.75f, true}, {2.0f, true}, {2.5f, false}, {0.5f, false}, {NAN, false}, {-1.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // Puts the scale back to 1.0 before each case, so that a refused value cannot be confused with
    // one taken earlier.
    plug.SetEditorSize(1000, 760, 1.0f);
    std::vector<uint8_t> state = FreshState();
    // The scale is the last field: 220 plus 4 bytes each for tag, width and height gives 232.
    std::memcpy(state.data() + 232, &c.scale, 4);
    const int end = Restore(state);
    if (c.taken) {
      EXPECT_EQ(end, 236);
      EXPECT_FLOAT_EQ(plug.GetEditorScale(), c.scale);
    } else {
      // A refused editor block is not counted as read, so the position stays at the end of the
      // parameters while the restore as a whole succeeds.
      EXPECT_EQ(end, 220);
      EXPECT_FLOAT_EQ(plug.GetEditorScale(), 1.0f);
    }
  }
}

TEST_F(VersamoPlugin, MissingSlotsSaveTheirStateUnchanged)
{
  const std::vector<uint8_t> kept = {0xDE, 0xAD, 0xBE, 0xEF};
  // The fake loader fails for this path, so the slot has no plug-in to ask for its state; the four
  // bytes must be kept by the engine itself.
  plug.Engine().LoadPlugin(2, 4, Ref("missing-gone.clap"), &kept, true);
  plug.Engine().LoadPlugin(0, 0, Ref("gain2"), nullptr, false);
  const std::vector<uint8_t> first = Save();

  // A second instance with its own loader plays the reopened project; nothing but the saved bytes
  // connects the two.
  std::shared_ptr<FakeLoader> other = std::make_shared<FakeLoader>();
  KVVersamo second{iplug::InstanceInfo{}, pc::test::MakeLoader(other)};
  iplug::IByteChunk chunk;
  chunk.PutBytes(first.data(), int(first.size()));
  EXPECT_EQ(second.UnserializeState(chunk, 0), int(first.size()));
  EXPECT_EQ(second.Engine().GetSlotInfo(2, 4).error, "Not a CLAP file");
  iplug::IByteChunk again;
  ASSERT_TRUE(second.SerializeState(again));
  // Compares the whole state, so the failed slot's reference and bytes and the loaded slot next to
  // it must all survive the round trip.
  EXPECT_EQ(std::vector<uint8_t>(again.GetData(), again.GetData() + again.Size()), first);
}

TEST(VersamoLoader, RefusesOtherFormatsAndItself)
{
  // None of these paths needs to exist. The plug-in's own name gets a different error from
  // "Other.clap" in the same folder, so it is recognized by name, even with a space or a trailing
  // slash. Format 7 is refused despite the .clap extension: the number decides.
  struct Case {
    pc::PluginRef ref;
    const char* error;
  } cases[] = {
      {{pc::kFormatAu, "/x/Some.component", "", "", "", ""}, "Format not supported on this system"},
      {{7, "/x/Some.clap", "", "", "", ""}, "Format not supported on this system"},
      {{pc::kFormatClap, "/nowhere/KVVersamo.clap", "", "", "", ""}, "Plugin could not be loaded"},
      {{pc::kFormatVst3, "/nowhere/KV Versamo.vst3/", "", "", "", ""}, "Plugin could not be loaded"},
      {{pc::kFormatClap, "/nowhere/Other.clap", "", "", "", ""}, "Not a CLAP file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref.path);
    // The real loader, not the fake one used by the fixture above.
    const pc::LoadResult r = pc::LoadPlugin(c.ref, 48000.0, 512, 2);
    EXPECT_FALSE(r.plugin);
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
