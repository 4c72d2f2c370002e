// Readers of saved projects: RTF, Cubase, Logic and Reaper fixtures built from their layouts, stored plug-in states
// raw and in base64, and bad input of every kind.
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

#include "TestSupport.h"
#include "import/ProjectNotes.h"
#include "import/RtfText.h"
#include "import/StoredNotes.h"

namespace kelvara {
namespace {

juce::String U(const char* utf8) { return juce::String::fromUTF8(utf8); }
// The size is passed along, so the text need not end at a zero byte.
juce::String Rtf(const std::string& s) { return rtfToPlainText(s.data(), s.size()); }

TEST(RtfText, Table)
{
  const struct {
    const char* rtf;
    const char* text;
  } cases[] = {
      {R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 Hello\par World})", "Hello\nWorld"},
      {R"({\rtf1 a{\*\ignored b{\nested c}}d})", "ad"},
      {R"({\rtf1 caf\'e9 \'93q\'94 x\'81y})", "café “q” xy"},
      {R"({\rtf1 \u233?x})", "éx"},
      {R"({\rtf1\uc2 \u233??x})", "éx"},
      {R"({\rtf1 \u-3913?})", "\xef\x82\xb7"},
      {"{\\rtf1 \\par  two words \\par}", "two words"},
      {R"({\rtf1 \{braces\}\\})", "{braces}\\"},
      {"{\\rtf1 line\\line next\\tab tab}", "line\nnext\ttab"},
      {R"({\rtf1 \u-10179?\u-8704?!})", "\xf0\x9f\x98\x80!"},
      {R"({\rtf1 \u-10179?x})", "\xef\xbf\xbdx"},
      {"{\\rtf1 bad \xc3(utf}", "bad \xef\xbf\xbd(utf"},
      {R"({\rtf1 cut \'e)", "cut"},
      {"}}}{\\rtf1 unbalanced", "unbalanced"},
      {R"({\rtf1 \u99999999999999999? \uc-5 \u-? end})", "\xef\xbf\xbd ? end"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Rtf(c.rtf), U(c.text)) << c.rtf;
}

// ---- Cubase ----------------------------------------------------------------------------------------------------

struct Bytes {
  // A std::string because the fixtures are full of zero bytes. The appending methods return the
  // object itself, so a file can be written as one chain.
  std::string data;
  Bytes& raw(const std::string& s)
  {
    data += s;
    return *this;
  }
  // The default of one zero serves as the end of a class name; longer runs stand for the bytes
  // between the parts.
  Bytes& zero(size_t n = 1) { return raw(std::string(n, '\0')); }
  // The big-endian length covers the text, its closing zero and, if asked for, the three-byte mark
  // that follows the zero: "low end" with the mark is 7 + 1 + 3 = 11.
  Bytes& str(const std::string& text, bool bom = false)
  {
    const uint32_t len = static_cast<uint32_t>(text.size() + 1 + (bom ? 3 : 0));
    data += static_cast<char>(len >> 24);
    data += static_cast<char>(len >> 16);
    data += static_cast<char>(len >> 8);
    data += static_cast<char>(len);
    data += text;
    data += '\0';
    if (bom) data += "\xef\xbb\xbf";
    return *this;
  }
  // Valid only until the next append, which may move the string's memory.
  const uint8_t* p() const { return reinterpret_cast<const uint8_t*>(data.data()); }
  size_t n() const { return data.size(); }
};

// 36 bytes, with "NUND" at offset 8.
Bytes CubaseHeader() { return Bytes().raw("RIFF").zero(4).raw("NUNDROOT").zero(20); }

TEST(CubaseReader, NotesWithTheirTrackNames)
{
  Bytes file = CubaseHeader();
  // The blank string comes first, so the name scan has to pass over it to reach "Bass".
  file.raw("MAudioTrackEvent").zero().zero(3).str("   ").str("Bass").zero(6);
  // The mark after this text must not become part of the note. The second note below belongs to
  // the same track, so it gets the name "Bass" too.
  file.raw("UTextEditorBuffer").zero().zero(10).raw("Text").zero().zero(3).str("low end", true);
  file.raw("UTextEditorBuffer").zero().zero(2).raw("Text").zero().str("second");
  // Near misses that must add no note: one lacks the leading M, one goes on after "TrackEvent",
  // and one has no zero after its name.
  file.raw("xTrackEvent").zero().raw("MTrackEventX").zero().raw("MFolderTrackEvent").raw("!");
  // This track has only a blank string before its note. It gets "?" and does not keep "Bass" from
  // the track before.
  file.raw("MInstrumentTrackEvent").zero().str(" ").raw("UTextEditorBuffer").zero().raw("Text").zero().str("keys");
  ASSERT_TRUE(isCubaseProject(file.p(), file.n()));
  const std::vector<ProjectTrackNote> notes = readCubaseTrackNotes(file.p(), file.n());
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].name, "Bass");
  EXPECT_EQ(notes[0].note, "low end");
  EXPECT_EQ(notes[1].name, "Bass");
  EXPECT_EQ(notes[1].note, "second");
  EXPECT_EQ(notes[2].name, "?");
  EXPECT_EQ(notes[2].note, "keys");
}

