// The album sidecar: exact bytes, tolerant reading, merging by time, its name beside the table, and replacing files.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "album/AlbumRecords.h"

namespace kelvara {
namespace {

// Pins down the album sidecar's JSON text, its file name and the replacing of files on disk. The
// JSON is checked as exact output, then written and read back, then read from hand-made good and
// bad input; merging works on lists in memory, and the last test uses real files in a temporary
// folder. The tests share no state, only this helper: JUCE takes a plain char string as ASCII, so
// texts with umlauts have to come in through fromUTF8.
juce::String U(const char* utf8) { return juce::String::fromUTF8(utf8); }

TEST(AlbumSidecar, WritesTheExactBytes)
{
  // The alpha byte is not written, so 0xFF3366CC becomes "3366CC", and the time goes out as a
  // quoted string, not as a JSON number.
  AlbumSong song{"p1", U("Ä"), 5, "", {{"Bass", juce::Colour(0xFF3366CCu), "x"}}};
  const juce::String json = writeAlbumSidecar({song});
  EXPECT_EQ(std::string(json.toRawUTF8()),
            U("{\"format\": \"kv-quillmark-album\", \"version\": 1, \"songs\": [{\"id\": \"p1\", \"title\": \"Ä\", "
              "\"time\": \"5\", \"projectNote\": \"\", \"channels\": [{\"name\": \"Bass\", \"colour\": \"3366CC\", "
              "\"note\": \"x\"}]}]}")
                .toStdString());

  AlbumSong escapes{"id", "a\"b\\c\b\t\n\f\r" + juce::String::charToString(1), -7, "", {{"n", juce::Colour(), ""}}};
  EXPECT_EQ(writeAlbumSidecar({escapes}),
            "{\"format\": \"kv-quillmark-album\", \"version\": 1, \"songs\": [{\"id\": \"id\", \"title\": "
            "\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\", \"time\": \"-7\", \"projectNote\": \"\", \"channels\": "
            "[{\"name\": \"n\", \"colour\": \"\", \"note\": \"\"}]}]}");
  EXPECT_EQ(writeAlbumSidecar({}), "{\"format\": \"kv-quillmark-album\", \"version\": 1, \"songs\": []}");
}

TEST(AlbumSidecar, RoundTripDropsEmptyIdsAndMakesColoursOpaque)
{
  // The half transparent 0x80FF0000 is written as FF0000 and comes back as 0xFFFF0000, while the
  // unset colour stays 0. The middle song has no id and is gone after the round trip, so "b" moves
  // up to index 1.
  AlbumSongList songs = {
      {"a", U("Lied Ü"), 12, "pn\n", {{"Kick", juce::Colour(0x80FF0000u), "n1"}, {"", juce::Colour(), ""}}},
      {"", "no id", 3, "", {}},
      {"b", "", 0, "", {}},
  };
  const AlbumSongList back = readAlbumSidecar(writeAlbumSidecar(songs));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].title, U("Lied Ü"));
  EXPECT_EQ(back[0].time, 12);
  EXPECT_EQ(back[0].projectNote, "pn\n");
  ASSERT_EQ(back[0].channels.size(), 2u);
  EXPECT_EQ(back[0].channels[0].colour.getARGB(), 0xFFFF0000u);
  EXPECT_EQ(back[0].channels[1].colour.getARGB(), 0u);
  EXPECT_EQ(back[1].id, "b");
}

