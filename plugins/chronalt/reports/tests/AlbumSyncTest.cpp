#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include "AlbumState.h"
#include "CText.h"
#include "Clock.h"
#include "Files.h"
#include "ReportTools.h"
#include "StoredState.h"

namespace chronalt {
namespace {

using test::kMarch1;

double gWallNow = kMarch1;
double WallNow() { return gWallNow; }

// Jobs are held here instead of running on a thread; a test runs them when it wants, outside the album lock.
std::vector<std::function<void()>> gHeldJobs;
std::thread HoldJob(std::function<void()> body)
{
  gHeldJobs.push_back(std::move(body));
  return std::thread();
}
std::thread FailToStart(std::function<void()>) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }

class AlbumSync : public test::ReportTest {
protected:
  void SetUp() override
  {
    ReportTest::SetUp();
    gWallNow = kMarch1;
    gHeldJobs.clear();
    SetWallClockSource(&WallNow);
  }
  void TearDown() override
  {
    SetWallClockSource(nullptr);
    AlbumState::SetThreadStarter(nullptr);
    gHeldJobs.clear();
  }

  static SongData Data(const std::string& name, const std::string& log)
  {
    SongData d;
    d.projectName = name;
    d.logText = log;
    d.dateFormat = 1;
    return d;
  }
  static std::string Log(double seconds)
  {
    return FormatC("CHRONALT-LOG\t1\nE\tid1\tann\t%.3f\t%.3f\t0\t0.000\t\n", kMarch1, kMarch1 + seconds);
  }
  // Runs every held job, as a worker would.
  static int RunHeld()
  {
    std::vector<std::function<void()>> jobs;
    jobs.swap(gHeldJobs);
    for (auto& job : jobs) job();
    return int(jobs.size());
  }
  static AlbumTable Sidecar(const std::string& table)
  {
    AlbumTable t;
    EXPECT_TRUE(ReadAlbumSidecar(table, t));
    return t;
  }
};

TEST_F(AlbumSync, TwoSongsJoinOneAlbumAndBothReachTheTable)
{
  const std::string table = PathOf("Night Drive.xlsx");
  AlbumState first, second;
  ASSERT_EQ(first.Join(table, true, 100), AlbumState::kJoined);
  first.ScheduleWrite(100, Data("Intro", Log(600)));  // joining writes at once
  first.JoinWorker();
  EXPECT_TRUE(test::ReadBytes(table).substr(0, 2) == "PK");
  EXPECT_EQ(first.statusText, "Saved 09:00");

  ASSERT_EQ(second.Join(table, false, 200), AlbumState::kJoined);
  EXPECT_EQ(second.rows.rows.size(), 1u);
  second.ScheduleWrite(200, Data("Outro", Log(1200)));
  second.JoinWorker();

  const AlbumTable rows = Sidecar(table);
  ASSERT_EQ(rows.rows.size(), 2u);
  const std::vector<AlbumRow> sorted = AlbumTable::SortedRows(rows);
  EXPECT_EQ(sorted[0].song, "Intro");
  EXPECT_EQ(sorted[1].song, "Outro");
  const std::string workbook = test::ReadBytes(table);
  EXPECT_NE(workbook.find(">Intro<"), std::string::npos);
  EXPECT_NE(workbook.find(">Outro<"), std::string::npos);

  // The first song's refresh 10 s later brings the second into its rows.
  first.ScheduleWrite(111, Data("Intro", Log(600)));
  first.JoinWorker();
  EXPECT_EQ(first.rows.rows.size(), 2u);
  EXPECT_EQ(test::RunTool("unzip -t " + test::Quoted(table)).status, 0);
}

TEST_F(AlbumSync, WhenJobsStart)
{
  AlbumState::SetThreadStarter(&HoldJob);
  const std::string table = PathOf("a.xlsx");
  AlbumState a;
  ASSERT_EQ(a.Join(table, true, 0), AlbumState::kJoined);
  a.ScheduleWrite(0, Data("S", Log(60)));
  ASSERT_EQ(gHeldJobs.size(), 1u);
  a.ScheduleWrite(1, Data("S", Log(61)));  // busy: nothing happens, the row is not rebuilt
  EXPECT_EQ(a.ownRow.logText, Log(60));
  EXPECT_EQ(RunHeld(), 1);
  EXPECT_FALSE(a.busy);

  // Steady changes: the next rewrite waits 30 s after the last one started.
  for (int t = 1; t < 30; ++t) {
    gWallNow = kMarch1 + t;
    a.ScheduleWrite(t, Data("S", Log(60 + t)));
    if (t == 11 || t == 22) {  // refreshes only
      EXPECT_EQ(RunHeld(), 1) << t;
    } else {
      EXPECT_EQ(RunHeld(), 0) << t;
    }
  }
  EXPECT_EQ(a.rewriteDueAt, 30);
  gWallNow = kMarch1 + 30;
  a.ScheduleWrite(30, Data("S", Log(90)));
  EXPECT_EQ(gHeldJobs.size(), 1u);
  RunHeld();
  EXPECT_EQ(Sidecar(table).rows.at(0).logText, Log(90));

  // A single change after a quiet time is written 2.5 s later.
  a.ScheduleWrite(200, Data("S", Log(90)));  // refresh, nothing changed
  RunHeld();
  gWallNow = kMarch1 + 201;
  a.ScheduleWrite(201, Data("S", Log(95)));
  EXPECT_EQ(a.rewriteDueAt, 203.5);
  EXPECT_EQ(RunHeld(), 0);
  a.ScheduleWrite(203.5, Data("S", Log(95)));
  EXPECT_EQ(RunHeld(), 1);
  EXPECT_EQ(Sidecar(table).rows.at(0).logText, Log(95));
  EXPECT_EQ(a.lastWriteAt, 203.5);
}

TEST_F(AlbumSync, AStoredSongWithTheSameContentIsNotRewritten)
{
  AlbumState::SetThreadStarter(&HoldJob);
  AlbumState a;
  AlbumLink::Parse(a, "ALBUMLINK 1\n" + PathOf("a.xlsx") + "\n0123456789abcdef\n\nCHRONALT-ALBUM 1\nS\t0123456789abcdef\tS\t5.000\t0.000\t0.000\t" +
                          EscapeField(Log(60)) + "\n");
  a.ScheduleWrite(50, Data("S", Log(60)));
  EXPECT_EQ(a.rewriteDueAt, -1);
  EXPECT_EQ(a.ownRow.changedAt, 5);
  ASSERT_EQ(RunHeld(), 1);  // the first job after loading is a refresh
  EXPECT_EQ(a.statusText, "Album table not found - nothing was written.");
  a.ScheduleWrite(51, Data("", Log(61)));
  EXPECT_EQ(a.ownRow.song, "(no name)");
  EXPECT_EQ(a.ownRow.changedAt, kMarch1);
}

TEST_F(AlbumSync, ATableThatCannotBeReplacedRetries)
{
  const std::string table = PathOf("x.xlsx");
  ASSERT_EQ(::mkdir(table.c_str(), 0700), 0);  // its place is taken by a folder, which is never replaced
  AlbumState a;
  ASSERT_EQ(a.Join(table, true, 0), AlbumState::kJoined);
  a.ScheduleWrite(0, Data("S", Log(60)));
  a.JoinWorker();
  EXPECT_EQ(a.statusText, "Table open in Excel? Trying again shortly.");
  EXPECT_TRUE(a.retryPending);
  EXPECT_EQ(Sidecar(table).rows.size(), 1u);
  EXPECT_FALSE(IsRegularFile(table));
  EXPECT_EQ(a.rows.rows.size(), 1u);  // the page shows the newest figures anyway

  a.ScheduleWrite(5, Data("S", Log(60)));
  EXPECT_FALSE(a.retryPending);
  EXPECT_EQ(a.rewriteDueAt, 35);
  a.JoinWorker();
  ASSERT_EQ(::rmdir(table.c_str()), 0);
  a.ScheduleWrite(35, Data("S", Log(60)));
  a.JoinWorker();
  EXPECT_EQ(a.statusText, "Saved 09:00");
  EXPECT_TRUE(IsRegularFile(table));
}

TEST_F(AlbumSync, AMissingFolderWritesNothingAndSetsNoRetry)
{
  const std::string folder = PathOf("gone");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  AlbumState a;
  ASSERT_EQ(a.Join(folder + "/a.xlsx", true, 0), AlbumState::kJoined);
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  a.ScheduleWrite(0, Data("S", Log(60)));
  a.JoinWorker();
  EXPECT_EQ(a.statusText, "Album folder not found - is it available?");
  EXPECT_FALSE(a.retryPending);
  const std::string nowhere = PathOf("nowhere/x.xlsx");
  EXPECT_EQ(WriteAlbumFiles(nowhere, CheckAlbumFiles(nowhere, true), AlbumTable(), 0, a.retryPending),
            "Album folder not found - is it available?");
}

TEST_F(AlbumSync, UnlinkingDuringAJobDropsItsResults)
{
  AlbumState::SetThreadStarter(&HoldJob);
  const std::string table = PathOf("a.xlsx");
  AlbumState a;
  ASSERT_EQ(a.Join(table, true, 0), AlbumState::kJoined);
  a.ScheduleWrite(0, Data("S", Log(60)));
  a.Unlink();
  RunHeld();
  EXPECT_EQ(Sidecar(table).rows.size(), 1u);  // the files are still written
  EXPECT_TRUE(a.rows.rows.empty());
  EXPECT_EQ(a.statusText, "");
  EXPECT_FALSE(a.busy);
  EXPECT_FALSE(a.IsLinked());
  EXPECT_FALSE(a.songKey.empty());
}

TEST_F(AlbumSync, JoinCodes)
{
  const std::string foreign = PathOf("foreign.xlsx");
  test::WriteBytes(foreign, "someone else's workbook");
  AlbumState a;
  EXPECT_EQ(a.Join(foreign, false, 0), AlbumState::kNotOurTable);
  EXPECT_EQ(a.Join(foreign, true, 0), AlbumState::kNotOurTable);  // never replaced by ours
  EXPECT_EQ(test::ReadBytes(foreign), "someone else's workbook");
  EXPECT_EQ(a.Join(PathOf("none.xlsx"), false, 0), AlbumState::kNotFound);
  EXPECT_EQ(a.Join(PathOf("missing/x.xlsx"), true, 0), AlbumState::kCannotCreate);
  EXPECT_EQ(a.Join("x.xlsx", true, 0), AlbumState::kCannotCreate);
  EXPECT_FALSE(a.IsLinked());
  EXPECT_TRUE(a.songKey.empty());

  test::WriteBytes(PathOf(".garbage.chronalt-album"), "CHRONALT-ALBUM \n\xFF\tnan\n");
  EXPECT_EQ(a.Join(PathOf("garbage.xlsx"), false, 7), AlbumState::kJoined);  // a sidecar of ours, even with no rows
  EXPECT_TRUE(a.forceWrite);
  EXPECT_EQ(a.rewriteDueAt, 7);
  EXPECT_EQ(a.songKey.size(), 16u);

  a.statusText = "kept";
  EXPECT_EQ(a.Join(PathOf("garbage.xlsx"), false, 9), AlbumState::kJoined);
  EXPECT_EQ(a.statusText, "kept");  // the same album again keeps rows and status
}

// A table from a saved project is written only when it is there, an .xlsx file with our sidecar beside it; links,
// at the table or the sidecar, only when they lead to files of ours. Anything else keeps the link, says why on the
// album page and leaves the folder as it was, byte for byte.
TEST_F(AlbumSync, AStoredTableIsWrittenOnlyOverOurOwnTable)
{
  const std::string ours = "CHRONALT-ALBUM 1\n";
  const struct {
    const char* table;
    std::vector<std::pair<const char*, std::string>> files;  // name, bytes ("->" and a name for a link)
    const char* status;
  } cases[] = {
      {"thesis.docx", {{"thesis.docx", "my thesis"}}, "This table was not made by Chronalt - it was left as it is."},
      {"other.xlsx", {{"other.xlsx", "PK someone else's"}}, "This table was not made by Chronalt - it was left as it is."},
      {"new.xlsx", {}, "Album table not found - nothing was written."},
      {"gone/new.xlsx", {}, "Album folder not found - is it available?"},
      {"Album.docx", {{"Album.docx", "my notes"}, {"Album.xlsx", "PK ours"}, {".Album.chronalt-album", ours}},
       "This table was not made by Chronalt - it was left as it is."},
      {"Album.xlsx", {{"Album.xlsx", "->thesis.docx"}, {"thesis.docx", "my thesis"}, {".Album.chronalt-album", ours}},
       "This table was not made by Chronalt - it was left as it is."},
      {"Album.xlsx", {{"Album.xlsx", "->other.xlsx"}, {"other.xlsx", "PK"}, {".Album.chronalt-album", ours}},
       "This table was not made by Chronalt - it was left as it is."},
      {"Album.xlsx", {{"Album.xlsx", "PK ours"}, {".Album.chronalt-album", "->thesis.docx"}, {"thesis.docx", "my thesis"}},
       "This table was not made by Chronalt - it was left as it is."},
      {"Album.xlsx", {{"Album.xlsx", "PK ours"}, {".Album.chronalt-album", "->nowhere"}},
       "This table was not made by Chronalt - it was left as it is."},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string at = PathOf("case" + std::to_string(n++));
    SCOPED_TRACE(at + "/" + c.table);
    ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
    for (const auto& [name, bytes] : c.files) {
      const std::string path = at + "/" + name;
      if (bytes.rfind("->", 0) == 0) {
        ASSERT_EQ(::symlink(bytes.c_str() + 2, path.c_str()), 0);
      }
      else test::WriteBytes(path, bytes);
    }
    const auto before = test::FolderContents(at);
    AlbumState a;
    AlbumLink::Parse(a, test::AlbumLinkText(at + "/" + c.table));
    a.ScheduleWrite(0, Data("S", Log(60)));  // a refresh; the changed own row is due 2.5 s later
    a.JoinWorker();
    EXPECT_EQ(a.statusText, c.status);
    a.ScheduleWrite(3, Data("S", Log(60)));
    a.JoinWorker();
    EXPECT_EQ(a.statusText, c.status);
    EXPECT_TRUE(a.tableRefused);  // the page then shows the link as not written
    EXPECT_FALSE(a.retryPending);
    EXPECT_EQ(a.tablePath, at + "/" + c.table);
    ASSERT_EQ(a.rows.rows.size(), 1u);  // the page shows the song's own row, as after a failed write
    EXPECT_EQ(test::FolderContents(at), before);
  }
}

// What passes: our table with its sidecar, also through links in the same folder that lead to both; the links stay.
TEST_F(AlbumSync, AStoredTableOfOursIsWrittenAsBefore)
{
  for (const bool viaLinks : {false, true}) {
    SCOPED_TRACE(viaLinks ? "through links" : "as it is");
    const std::string at = PathOf(viaLinks ? "linked" : "plain");
    ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
    AlbumState maker;
    ASSERT_EQ(maker.Join(at + "/Album.xlsx", true, 0), AlbumState::kJoined);
    maker.ScheduleWrite(0, Data("Intro", Log(60)));
    maker.JoinWorker();
    std::string table = at + "/Album.xlsx";
    if (viaLinks) {
      ASSERT_EQ(::symlink("Album.xlsx", (at + "/Alias.xlsx").c_str()), 0);
      ASSERT_EQ(::symlink(".Album.chronalt-album", (at + "/.Alias.chronalt-album").c_str()), 0);
      table = at + "/Alias.xlsx";
    }
    AlbumState a;
    AlbumLink::Parse(a, test::AlbumLinkText(table, "fedcba9876543210"));
    a.ScheduleWrite(0, Data("Outro", Log(120)));
    a.JoinWorker();
    a.ScheduleWrite(3, Data("Outro", Log(120)));
    a.JoinWorker();
    EXPECT_EQ(a.statusText, "Saved 09:00");
    EXPECT_FALSE(a.tableRefused);
    EXPECT_EQ(Sidecar(at + "/Album.xlsx").rows.size(), 2u);
    EXPECT_NE(test::ReadBytes(at + "/Album.xlsx").find(">Outro<"), std::string::npos);
    EXPECT_EQ(std::filesystem::is_symlink(at + "/Alias.xlsx"), viaLinks);
    EXPECT_EQ(std::filesystem::is_symlink(at + "/.Alias.chronalt-album"), viaLinks);
  }
}

// A table the user chose is made and replaced as before, but a link planted at its place afterwards is followed only
// to a file of ours.
TEST_F(AlbumSync, ALinkPlantedAtAChosenTableIsNotFollowed)
{
  const std::string thesis = PathOf("thesis.docx");
  test::WriteBytes(thesis, "my thesis");
  const std::string table = PathOf("Album.xlsx");
  AlbumState a;
  ASSERT_EQ(a.Join(table, true, 0), AlbumState::kJoined);
  a.ScheduleWrite(0, Data("S", Log(60)));
  a.JoinWorker();
  ASSERT_EQ(a.statusText, "Saved 09:00");
  const std::string planted[] = {table, AlbumSidecarPath(table)};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(planted[i]);
    const std::string kept = planted[i] + ".kept";
    ASSERT_EQ(::rename(planted[i].c_str(), kept.c_str()), 0);
    ASSERT_EQ(::symlink(thesis.c_str(), planted[i].c_str()), 0);
    const double t = 100.0 * (i + 1);
    a.ScheduleWrite(t, Data("S", Log(61 + i)));  // a refresh; the changed row is written 2.5 s later
    a.JoinWorker();
    a.ScheduleWrite(t + 3, Data("S", Log(61 + i)));
    a.JoinWorker();
    EXPECT_EQ(a.statusText, "This table was not made by Chronalt - it was left as it is.");
    EXPECT_EQ(test::ReadBytes(thesis), "my thesis");
    ASSERT_EQ(::unlink(planted[i].c_str()), 0);
    ASSERT_EQ(::rename(kept.c_str(), planted[i].c_str()), 0);
  }
}

TEST_F(AlbumSync, AWorkerThatCannotStartLeavesNothingBusy)
{
  AlbumState::SetThreadStarter(&FailToStart);
  AlbumState a;
  ASSERT_EQ(a.Join(PathOf("a.xlsx"), true, 0), AlbumState::kJoined);
  EXPECT_NO_THROW(a.ScheduleWrite(0, Data("S", Log(60))));
  EXPECT_FALSE(a.busy);
  EXPECT_EQ(a.rewriteDueAt, 0);  // still due
  AlbumState::SetThreadStarter(nullptr);
  a.ScheduleWrite(1, Data("S", Log(60)));
  a.JoinWorker();
  EXPECT_EQ(Sidecar(PathOf("a.xlsx")).rows.size(), 1u);
}

}  // namespace
}  // namespace chronalt