TEST(CubaseReader, TextMarkerDistanceAndBadStrings)
{
  // The 18 taken off are "UTextEditorBuffer" and its zero. Measured from the start of that name,
  // "Text" may therefore begin at offset 400 but not at 401.
  for (const auto& [gap, found] : {std::pair{400 - 18, true}, std::pair{401 - 18, false}}) {
    Bytes file = CubaseHeader();
    file.raw("MAudioTrackEvent").zero().str("T");
    file.raw("UTextEditorBuffer").zero().zero(static_cast<size_t>(gap)).raw("Text").zero().str("n");
    EXPECT_EQ(readCubaseTrackNotes(file.p(), file.n()).size(), found ? 1u : 0u) << gap;
  }
  // Length 0, beyond a million, past the end, and invalid UTF-8 are all refused.
  for (const std::string& bad : {std::string("\0\0\0\0", 4), std::string("\0\x0f\x42\x41x\0", 6),
                                 std::string("\0\0\0\x40x\0", 6), std::string("\0\0\0\x03\xc3(\0", 7)}) {
    // The lengths in order: 0; 0x000F4241, which is 1000001; 64 where only two bytes are left; and
    // a fitting 3 whose C3 byte has no valid continuation.
    Bytes file = CubaseHeader();
    file.raw("MAudioTrackEvent").zero().str("T").raw("UTextEditorBuffer").zero().raw("Text").zero().raw(bad);
    EXPECT_TRUE(readCubaseTrackNotes(file.p(), file.n()).empty());
  }
  // "NUND" is present but at offset 74, so finding it somewhere in the file is not enough. The
  // second check passes a size of only 16 bytes.
  const Bytes noNund = Bytes().raw("RIFF").zero(70).raw("NUND");
  EXPECT_FALSE(isCubaseProject(noNund.p(), noNund.n()));
  EXPECT_FALSE(isCubaseProject(noNund.p(), 16));
}

// ---- Logic -------------------------------------------------------------------------------------------------------

struct LogicFile {
  // A 48-byte file header with its mark at offset 4; the chunks are appended after it.
  std::string data = std::string("\0\0\0\0gnoS", 8) + std::string(40, '\0');

