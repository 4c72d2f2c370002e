// The window content in-process: layout, info line, empty panel and buttons, drops, exports and the snapshot.
#include <gtest/gtest.h>

#include "ReaderComponent.h"
#include "ReaderFixtures.h"
#include "ReaderModes.h"
#include "TestSupport.h"

namespace kelvara::reader {
namespace {

using test::U;

// The member order matters: gui is built first and destroyed last, so JUCE is running while the
// folder and the components in the test bodies exist.
class ReaderWindow : public ::testing::Test {
protected:
  juce::ScopedJuceInitialiser_GUI gui;
  kelvara::test::JuceTempFolder temp;

  // The name may hold a subfolder, as in "Album/A.cpr", because test::Write creates the parent
  // directory. A file already there is replaced.
  juce::File Project(const char* name, const std::string& bytes)
  {
    const juce::File f = temp.dir.getChildFile(name);
    test::Write(f, bytes);
    return f;
  }
  // Cyan pixels along the empty panel's left edge.
  static int CyanOnOutline(ReaderComponent& c)
  {
    // At scale 1.0 one image pixel is one component unit, so the viewport's bounds can be used as
    // pixel positions.
    const juce::Image image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    const juce::Rectangle<int> v = c.getViewport().getBounds();
    int count = 0;
    // The strip is 5 columns by 200 rows, at most 1000 hits. With the viewport at (22, 107) it
    // covers x 40 to 44 and y 157 to 356.
    for (int y = v.getY() + 50; y < v.getY() + 250; ++y)
      for (int x = v.getX() + 18; x <= v.getX() + 22; ++x) {
        const juce::Colour p = image.getPixelAt(x, y);
        // Strong green and blue with weaker red counts as cyan. A grey can't pass, since its three
        // channels are equal.
        if (p.getGreen() > 150 && p.getBlue() > 150 && p.getRed() < 150) ++count;
      }
    return count;
  }
};

TEST_F(ReaderWindow, LayoutAt860x580AndNarrow)
{
  ReaderComponent c;
  EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(0, 0, 860, 580));
  // The buttons stand 8 pixels apart (453 + 100 + 8 = 561), and the last one ends at 839, 21
  // pixels from the right edge.
  const juce::Rectangle<int> expected[] = {{453, 21, 100, 28}, {561, 21, 100, 28}, {669, 21, 74, 28}, {751, 21, 88, 28}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.getButton(i).getBounds(), expected[i]) << i;
  }
  EXPECT_EQ(c.getSearchField().getBounds(), juce::Rectangle<int>(532, 71, 300, 30));
  EXPECT_EQ(c.getViewport().getBounds(), juce::Rectangle<int>(22, 107, 816, 431));
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(c.getButton(i).isEnabled());
  }

  c.setSize(560, 360);
  // Starts beyond any real x, so the rightmost button passes. Going leftwards, each button must
  // then end at or before the left edge of its neighbour, which proves that none overlap.
  int right = 1 << 20;
  for (int i = 3; i >= 0; --i) {
    EXPECT_LE(c.getButton(i).getRight(), right) << i;
    right = c.getButton(i).getX();
  }
  EXPECT_EQ(c.getButton(0).getWidth(), 100) << "the header still has room at 560";
}

TEST_F(ReaderWindow, InfoLineEmptyPanelAndButtons)
{
  ReaderComponent c;
  // The leading "x" is no project header, so the DAW stays unknown, yet the plug-in state behind
  // it is still found and counted.
  const juce::File unknown = Project("Song.bin", "x" + test::PluginState("n", "Bass"));
  c.loadFiles({unknown}, false);
  EXPECT_EQ(c.infoText(), U("Unbekannte DAW  \xc2\xb7  1 Kanalnotiz"));
  EXPECT_EQ(c.getTitle(), "Song");
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(c.getButton(i).isEnabled());
  }

  // The first file is passed again and must count once: its one note and the two here make 3.
  const juce::File other = Project("Two.cpr", test::CubaseProject({{"Gtr", "a"}, {"Keys", "b"}}));
  c.loadFiles({unknown, other}, false);
  EXPECT_EQ(c.infoText(), U("2 Songs  \xc2\xb7  3 Kanalnotizen"));
  c.setSearchText("xyz");
  c.applySearch();
  // The search adds a third part with the number of hits, while the song and note totals stay
  // those of the loaded files.
  EXPECT_EQ(c.infoText(), U("2 Songs  \xc2\xb7  3 Kanalnotizen  \xc2\xb7  0 Treffer"));
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(c.getButton(i).isEnabled()) << "nothing matches";
  }
  EXPECT_EQ(c.getButton(0).isEnabled(), true);

  c.setSearchText("");
  // Neither this file nor the one below exists on disk. One has a project extension and the other
  // has none, and both must end in the same message.
  c.loadFiles({temp.dir.getChildFile("gone.cpr")}, false);
  EXPECT_EQ(c.infoText(), U(kUnreadableFileMessage));
  c.loadFiles({temp.dir.getChildFile("empty")}, false);
  EXPECT_EQ(c.infoText(), U(kUnreadableFileMessage)) << "a missing name is read as a song that fails";
}

