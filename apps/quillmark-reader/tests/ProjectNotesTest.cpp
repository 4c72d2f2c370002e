// Reading one project file, and turning files and folders into songs with their rows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProjectNotesFile.h"
#include "ReaderFixtures.h"
#include "ReaderSongs.h"
#include "TestSupport.h"

namespace kelvara::reader {
namespace {

using namespace test;
using kelvara::test::JuceTempFolder;

const juce::String kUnreadable = U(kUnreadableFileMessage);

// readProjectNotes lists the DAW's channels first and the plug-in's after them, without merging;
// mergedChannels later reverses the groups and joins them.
TEST(ReadProjectNotes, EachDawThenThePluginsStates)
{
  JuceTempFolder temp;
  const juce::File cubase = temp.dir.getChildFile("Song.cpr");
  Write(cubase, CubaseProject({{"Bass", "DAW bass"}}, "pad" + PluginState("plug vox", "Vox", juce::Colour(0xFF3366CC))));
  ProjectNotes n = readProjectNotes(cubase);
  ASSERT_TRUE(n.ok);
  EXPECT_EQ(n.daw, "Cubase");
  ASSERT_EQ(n.channels.size(), 2u);
  EXPECT_EQ(n.channels[0].name, "Bass");
  EXPECT_FALSE(n.channels[0].fromPlugin);
  EXPECT_EQ(n.channels[1].name, "Vox");
  EXPECT_EQ(n.channels[1].note, "plug vox");
  EXPECT_TRUE(n.channels[1].fromPlugin);
  EXPECT_EQ(n.channels[1].colour.getARGB(), 0xFF3366CCu);

  // Reaper under another extension, a project note block, a state in 128-column base64 lines in an effects chain.
  const juce::File reaper = temp.dir.getChildFile("song.txt");
  // The .txt name gives no hint, so the DAW must be recognised from the content. The doubled
  // quotes stand for quotes within the track name, and the track's own note and its plug-in state
  // stay two channels.
  Write(reaper, "<REAPER_PROJECT 0.1\n  <NOTES 0 2\n    |whole song\n  >\n  <TRACK\n    NAME \"Lead \"\"Vox\"\"\"\n"
                "    <FXCHAIN\n      <VST \"VST3: KV Quillmark\"\n" +
                    Base64Lines(PluginState("from plug")) + "      >\n    >\n    <NOTES\n      |reaper vox\n    >\n  >\n>\n");
  n = readProjectNotes(reaper);
  EXPECT_EQ(n.daw, "Reaper");
  EXPECT_EQ(n.dawProjectNote, "whole song");
  ASSERT_EQ(n.channels.size(), 2u);
  EXPECT_EQ(n.channels[0].note, "reaper vox");
  EXPECT_EQ(n.channels[1].note, "from plug");
  EXPECT_TRUE(n.channels[1].fromPlugin);

  // A Logic package resolves to its newest alternative.
  const juce::File package = temp.dir.getChildFile("Song.logicx");
  const juce::File older = package.getChildFile("Alternatives/000/ProjectData");
  const juce::File newer = package.getChildFile("Alternatives/001/ProjectData");
  Write(older, LogicData().text(1, "{\\rtf1 old}").track(1, "Gtr").data);
  // Text 1 belongs to the track, while text 2 belongs to no track and is expected as the project
  // note.
  Write(newer, LogicData().text(1, "{\\rtf1 new}").text(2, "{\\rtf1 Logic project}").track(1, "Gtr").data);
  // Set explicitly, since two files written one after the other may otherwise have the same time.
  older.setLastModificationTime(juce::Time(1'000'000'000'000));
  newer.setLastModificationTime(juce::Time(2'000'000'000'000));
  n = readProjectNotes(package);
  EXPECT_EQ(n.daw, "Logic");
  ASSERT_EQ(n.channels.size(), 1u);
  EXPECT_EQ(n.channels[0].note, "new");
  EXPECT_EQ(n.dawProjectNote, "Logic project");
}

// The four states carry competing values. The project note with the highest time wins, and at a
// tie the first one read; the album song is simply the last one read. So at7b loses with its note
// but still supplies the title.
TEST(ReadProjectNotes, NewestProjectNoteLastAlbumSongAndBothMarkers)
{
  JuceTempFolder temp;
  const auto read = [&](const std::string& bytes) {
    const juce::File f = temp.dir.getChildFile("x.bin");
    Write(f, bytes);
    return readProjectNotes(f);
  };
  const std::string at5 = TreeState("QUILLMARK", {{"version", "1"}, {"projectNote", "five"}, {"projectNoteTime", "5"}});
  const std::string at7 = TreeState("NOTIZEN", {{"note", ""}, {"projectNote", "seven"}, {"projectNoteTime", "7"}});
  const std::string at7b = TreeState("QUILLMARK", {{"version", "1"}, {"projectNote", "seven b"}, {"projectNoteTime", "7"},
                                                   {"albumSong", "Second Title"}});
  const std::string song = TreeState("QUILLMARK", {{"note", "n"}, {"albumSong", "First Title"}});
  ProjectNotes n = read("head" + at5 + "|" + song + "|" + at7 + "|" + at7b);
  EXPECT_TRUE(n.ok);
  // Without a recognised DAW the plug-in states are still read, and ok stays true.
  EXPECT_EQ(n.daw, "");
  EXPECT_EQ(n.pluginProjectNote, "seven") << "of equal times the first stays";
  EXPECT_EQ(n.albumSong, "Second Title");
  // Only one of the four states has note text; an empty or absent note gives no channel.
  ASSERT_EQ(n.channels.size(), 1u);

  // An empty file counts as readable and just has no channels; its extension alone can still name
  // the DAW.
  n = read("");
  EXPECT_TRUE(n.ok);
  EXPECT_TRUE(n.channels.empty());
  const juce::File emptyRpp = temp.dir.getChildFile("e.rpp");
  Write(emptyRpp, "");
  EXPECT_EQ(readProjectNotes(emptyRpp).daw, "Reaper");
}

TEST(ReadProjectNotes, UntrustedFilesNeverBlockCrashOrSwellMemory)
{
  JuceTempFolder temp;
  const juce::File fifo = temp.dir.getChildFile("pipe.cpr");
  // Opening a pipe for reading normally waits for a writer, so a plain open would hang the test
  // here.
  ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
  const juce::File sparse = temp.dir.getChildFile("huge.rpp");
  {
    // Creates the file and closes it at the end of the scope, before truncate changes its size.
    juce::FileOutputStream out(sparse);
    ASSERT_TRUE(out.openedOk());
  }
  // Extends the file to 513 MiB as a hole, so the size is real to the reader but hardly takes any
  // disk space.
  ASSERT_EQ(truncate(sparse.getFullPathName().toRawUTF8(), off_t(513) * 1024 * 1024), 0);
  // A missing file and a plain folder must fail in the same way as the pipe and the oversized
  // file.
  for (const juce::File& f : {fifo, sparse, temp.dir.getChildFile("missing.cpr"), temp.dir}) {
    const ProjectNotes n = readProjectNotes(f);
    EXPECT_FALSE(n.ok) << f.getFileName();
    EXPECT_EQ(n.message, kUnreadable);
    EXPECT_TRUE(n.channels.empty());
  }

  // Garbage, a state cut short, a huge count and bytes that are not UTF-8 read as whatever can be trusted.
  const std::string state = TreeState("QUILLMARK", {{"note", "kept"}});
  // The fixed seed gives the same garbage in each run, so a failure can be repeated.
  juce::Random random(7);
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = char(random.nextInt(256));
  // The explicit length of 14 keeps the zero byte after the marker and the four count bytes;
  // without it the string would end at that zero.
  const std::string cases[] = {
      garbage,
      state.substr(0, state.size() / 2),
      std::string("QUILLMARK\0\x7f\xff\xff\xff", 14),
      CubaseProject({{"\xc3\x28\xff", "\xe2\x82"}}),
      "<REAPER_PROJECT\n  <TRACK\n    NAME \"\xff\xfe\"\n    <NOTES\n      |\xc0\xaf\n",
      std::string("RIF") + garbage,
  };
  for (const std::string& bytes : cases) {
    const juce::File f = temp.dir.getChildFile("bad.cpr");
    Write(f, bytes);
    const ProjectNotes n = readProjectNotes(f);
    // Damaged content is not a read failure: ok stays true, and whatever text comes out must be
    // valid UTF-8.
    EXPECT_TRUE(n.ok);
    for (const ChannelNote& c : n.channels) {
      EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(c.name.toRawUTF8(), 1 << 20));
      EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(c.note.toRawUTF8(), 1 << 20));
    }
  }
}