  // A 36-byte header with the tag at 0, the text id at 10 and the payload length at 28, then the
  // payload. The numbers are copied in the machine's own byte order, so the fixture is
  // little-endian only on a little-endian machine.
  void text(uint32_t id, const std::string& payload)
  {
    std::string chunk(36, '\0');
    std::memcpy(chunk.data(), "qSxT", 4);
    std::memcpy(chunk.data() + 10, &id, 4);
    const uint32_t len = static_cast<uint32_t>(payload.size());
    std::memcpy(chunk.data() + 28, &len, 4);
    data += chunk + payload;
  }
  // A 196-byte header with the id of the track's text at 82 and the name length at 194, then the
  // name and eight zeros. The text id has 16 bits here but 32 in the text chunk. A nameLength
  // other than 0 is written in place of the real one, to build damaged tracks.
  void track(uint16_t textId, const std::string& name, uint16_t nameLength = 0)
  {
    std::string chunk(196, '\0');
    std::memcpy(chunk.data(), "ivnE", 4);
    std::memcpy(chunk.data() + 82, &textId, 2);
    const uint16_t n = nameLength ? nameLength : static_cast<uint16_t>(name.size());
    std::memcpy(chunk.data() + 194, &n, 2);
    data += chunk + name + std::string(8, '\0');
  }
  const uint8_t* p() const { return reinterpret_cast<const uint8_t*>(data.data()); }
};

// Both tracks that refer to text 7 get its note, and the blank text 8 gives none. Text 9 is named
// only by two tracks that are refused: one claims a 65535-byte name that runs past the end, the
// other has a name of 256 characters. So it counts as unreferenced, and as the first such text,
// before "Project B", it becomes the project note.
TEST(LogicReader, TrackNotesAndTheUnreferencedProjectNote)
{
  LogicFile f;
  f.text(7, "junk{\\rtf1 Vocal note}");
  f.text(8, "{\\rtf1 \\par }");  // blank
  f.text(9, "{\\rtf1 Project A}");
  f.text(10, "{\\rtf1 Project B}");
  f.track(7, " Vox ");
  f.track(7, "Vox double");
  f.track(8, "Blank");
  f.track(9, "Zero length", 0xFFFF);
  f.track(9, std::string(256, 'x'));
  ASSERT_TRUE(isLogicProjectData(f.p(), f.data.size()));
  // A starting value that cannot come from the file, so the check below proves the reader wrote to
  // it.
  juce::String project = "unchanged";
  const std::vector<ProjectTrackNote> notes = readLogicTrackNotes(f.p(), f.data.size(), &project);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].name, "Vox");
  EXPECT_EQ(notes[0].note, "Vocal note");
  EXPECT_EQ(notes[1].name, "Vox double");
  EXPECT_EQ(project, "Project A");
  // The mark is in the data but at offset 70, so this is not a Logic file.
  EXPECT_FALSE(isLogicProjectData(reinterpret_cast<const uint8_t*>(std::string(70, 'x').append("gnoS").data()), 74));
}

TEST(LogicReader, NewestAlternative)
{
  test::JuceTempFolder temp;
  const juce::File package = temp.dir.getChildFile("Song.logicx");
  const juce::File a = package.getChildFile("Alternatives/000/ProjectData");
  const juce::File b = package.getChildFile("Alternatives/001/ProjectData");
  a.create();
  b.create();
  // Set after both files exist. Folder 000 gets the later time, so choosing the highest folder
  // number would fail here.
  a.setLastModificationTime(juce::Time(2'000'000'000'000));
  b.setLastModificationTime(juce::Time(1'000'000'000'000));
  EXPECT_EQ(resolveLogicProjectData(package), a);
  EXPECT_EQ(resolveLogicProjectData(a), a);
  // A missing path and a folder that is not a package itself both give an empty File.
  EXPECT_EQ(resolveLogicProjectData(temp.dir.getChildFile("missing")), juce::File());
  EXPECT_EQ(resolveLogicProjectData(temp.dir), juce::File());
}

// ---- Reaper ------------------------------------------------------------------------------------------------------

