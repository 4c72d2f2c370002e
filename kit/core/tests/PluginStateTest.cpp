/*
 * Saves parameter values and editor sizes into byte chunks and loads them back, checking both what
 * arrives and what a refused chunk leaves alone. The tests build small plug-ins, set values and go
 * through GetStateChunk and SetStateChunk, or through the narrower serialize calls. BlockOf lays
 * out expected or faulty bytes by hand, while the plug-in's changes list and the editor's received
 * list show who was told of a restore. A subclass with a state of its own adds failures in the
 * middle of writing and reading.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "TestDoubles.h"

namespace iplug {
namespace {

using test::MakeConfig;
using test::RecordingEditor;

// A number, a list and a switch, so that one block of three doubles (24 bytes) meets three
// different ranges.
class ThreeParamPlugin : public Plugin {
public:
  ThreeParamPlugin() : Plugin(InstanceInfo{}, MakeConfig(3))
  {
    GetParam(0)->InitDouble("Gain", 0.0, -24.0, 24.0, 0.1, "dB");
    GetParam(1)->InitEnum("Mode", 0, {"Send", "Receive"});
    GetParam(2)->InitBool("Match", true);
  }
  // Runs on the thread that restores, and the list has no lock: read it only after that thread is
  // joined.
  void OnParamChange(int paramIdx, EParamSource source) override { changes.emplace_back(paramIdx, source); }

  std::vector<double> Values() const
  {
    std::vector<double> v;
    for (int i = 0; i < NParams(); ++i) v.push_back(GetParam(i)->Value());
    return v;
  }
  std::vector<std::pair<int, EParamSource>> changes;
};

// The raw doubles stand one after another with no count or header before them, so a test can build
// a block that is too long or holds odd values.
IByteChunk BlockOf(std::initializer_list<double> values)
{
  IByteChunk chunk;
  for (double v : values) chunk.Put(&v);
  return chunk;
}

TEST(PluginState, ParameterBlockIsThePlainValues)
{
  ThreeParamPlugin plug;
  plug.GetParam(0)->Set(-6.5);
  plug.GetParam(1)->Set(1.0);
  plug.GetParam(2)->Set(0.0);
  IByteChunk chunk;
  ASSERT_TRUE(plug.GetStateChunk(chunk));
  EXPECT_TRUE(chunk == BlockOf({-6.5, 1.0, 0.0}));

  // A new instance holds 0, 0 and 1, different from the saved values in all three places, so
  // equality can only come from the load.
  ThreeParamPlugin other;
  ASSERT_TRUE(other.SetStateChunk(chunk));
  EXPECT_EQ(other.Values(), plug.Values());
}

TEST(PluginState, EveryTruncationIsRefusedAndChangesNothing)
{
  ThreeParamPlugin source;
  source.GetParam(0)->Set(12.0);
  source.GetParam(1)->Set(1.0);
  IByteChunk full;
  ASSERT_TRUE(source.GetStateChunk(full));

  // Lengths 0 to 23 include 8 and 16, where whole values are present: a reader that applied each
  // value as it came would move the gain from 3 to 12 before running out.
  for (int length = 0; length < full.Size(); ++length) {
    IByteChunk cut;
    cut.PutBytes(full.GetData(), length);
    ThreeParamPlugin plug;
    // Setting a parameter directly does not reach OnParamChange, so the list checked below holds
    // only what a restore reports.
    plug.GetParam(0)->Set(3.0);
    const std::vector<double> before = plug.Values();
    EXPECT_FALSE(plug.SetStateChunk(cut)) << length;
    EXPECT_EQ(plug.Values(), before) << length;
    EXPECT_TRUE(plug.changes.empty()) << length;
  }
}

TEST(PluginState, OversizedBlocksAreRefused)
{
  ThreeParamPlugin plug;
  const std::vector<double> before = plug.Values();
  EXPECT_FALSE(plug.SetStateChunk(BlockOf({1.0, 1.0, 1.0, 1.0})));
  // The block above is a whole double too long (32 bytes); this one is 25 bytes, the right block
  // and a single byte more.
  IByteChunk trailing = BlockOf({1.0, 1.0, 1.0});
  const uint8_t extra = 7;
  trailing.Put(&extra);
  EXPECT_FALSE(plug.SetStateChunk(trailing));
  EXPECT_EQ(plug.Values(), before);
}

TEST(PluginState, StoredValuesAreConstrained)
{
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  ThreeParamPlugin plug;
  // 5.0 is not the default, so the result tells a fall back to the default from a value merely
  // left alone.
  plug.GetParam(0)->Set(5.0);
  // 1e9 ends at 1, the last index of the two-entry list, and 0.7 ends at 1, the switch being on.
  ASSERT_TRUE(plug.SetStateChunk(BlockOf({kNaN, 1e9, 0.7})));
  EXPECT_EQ(plug.GetParam(0)->Value(), 0.0);  // default, never NaN
  EXPECT_EQ(plug.GetParam(1)->Value(), 1.0);
  EXPECT_EQ(plug.GetParam(2)->Value(), 1.0);
}

TEST(PluginState, BlockCanSitInsideALargerChunk)
{
  ThreeParamPlugin plug;
  IByteChunk chunk;
  const int32_t header = 42;
  chunk.Put(&header);
  ASSERT_TRUE(plug.SerializeParams(chunk));
  chunk.PutStr("tail");
  // Reading starts after the four header bytes and returns where it stopped, 28, which is where
  // the string begins. Bytes after the block are allowed here, while SetStateChunk refuses them.
  const int pos = plug.UnserializeParams(chunk, 4);
  EXPECT_EQ(pos, 4 + 3 * 8);
  std::string tail;
  EXPECT_EQ(chunk.GetStr(tail, pos), chunk.Size());
  EXPECT_EQ(tail, "tail");
}

TEST(PluginState, RestoreTellsTheProductAndAnOpenEditor)
{
  ThreeParamPlugin plug;
  RecordingEditor editor;
  plug.AttachEditor(&editor);
  ASSERT_TRUE(plug.SetStateChunk(BlockOf({24.0, 1.0, 0.0})));
  const std::vector<std::pair<int, EParamSource>> expected = {
      {0, kPresetRecall}, {1, kPresetRecall}, {2, kPresetRecall}};
  EXPECT_EQ(plug.changes, expected);
  // The editor gets normalized values, not plain ones: a gain of 24 in the range -24 to 24 arrives
  // as 1.0.
  const std::vector<std::pair<int, double>> shown = {{0, 1.0}, {1, 1.0}, {2, 0.0}};
  EXPECT_EQ(editor.received, shown);
}

TEST(PluginState, RestoreOffTheMainThreadLeavesTheEditorToTheNextIdle)
{
  ThreeParamPlugin plug;
  RecordingEditor editor;
  plug.AttachEditor(&editor);
  std::thread hostWorker([&] { EXPECT_TRUE(plug.SetStateChunk(BlockOf({24.0, 1.0, 0.0}), false)); });
  hostWorker.join();
  EXPECT_EQ(plug.changes.size(), 3u);  // the product hears of it at once, on the restoring thread
  EXPECT_TRUE(editor.received.empty()) << "the editor must not be touched from the host's worker thread";
  plug.RunIdle();
  const std::vector<std::pair<int, double>> shown = {{0, 1.0}, {1, 1.0}, {2, 0.0}};
  EXPECT_EQ(editor.received, shown);
  // A second idle must add nothing: the values waiting for the editor are delivered once.
  plug.RunIdle();
  EXPECT_EQ(editor.received, shown);
}

// A product with its own chunk that fails in the ways product code can.
class OwnChunkPlugin : public ThreeParamPlugin {
public:
  // The two faults after the parameters strike when UnserializeParams has already run, the hard
  // case for keeping the old values.
  enum class Fault { None, ThrowOnWrite, ThrowAfterParams, RefuseAfterParams };
  bool SerializeState(IByteChunk& chunk) const override
  {
    if (fault == Fault::ThrowOnWrite) throw std::runtime_error("disk full");
    return SerializeParams(chunk) && chunk.PutStr("own data") > 0;
  }
  int UnserializeState(const IByteChunk& chunk, int startPos) override
  {
    const int pos = UnserializeParams(chunk, startPos);
    if (fault == Fault::ThrowAfterParams) throw std::runtime_error("bad text");
    if (fault == Fault::RefuseAfterParams) return -1;
    std::string text;
    // A refusal by the parameter block is passed on before GetStr could be given a negative
    // position.
    return pos < 0 ? -1 : chunk.GetStr(text, pos);
  }
  Fault fault = Fault::None;
};

TEST(PluginState, ProductFailuresNeverReachTheWrapperAndKeepTheOldState)
{
  OwnChunkPlugin writer;
  writer.GetParam(0)->Set(-12.0);
  IByteChunk good;
  ASSERT_TRUE(writer.GetStateChunk(good));

  writer.fault = OwnChunkPlugin::Fault::ThrowOnWrite;
  IByteChunk untouched;
  EXPECT_FALSE(writer.GetStateChunk(untouched));
  EXPECT_EQ(untouched.Size(), 0);

  for (auto fault : {OwnChunkPlugin::Fault::ThrowAfterParams, OwnChunkPlugin::Fault::RefuseAfterParams}) {
    OwnChunkPlugin reader;
    reader.fault = fault;
    // The good chunk holds -12 and this reader 6, so a value that slipped through before the fault
    // would show.
    reader.GetParam(0)->Set(6.0);
    const std::vector<double> before = reader.Values();
    EXPECT_FALSE(reader.SetStateChunk(good));
    EXPECT_EQ(reader.Values(), before);
  }

  OwnChunkPlugin reader;
  EXPECT_TRUE(reader.SetStateChunk(good));
  EXPECT_EQ(reader.GetParam(0)->Value(), -12.0);
}

TEST(PluginState, EditorSizeBlock)
{
  ThreeParamPlugin plug;
  plug.SetEditorSize(900, 522, 1.5f);
  IByteChunk chunk;
  ASSERT_TRUE(plug.SerializeEditorSize(chunk));
  // Two 32-bit integers and a float: 4 + 4 + 4 bytes.
  ASSERT_EQ(chunk.Size(), 12);

  ThreeParamPlugin other;
  EXPECT_EQ(other.UnserializeEditorSize(chunk, 0), 12);
  EXPECT_EQ(other.GetEditorWidth(), 900);
  EXPECT_EQ(other.GetEditorHeight(), 522);
  EXPECT_EQ(other.GetEditorScale(), 1.5f);

  IByteChunk bad;
  const int32_t width = 0, height = 500;
  const float scale = std::numeric_limits<float>::quiet_NaN();
  bad.Put(&width);
  bad.Put(&height);
  bad.Put(&scale);
  EXPECT_EQ(other.UnserializeEditorSize(bad, 0), -1);
  IByteChunk cut;
  cut.PutBytes(chunk.GetData(), 11);
  EXPECT_EQ(other.UnserializeEditorSize(cut, 0), -1);
  EXPECT_EQ(other.GetEditorWidth(), 900);
}

}  // namespace
}  // namespace iplug