TEST_F(ReaderWindow, DragHoverTurnsTheOutlineCyanAndADropLoads)
{
  ReaderComponent c;
  EXPECT_EQ(CyanOnOutline(c), 0);
  c.fileDragEnter({}, 0, 0);
  EXPECT_TRUE(c.isDragHover());
  // A solid line one pixel wide would give 200 hits in the strip, so 50 leaves room for gaps and
  // soft edges.
  EXPECT_GT(CyanOnOutline(c), 50);
  c.fileDragExit({});
  EXPECT_EQ(CyanOnOutline(c), 0);

  const juce::File f = Project("Dropped.cpr", test::CubaseProject({{"Bass", "low"}}));
  // The hover was cleared above, so it is set again. Otherwise the check after the drop would pass
  // even if filesDropped left the hover on.
  c.fileDragEnter({}, 0, 0);
  c.filesDropped({f.getFullPathName()}, 10, 10);
  EXPECT_FALSE(c.isDragHover());
  ASSERT_EQ(c.getSongs().size(), 1u);
  EXPECT_EQ(c.getVisibleRows().size(), 1u);
}

TEST_F(ReaderWindow, ExportsTakeTheChosenNameWithTheirExtension)
{
  ReaderComponent c;
  // The second track's name starts with "=" and its note with "-", two beginnings a spreadsheet
  // can take for a formula. The CSV check at the end relies on them.
  const juce::File a = Project("Album/A.cpr", test::CubaseProject({{"Bass", "low"}, {"=HYPERLINK(\"x\")", "-1"}}));
  const juce::File b = Project("Album/B.bin", test::PluginState("plug", "Vox"));
  c.loadFiles({a, b}, false);
  // Two files from one folder take the folder's name as title, where a single file gives its own
  // name without the extension.
  EXPECT_EQ(c.getTitle(), "Album");
  const AlbumSongList songs = c.collectAlbumSongs();
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].id, "0");
  EXPECT_EQ(songs[0].channels[0].colour, juce::Colour(88, 91, 97)) << "DAW grey is exported";
  EXPECT_TRUE(songs[1].channels[0].colour.isTransparent()) << "the plug-in's default colour is not";
  EXPECT_EQ(songs[1].time, b.getLastModificationTime().toMilliseconds());

  // A foreign extension is replaced here, and the bare name below gets one added.
  c.writeExport("xlsx", temp.dir.getChildFile("liste.txt"));
  EXPECT_TRUE(temp.dir.getChildFile("liste.xlsx").existsAsFile());
  c.writeExport("csv", temp.dir.getChildFile("liste"));
  juce::MemoryBlock csv;
  ASSERT_TRUE(temp.dir.getChildFile("liste.csv").loadFileAsData(csv));
  // The rest of the expected text, from the first row's time onwards, is cut from the export
  // itself because the time varies. The comparison therefore fixes the header, the separators, the
  // line ending and the first row up to its time.
  EXPECT_EQ(csv.toString(), U("Song;Projektnotiz;Kanal;Kanalnotiz;Ge\xc3\xa4ndert\r\n\"A\";\"\";\"Bass\";\"low\";\"") +
                                csv.toString().fromFirstOccurrenceOf("\"low\";\"", false, false));
  EXPECT_TRUE(csv.toString().contains("\"'=HYPERLINK(\"\"x\"\")\";\"'-1\"")) << "formula-like cells are text";
}