TEST(ReaperReader, TrackAndProjectNotes)
{
  // The first track has a NAME and a NOTES block inside its FXCHAIN, which must not replace its
  // own. The second has its notes before its NAME and gets an empty name. The third has only blank
  // lines and is dropped. The NOTES block inside EXTENSIONS lies one level too deep to count as
  // the project's.
  const juce::String rpp = "<REAPER_PROJECT 0.1\n"
                           "  <NOTES 0 2\n    |Project line 1\n    |line 2\n  >\n"
                           "  <TRACK {A}\n    NAME \"Lead Vox\"\n    <FXCHAIN\n      NAME inner\n"
                           "      <NOTES\n        |not a track note\n      >\n    >\n"
                           "    <NOTES\n      |vocal\n    >\n  >\n"
                           "  <TRACK\n    <NOTES\n      |before name\n    >\n    NAME `say \"hi\"`\n  >\n"
                           "  <TRACK\n    NAME Lead\n    <NOTES\n      |\n      |\n    >\n  >\n"
                           "  <EXTENSIONS\n    <NOTES\n      |too deep\n    >\n  >\n>\n";
  juce::String project;
  const std::vector<ProjectTrackNote> notes = readReaperTrackNotes(rpp, &project);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].name, "Lead Vox");
  EXPECT_EQ(notes[0].note, "vocal");
  EXPECT_EQ(notes[1].name, "");
  EXPECT_EQ(notes[1].note, "before name");
  EXPECT_EQ(project, "Project line 1\nline 2");
  // The extension alone is enough, in capitals and without data; with another extension the first
  // 15 bytes decide.
  EXPECT_TRUE(isReaperProject(juce::File("/x/y.RPP"), nullptr, 0));
  EXPECT_TRUE(isReaperProject(juce::File("/x/y.txt"), reinterpret_cast<const uint8_t*>("<REAPER_PROJECT"), 15));
}

// ---- Stored plug-in states ----------------------------------------------------------------------------------------

std::string State(const char* type, std::initializer_list<std::pair<const char*, const char*>> props)
{
  // Goes through JUCE's own writer, so the markers and lengths are those of a real saved state.
  juce::ValueTree tree(type);
  for (const auto& [k, v] : props) tree.setProperty(k, juce::String::fromUTF8(v), nullptr);
  juce::MemoryOutputStream out;
  tree.writeToStream(out);
  return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

// Breaks the text into lines of 128 characters by default, each ending in a newline, so one state
// can spread over several lines.
std::string Base64Lines(const std::string& bytes, int column = 128)
{
  const juce::String b64 = juce::Base64::toBase64(bytes.data(), bytes.size());
  std::string out;
  for (int i = 0; i < b64.length(); i += column) out += b64.substring(i, i + column).toStdString() + "\n";
  return out;
}

// With current false only "NOTIZEN" states are reported; true adds those of type "QUILLMARK".
std::vector<StoredNotesState> Find(const std::string& file, bool current = false)
{
  return findStoredNotesInProject(reinterpret_cast<const uint8_t*>(file.data()), file.size(), current);
}

TEST(StoredNotes, RawAndBase64FindsAreFilteredAndNamed)
{
  const std::string old = State("NOTIZEN", {{"note", "old note"}, {"trackColour", "FF8800"}, {"projectNoteTime", "-5x"}});
  // The same state raw and again in base64 gives one record: the raw one.
  std::vector<StoredNotesState> found = Find("bin" + old + "\n" + Base64Lines(old));
  ASSERT_EQ(found.size(), 1u);
  // The six-digit colour comes back opaque, and "-5x" is read as -5.
  EXPECT_EQ(found[0].note, "old note");
  EXPECT_EQ(found[0].trackColour.getARGB(), 0xFFFF8800u);
  EXPECT_EQ(found[0].projectNoteTime, -5);

  auto vst = [](const std::string& state) { return "    <VST \"VST3: KV Quillmark\"\n" + Base64Lines(state) + "    >\n"; };
  // Four states in two tracks. The first has no name and takes "Lead Vox" from its track; the
  // second keeps "Own" although its track is Bass. The third is dropped because both its texts are
  // blank, and the last appears only when current states are asked for.
  const std::string rpp = "<REAPER_PROJECT\n  <TRACK\n    NAME \"Lead Vox\"\n" +
                          vst(State("NOTIZEN", {{"note", "vox"}})) + "  >\n  <TRACK\n    NAME Bass\n" +
                          vst(State("NOTIZEN", {{"note", "bass"}, {"trackName", "Own"}})) +
                          vst(State("NOTIZEN", {{"note", "  "}, {"projectNote", " "}})) +
                          vst(State("QUILLMARK", {{"note", "current"}})) + "  >\n>\n";
  found = Find(rpp);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].trackName, "Lead Vox");
  EXPECT_EQ(found[1].trackName, "Own");
  found = Find(rpp, true);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[2].trackName, "Bass") << "named by its track block";

  // A run preceded by a line of other base64-like text is found through the retry from a line start.
  found = Find("<X\nabcdefghijklmnopq\n" + Base64Lines(State("NOTIZEN", {{"note", "after junk"}})));
  // The junk line has 17 characters, one more than a multiple of four, so decoding from its start
  // shifts all the groups after it and the state is unreadable.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].note, "after junk");

  // Duplicates: same texts, the second without a name, is dropped; with another name it stays.
  const std::string a = State("NOTIZEN", {{"note", "n"}, {"trackName", "A"}});
  const std::string b = State("NOTIZEN", {{"note", "n"}});
  const std::string c = State("NOTIZEN", {{"note", "n"}, {"trackName", "C"}});
  EXPECT_EQ(Find(a + "|" + b + "|" + c).size(), 2u);
}

