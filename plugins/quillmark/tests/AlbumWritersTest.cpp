// The album table and CSV: cell layout, styles shared by colour, sort order and exact CSV bytes.
#include <gtest/gtest.h>

#include "album/AlbumCsv.h"
#include "album/AlbumXlsx.h"

namespace kelvara {
namespace {

// Checks the two exports of an album, CSV text and an xlsx workbook, and the song order and colour
// tints they rely on. Workbooks are built in memory, and single XML parts are unzipped and
// searched as text, so the tests hold the writer to its exact markup. The last test writes
// workbook, sidecar and CSV of the same songs to disk and has a Python script read them back. The
// tests share only the small helpers at the top.
juce::String U(const char* utf8) { return juce::String::fromUTF8(utf8); }

// Returns one entry of the zipped workbook as text. A missing entry gives an empty string, so a
// check for contained text fails instead of crashing.
juce::String Part(const juce::MemoryBlock& xlsx, const char* name)
{
  // The false keeps the stream from copying the block, and the zip reader only refers to the
  // stream, so both have to outlive the reading below.
  juce::MemoryInputStream in(xlsx, false);
  juce::ZipFile zip(in);
  const int index = zip.getIndexOfFileName(name);
  if (index < 0) return {};
  std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));
  return stream ? stream->readEntireStreamAsString() : juce::String();
}

TEST(AlbumCsv, ExactText)
{
  // A song without channels still gets one line, with its channel fields empty and unquoted. The
  // project note is trimmed, and a time of 0 leaves the last field as an empty quoted text.
  EXPECT_EQ(writeAlbumCsv({{"x", "T", 0, "  PN ", {}}}),
            U("Song;Projektnotiz;Kanal;Kanalnotiz;Geändert\r\n\"T\";\"PN\";;;\"\"\r\n"));
  EXPECT_EQ(writeAlbumCsv({}), U("Song;Projektnotiz;Kanal;Kanalnotiz;Geändert\r\n"));

  // Each channel gets its own line, which repeats the song's title. The channel name keeps its
  // trailing spaces while the note is trimmed, and the line feed inside the note stays bare at
  // this stage.
  const juce::String text =
      writeAlbumCsv({{"x", "Say \"hi\"", 0, "", {{"Bass  ", {}, " a\nb "}, {"Keys", {}, "c;d"}}}});
  EXPECT_TRUE(text.contains("\"Say \"\"hi\"\"\";\"\";\"Bass  \";\"a\nb\";\"\"\r\n")) << text;
  EXPECT_TRUE(text.contains("\"Say \"\"hi\"\"\";\"\";\"Keys\";\"c;d\";\"\"\r\n")) << text;
  // Only a bare line feed gains a carriage return; the existing pair is not doubled.
  EXPECT_EQ(withCrLfLineEnds("a\nb\r\nc"), "a\r\nb\r\nc");
}

