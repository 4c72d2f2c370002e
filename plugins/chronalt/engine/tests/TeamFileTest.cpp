#include <gtest/gtest.h>

#include <string>

#include "Files.h"
#include "TeamFile.h"
#include "tests/support/TempFolder.h"

namespace {

using chronalt::TeamFileMerge;
using chronalt::WorkLog;

std::string Read(const std::string& path)
{
  std::string text;
  EXPECT_TRUE(chronalt::ReadFileToString(path, text)) << path;
  return text;
}

TEST(TeamFileText, NameLineHasNoLineBreaks)
{
  EXPECT_EQ(chronalt::BuildTeamFileText(WorkLog(), "My\tSong\r\n"),
            "CHRONALT-TEAM\t1\nP\tMy Song  \nCHRONALT-LOG\t1\n");
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {{"CHRONALT-TEAM\t1\nP\tAlbum\nCHRONALT-LOG\t1\n", "Album"},
               {"CHRONALT-TEAM\t1\nP\tEnd", "End"},
               {"CHRONALT-TEAM\t1\n", ""},
               {"P\tx", ""},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(chronalt::TeamFileProjectName(c.text), c.name) << c.text;
  EXPECT_TRUE(chronalt::IsTeamFile("CHRONALT-TEAM\t"));
  EXPECT_TRUE(chronalt::IsTeamFile("CHRONALT-TEAM"));
  EXPECT_FALSE(chronalt::IsTeamFile("CHRONALT-TEA"));
  EXPECT_FALSE(chronalt::IsTeamFile("CHRONALT-LOG\t1\n"));
}

class TeamMerge : public ::testing::Test {
protected:
  kelvara::test::TempFolder folder;
  std::string path = folder.Path() + "/band.chronalt";
};

TEST_F(TeamMerge, TwoLogsHoldTheUnionAfterOneSyncEach)
{
  WorkLog ann, bob;
  ann.entries.push_back({"a-1", "ann", 100, 200, "", false, 200});
  bob.entries.push_back({"b-1", "bob", 50, 80, "mix", false, 80});
  EXPECT_EQ(chronalt::MergeTeamFile(path, ann, "Song"), TeamFileMerge::Written);  // no file yet
  EXPECT_EQ(chronalt::MergeTeamFile(path, bob, "Song"), TeamFileMerge::Written);
  EXPECT_EQ(chronalt::MergeTeamFile(path, ann, "Song"), TeamFileMerge::Unchanged);
  for (const WorkLog* log : {&ann, &bob}) {
    ASSERT_EQ(log->entries.size(), 2u);
    EXPECT_EQ(log->entries[0].id, "b-1");
    EXPECT_EQ(log->entries[1].id, "a-1");
  }
  EXPECT_EQ(Read(path), chronalt::BuildTeamFileText(bob, "Song"));
}

TEST_F(TeamMerge, ANewerEditAndADeletionReachTheOthers)
{
  WorkLog ann, bob;
  ann.entries.push_back({"a-1", "ann", 100, 200, "", false, 200});
  chronalt::MergeTeamFile(path, ann, "Song");
  chronalt::MergeTeamFile(path, bob, "Song");
  bob.SetDeleted("a-1", true, 300);
  EXPECT_EQ(chronalt::MergeTeamFile(path, bob, "Song"), TeamFileMerge::Written);
  EXPECT_EQ(chronalt::MergeTeamFile(path, ann, "Song"), TeamFileMerge::Unchanged);
  EXPECT_TRUE(ann.entries[0].deleted);
}

TEST_F(TeamMerge, AnotherProjectNameRewritesTheNameLine)
{
  WorkLog log;
  chronalt::MergeTeamFile(path, log, "Old");
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "New"), TeamFileMerge::Written);
  EXPECT_EQ(chronalt::TeamFileProjectName(Read(path)), "New");
}

TEST_F(TeamMerge, OnlyAMissingEmptyOrTeamFileIsWritten)
{
  WorkLog log;
  log.entries.push_back({"a-1", "ann", 1, 2, "", false, 2});
  const std::string foreign = "my thesis, not a team file\n";
  ASSERT_TRUE(chronalt::WriteFileAtomic(path, foreign));
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song"), TeamFileMerge::Foreign);
  EXPECT_EQ(Read(path), foreign);

  ASSERT_TRUE(chronalt::WriteFileAtomic(path, ""));
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song"), TeamFileMerge::Written);
  EXPECT_EQ(Read(path), chronalt::BuildTeamFileText(log, "Song"));

  EXPECT_EQ(chronalt::MergeTeamFile(folder.Path() + "/gone/x.chronalt", log, "Song"), TeamFileMerge::Failed);
}

TEST_F(TeamMerge, DamagedTeamFilesMergeWhatTheyHold)
{
  // Nothing usable to merge; only the file without this project's name line is written again.
  const std::pair<std::string, TeamFileMerge> damaged[] = {
      {"CHRONALT-TEAM\t1\nP\tSong\nE\tx\tann\t1\t2\t0", TeamFileMerge::Unchanged},  // cut inside an entry
      {std::string("CHRONALT-TEAM\xff\xfe\nE\t\t\t\t\t\t\t\n\0\0\0", 28), TeamFileMerge::Written},  // garbage
      {"CHRONALT-TEAM\t1\nP\tSong\nE\tx\tann\tinf\t2\t0\t1\t\n", TeamFileMerge::Unchanged},  // no time
  };
  for (const auto& [text, result] : damaged) {
    ASSERT_TRUE(chronalt::WriteFileAtomic(path, text));
    WorkLog log;
    EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song"), result);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(chronalt::IsTeamFile(Read(path)));
  }
}

}  // namespace