TEST(StoredNotes, RunLengthThresholdAndDecoding)
{
  // Padding in the middle does not end the decoding, so "QQ==QUI=" gives A and then AB. The
  // characters - and _ are taken like + and /. An incomplete last group is dropped: the "RA" at
  // the end of the fourth input adds nothing.
  EXPECT_EQ(decodeBase64("QUJD", 4), (std::vector<uint8_t>{'A', 'B', 'C'}));
  EXPECT_EQ(decodeBase64("QQ==QUI=", 8), (std::vector<uint8_t>{'A', 'A', 'B'}));
  EXPECT_EQ(decodeBase64("-_-_", 4), (std::vector<uint8_t>{0xFB, 0xFF, 0xBF}));
  EXPECT_EQ(decodeBase64("QUJDRA", 6), (std::vector<uint8_t>{'A', 'B', 'C'}));
  // "NOTIZEN\0" and an empty tree fill exactly 11 characters or 12 characters of base64.
  const std::string tiny = std::string("NOTIZEN\0\x01\x04note\0\x01\x02\x05\0\0", 19);
  EXPECT_TRUE(Find("#" + Base64Lines(tiny) + "#").empty()) << "blank notes are dropped";
}

TEST(StoredNotes, GarbageNeverCrashes)
{
  // The fixed seed makes a failing round repeatable. About one byte in twenty is replaced and the
  // file is cut at a random length, possibly 0. The results are not checked; the readers only have
  // to return.
  juce::Random random(3);
  const std::string state = State("NOTIZEN", {{"note", "x"}});
  for (int round = 0; round < 50; ++round) {
    std::string file = Base64Lines(state) + state;
    for (auto& ch : file)
      if (random.nextInt(20) == 0) ch = static_cast<char>(random.nextInt(256));
    file.resize(static_cast<size_t>(random.nextInt(static_cast<int>(file.size()) + 1)));
    Find(file, true);
    const auto* p = reinterpret_cast<const uint8_t*>(file.data());
    readCubaseTrackNotes(p, file.size());
    juce::String note;
    readLogicTrackNotes(p, file.size(), &note);
    rtfToPlainText(file.data(), file.size());
  }
  EXPECT_TRUE(Find("").empty());
  // Only the three bytes "<TR" may be read here, so there is no track yet.
  EXPECT_EQ(enclosingReaperTrackName("<TRACK", 3), "");
}