TEST_F(ReaderWindow, ExportsAreReadByOtherPrograms)
{
  if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "openpyxl is not installed";
  ReaderComponent c;
  // The note holds a semicolon, quotes and a line break, the characters that would split a CSV
  // cell if it weren't quoted properly.
  c.loadFiles({Project("Album/A.cpr", test::CubaseProject({{"Bass", "low"}})),
               Project("Album/B.bin", test::PluginState("plug; \"quoted\"\nline", "Vox"))},
              false);
  c.writeExport("xlsx", temp.dir.getChildFile("out"));
  c.writeExport("csv", temp.dir.getChildFile("out"));
  // The script's error output is joined to its normal output, so a failed check below prints the
  // reason.
  const std::string command = "/usr/bin/python3 '" KV_SOURCE_DIR "/apps/quillmark-reader/tests/fixtures/check_reader.py' exports '" +
                              temp.dir.getChildFile("out.xlsx").getFullPathName().toStdString() + "' '" +
                              temp.dir.getChildFile("out.csv").getFullPathName().toStdString() + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    // The pipe is read to its end before pclose, so the script can't block on a full pipe or lose
    // its reader while still writing.
    for (size_t n = 0; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
  }
}

TEST_F(ReaderWindow, SnapshotIsA1720x1160PngWhateverTheExtension)
{
  CommandLine line;
  line.files = {Project("S.cpr", test::CubaseProject({{"Bass", "low"}}))};
  line.search = "bass";
  line.output = temp.dir.getChildFile("shot.jpg");
  // A JUCE file output stream appends to an existing file, so old bytes left in front of the
  // picture would make the decoding below fail.
  test::Write(line.output, "old contents that are longer than nothing");
  EXPECT_TRUE(writeSnapshot(line).wasOk());
  juce::FileInputStream in(line.output);
  // The PNG decoder is called directly, so the .jpg name has no part in the result. The expected
  // size is twice the 860 by 580 window.
  const juce::Image image = juce::PNGImageFormat().decodeImage(in);
  ASSERT_TRUE(image.isValid());
  EXPECT_EQ(image.getWidth(), 1720);
  EXPECT_EQ(image.getHeight(), 1160);
  const juce::Colour corner = image.getPixelAt(1719, 0);  // beyond the card's shadow
  EXPECT_EQ(corner.getRed(), 17);
  EXPECT_EQ(corner.getGreen(), 19);
  EXPECT_EQ(corner.getBlue(), 23);
}

TEST_F(ReaderWindow, PicturesAndPagesThatCannotBeWrittenFailWithTheReason)
{
  const juce::File project = Project("S.rpp", "<REAPER_PROJECT\n  <TRACK\n    NAME Bass\n    <NOTES\n      |low\n    >\n  >\n>\n");
  const juce::File plainFile = Project("plain.txt", "x");
  const juce::File fullFolder = temp.dir.getChildFile("full");
  test::Write(fullFolder.getChildFile("kept.txt"), "kept");
  // Three ways to fail: the parent folder doesn't exist, the parent is a plain file, and the
  // target is itself a folder with something in it.
  const juce::File outputs[] = {temp.dir.getChildFile("missing/out"), plainFile.getChildFile("out"), fullFolder};
  for (const bool snapshot : {true, false}) {
    for (const juce::File& output : outputs) {
      CommandLine line;
      // Both fields are set because the snapshot is driven by files and the page by project, as
      // the tests that succeed show.
      line.files = {project};
      line.project = project;
      line.output = output;
      const juce::Result result = snapshot ? writeSnapshot(line) : writeHtmlPage(line);
      const juce::String what = (snapshot ? "snapshot to " : "page to ") + output.getFullPathName();
      EXPECT_TRUE(result.failed()) << what;
      EXPECT_TRUE(result.getErrorMessage().isNotEmpty()) << what;
      EXPECT_FALSE(output.existsAsFile()) << what;
      const juce::String message = writeFailureLine(output, result);
      EXPECT_TRUE(message.contains(output.getFullPathName()) && message.endsWith(result.getErrorMessage())) << message;
      EXPECT_FALSE(message.containsAnyOf("\r\n")) << "one line";
    }
  }
  // A failed write must leave alone what stood in its way, both the folder's content and the plain
  // file.
  EXPECT_TRUE(fullFolder.getChildFile("kept.txt").existsAsFile());
  EXPECT_EQ(plainFile.loadFileAsString(), "x");

  // A page replaces what was there.
  CommandLine line;
  line.project = project;
  // If the page were appended to the old text, the file wouldn't start with the doctype.
  line.output = Project("page.html", "older and longer contents than the page would ever need to be, surely");
  EXPECT_TRUE(writeHtmlPage(line).wasOk());
  EXPECT_TRUE(line.output.loadFileAsString().startsWith("<!doctype html>"));
}

}  // namespace
}  // namespace kelvara::reader