// ---- songs -----------------------------------------------------------------------------------------------------

TEST(LoadSongs, FolderScanSkipsHiddenBackupsAndDeepFolders)
{
  // The files are empty because the scan judges by name and depth alone. Level2.npr lies two
  // folders down and is the deepest one found. The package is reported as itself, without the
  // ProjectData inside it.
  JuceTempFolder temp;
  const juce::File album = temp.dir.getChildFile("Album");
  for (const char* path : {"Song1.cpr", "Song1.bak", "Auto Save/Song1.cpr", ".hidden/Song2.cpr", "Album/Song3.rpp",
                           "My Backup/x.cpr", "a/b/Level2.npr", "a/b/c/Level3.cpr", "a/b/c/d/Level4.cpr",
                           "loose/ProjectData", "Song5.logicx/Alternatives/000/ProjectData", "notes.txt"})
    Write(album.getChildFile(path), "");
  juce::Array<juce::File> found;
  scanFolder(album, 0, found);
  juce::StringArray names;
  for (const juce::File& f : found) names.add(f.getFileName());
  // The order of a directory listing is not fixed, so the names are sorted before comparing.
  names.sort(false);
  EXPECT_EQ(names.joinIntoString(","), "Level2.npr,Song1.cpr,Song3.rpp,Song5.logicx");

  // These paths need not exist, as only the name is tested: extensions ignore case, ProjectData
  // does not.
  EXPECT_TRUE(isProjectFile(juce::File("/x/a.CPR")));
  EXPECT_TRUE(isProjectFile(juce::File("/x/ProjectData")));
  EXPECT_FALSE(isProjectFile(juce::File("/x/projectdata")));
}