// ---- Crafted files: the patterns that once made a reader quadratic, small, with the results they must keep ----------

TEST(CubaseReader, SharedWorkKeepsTheResults)
{
  // Note objects without text; notes of a track without a name string, where the first note's text is the first
  // string the second note's name scan meets; two note objects that share one "Text" attribute; a second track.
  Bytes file = CubaseHeader();
  // The track has no name string. The 30 note objects and the 400 zeros after them hold no "Text",
  // and the zeros put the next one more than 400 bytes away, so none of the 30 may borrow "first".
  file.raw("MAudioTrackEvent").zero();
  for (int i = 0; i < 30; ++i) file.raw("UTextEditorBuffer").zero().zero(4);
  file.zero(400);
  file.raw("UTextEditorBuffer").zero().raw("Text").zero().str("first");
  file.raw("UTextEditorBuffer").zero().raw("Text").zero().str("second");
  // "Text" begins 39 bytes after the start of the outer object and 18 after the inner one. Both
  // are within reach, so "shared" is reported twice.
  file.raw("UTextEditorBuffer").zero().zero(3).raw("UTextEditorBuffer").zero().raw("Text").zero().str("shared");
  file.raw("MMidiTrackEvent").zero().str("Keys").raw("UTextEditorBuffer").zero().raw("Text").zero().str("third");
  const std::vector<ProjectTrackNote> notes = readCubaseTrackNotes(file.p(), file.n());
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"?", "first"}, {"first", "second"}, {"first", "shared"}, {"first", "shared"}, {"Keys", "third"}};
  ASSERT_EQ(notes.size(), expected.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].name, expected[i].first) << i;
    EXPECT_EQ(notes[i].note, expected[i].second) << i;
  }
}

TEST(LogicReader, OverlappingChunks)
{
  // Chunks that claim the rest of the file and hold no RTF are skipped; a real chunk after them is read. A note text
  // ends at its zero byte, so a chunk right after it (its header has zero bytes) is still a chunk.
  LogicFile f;
  // Each header claims 1000 bytes. The 20 headers take 720 bytes and 1000 x's follow, so even the
  // last claim ends before the first real text chunk.
  for (int i = 0; i < 20; ++i) {
    std::string chunk(36, 'i');
    std::memcpy(chunk.data(), "qSxT", 4);
    const uint32_t rest = 1000;
    std::memcpy(chunk.data() + 28, &rest, 4);
    f.data += chunk;
  }
  f.data += std::string(1000, 'x');
  f.text(5, "{\\rtf1 Project}");
  f.text(6, "{\\rtf1 Vox}");
  f.track(6, "Vox");
  juce::String project;
  std::vector<ProjectTrackNote> notes = readLogicTrackNotes(f.p(), f.data.size(), &project);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].note, "Vox");
  EXPECT_EQ(project, "Project");

  // A chunk header inside the RTF text another chunk converted is text of that note, not a chunk of its own (such a
  // header has no zero byte, so its length and id are at least 0x01010101, and only the project note could use it).
  LogicFile inner;
  // Filled with a letter instead of zeros, because a zero byte would end the note text around it.
  std::string header(36, 'i');
  std::memcpy(header.data(), "qSxT", 4);
  const uint32_t innerLength = 0x01010101;
  std::memcpy(header.data() + 28, &innerLength, 4);
  std::memcpy(header.data() + 10, "\x06\x01\x01\x01", 4);
  // "{\rtf1 In}" is 10 characters long, so with the x's the inner payload is exactly as long as
  // its header claims, almost 17 million bytes. Read as a chunk, it would be valid and referenced
  // by no track, and "In" would become the project note.
  inner.text(5, "{\\rtf1 Outer }" + header + "{\\rtf1 In}" + std::string(innerLength - 10, 'x'));
  inner.track(5, "Outer track");
  // Reset, because the first half left "Project" in it.
  project = "unchanged";
  notes = readLogicTrackNotes(inner.p(), inner.data.size(), &project);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].note.startsWith("Outer qSxT")) << notes[0].note.substring(0, 40);
  EXPECT_EQ(project, "unchanged") << "the inner header gave no text of its own";
}