TEST(AlbumCsv, CellsASpreadsheetWouldRunAreText)
{
  // Only the first character decides: =, +, -, @, tab or carriage return gets an apostrophe in
  // front, so "a=b" and " =x" stay as they are. Inner quotes are doubled as usual.
  const struct {
    const char* text;
    const char* field;
  } cases[] = {
      {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
      {"+1", "\"'+1\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},
      {"a=b", "\"a=b\""},
      {" =x", "\" =x\""},
      {"'quoted", "\"'quoted\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csvQuote(c.text), c.field) << c.text;
  }

  // Every quoted column of a line, a channel name untrimmed and a note after trimming.
  const juce::String text = writeAlbumCsv({{"x", "=A1", 0, " -pn", {{"@ch", {}, "  +note"}}}});
  // Trimming has to come before the apostrophe check: "  +note" starts with a space and would pass
  // unmarked, then become "+note".
  EXPECT_TRUE(text.endsWith("\r\n\"'=A1\";\"'-pn\";\"'@ch\";\"'+note\";\"\"\r\n")) << text;
}

TEST(AlbumOrder, NaturalCaseInsensitiveAndStable)
{
  // Numbers compare by value, so "song 9" comes before "Song 10". "B" and "b" count as equal and
  // keep their given order, ids 3 and 4.
  const AlbumSongList sorted =
      sortAlbumSongs({{"1", "Song 10", 0, "", {}}, {"2", "song 9", 0, "", {}}, {"3", "B", 0, "", {}},
                      {"4", "b", 0, "", {}}});
  std::vector<juce::String> ids;
  for (const AlbumSong& s : sorted) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<juce::String>{"3", "4", "2", "1"}));
}

TEST(AlbumXlsx, TintsFromWhite)
{
  // Each channel moves from 255 towards the colour by the given share: a channel of 0 at 0.30
  // gives 255 * 0.70 = 178.5, rounded to 179 or B3, and at 0.16 it gives 214 or D6.
  EXPECT_EQ(tintFromWhite(juce::Colour(0xFFFF0000u), 0.30f).getARGB(), 0xFFFFB3B3u);
  EXPECT_EQ(tintFromWhite(juce::Colour(0xFFFF0000u), 0.16f).getARGB(), 0xFFFFD6D6u);
  EXPECT_EQ(tintFromWhite(juce::Colour(0xFF000000u), 0.30f).getARGB(), 0xFFB3B3B3u);
  // The colour's own alpha plays no part: half transparent black gives the same opaque D6D6D6 as
  // solid black would.
  EXPECT_EQ(tintFromWhite(juce::Colour(0x80000000u), 0.16f).getARGB(), 0xFFD6D6D6u);
}

TEST(AlbumXlsx, RowsCellsAndStyles)
{
  const juce::Colour red(0xFFFF0000u);
  const AlbumSongList songs = {
      {"a", "B & C", 0, " pn ", {{"Kick", red, "k\r\nnote"}, {"Snare", red, "s"}, {"", red, "nameless"}}},
      {"b", "A", 0, "", {}},
      {"c", "C", 0, "", {{"x", {}, "y"}}},
  };
  // JUCE counts months from 0, so this is 2 January, matching the "02.01.2024" below.
  const juce::MemoryBlock xlsx = writeAlbumXlsx("Album <1>", songs, juce::Time(2024, 0, 2, 3, 4));
  const juce::String sheet = Part(xlsx, "xl/worksheets/sheet1.xml");
  const juce::String styles = Part(xlsx, "xl/styles.xml");
  ASSERT_TRUE(sheet.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet"));
  EXPECT_TRUE(sheet.contains("<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Album &lt;1&gt;"));
  EXPECT_TRUE(sheet.contains(U("Stand: 02.01.2024 03:04 · erstellt von KV Quillmark")));
  // Sorted: A (row 5), spacer 6, B & C (rows 7 to 9), spacer 10, C (row 11).
  EXPECT_TRUE(sheet.contains("<row r=\"6\" ht=\"5\" customHeight=\"1\"/>"));
  EXPECT_TRUE(sheet.contains("<c r=\"A7\" s=\"") && sheet.contains("B &amp; C"));
  EXPECT_TRUE(sheet.contains("<row r=\"11\">"));
  // Spacer rows stand only between songs, so nothing follows the last one.
  EXPECT_FALSE(sheet.contains("<row r=\"12\""));
  EXPECT_TRUE(sheet.contains("k\nnote")) << "the carriage return is dropped";
  EXPECT_TRUE(sheet.contains(">pn<")) << "project note trimmed";
  // Song A without channels: one row, C and D empty cells.
  EXPECT_TRUE(sheet.contains("<row r=\"5\"><c r=\"A5\" s=\""));
  // Cuts out just the opening tag of C5; ending in a slash shows that the cell is closed at once
  // and has a style but no text.
  const juce::String c5 = sheet.fromFirstOccurrenceOf("<c r=\"C5\"", true, false).upToFirstOccurrenceOf(">", true, false);
  EXPECT_TRUE(c5.endsWith("\"/>")) << c5;
  // One red border and two red tints shared by both named channels; the nameless one is plain.
  EXPECT_TRUE(styles.contains("<borders count=\"3\">"));
  EXPECT_TRUE(styles.contains("<fills count=\"7\">")) << styles;  // none, gray125, header, 2 song fills, 2 tints
  EXPECT_TRUE(styles.contains("<fgColor rgb=\"FFFFB3B3\"/>") && styles.contains("<fgColor rgb=\"FFFFD6D6\"/>"));
  EXPECT_TRUE(styles.contains("<bottom style=\"medium\"><color rgb=\"FFFF0000\"/></bottom>"));
  EXPECT_EQ(Part(xlsx, "[Content_Types].xml").isEmpty(), false);
  EXPECT_TRUE(Part(xlsx, "xl/workbook.xml").contains("Album!$4:$4"));
}

TEST(AlbumXlsx, EmptyAlbumHasTitleStandAndHeader)
{
  // Row 4 is the header and row 5 the first song row, so an empty album ends after row 4.
  const juce::String sheet = Part(writeAlbumXlsx("T", {}, juce::Time(0)), "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(sheet.contains("<row r=\"4\">"));
  EXPECT_FALSE(sheet.contains("<row r=\"5\""));
  EXPECT_TRUE(sheet.contains(U(">Geändert<")));
}

}  // namespace
}  // namespace kelvara

