// The writers of paths a project state names (team file, album table and sidecar) while another user re-points a
// folder link on the path: swapped the moment the genuine file has been read, or flipped continuously. The folder
// the link is pointed at must come out exactly as it was: nothing written, replaced or made there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "AlbumState.h"
#include "Files.h"
#include "TeamFile.h"
#include "platform/tests/LinkRace.h"
#include "tests/support/TempFolder.h"

namespace chronalt {
namespace {

using kv::platform::test::FolderSnapshot;
using kv::platform::test::LinkFlipper;
using kv::platform::test::PointLink;
using kv::platform::test::SwapOnAccess;

// Waits for the swapper to have answered the read; the bound only catches a hang.
bool WaitSwapped(const SwapOnAccess& swap)
{
  for (int i = 0; i < 30000 && !swap.Swapped(); ++i) usleep(1000);
  return swap.Swapped();
}

std::string Read(const std::string& path)
{
  std::string text;
  EXPECT_TRUE(ReadFileToString(path, text)) << path;
  return text;
}

class StoredPathRace : public ::testing::Test {
protected:
  void SetUp() override
  {
    std::filesystem::create_directories(genuine);
    std::filesystem::create_directories(home);
    PointLink(link, genuine);
  }
  const kelvara::test::TempFolder folder{"chronalt-race"};
  // The other user's folder with the genuine files, the user's own folder, and the other user's link D.
  const std::string genuine = folder.Path() + "/shared", home = folder.Path() + "/home", link = folder.Path() + "/D";
};

class TeamFileRace : public StoredPathRace {
protected:
  void SetUp() override
  {
    StoredPathRace::SetUp();
    WorkLog team;
    team.entries.push_back({"b-1", "bob", 1, 2, "", false, 2});
    ASSERT_TRUE(WriteFileAtomic(genuine + "/.bashrc", BuildTeamFileText(team, kName)));
    ASSERT_TRUE(WriteFileAtomic(home + "/.bashrc", "alias ll='ls -l'\n"));
  }
  // A log with an entry the file lacks, so every merge writes.
  static WorkLog LogWith(const std::string& id)
  {
    WorkLog log;
    log.entries.push_back({id, "ann", 3, 4, "", false, 4});
    return log;
  }
  static constexpr const char* kName = "Demo $(touch /tmp/att/pwned)";
};

TEST_F(TeamFileRace, AFolderLinkSwappedOnceTheTeamFileIsReadLeavesTheUsersFolderAlone)
{
  // The first sync of a project (no lock file yet, so the file is read before the lock) and a later one.
  for (const bool lockThere : {false, true}) {
    SCOPED_TRACE(lockThere ? "lock file there" : "first sync");
    PointLink(link, genuine);
    if (lockThere) {
      ASSERT_TRUE(WriteFileAtomic(genuine + "/.bashrc.lock", ""));
    }
    const FolderSnapshot before = FolderSnapshot::Take(home);
    WorkLog log = LogWith(lockThere ? "a-2" : "a-1");
    {
      const SwapOnAccess swap(link, genuine + "/.bashrc", home);
      EXPECT_EQ(MergeTeamFile(link + "/.bashrc", log, kName), TeamFileMerge::Written);
      ASSERT_TRUE(WaitSwapped(swap));
    }
    const std::string team = Read(genuine + "/.bashrc");
    EXPECT_TRUE(IsTeamFile(team));
    EXPECT_NE(team.find("\nE\t" + log.entries.back().id + "\t"), std::string::npos);
    // The next sync walks the path into the user's folder, where no team file is: refused, nothing made.
    EXPECT_EQ(MergeTeamFile(link + "/.bashrc", log, kName), TeamFileMerge::Foreign);
    const FolderSnapshot after = FolderSnapshot::Take(home);
    EXPECT_EQ(after, before) << after.Difference(before);
  }
}

TEST_F(TeamFileRace, AFolderLinkFlippedContinuouslyNeverLeadsAWriteIntoTheUsersFolder)
{
  const FolderSnapshot before = FolderSnapshot::Take(home);
  int written = 0;
  {
    const LinkFlipper flipper(link, genuine, home);
    // At least 200 merges, and on until one is written: on a busy machine the link may move at every check.
    for (int i = 0; i < 200 || (written == 0 && i < 100000); ++i) {
      WorkLog log = LogWith("a-" + std::to_string(i));
      const TeamFileMerge merged = MergeTeamFile(link + "/.bashrc", log, kName);
      written += merged == TeamFileMerge::Written;
      EXPECT_TRUE(merged == TeamFileMerge::Written || merged == TeamFileMerge::Foreign) << int(merged);
    }
  }
  EXPECT_GT(written, 0);
  EXPECT_TRUE(IsTeamFile(Read(genuine + "/.bashrc")));
  const FolderSnapshot after = FolderSnapshot::Take(home);
  EXPECT_EQ(after, before) << after.Difference(before);
}

class AlbumRace : public StoredPathRace {
protected:
  void SetUp() override
  {
    StoredPathRace::SetUp();
    AlbumRow row;
    row.key = "0123456789abcdef";
    row.song = "Intro";
    row.changedAt = 10;
    rows.rows.push_back(row);
    ASSERT_TRUE(WriteFileAtomic(genuine + "/.budget.chronalt-album", FormatAlbumSidecar(rows)));
    ASSERT_TRUE(WriteFileAtomic(genuine + "/budget.xlsx", "PK the album's workbook"));
    ASSERT_TRUE(WriteFileAtomic(home + "/budget.xlsx", "PK the user's own budget"));
    row.key = "fedcba9876543210";
    row.song = "Outro";
    rows.rows.push_back(row);
  }
  // The job's two steps, as a project's stored album link drives them.
  std::string CheckAndWrite(const std::function<void()>& between = {})
  {
    const AlbumFiles files = CheckAlbumFiles(link + "/budget.xlsx", false);
    if (between) between();
    bool retry = false;
    return WriteAlbumFiles(link + "/budget.xlsx", files, rows, 1, retry);
  }
  AlbumTable rows;
};

TEST_F(AlbumRace, AFolderLinkSwappedBetweenTheCheckAndTheWriteLeavesTheUsersFolderAlone)
{
  const FolderSnapshot before = FolderSnapshot::Take(home);
  {
    const SwapOnAccess swap(link, genuine + "/.budget.chronalt-album", home);
    const std::string status = CheckAndWrite([&] { ASSERT_TRUE(WaitSwapped(swap)); });
    EXPECT_EQ(status.rfind("Saved ", 0), 0u) << status;
  }
  AlbumTable written;
  ASSERT_TRUE(ReadAlbumSidecar(genuine + "/budget.xlsx", written));
  EXPECT_EQ(written.rows.size(), 2u);
  EXPECT_EQ(Read(genuine + "/budget.xlsx").rfind("PK", 0), 0u);
  EXPECT_NE(Read(genuine + "/budget.xlsx"), "PK the album's workbook");
  // The next job finds the user's workbook without our sidecar beside it: not ours, left alone.
  EXPECT_EQ(CheckAlbumFiles(link + "/budget.xlsx", false).verdict, AlbumFiles::kNotOurs);
  const FolderSnapshot after = FolderSnapshot::Take(home);
  EXPECT_EQ(after, before) << after.Difference(before);
}

TEST_F(AlbumRace, AFolderLinkFlippedContinuouslyNeverLeadsAWriteIntoTheUsersFolder)
{
  const FolderSnapshot before = FolderSnapshot::Take(home);
  int saved = 0;
  {
    const LinkFlipper flipper(link, genuine, home);
    // At least 100 jobs, and on until one saves: on a busy machine the link may move at every check.
    for (int i = 0; i < 100 || (saved == 0 && i < 100000); ++i) saved += CheckAndWrite().rfind("Saved ", 0) == 0;
  }
  EXPECT_GT(saved, 0);
  const FolderSnapshot after = FolderSnapshot::Take(home);
  EXPECT_EQ(after, before) << after.Difference(before);
}

}  // namespace
}  // namespace chronalt