TEST(ReaperReader, LineEndingsAndManyTracks)
{
  // Mixes the line endings \r\n, a lone \r after TRACK and \n; all of them must end a line. Odd
  // tracks are named "a" and even ones "b", and the blank after each note is trimmed.
  std::string rpp = "<REAPER_PROJECT 0.1\r\n";
  for (int i = 0; i < 200; ++i)
    rpp += "<TRACK\r" + std::string(i % 2 ? "NAME a\r\n" : "NAME b\n") + "<NOTES\n |n" + std::to_string(i) + " \r\n>\n>\n";
  const std::vector<ProjectTrackNote> notes = readReaperTrackNotes(juce::String::fromUTF8(rpp.c_str()), nullptr);
  ASSERT_EQ(notes.size(), 200u);
  EXPECT_EQ(notes[7].name, "a");
  EXPECT_EQ(notes[8].name, "b");
  EXPECT_EQ(notes[199].note, "n199");
}

TEST(StoredNotes, CraftedMarkersStayCheapAndKeepTheResults)
{
  // Markers whose property lists run through the markers after them: nothing is a state, the state after them is.
  std::string chained;
  // Each marker is 12 bytes long and announces 1020 properties, far more than its own bytes can
  // hold.
  for (int i = 0; i < 2000; ++i) chained += std::string("NOTIZEN\0\x03\xfc\x03\x00", 12);
  std::vector<StoredNotesState> found = Find(chained + State("NOTIZEN", {{"note", "after"}}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].note, "after");

  // Many small states with their own notes: every one, in file order; repeats dropped.
  std::string many;
  // The last 500 states repeat the notes 0 to 499, which leaves 2500. With the order kept, index
  // 1234 holds the note "1234".
  for (int i = 0; i < 3000; ++i) many += State("NOTIZEN", {{"note", std::to_string(i % 2500).c_str()}});
  found = Find(many);
  ASSERT_EQ(found.size(), 2500u);
  EXPECT_EQ(found[1234].note, "1234");

  // Markers that all point at one long note share it; named ones stay, one unnamed.
  const std::string note(5000, 'w');
  std::string shared;
  // The first unnamed record stays because nothing with its text came before it. The second
  // unnamed one and the second "A" are dropped, leaving "", "A" and "B".
  for (const char* name : {"", "A", "", "B", "A"}) shared += State("NOTIZEN", {{"trackName", name}, {"note", note.c_str()}});
  found = Find(shared);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[1].trackName, "A");
  EXPECT_EQ(found[2].note.length(), 5000);

  // A state with more properties than ours ever write is not ours; a binary note reads as empty.
  juce::ValueTree wide("NOTIZEN");
  // With the 64 below, this state has 65 properties. It is refused as a whole, and the state
  // written right after it must still be found.
  wide.setProperty("note", "wide", nullptr);
  for (int i = 0; i < 64; ++i) wide.setProperty(juce::Identifier("k" + juce::String(i)), i, nullptr);
  juce::ValueTree binary("NOTIZEN");
  binary.setProperty("note", juce::var(juce::MemoryBlock("abc", 3)), nullptr);
  // Without this text the record would be blank and dropped, and the empty note could not be
  // checked.
  binary.setProperty("projectNote", "p", nullptr);
  juce::MemoryOutputStream out;
  wide.writeToStream(out);
  binary.writeToStream(out);
  found = Find(std::string(static_cast<const char*>(out.getData()), out.getDataSize()));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].note, "");
  EXPECT_EQ(found[0].projectNote, "p");
}

