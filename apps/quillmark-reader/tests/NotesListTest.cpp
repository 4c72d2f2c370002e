// The search filter and hit count, the list layout, the HTML page and the clipboard text.
#include <gtest/gtest.h>

#include "NoteLayout.h"
#include "NotesList.h"
#include "NotesText.h"
#include "ReaderFixtures.h"
#include "TestSupport.h"

namespace kelvara::reader {
namespace {

using test::U;

// The header flag also sets the label, as allRowsOf does for several songs. The pill colour stays
// at its default.
NoteRow Row(const char* name, const char* note, bool header = false)
{
  return {U(name), header ? "SONG" : "", U(note), juce::Colour(88, 91, 97), {}, header};
}

juce::String Names(const std::vector<NoteRow>& rows)
{
  juce::StringArray names;
  for (const NoteRow& r : rows) names.add(r.name);
  return names.joinIntoString(",");
}

// Search words are separated by any number of spaces, ignore case and must all occur in the row.
// "bass gtr" finds Gtr, whose name holds one word and whose note holds the other, and Keys, whose
// note holds both. A search of blanks counts as no search. Without song headers, the hit count
// equals the number of visible rows.
TEST(Search, OneSongTable)
{
  const std::vector<NoteRow> rows = {Row("Projekt", "album intro"), Row("Bass DI", ""), Row("Gtr", "more BASS here"),
                                     Row("Vox", "lead vox take \"lead vox\""), Row("Keys", "gtr bass")};
  const struct {
    const char* search;
    const char* names;
    int hits;
  } cases[] = {
      {"", "Projekt,Bass DI,Gtr,Vox,Keys", 5},
      {"   ", "Projekt,Bass DI,Gtr,Vox,Keys", 5},
      {"bass", "Bass DI,Gtr,Keys", 3},
      {"bass gtr", "Gtr,Keys", 2},
      {"  bass   gtr ", "Gtr,Keys", 2},
      {"\"lead vox\"", "Vox", 1},
      {"xyz", "", 0},
  };
  for (const auto& c : cases) {
    const SearchResult r = filterRows(rows, U(c.search));
    EXPECT_EQ(Names(r.visibleRows), c.names) << c.search;
    EXPECT_EQ(r.hitCount, c.hits) << c.search;
  }
  // Only the quoted phrase with its quotes matches; text without the quote characters does not.
  EXPECT_TRUE(filterRows({Row("Vox", "lead vox")}, "\"lead vox\"").visibleRows.empty());
}

// Headers that are shown only for their channels are not hits: "bass" shows four rows but counts
// two. A header matched by its own name or note does count, so "pn" gives Song B and one hit,
// without the song's channels. An empty search shows all five rows and counts the three channels.
TEST(Search, SeveralSongsShowMatchingChannelsUnderTheirHeader)
{
  const std::vector<NoteRow> rows = {Row("Song A", "", true), Row("Bass", "a"), Row("Song B", "pn", true),
                                     Row("Bass", "b"), Row("Drums", "")};
  const struct {
    const char* search;
    const char* names;
    int hits;
  } cases[] = {
      {"", "Song A,Bass,Song B,Bass,Drums", 3},
      {"song a", "Song A", 1},
      {"drums", "Song B,Drums", 1},
      {"bass", "Song A,Bass,Song B,Bass", 2},
      {"pn", "Song B", 1},
      {"song", "Song A,Song B", 2},
      {"nothing", "", 0},
  };
  for (const auto& c : cases) {
    const SearchResult r = filterRows(rows, U(c.search));
    EXPECT_EQ(Names(r.visibleRows), c.names) << c.search;
    EXPECT_EQ(r.hitCount, c.hits) << c.search;
  }
}

// Checks exact positions, since drawing relies on the same placements. A width of 500 leaves 492
// for a plain row, and a row without a note is 40 high.
TEST(ListLayout, RowHeightsAndCards)
{
  NotesList list;
  list.visibleRows = {Row("Bass", ""), Row("Gtr", "one line")};
  ListLayout layout = list.layoutRows(500.0f);
  ASSERT_EQ(layout.placements.size(), 2u);
  EXPECT_EQ(layout.placements[0].height, 40.0f);
  EXPECT_EQ(layout.placements[0].width, 492.0f);
  EXPECT_GT(layout.placements[1].height, 40.0f + 6.0f);
  // The first row starts at 4 and is 40 high, and a gap of 10 follows, so the second starts at 54.
  EXPECT_EQ(layout.placements[1].y, 4.0f + 40.0f + 10.0f);
  // Boxes belong to song headers, so plain rows have none.
  EXPECT_TRUE(layout.boxes.empty());

  list.visibleRows = {Row("A", "", true), Row("Bass", ""), Row("Drums", ""), Row("B", "", true)};
  layout = list.layoutRows(500.0f);
  ASSERT_EQ(layout.boxes.size(), 2u);
  EXPECT_EQ(layout.boxes[0].headerHeight, 52.0f);
  // The header and two rows of 40, plus 4 below the last row, make 136.
  EXPECT_EQ(layout.boxes[0].height, 52.0f + 40.0f + 40.0f + 4.0f);
  EXPECT_EQ(layout.placements[1].x, 30.0f);
  // Rows inside a card are 27 narrower than the card, here 465.
  EXPECT_EQ(layout.placements[1].width, 492.0f - 27.0f);
  // The header already sets off the first row below it, so separators start with the second.
  EXPECT_FALSE(layout.placements[1].separatorAbove);
  EXPECT_TRUE(layout.placements[2].separatorAbove);
  // The first card ends at 140 and the gap of 18 puts the next at 158.
  EXPECT_EQ(layout.boxes[1].y, 4.0f + 136.0f + 18.0f);
  EXPECT_EQ(layout.boxes[1].height, 52.0f) << "a song with no rows has no extra 4";
  // 158 + 52 + 18 = 228, so the space of 18 also follows the last card.
  EXPECT_EQ(layout.totalHeight, layout.boxes[1].y + 52.0f + 18.0f);
}

// CR LF and a lone LF each become one line break, while apostrophes are left as they are. The
// "&lt;" case shows that text which already looks escaped is escaped again, so the page displays
// exactly what the note holds. In the case with mixed line ends, only the CR directly before an LF
// is taken into the break.
TEST(HtmlPage, Escaping)
{
  const struct {
    const char* text;
    const char* page;
  } cases[] = {
      {"a <b&c\r\nd", "a &lt;b&amp;c<br>d"},
      {"say \"hi\" it's > x\n", "say &quot;hi&quot; it's &gt; x<br>"},
      {"&lt;", "&amp;lt;"},
      {"a\rb\r\r\nc\n\r", "a\rb\r<br>c<br>\r"},  // a lone CR stays
      {"\xc3\xa4<\xe2\x80\xba>", "\xc3\xa4&lt;\xe2\x80\xba&gt;"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeHtml(U(c.text)), U(c.page)) << c.text;
  }
}

// The DAW's notes come before the plug-in state in the file, yet both Vox notes must end up behind
// the plug-in's text, each under its own heading and trimmed.
TEST(HtmlPage, ManyDawNotesJoinThePluginRowInTheirOrder)
{
  kelvara::test::JuceTempFolder temp;
  const juce::File cpr = temp.dir.getChildFile("Mix.cpr");
  test::Write(cpr, test::CubaseProject({{"Vox", " one "}, {"Keys", "k"}, {"Vox", "two"}, {"Keys", "k2"}},
                                       "|" + test::PluginState("plug", "Vox")));
  const ReaderSong song = readSong(cpr);
  // One merged Vox row and two separate Keys rows.
  ASSERT_EQ(song.rows.size(), 3u) << "the DAW's Keys notes have no plug-in row to join";
  EXPECT_EQ(song.rows[0].note, U("plug\n\nCubase-Notiz:\none\n\nCubase-Notiz:\ntwo"));
  EXPECT_EQ(song.rows[1].name, "Keys");
  EXPECT_EQ(song.rows[2].note, "k2");
  EXPECT_TRUE(writeNotesHtml(cpr).contains(
      "<div class=\"note\">plug<br><br>Cubase-Notiz:<br>one<br><br>Cubase-Notiz:<br>two</div>"));
}

// Both fillers grow past 70 KiB to get beyond that size. The two cases with long words hold only
// about 5,000 and 10,000 characters and are still expected to be broken here, so total length is
// not the only thing that decides.
TEST(NoteLayout, LongNotesBreakLikeJucesLayout)
{
  // Above the size JUCE's layout is left with, the lines are broken here; they must come out as JUCE's would.
  const std::string longWord(5000, 'w');
  std::string shortLines, prose;
  while (shortLines.size() < 70 * 1024) shortLines += "|short line\n";
  while (prose.size() < 70 * 1024) prose += "a sentence that wraps somewhere along the row, ";
  const struct {
    const char* what;
    std::string note;
  } cases[] = {
      {"short lines", shortLines},
      {"wrapping prose", prose},
      {"empty lines and line ends", prose.substr(0, 3000) + "\n\n\r\n  \t indented\r" + shortLines + "\n\n"},
      {"a long word", "before " + longWord + " after " + longWord},
      {"only a long word", longWord},
  };
  // Each note is tried at a narrow and a wide wrap, so that breaks fall at different words.
  for (const auto& c : cases)
    for (const float wrap : {180.0f, 742.0f}) {
      const juce::String note = U(c.note.c_str());
      const NoteLayout layout(note, wrap);
      EXPECT_TRUE(layout.isBrokenHere()) << c.what;
      // Comparing heights compares the number of lines: one break too many or too few would exceed
      // the tolerance by far.
      EXPECT_NEAR(layout.getHeight(), noteTextLayout(note, wrap).getHeight(), 0.01f) << c.what << " at " << wrap;
    }
  // A short note is left to JUCE's layout, so its height must match exactly.
  const NoteLayout small(U("zwei Zeilen\nund mehr"), 300.0f);
  EXPECT_FALSE(small.isBrokenHere());
  EXPECT_EQ(small.getHeight(), noteTextLayout(U("zwei Zeilen\nund mehr"), 300.0f).getHeight());
}

// The note drawn as the list draws it, white on black.
juce::Image DrawnNote(const juce::String& note, float wrap)
{
  // The last argument clears the image to black, so a bright pixel can only come from the text.
  juce::Image image(juce::Image::RGB, 400, 60, true);
  juce::Graphics g(image);
  NoteLayout(note, wrap).draw(g, {0.0f, 0.0f, 400.0f, 60.0f});
  return image;
}

// A Hebrew note reads from the right: its second word is drawn at the left end, as that word alone is; the words
// of a wrapped line too, and of a note broken into lines here (a long one).
TEST(NoteLayout, RightToLeftNotesReadFromTheRight)
{
  const juce::String second = U("\u05E8\u05D0\u05E9\u05D9\u05EA");
  const juce::String note = U("\u05E9\u05D9\u05E8\u05D4 ") + second;
  const juce::String longNote = note + "\n" + juce::String::repeatedString("w", 70 * 1024);
  // If this note were not broken here, the loop below would test the same path twice.
  ASSERT_TRUE(NoteLayout(longNote, 300.0f).isBrokenHere());
  const juce::Image alone = DrawnNote(second, 300.0f);
  // Finds the rightmost lit column of the second word drawn alone, which is the width it should
  // cover at the left end of the full note. It stays -1 if nothing is drawn.
  int right = -1;
  for (int y = 0; y < alone.getHeight(); ++y)
    for (int x = 0; x < alone.getWidth(); ++x)
      if (alone.getPixelAt(x, y).getBrightness() > 0.5f) right = std::max(right, x);
  ASSERT_GT(right, 10) << "no Hebrew drawn: scripts/setup installs fonts-dejavu-core";
  for (const juce::String& text : {note, longNote}) {
    const juce::Image drawn = DrawnNote(text, 300.0f);
    int differing = 0, beyond = 0;
    // Only the top 20 pixel rows count, to stay on the first line; the long note goes on with w's
    // below it.
    for (int y = 0; y < 20; ++y) {
      // Up to one column past the word, the pixels must equal those of the word drawn alone.
      for (int x = 0; x <= right + 1; ++x) differing += drawn.getPixelAt(x, y) != alone.getPixelAt(x, y);
      // The columns from right + 2 to right + 5 are left unchecked between the two words; lit
      // pixels beyond them show the first word.
      for (int x = right + 6; x < drawn.getWidth(); ++x) beyond += drawn.getPixelAt(x, y).getBrightness() > 0.5f;
    }
    EXPECT_EQ(differing, 0) << (text == note ? "short note" : "long note");
    EXPECT_GT(beyond, 20) << "the first word, to the right";
  }
}

TEST(HtmlPage, MergedSortedRowsAndTheUnreadablePage)
{
  kelvara::test::JuceTempFolder temp;
  const juce::File rpp = temp.dir.getChildFile("Song.rpp");
  // Vox has both a plug-in state and a track note, to be merged. The tracks are deliberately not
  // in sorted order, and the backticks let a name contain double quotes, which the page must
  // escape.
  test::Write(rpp, "<REAPER_PROJECT\n  <TRACK\n    NAME Vox\n    <FXCHAIN\n      <VST \"VST3: KV Quillmark\"\n" +
                       test::Base64Lines(test::PluginState("plug <note>", "Vox")) +
                       "      >\n    >\n    <NOTES\n      |reaper\n    >\n  >\n"
                       "  <TRACK\n    NAME \"Gtr 10\"\n    <NOTES\n      |x\n    >\n  >\n"
                       "  <TRACK\n    NAME \"gtr 2\"\n    <NOTES\n      |y\n    >\n  >\n"
                       "  <TRACK\n    NAME `Bass \"DI\"`\n    <NOTES\n      |z\n    >\n  >\n>\n");
  const juce::String page = writeNotesHtml(rpp);
  EXPECT_TRUE(page.startsWith("<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><style>:root{color-scheme:dark}body{"));
  EXPECT_TRUE(page.contains("<span class=\"daw\">REAPER</span>"));
  EXPECT_TRUE(page.contains("<div class=\"title\">Song</div></div></div><div class=\"rows\">")) << "no project note";
  EXPECT_TRUE(page.contains("<div class=\"name\">Vox<span class=\"tag\">KV QUILLMARK</span></div><div class=\"note\">plug "
                            "&lt;note&gt;<br><br>Reaper-Notiz:<br>reaper</div>"));
  // The default cyan has alpha 0.7, but the page states an opaque colour, so this differs from the
  // plain cyan's 3EE8F2.
  EXPECT_TRUE(page.contains("background:#3AB3BB")) << "a plug-in row without a colour";
  // The DAW grey 88, 91, 97 in hexadecimal.
  EXPECT_TRUE(page.contains("background:#585B61"));
  // indexOf gives -1 for a missing name, so the rising chain from above 0 also proves that all
  // four are present.
  const int bass = page.indexOf("Bass &quot;DI&quot;"), gtr2 = page.indexOf("gtr 2"), gtr10 = page.indexOf("Gtr 10"),
            vox = page.indexOf(">Vox<");
  EXPECT_TRUE(bass > 0 && bass < gtr2 && gtr2 < gtr10 && gtr10 < vox) << page;
  // The page is a single line, so the line-end conversion in writeHtmlPage has nothing to change.
  EXPECT_FALSE(page.contains("\n"));
  // The literal is split after \x96 because the following "ff" would otherwise be read as part of
  // the hex escape.
  EXPECT_TRUE(page.endsWith(U("Rechtsklick \xe2\x80\xba \xc3\x96" "ffnen mit \xe2\x80\xba KV Quillmark Reader</div></body></html>")));

  // A readable project without channels shows a hint among the rows; an unreadable one shows its
  // message as the project note and leaves the rows empty.
  test::Write(temp.dir.getChildFile("empty.cpr"), test::CubaseProject({}));
  EXPECT_TRUE(writeNotesHtml(temp.dir.getChildFile("empty.cpr")).contains(
      "<div class=\"rows\"><div class=\"empty\">Keine Kanalnotizen in diesem Projekt.</div></div></div>"));
  const juce::String unreadable = writeNotesHtml(temp.dir.getChildFile("gone.cpr"));
  EXPECT_TRUE(unreadable.contains("<span class=\"daw\"></span>"));
  EXPECT_TRUE(unreadable.contains(U("<div class=\"title\">gone</div><div class=\"pn\">Die Datei l\xc3\xa4sst sich nicht "
                                   "lesen.</div></div></div><div class=\"rows\"></div></div>")));
}

// Entries are separated by a blank line. Song B has no note, so its heading is followed directly
// by that blank line.
TEST(ClipboardText, HeadersRowsAndNoTrailingLineFeed)
{
  const std::vector<NoteRow> rows = {Row("A", "x", true), Row("B", "", true), Row("Bass", "y")};
  EXPECT_EQ(clipboardText(rows), "##### A #####\nx\n\n##### B #####\n\n== Bass ==\ny");
  EXPECT_EQ(clipboardText({Row("Projekt", "p")}), "== Projekt ==\np");
  EXPECT_EQ(clipboardText({}), "");
}

}  // namespace
}  // namespace kelvara::reader
