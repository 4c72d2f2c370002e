/*
 * Drives whole plugin instances through the user's actions: exporting, copying, choosing a logo
 * and joining an album. The tests check both the status text shown and the files left on disk,
 * inside a temporary folder and under a clock the test controls. In the album test Run lets the
 * idle work happen, Advance moves the clock, and JoinWorker waits for the background rewrite
 * before a file is read; leaving out that wait would make the result depend on timing.
 */
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <sys/stat.h>

#include "Files.h"
#include "PdfReport.h"
#include "ReportTools.h"
#include "Rig.h"
#include "platform/Clipboard.h"

namespace chronalt {
namespace {

// Fixture with a fixed start time, a settings folder of its own and English texts, which the
// literal status strings below rely on. The configuration variable is set before the language is
// saved, so that saving already sees the temporary folder.
class Actions : public test::Rig {
protected:
  void SetUp() override
  {
    Rig::SetUp();
    test::gWallNow = test::kMarch1;
    setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
    SaveLanguageSetting(kLanguageEnglish, "");
  }
  void TearDown() override
  {
    // Done here rather than in the test, because TearDown also runs after an ASSERT has ended a
    // test early.
    kv::platform::SetClipboardProgram("");
    Rig::TearDown();
  }
  std::string PathOf(const std::string& name) const { return folder.Path() + "/" + name; }
  // A null status becomes an empty string, since std::string cannot be built from a null pointer.
  static std::string Status(const Chronalt& plug) { return plug.StatusText() ? plug.StatusText() : ""; }
  // An instance with a project name and one log entry, so that a report has a row to show.
  static std::unique_ptr<Chronalt> Worked()
  {
    auto plug = Make();
    plug->SetCustomProjectName("Ballad");
    plug->AddEntry();
    return plug;
  }