#include "TestSupport.h"

namespace kelvara {
namespace {

TEST(AlbumFiles, OtherProgramsReadThem)
{
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "openpyxl is not installed";
  test::JuceTempFolder temp;
  const juce::File table = temp.dir.getChildFile(juce::String::fromUTF8("Band – Album.xlsx"));
  // The songs are given out of order on purpose: table and CSV must list "Erstes" first, while the
  // sidecar keeps the order given here.
  const AlbumSongList songs = {
      {"a", juce::String::fromUTF8("Zweites Lied"), 0, "PN", {{"Bass", juce::Colour(0xFFFF0000u), "tief"}}},
      {"b", juce::String::fromUTF8("Erstes \"Lied\""), 0, "", {}},
  };
  const juce::MemoryBlock xlsx = writeAlbumXlsx(table.getFileNameWithoutExtension(), songs, juce::Time(0));
  ASSERT_TRUE(replaceFileContents(table, xlsx.getData(), xlsx.getSize()));
  const juce::String json = writeAlbumSidecar(songs);
  // The length has to be in UTF-8 bytes, because an umlaut takes two and a character count would
  // cut off the end.
  ASSERT_TRUE(replaceFileContents(albumSidecarFileFor(table), json.toRawUTF8(), json.getNumBytesAsUTF8()));
  const juce::String csv = withCrLfLineEnds(writeAlbumCsv(songs));
  const juce::File csvFile = temp.dir.getChildFile("album.csv");
  ASSERT_TRUE(replaceFileContents(csvFile, csv.toRawUTF8(), csv.getNumBytesAsUTF8()));

  std::string out;
  // The single quotes hold each path together as one argument, since the table's name contains
  // spaces.
  const std::string command = "/usr/bin/python3 '" KV_SOURCE_DIR "/plugins/quillmark/tests/fixtures/read_album.py' '" +
                              table.getFullPathName().toStdString() + "' '" +
                              albumSidecarFileFor(table).getFullPathName().toStdString() + "' '" +
                              csvFile.getFullPathName().toStdString() + "'";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose gives the script's exit status and comes after the output is read to its end, so the
    // script cannot block on a full pipe.
    EXPECT_EQ(pclose(pipe), 0) << out;
  }
  // A1 holds the file name without its extension, as passed to writeAlbumXlsx, and the last column
  // is empty because both songs have time 0.
  const std::string expected = juce::String::fromUTF8(
                                   "A1=Band – Album\n"
                                   "header=Song|Projektnotiz|Kanal|Kanalnotiz|Geändert\n"
                                   "row=Erstes \"Lied\"||||\n"
                                   "row=Zweites Lied|PN|Bass|tief|\n"
                                   "fill=FFFFF6E3\n"
                                   "sidecar=kv-quillmark-album|Zweites Lied,Erstes \"Lied\"\n"
                                   "csv=Song|Projektnotiz|Kanal|Kanalnotiz|Geändert\n"
                                   "csv=Erstes \"Lied\"||||\n"
                                   "csv=Zweites Lied|PN|Bass|tief|\n")
                                   .toStdString();
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace kelvara
