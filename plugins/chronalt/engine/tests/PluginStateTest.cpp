/*
 * Checks the bytes the plug-in writes as its state and what it takes back from them. ChunkWriter
 * builds chunks field by field, and UnserializeState returns the position where it stopped
 * reading, or -1 for a refused chunk. Equal saves stand for equal states, so several tests load a
 * save into a second instance, save again and compare the bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Rig.h"
#include "StoredState.h"

namespace {

using chronalt::test::ChunkWriter;
using chronalt::test::Rig;
using PluginState = Rig;

// Stops after the last parameter: the link text that ends a full chunk is left to the caller, who
// adds it with Str. The order is the format itself: version, carried seconds, texts and flags,
// editor width, height and scale, then twelve 8-byte parameters. Tests find the editor record by
// counting back from the end, so anything added here shifts their offsets.
ChunkWriter DefaultFields(double carried = 0.0)
{
  ChunkWriter w;
  w.I32(1).F64(carried).Str("").I32(0).Str("CHRONALT-LOG\t1\n").Str("tester").Str("").Str("").I32(0);
  w.I32(840).I32(468).F32(1.0f);
  w.Params({1, 1, 1, 50, 0, 5, 1, 0, 0, 0, 0, 0});
  return w;
}

// EXPECT_TRUE and not ASSERT_TRUE: a fatal gtest assertion returns without a value, which a
// function returning a chunk cannot do.
iplug::IByteChunk Save(const Chronalt& plug)
{
  iplug::IByteChunk chunk;
  EXPECT_TRUE(plug.SerializeState(chunk));
  return chunk;
}

TEST_F(PluginState, IdentityAndParameters)
{
  auto plug = Make();
  const iplug::Config& c = plug->GetConfig();
  EXPECT_EQ(c.pluginName, "KV Chronalt");
  EXPECT_EQ(c.mfrName, "Kelvara Audio");
  EXPECT_EQ(c.vendorVersion, 0x00010300);
  EXPECT_EQ(c.uniqueID, iplug::FourCC("Chrn"));
  EXPECT_EQ(c.channelIO, "1-1 1-2 2-2");
  ASSERT_EQ(plug->NParams(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(plug->GetParam(i)->GetCanAutomate()) << i;
  EXPECT_STREQ(plug->GetParam(chronalt::kTimerRunning)->GetDisplayText(0), "Paused");
  EXPECT_EQ(plug->GetParam(chronalt::kIdlePause)->GetDisplay(true), "5 min");
  EXPECT_STREQ(plug->GetParam(chronalt::kDateFormat)->GetDisplayText(2), "MM/DD/YYYY");
  // The budget is in hours, so one step is a minute.
  EXPECT_NEAR(plug->GetParam(chronalt::kTimeBudget)->GetStep(), 1.0 / 60.0, 1e-12);
  EXPECT_EQ(plug->InstanceId().size(), 8u);
}

TEST_F(PluginState, TheDefaultChunkByteForByte)
{
  auto plug = Make();
  ChunkWriter expected = DefaultFields();
  expected.Str("");
  EXPECT_EQ(Save(*plug), expected.chunk);
}

TEST_F(PluginState, ASavedStateLoadsBackWhole)
{
  auto plug = Make();
  plug->SetCustomProjectName("Ballad");
  plug->SetUserName("  Ann  ");
  plug->AddEntry();
  plug->EditEntry(plug->CopyWorkLog().entries[0].id, 5, "vocals\tand\nbass");
  plug->SetShowEarnings(true);
  Set(*plug, chronalt::kHourlyRate, 80);
  Set(*plug, chronalt::kCurrency, 2);
  ChunkWriter withLink = DefaultFields(12.5);
  withLink.Str("ALBUMLINK 1\n/music/Album.xlsx\n0123456789abcdef\nBallad\nCHRONALT-ALBUM 1\n");
  auto source = Make();
  ASSERT_EQ(source->UnserializeState(withLink.chunk, 0), withLink.chunk.Size());
  const iplug::IByteChunk albumChunk = Save(*source);
  EXPECT_EQ(albumChunk, withLink.chunk);
  EXPECT_DOUBLE_EQ(source->CarriedSeconds(), 12.5);

  const iplug::IByteChunk saved = Save(*plug);
  auto copy = Make();
  ASSERT_EQ(copy->UnserializeState(saved, 0), saved.Size());
  EXPECT_EQ(Save(*copy), saved);
  EXPECT_EQ(copy->ProjectName(), "Ballad");
  EXPECT_TRUE(copy->CustomName());
  EXPECT_EQ(copy->UserName(), "Ann");
  EXPECT_TRUE(copy->ShowEarnings());
  EXPECT_EQ(copy->ParamInt(chronalt::kCurrency), 2);
  ASSERT_EQ(copy->CopyWorkLog().entries.size(), 1u);
  EXPECT_EQ(copy->CopyWorkLog().entries[0].comment, "vocals\tand\nbass");
  // Parse closes the open entry, so time counted after a load starts an entry of its own instead
  // of extending a saved one.
  EXPECT_TRUE(copy->CopyWorkLog().openEntryId.empty());
}

TEST_F(PluginState, ALinkWithAZeroByteSavesTheSameEveryTime)
{
  ChunkWriter withLink = DefaultFields();
  // The length is passed because a plain literal would end at its first zero byte. Loading may
  // alter such a text, so the two saves are compared with each other and not with this input.
  withLink.Str(std::string("ALBUMLINK 1\n/music/Al\0\0\0\x08xlsx\n", 29));
  auto first = Make();
  ASSERT_GE(first->UnserializeState(withLink.chunk, 0), 0);
  const iplug::IByteChunk saved = Save(*first);
  auto second = Make();
  ASSERT_GE(second->UnserializeState(saved, 0), 0);
  EXPECT_EQ(Save(*second), saved);
}

// Names and paths are saved up to a zero byte: they are read that way too, so a restored state is what saving it
// writes, not a state the next save changes.
TEST_F(PluginState, ZeroBytesInNamesAndPathsReadAsTheyAreSaved)
{
  ChunkWriter w;
  w.I32(1).F64(0).Str(std::string("Night\0Drive", 11)).I32(0).Str("CHRONALT-LOG\t1\n").Str(std::string("ann\0x", 5));
  w.Str(std::string("/t/band.chronalt\0x", 18)).Str("").I32(0).I32(840).I32(468).F32(1.0f);
  w.Params({1, 1, 1, 50, 0, 5, 1, 0, 0, 0, 0, 0});
  auto plug = Make();
  ASSERT_GE(plug->UnserializeState(w.chunk, 0), 0);
  EXPECT_EQ(plug->ProjectName(), "Night");
  EXPECT_EQ(plug->UserName(), "ann");
  EXPECT_EQ(plug->TeamFilePath(), "/t/band.chronalt");
  const iplug::IByteChunk saved = Save(*plug);
  auto again = Make();
  ASSERT_GE(again->UnserializeState(saved, 0), 0);
  EXPECT_EQ(Save(*again), saved);
}

TEST_F(PluginState, AZeroByteInACommentDoesNotCutOffTheLog)
{
  auto plug = Make();
  plug->AddEntry();
  plug->EditEntry(plug->CopyWorkLog().entries[0].id, 5, std::string("before\0after", 12));
  Advance(7200);
  plug->AddEntry();
  const iplug::IByteChunk saved = Save(*plug);
  auto copy = Make();
  ASSERT_EQ(copy->UnserializeState(saved, 0), saved.Size());
  const chronalt::WorkLog log = copy->CopyWorkLog();
  // The second entry follows the comment in the saved log, so it would be lost if the zero byte
  // were written. AppendEscaped leaves that byte out, which joins the two halves of the comment.
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[0].comment, "beforeafter");
}

TEST_F(PluginState, RefusedChunksChangeNothing)
{
  auto plug = Make();
  plug->SetCustomProjectName("Keep");
  const iplug::IByteChunk before = Save(*plug);

  // Each chunk fails at another point: an unknown version, a text length below zero, a length of
  // 1000 with far fewer bytes left, and 3 bytes where the version needs 4. Two of them fail after
  // the carried seconds, so nothing may be applied before the fields have all been read.
  ChunkWriter version2;
  version2.I32(2);
  ChunkWriter negativeCount;
  negativeCount.I32(1).F64(0).I32(-1);
  ChunkWriter countPastEnd;
  countPastEnd.I32(1).F64(0).I32(1000).Str("short");
  iplug::IByteChunk tiny;
  tiny.PutBytes("\x01\x00\x00", 3);
  for (const iplug::IByteChunk* bad : {&version2.chunk, &negativeCount.chunk, &countPastEnd.chunk, &tiny}) {
    EXPECT_EQ(plug->UnserializeState(*bad, 0), -1);
    EXPECT_EQ(Save(*plug), before);
  }
  // Every cut through the editor record is refused.
  const iplug::IByteChunk whole = DefaultFields().chunk;
  // The twelve parameters take 96 bytes. A cut exactly at fieldsEnd is not tried, because a chunk
  // without parameters does load.
  const int fieldsEnd = whole.Size() - 12 * 8;
  for (int size = 0; size < fieldsEnd; ++size) {
    iplug::IByteChunk cut;
    cut.PutBytes(whole.GetData(), size);
    ASSERT_EQ(plug->UnserializeState(cut, 0), -1) << size;
  }
  EXPECT_EQ(Save(*plug), before);
}

TEST_F(PluginState, BadCarriedSecondsReadAsZero)
{
  auto plug = Make();
  // IsPlausibleSpan is false for all four: -5 is below zero, infinity and 1e300 lie above
  // kLatestWallTime, and a NaN fails both comparisons. The load itself still has to succeed.
  for (double carried : {-5.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e300}) {
    const ChunkWriter w = DefaultFields(carried);
    ASSERT_GT(plug->UnserializeState(w.chunk, 0), 0);
    EXPECT_EQ(plug->CarriedSeconds(), 0.0) << carried;
  }
}

TEST_F(PluginState, AMissingOrDamagedTailStillLoadsTheFields)
{
  auto plug = Make();
  ChunkWriter noParams;
  noParams.I32(1).F64(3).Str("Name").I32(1).Str("").Str("").Str("").Str("").I32(0).I32(840).I32(468).F32(1.0f);
  EXPECT_EQ(plug->UnserializeState(noParams.chunk, 0), noParams.chunk.Size());
  EXPECT_EQ(plug->ProjectName(), "Name");

  ChunkWriter brokenLink = DefaultFields();
  brokenLink.I32(50);  // a link text cut short: the song stays unlinked
  // The 4 bytes not consumed are the link's length, which announces 50 bytes that never come, so
  // the position returned is the one before it.
  EXPECT_EQ(plug->UnserializeState(brokenLink.chunk, 0), brokenLink.chunk.Size() - 4);
  EXPECT_FALSE(plug->Album().IsLinked());
}

TEST_F(PluginState, UserNameFromTheStateOrTheEnvironment)
{
  auto plug = Make();
  EXPECT_EQ(plug->UserName(), "tester");
  ChunkWriter w;
  w.I32(1).F64(0).Str("").I32(0).Str("").Str("").Str("").Str("").I32(0).I32(840).I32(468).F32(1.0f);
  plug->UnserializeState(w.chunk, 0);
  EXPECT_EQ(plug->UserName(), "tester");  // an empty stored name keeps the one from the environment

  unsetenv("USER");
  setenv("USERNAME", "win", 1);
  EXPECT_EQ(Make()->UserName(), "win");
  unsetenv("USERNAME");
  EXPECT_EQ(Make()->UserName(), "Me");
}

// Without an editor the stored size is kept for the next one, held to the view's sizes and the scales an open
// editor allows (a stored scale of 100 would open an 84000-pixel window).
TEST_F(PluginState, TheStoredEditorSizeIsKeptForTheNextEditorWithinItsLimits)
{
  // Size and scale are judged apart: -5 x 96 falls back to 840 x 468 but keeps its scale of 1.25,
  // while 840 x 468 keeps its size when 100 is cut to 2.
  const struct {
    int32_t width, height;
    float scale;
    int wantWidth, wantHeight;
    float wantScale;
  } cases[] = {
      {330, 96, 1.5f, 330, 96, 1.5f},
      {840, 468, 100.0f, 840, 468, 2.0f},
      {840, 468, 0.01f, 840, 468, 0.75f},
      {8400, 4680, 1.0f, 840, 468, 1.0f},
      {-5, 96, 1.25f, 840, 468, 1.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.scale);
    auto plug = Make();
    ChunkWriter w = DefaultFields();
    // Counted from the end: 96 bytes of parameters, then scale, height and width at 4 bytes each,
    // so the width starts 108 bytes before the end.
    std::memcpy(w.chunk.GetData() + w.chunk.Size() - 12 * 8 - 12, &c.width, 4);
    std::memcpy(w.chunk.GetData() + w.chunk.Size() - 12 * 8 - 8, &c.height, 4);
    std::memcpy(w.chunk.GetData() + w.chunk.Size() - 12 * 8 - 4, &c.scale, 4);
    ASSERT_GT(plug->UnserializeState(w.chunk, 0), 0);
    EXPECT_EQ(plug->GetEditorWidth(), c.wantWidth);
    EXPECT_EQ(plug->GetEditorHeight(), c.wantHeight);
    EXPECT_FLOAT_EQ(plug->GetEditorScale(), c.wantScale);
  }
}

}  // namespace