TEST(StoredNotes, CopiesOfOneLongTextReadInDifferentPlacesAreEqual)
{
  // Raw, then in a base64 run, then raw again: three copies of one note that the filter must see as one text.
  const std::string note(5000, 'w');
  const std::string named = State("NOTIZEN", {{"trackName", "A"}, {"note", note.c_str()}});
  const std::string unnamed = State("NOTIZEN", {{"note", note.c_str()}});
  const std::string other = State("NOTIZEN", {{"note", note.c_str()}, {"projectNote", "p"}});
  // The base64 copy and the last raw copy have no name and repeat a text already found, and the
  // second named one equals the first. The last state has the same note too, but its project note
  // makes it a record of its own.
  const std::string file = named + "|\n" + Base64Lines(unnamed) + "|" + named + "|" + unnamed + "|" + other;
  const std::vector<StoredNotesState> found = Find(file);
  ASSERT_EQ(found.size(), 2u) << "one named record, and the one with a project note of its own";
  EXPECT_EQ(found[0].trackName, "A");
  EXPECT_EQ(found[1].projectNote, "p");
  EXPECT_EQ(found[1].note.length(), 5000);
}

TEST(StoredNotes, ReaperTrackNamesAlongTheFile)
{
  auto vst = [](const char* note) { return "    <VST\n" + Base64Lines(State("NOTIZEN", {{"note", note}})) + "    >\n"; };
  // States 1 and 2 share a track, so the closed VST block between them must not hide the name. The
  // NAME of the second track comes after a nested block and is not used. State 4 lies between two
  // tracks and has no name. The quotes around Three are removed.
  const std::string rpp = "<REAPER_PROJECT\n  <TRACK\n    NAME One\n" + vst("1") + vst("2") + "  >\n" +
                          "  <TRACK x\n    <FX\n    >\n    NAME Late\n" + vst("3") + "  >\n" + vst("4") +
                          "  <TRACK\n    NAME 'Three'\n" + vst("5") + "  >\n";
  const std::vector<StoredNotesState> found = Find(rpp);
  ASSERT_EQ(found.size(), 5u);
  const char* names[] = {"One", "One", "", "", "Three"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(found[i].trackName, names[i]) << i;
    // Looks up where each state's base64 begins, so the single lookup must agree with the names
    // Find gave for the whole file.
    const size_t at = rpp.find(Base64Lines(State("NOTIZEN", {{"note", std::to_string(i + 1).c_str()}})));
    EXPECT_EQ(enclosingReaperTrackName(rpp.data(), at), names[i]) << i;
  }
}

}  // namespace
}  // namespace kelvara

namespace kelvara {
namespace {

// Reads the output to its end before pclose waits for the command. A failing command leaves a line
// in the text, and one that cannot be started gives an empty string.
std::string RunAndRead(const std::string& command)
{
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (pclose(pipe) != 0) out += "\n(exit status not zero)";
  }
  return out;
}

TEST(RtfText, LibreOfficeNoteAsUnrtfReadsIt)
{
  const juce::File fixture(KV_SOURCE_DIR "/plugins/quillmark/tests/fixtures/libreoffice-note.rtf");
  const juce::String rtf = fixture.loadFileAsString();
  // Checked before the skip below, so the reader is tested on machines without unrtf as well.
  EXPECT_EQ(rtfToPlainText(rtf.toRawUTF8(), rtf.getNumBytesAsUTF8()),
            juce::String::fromUTF8("Strophe 2: Gitarre leiser, Grüße an „Lena“\nTempo\t92 BPM – Capo 2"));
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) GTEST_SKIP() << "unrtf is not installed";
  const std::string html = RunAndRead("unrtf --html '" + fixture.getFullPathName().toStdString() + "' 2>/dev/null");
  // unrtf writes HTML entities, so the expected umlauts, quotes and dash are spelled that way
  // here.
  EXPECT_NE(html.find("Gr&uuml;&szlig;e an &bdquo;Lena&ldquo;"), std::string::npos);
  EXPECT_NE(html.find("92 BPM &ndash; Capo 2"), std::string::npos);
}

}  // namespace
}  // namespace kelvara