  kelvara::test::TempFolder folder{"chronalt-actions"};
};

TEST_F(Actions, ExportsWriteTheChosenFile)
{
  auto plug = Worked();
  // The date is 1 March: the default format puts the day first, format 2 the month.
  EXPECT_EQ(plug->ExportFileName(0), "Chronalt - Ballad - 01.03.2024.pdf");
  Set(*plug, kDateFormat, 2);
  EXPECT_EQ(plug->ExportFileName(2), "Chronalt - Ballad - 03-01-2024.xlsx");

  const ExportRequest r = plug->MakeExportRequest();
  // An extension that already fits is not doubled, but the comparison minds case: b.PDF becomes
  // b.PDF.pdf. Kinds 2 and 3 both write a workbook.
  const struct {
    int kind;
    const char* chosen;
    const char* written;
  } cases[] = {{0, "a.pdf", "a.pdf"}, {0, "b.PDF", "b.PDF.pdf"}, {1, "c", "c.csv"}, {2, "d.xlsx", "d.xlsx"}, {3, "e", "e.xlsx"}};
  for (const auto& c : cases) {
    plug->WriteExport(c.kind, r, PathOf(c.chosen));
    EXPECT_EQ(Status(*plug), "EXPORTED") << c.chosen;
    EXPECT_TRUE(IsRegularFile(PathOf(c.written))) << c.written;
  }
  // Both files came from the same request, so they must agree byte for byte.
  EXPECT_EQ(test::ReadBytes(PathOf("d.xlsx")), test::ReadBytes(PathOf("e.xlsx")));
  // Nothing but a regular file is written over; a FIFO without a reader is refused at once.
  ASSERT_EQ(::mkfifo(PathOf("fifo.csv").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(PathOf("folder.pdf").c_str(), 0700), 0);
  // A missing parent folder is not created, and neither a FIFO nor a folder is accepted as the
  // target.
  const struct {
    int kind;
    const char* chosen;
  } refused[] = {{0, "missing/x.pdf"}, {1, "fifo.csv"}, {0, "folder.pdf"}};
  for (const auto& c : refused) {
    plug->WriteExport(c.kind, r, PathOf(c.chosen));
    EXPECT_EQ(Status(*plug), "EXPORT FAILED") << c.chosen;
  }
  // A shorter report written over a longer one leaves none of the old bytes behind.
  test::WriteBytes(PathOf("a.pdf"), std::string(1 << 20, 'x'));
  // The file holds 1 MiB of filler at this point; comparing it whole with a freshly built report
  // would reveal any remainder.
  plug->WriteExport(0, r, PathOf("a.pdf"));
  EXPECT_EQ(test::ReadBytes(PathOf("a.pdf")), BuildPdfReport(r));

  // The report was taken before: a later change of the log does not reach the file.
  plug->AddEntry();
  const std::string before = test::ReadBytes(PathOf("c.csv"));
  plug->WriteExport(1, r, PathOf("c.csv"));
  EXPECT_EQ(test::ReadBytes(PathOf("c.csv")), before);
  // A request made now does see the added entry, one row more than the old one.
  EXPECT_EQ(plug->MakeExportRequest().rows.size(), r.rows.size() + 1);
}

TEST_F(Actions, ClipboardTextsAndTheirFailures)
{
  auto plug = Worked();
  const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  // Without a display the copy must fail; the value found is kept to be put back at the end.
  unsetenv("DISPLAY");
  plug->CopyReport(0);
  EXPECT_EQ(Status(*plug), "COPY FAILED");

  setenv("DISPLAY", ":65534", 1);
  const std::string program = PathOf("fake-clip");
  test::WriteBytes(program, "#!/bin/sh\ncat > \"$(dirname \"$0\")/clip.txt\"\n");
  ::chmod(program.c_str(), 0755);
  kv::platform::SetClipboardProgram(program);
  plug->CopyReport(0);
  EXPECT_EQ(Status(*plug), "REPORT COPIED - PASTE IT INTO AN E-MAIL");
  EXPECT_EQ(test::ReadBytes(PathOf("clip.txt")).substr(0, 12), "WORK REPORT\n");
  plug->CopyReport(3);
  EXPECT_EQ(Status(*plug), "TABLE COPIED - PASTE IT INTO EXCEL OR NUMBERS");
  EXPECT_EQ(test::ReadBytes(PathOf("clip.txt")).substr(0, 5), "Date\t");

  // A display is set now, so this failure comes from the program that cannot be started.
  kv::platform::SetClipboardProgram(PathOf("no-such-program"));
  plug->CopyReport(1);
  EXPECT_EQ(Status(*plug), "COPY FAILED");
  if (saved.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", saved.c_str(), 1);
}

TEST_F(Actions, TheLogoTravelsWithTheState)
{
  auto plug = Make();
  // A black 4 by 4 RGB image; the 12 passed to the writer is the length of a row, 4 pixels of 3
  // bytes.
  const uint8_t px[4 * 4 * 3] = {};
  stbi_write_png(PathOf("logo.png").c_str(), 4, 4, 3, px, 12);
  test::WriteBytes(PathOf("notes.txt"), "not an image");

  plug->SetLogoFromFile(PathOf("logo.png"));
  EXPECT_EQ(Status(*plug), "LOGO ADDED TO THE PDF REPORT");
  // A file that is no image reports an error and leaves the earlier logo in place, both its path
  // and its picture.
  plug->SetLogoFromFile(PathOf("notes.txt"));
  EXPECT_EQ(Status(*plug), "COULD NOT READ THIS IMAGE (PNG OR JPG PLEASE)");
  EXPECT_EQ(plug->LogoPath(), PathOf("logo.png"));
  EXPECT_EQ(plug->Logo().width, 4);
  EXPECT_TRUE(plug->MakeExportRequest().logo.IsValid());

  iplug::IByteChunk chunk;
  ASSERT_TRUE(plug->SerializeState(chunk));
  auto copy = Make();
  ASSERT_GT(copy->UnserializeState(chunk, 0), 0);
  EXPECT_TRUE(copy->Logo().IsValid());

  ::unlink(PathOf("logo.png").c_str());  // a logo file gone since: the state loads without it
  // Loading still succeeds but gives no picture, which shows that the state relies on the file at
  // the stored path.
  auto later = Make();
  ASSERT_GT(later->UnserializeState(chunk, 0), 0);
  EXPECT_FALSE(later->Logo().IsValid());

  plug->RemoveLogo();
  EXPECT_EQ(plug->LogoPath(), "");
  EXPECT_FALSE(plug->Logo().IsValid());
}

TEST_F(Actions, AnAlbumFromTheEditorToTheStateAndBack)
{
  auto plug = Worked();
  // The second argument chooses between creating a table (true) and joining one that exists
  // (false).
  EXPECT_EQ(plug->JoinAlbum(PathOf("missing/x.xlsx"), true), AlbumState::kCannotCreate);
  EXPECT_EQ(Status(*plug), "COULD NOT CREATE THE FILE");
  EXPECT_EQ(plug->JoinAlbum(PathOf("none.xlsx"), false), AlbumState::kNotFound);
  EXPECT_EQ(Status(*plug), "ALBUM NOT FOUND");
  // The file exists, yet nothing marks it as an album table, so it is told apart from a missing
  // one.
  test::WriteBytes(PathOf("theirs.xlsx"), "PK");
  EXPECT_EQ(plug->JoinAlbum(PathOf("theirs.xlsx"), false), AlbumState::kNotOurTable);
  EXPECT_EQ(Status(*plug), "THIS TABLE WAS NOT MADE BY CHRONALT");
  std::string csv, name;
  EXPECT_FALSE(plug->MakeAlbumCsv(csv, name));

  const std::string table = PathOf("Night Drive.xlsx");
  ASSERT_EQ(plug->JoinAlbum(table, true), AlbumState::kJoined);
  EXPECT_EQ(Status(*plug), "ALBUM CREATED");
  EXPECT_EQ(plug->LastAlbumFolder(), table);
  // The path is also kept in the settings folder, outside the plugin's state.
  EXPECT_EQ(ReadLastAlbumFolder(GetSettingsFolder()), table);
  plug->Album().JoinWorker();  // the join's first rewrite runs at once
  EXPECT_TRUE(IsRegularFile(table));
  AlbumTable rows;
  ASSERT_TRUE(ReadAlbumSidecar(table, rows));
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].song, "Ballad");

  // The idle tick hands a new song name over within a second; the rewrite follows 30 s after the join's.
  plug->SetAlbumSongName("  Ballad No. 2 ");
  Run({plug.get()}, 0.25);
  plug->Album().JoinWorker();
  // At 29 s after the join the rewrite is not yet due, so the file must still hold the old name;
  // one second more makes it 30.
  Advance(29.0);
  Run({plug.get()}, 0.25);
  plug->Album().JoinWorker();
  ASSERT_TRUE(ReadAlbumSidecar(table, rows));
  EXPECT_EQ(rows.rows.at(0).song, "Ballad");
  Advance(1.0);
  Run({plug.get()}, 0.25);
  plug->Album().JoinWorker();
  ASSERT_TRUE(ReadAlbumSidecar(table, rows));
  // The blanks around the name given above are gone.
  EXPECT_EQ(rows.rows.at(0).song, "Ballad No. 2");

  ASSERT_TRUE(plug->MakeAlbumCsv(csv, name));
  EXPECT_EQ(name, "Night Drive.csv");
  EXPECT_NE(csv.find("Ballad No. 2;"), std::string::npos) << csv;
  plug->WriteAlbumCsv(csv, PathOf("album"));
  EXPECT_EQ(test::ReadBytes(PathOf("album.csv")), csv);

  // A linked state survives save and restore.
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plug->SerializeState(chunk));
  auto restored = Make();
  // The returned position equals the chunk's size: the state was read to its very end.
  ASSERT_EQ(restored->UnserializeState(chunk, 0), chunk.Size());
  EXPECT_TRUE(restored->Album().IsLinked());
  // The key ties the instance to its row, so a restored copy must carry the same one.
  EXPECT_EQ(restored->Album().songKey, plug->Album().songKey);
  EXPECT_EQ(restored->Album().songName, "Ballad No. 2");

  plug->UnlinkAlbum();
  EXPECT_EQ(Status(*plug), "UNLINKED - THE SONG STAYS IN THE TABLE");
  EXPECT_FALSE(plug->Album().IsLinked());
  EXPECT_FALSE(plug->OpenAlbumTable());
  // Unlinking did not forget the last album; joining it again needs no path.
  plug->JoinLastAlbum();
  EXPECT_EQ(Status(*plug), "ADDED TO THE ALBUM");
  plug->Album().JoinWorker();
}

}  // namespace
}  // namespace chronalt