TEST(LoadSongs, OrderTitlesDuplicatesAndAppend)
{
  JuceTempFolder temp;
  const juce::File a = temp.dir.getChildFile("Album/Song 10.cpr"), b = temp.dir.getChildFile("Album/Mix/Song 9.rpp");
  Write(a, "");
  Write(b, "");
  std::vector<ReaderSong> songs;
  // The same file given twice is loaded once.
  addSongs(songs, {a, a}, false);
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(titleOf(songs, {a}), "Song 10");
  // Adds b and skips a, which is already loaded. In natural order Song 9 comes before Song 10,
  // although plain text order would put it after.
  addSongs(songs, {b, a}, true);
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].title, "Song 9");
  EXPECT_EQ(titleOf(songs, {b}), "Album");
  // A path that does not exist is neither a project nor a folder, so it is read as a file and
  // stays in the list as a song showing the reason.
  addSongs(songs, {temp.dir.getChildFile("nothing")}, false);
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs[0].projectNote, kUnreadable);
  EXPECT_TRUE(songs[0].rows.empty());
  // Replacing with no files empties the list, so the title then comes from what was given, less
  // its extension.
  addSongs(songs, {}, false);
  EXPECT_EQ(titleOf(songs, {}), "");
  EXPECT_EQ(titleOf(songs, {temp.dir.getChildFile("Empty Folder.x")}), "Empty Folder");
}

TEST(LoadSongs, RowsMergeDawNotesIntoPluginRows)
{
  JuceTempFolder temp;
  const juce::File f = temp.dir.getChildFile("Mix.cpr");
  // Two DAW channels and three plug-in states make five notes; the DAW's Vox note joins the
  // plug-in's row, which leaves four. Keys carries its own colour, and the last state has no name.
  Write(f, CubaseProject({{"Vox", "  cubase vox  "}, {"Drums", "dawdrums"}},
                         "|" + PluginState(" plug vox ", "Vox") + "|" + PluginState("coloured", "Keys", juce::Colour(0xFF112233)) +
                             "|" + PluginState("nameless")));
  const ReaderSong song = readSong(f);
  ASSERT_EQ(song.rows.size(), 4u) << "plug-in rows first, the DAW's Vox note merged";
  EXPECT_EQ(song.rows[0].name, "Vox");
  EXPECT_EQ(song.rows[0].label, "KV QUILLMARK");
  EXPECT_EQ(song.rows[0].note, U("plug vox\n\nCubase-Notiz:\ncubase vox"));
  EXPECT_EQ(song.rows[0].colour, juce::Colour(62, 232, 242).withAlpha(0.7f));
  EXPECT_EQ(song.rows[1].colour, juce::Colour(0xFF112233));
  EXPECT_EQ(song.rows[2].name, U(kUnnamedChannel));
  EXPECT_EQ(song.rows[3].name, "Drums");
  EXPECT_EQ(song.rows[3].label, "");
  EXPECT_EQ(song.rows[3].colour, juce::Colour(88, 91, 97));

  // An unrecognised DAW appends under "DAW"; a project note that already holds the DAW's shows once.
  ProjectNotes notes;
  // The surrounding blanks are trimmed before the two notes are compared.
  notes.pluginProjectNote = " Intro: Logic text here ";
  notes.dawProjectNote = "Logic text";
  EXPECT_EQ(mergedProjectNote(notes), "Intro: Logic text here");
  notes.dawProjectNote = "other";
  EXPECT_EQ(mergedProjectNote(notes), "Intro: Logic text here\n\nother");
  EXPECT_EQ(dawNoteSuffix("", " x "), "\n\nDAW-Notiz:\nx");
}

TEST(LoadSongs, ProjectRowForOneSongSongRowsForSeveral)
{
  ReaderSong a, b;
  a.title = "A";
  b.title = "B";
  b.rows.push_back({"Bass", "", "y", {}, {}, false});
  // A single song without a project note or channels yields no rows at all.
  EXPECT_TRUE(allRowsOf({a}).empty()) << "no project note, no Projekt row";
  a.projectNote = "x";
  std::vector<NoteRow> rows = allRowsOf({a});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Projekt");
  EXPECT_EQ(rows[0].label, "PROJEKTNOTIZ");
  // Two headers and b's Bass row. B has no project note but keeps its header, with an empty note.
  rows = allRowsOf({a, b});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].isSongHeader);
  EXPECT_EQ(rows[1].name, "B");
  EXPECT_EQ(rows[1].label, "SONG");
  EXPECT_EQ(rows[1].note, "");
}

}  // namespace
}  // namespace kelvara::reader
