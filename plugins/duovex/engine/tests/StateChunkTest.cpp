// The state chunk: the fresh layout, the older binary layout turned into text, and refusals that change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "CompareEngine.h"
#include "PresetStore.h"
#include "StateChunk.h"

namespace {

using iplug::IByteChunk;

// Builds a version 1 chunk by hand: the version, three strings, two integers and four doubles, in
// the order the reader must take them. With cutInCues the last double loses 3 of its 8 bytes, so
// everything before it is still readable. The tests use the whole form to check the conversion to
// text and the cut form as one of the refused inputs. The remaining chunks are version 2: two
// 32-bit words, version and text length, followed by the text. ReadStateChunk returns the position
// after what it read, or -1.
IByteChunk Legacy(bool cutInCues)
{
  IByteChunk c;
  const int32_t version = 1, matching = 0, mode = 1;
  c.Put(&version);
  for (const char* t : {"/ref.wav", "/versions", "/versions/v1.wav"}) c.PutStr(t);
  c.Put(&matching);
  c.Put(&mode);
  for (double cue : {1.0, 2.0, 3.0, 4.0}) c.Put(&cue);
  if (cutInCues) c.Resize(c.Size() - 3);
  return c;
}

TEST(StateChunk, FreshStoreGivesTheDefaultChunk)
{
  kelvara::Player player;
  kelvara::CompareEngine engine{player};
  kelvara::PresetStore store(engine);
  IByteChunk chunk;
  ASSERT_TRUE(kelvara::WriteStateChunk(chunk, store.StateText()));
  const std::string text =
      "kelvara-duovex-preset 1\na=\nfolder=\nb=\nbank=Bank A\nbank=Bank B\nbank=Bank C\nbank=Bank D\n"
      "activebank=-1\ncues=-1 -1 -1 -1\ntrim=0 0\nmatching=1\nbasis=integrated\nmode=revisions\n"
      "filter=0 -1 24 1000 60 200 500 2000 6000\npreset=\n";
  ASSERT_EQ(text.size(), 218u);
  ASSERT_EQ(chunk.Size(), 8 + 218);
  // Both words are little-endian; 218 fits in one byte, so the other three length bytes are zero.
  const uint8_t head[8] = {2, 0, 0, 0, 218, 0, 0, 0};
  EXPECT_EQ(std::memcmp(chunk.GetData(), head, 8), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.GetData()) + 8, 218), text);

  std::string back;
  EXPECT_EQ(kelvara::ReadStateChunk(chunk, 0, back), chunk.Size());
  EXPECT_EQ(back, text);
}

TEST(StateChunk, LegacyVersionBecomesText)
{
  std::string text;
  const IByteChunk c = Legacy(false);
  ASSERT_EQ(kelvara::ReadStateChunk(c, 0, text), c.Size());
  kelvara::PresetState s;
  ASSERT_TRUE(kelvara::PresetState::Parse(text, s));
  EXPECT_EQ(s.referencePath, "/ref.wav");
  EXPECT_EQ(s.versionFolder, "/versions");
  EXPECT_EQ(s.selectedVersion, "/versions/v1.wav");
  // The line breaks on both sides make the search match a whole line, so a longer key or value
  // cannot pass for it.
  EXPECT_NE(text.find("\nmatching=0\n"), std::string::npos);
  EXPECT_NE(text.find("\nmode=referencing\n"), std::string::npos);
  EXPECT_NE(text.find("\ncues=1 2 3 4\n"), std::string::npos);
  // The older layout carries neither a filter nor banks, and the converted text must not invent
  // them.
  EXPECT_FALSE(s.hasFilter);
  EXPECT_TRUE(s.banks.empty());
}

TEST(StateChunk, RefusedChunksLeaveTheTextAlone)
{
  auto chunkOf = [](std::initializer_list<int32_t> words, const std::string& tail) {
    IByteChunk c;
    for (int32_t w : words) c.Put(&w);
    c.PutBytes(tail.data(), int(tail.size()));
    return c;
  };
  // Each row breaks one bound. "length past the end" claims 10 bytes where 5 follow; the largest
  // int32 length would overflow a 32-bit sum with the 8 header bytes, so a check written as start
  // + 8 + length could wrap and let it through. Start 9 lies one past an 8-byte chunk.
  struct Case {
    const char* what;
    IByteChunk chunk;
    int start;
  } cases[] = {
      {"empty", IByteChunk{}, 0},
      {"three bytes", chunkOf({}, "abc"), 0},
      {"version 3", chunkOf({3, 0}, ""), 0},
      {"version 0", chunkOf({0, 0}, ""), 0},
      {"negative length", chunkOf({2, -1}, "x"), 0},
      {"length past the end", chunkOf({2, 10}, "short"), 0},
      {"huge length", chunkOf({2, std::numeric_limits<int32_t>::max()}, "x"), 0},
      {"no length", chunkOf({2}, ""), 0},
      {"negative start", chunkOf({2, 0}, ""), -1},
      {"start past the end", chunkOf({2, 0}, ""), 9},
      {"legacy cut in the cues", Legacy(true), 0},
      {"legacy text past the end", chunkOf({1, 50}, "abc"), 0},
  };
  for (const Case& c : cases) {
    // A non-empty starting value shows that a refusal neither clears the text nor leaves a partly
    // converted one, even when the legacy chunk fails only at its last cue.
    std::string text = "kept";
    EXPECT_EQ(kelvara::ReadStateChunk(c.chunk, c.start, text), -1) << c.what;
    EXPECT_EQ(text, "kept") << c.what;
  }
}

TEST(StateChunk, ReadsFromAStartPosition)
{
  IByteChunk c;
  c.PutBytes("pre", 3);
  kelvara::WriteStateChunk(c, "kelvara-duovex-preset 1\n");
  std::string text;
  // The result is a position in the whole chunk, not a count of bytes read: 3 + 8 + 24 = 35.
  EXPECT_EQ(kelvara::ReadStateChunk(c, 3, text), c.Size());
  EXPECT_EQ(text, "kelvara-duovex-preset 1\n");
}

}  // namespace