TEST(AlbumSidecar, ReadingIsTolerant)
{
  // The time is compared only where a song is expected, and the colour only where that song has a
  // channel; elsewhere the zeros are fillers.
  struct Case {
    const char* json;
    size_t songs;
    int64_t time;
    juce::uint32 colour;
  };
  // A time text counts up to its first non-digit: "42abc" gives 42 and "x1" gives 0. A colour
  // needs exactly six hex digits, in either case, so a leading # or an eight-digit value reads as
  // no colour. The 21-digit number does not fit into 64 bits and costs the whole list, not just
  // that one time.
  const Case cases[] = {
      {R"({"format": "kv-quillmark-album", "songs": [{"id": "a", "time": 42}]})", 1, 42, 0},
      {R"({"format": "kv-quillmark-album", "songs": [{"id": "a", "time": "42abc"}]})", 1, 42, 0},
      {R"({"format": "kv-quillmark-album", "songs": [{"id": "a", "time": "x1"}]})", 1, 0, 0},
      {R"({"format": "kv-quillmark-album", "songs": [{"id": "a", "channels": [{"colour": "ff0000"}]}]})", 1, 0,
       0xFFFF0000u},
      {R"({"format": "kv-quillmark-album", "songs": [{"id": "a", "channels": [{"colour": "#ff0000"}]}]})", 1, 0, 0},
      {R"({"format": "kv-quillmark-album", "songs": [{"id": "a", "channels": [{"colour": "FFFF0000"}]}]})", 1, 0, 0},
      {R"({"format": "other", "songs": [{"id": "a"}]})", 0, 0, 0},
      {R"({"format": "kv-quillmark-album", "songs": [{"id": "a", "time": 123456789012345678901}]})", 0, 0, 0},
      {R"({"format": "kv-quillmark-album", "songs": [{"title": "no id"}, 5, "x"]})", 0, 0, 0},
      {R"({"format": "kv-quillmark-album", "songs": {"id": "a"}})", 0, 0, 0},
      {R"([1, 2])", 0, 0, 0},
      {R"({"format": "kv-quillmark-album", "songs": [{"id": "a")", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const AlbumSongList songs = readAlbumSidecar(c.json);
    ASSERT_EQ(songs.size(), c.songs);
    if (c.songs == 0) continue;
    EXPECT_EQ(songs[0].time, c.time);
    if (!songs[0].channels.empty()) {
      EXPECT_EQ(songs[0].channels[0].colour.getARGB(), c.colour);
    }
  }
  // Nesting deep enough to exhaust a recursive parser's stack reads as foreign.
  const juce::String deep = "{\"format\": \"kv-quillmark-album\", \"songs\": " +
                            juce::String::repeatedString("[", 100000) + juce::String::repeatedString("]", 100000) +
                            "}";
  // The brackets are balanced, so depth alone has to cause the refusal.
  EXPECT_FALSE(readOwnAlbumSidecar(deep).has_value());
}

TEST(AlbumSidecar, MergeKeepsTheNewerRecord)
{
  AlbumSongList target = {{"a", "old", 10, "", {{"x", {}, "1"}, {"y", {}, "2"}}}};
  // An equal time does not replace: 10 against 10 keeps "old" and reports no change.
  EXPECT_FALSE(mergeAlbumSongs(target, {{"a", "same time", 10, "", {}}}));
  EXPECT_EQ(target[0].title, "old");
  // The record without an id is passed over even though its time, 99, is the newest of all.
  EXPECT_FALSE(mergeAlbumSongs(target, {{"a", "older", 9, "", {}}, {"", "no id", 99, "", {}}}));
  // Time 11 beats 10, so "a" is replaced in its place; "b" is unknown and gets appended however
  // old it is.
  EXPECT_TRUE(mergeAlbumSongs(target, {{"a", "new", 11, "", {{"x", {}, "1"}}}, {"b", "added", 1, "", {}}}));
  ASSERT_EQ(target.size(), 2u);
  EXPECT_EQ(target[0].title, "new");
  EXPECT_EQ(target[0].channels.size(), 1u);  // replaced whole
  EXPECT_EQ(target[1].id, "b");
  EXPECT_EQ(findAlbumSong(target, "b")->title, "added");
  EXPECT_FALSE(findAlbumSong(target, "B").has_value());
}

TEST(AlbumSidecar, NameBesideTheTable)
{
  // The name is a dot, the table's name without its last extension, and ".quillmark", in the same
  // folder. A name that is nothing but ".xlsx" is kept whole, and a dot in a folder's name does
  // not count as an extension.
  const struct {
    const char* table;
    const char* sidecar;
  } cases[] = {
      {"/alben/Mein Album.xlsx", "/alben/.Mein Album.quillmark"},
      {"/alben/.xlsx", "/alben/..xlsx.quillmark"},
      {"/alben/Album", "/alben/.Album.quillmark"},
      {"/a.b/Album", "/a.b/.Album.quillmark"},
      {"/a/x.y.xlsx", "/a/.x.y.quillmark"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(albumSidecarFileFor(juce::File(c.table)).getFullPathName(), c.sidecar);
  }
}

TEST(AlbumFiles, ReplaceWritesWholeOrNotAtAll)
{
  test::JuceTempFolder temp;
  const juce::File target = temp.dir.getChildFile("t.xlsx");
  EXPECT_TRUE(replaceFileContents(target, "one", 3));
  EXPECT_TRUE(replaceFileContents(target, "second", 6));
  EXPECT_EQ(target.loadFileAsString(), "second");

  // A non-empty folder in the table's place cannot be replaced; nothing is left behind.
  const juce::File blocked = temp.dir.getChildFile("b.xlsx");
  // create() also makes the missing parent folders, which turns b.xlsx itself into a folder with a
  // file inside.
  blocked.getChildFile("inside").create();
  EXPECT_FALSE(replaceFileContents(blocked, "x", 1));
  EXPECT_TRUE(blocked.isDirectory());
  // Hidden files are listed too, so a leftover temporary file would show up as a third entry
  // beside t.xlsx and b.xlsx.
  juce::Array<juce::File> left = temp.dir.findChildFiles(juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
  EXPECT_EQ(left.size(), 2);

  // A link in the table's place stands for its target: the target gets the bytes and the link stays a link.
  const juce::File real = temp.dir.getChildFile("real.xlsx"), link = temp.dir.getChildFile("link.xlsx");
  ASSERT_TRUE(real.replaceWithText("before"));
  ASSERT_TRUE(real.createSymbolicLink(link, true));
  EXPECT_TRUE(replaceFileContents(link, "through", 7));
  EXPECT_EQ(real.loadFileAsString(), "through");
  // Renaming a new file over the link would turn it into a regular file and leave "before" in the
  // target.
  EXPECT_TRUE(link.isSymbolicLink());
}

}  // namespace
}  // namespace kelvara
