#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "Files.h"
#include "TeamFile.h"
#include "tests/support/TempFolder.h"

namespace {

using chronalt::TeamFileMerge;
using chronalt::TeamMergeOptions;
using chronalt::WorkLog;

// A path the user chose in the dialog: a missing or empty file there may be written.
TeamMergeOptions Chosen(chronalt::FileStamp* holds = nullptr)
{
  TeamMergeOptions options;
  options.mayCreate = true;
  options.holds = holds;
  return options;
}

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
  for (const Case& c : cases) {
    EXPECT_EQ(chronalt::TeamFileProjectName(c.text), c.name) << c.text;
  }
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
  EXPECT_EQ(chronalt::MergeTeamFile(path, ann, "Song", Chosen()), TeamFileMerge::Written);  // no file yet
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
  chronalt::MergeTeamFile(path, ann, "Song", Chosen());
  chronalt::MergeTeamFile(path, bob, "Song");
  bob.SetDeleted("a-1", true, 300);
  EXPECT_EQ(chronalt::MergeTeamFile(path, bob, "Song"), TeamFileMerge::Written);
  EXPECT_EQ(chronalt::MergeTeamFile(path, ann, "Song"), TeamFileMerge::Unchanged);
  EXPECT_TRUE(ann.entries[0].deleted);
}

TEST_F(TeamMerge, AnotherProjectNameRewritesTheNameLine)
{
  WorkLog log;
  chronalt::MergeTeamFile(path, log, "Old", Chosen());
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "New"), TeamFileMerge::Written);
  EXPECT_EQ(chronalt::TeamFileProjectName(Read(path)), "New");
}

// A path from a saved project is written only over a team file: nothing is made there, not even the lock beside it,
// and an empty file stays empty. A path chosen in the dialog may make the file or fill an empty one. A link, chosen
// or not, is written through only to a team file.
TEST_F(TeamMerge, OnlyATeamFileIsWrittenUnlessThePathWasChosen)
{
  const std::string foreign = "my thesis, not a team file\n";
  const std::string team = chronalt::BuildTeamFileText(WorkLog(), "Song");
  const std::string elsewhere = folder.Path() + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  const std::string none;
  const struct {
    const char* what;
    const std::string* content;  // nullptr: nothing there
    bool viaLink, chosen;
    TeamFileMerge result;
  } cases[] = {
      {"nothing", nullptr, false, false, TeamFileMerge::NotFound},
      {"nothing, chosen", nullptr, false, true, TeamFileMerge::Written},
      {"an empty file", &none, false, false, TeamFileMerge::Foreign},
      {"an empty file, chosen", &none, false, true, TeamFileMerge::Written},
      {"another file", &foreign, false, false, TeamFileMerge::Foreign},
      {"another file, chosen", &foreign, false, true, TeamFileMerge::Foreign},
      {"a team file", &team, false, false, TeamFileMerge::Written},
      {"a link to another file, chosen", &foreign, true, true, TeamFileMerge::Foreign},
      {"a link to an empty file, chosen", &none, true, true, TeamFileMerge::Foreign},
      {"a link to nothing, chosen", nullptr, true, true, TeamFileMerge::Unreadable},
      {"a link to a team file", &team, true, false, TeamFileMerge::Written},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.viaLink ? elsewhere + "/target" : path;
    for (const std::string& p : {path, path + ".lock", file, file + ".lock"}) std::filesystem::remove(p);
    if (c.content) {
      ASSERT_TRUE(chronalt::WriteFileAtomic(file, *c.content));
    }
    if (c.viaLink) {
      ASSERT_EQ(::symlink(file.c_str(), path.c_str()), 0);
    }

    WorkLog log;
    log.entries.push_back({"a-1", "ann", 1, 2, "", false, 2});
    TeamMergeOptions options;
    options.mayCreate = c.chosen;
    EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song", options), c.result);
    const bool written = c.result == TeamFileMerge::Written;
    std::string text;
    const bool there = chronalt::ReadRegularFile(file, text, 1 << 20) == chronalt::ReadOutcome::Read;
    EXPECT_EQ(there, written || c.content != nullptr);
    if (there) {
      EXPECT_EQ(text, written ? chronalt::BuildTeamFileText(log, "Song") : *c.content);
    }
    EXPECT_EQ(std::filesystem::exists(file + ".lock"), written);
    EXPECT_EQ(std::filesystem::is_symlink(path), c.viaLink);
  }
  WorkLog log;
  EXPECT_EQ(chronalt::MergeTeamFile(folder.Path() + "/gone/x.chronalt", log, "Song", Chosen()), TeamFileMerge::Failed);
}

// A lock file planted as a link is never followed: nothing is made where it leads, and the merge goes on unlocked.
TEST_F(TeamMerge, ALockFileThatIsALinkIsNotFollowed)
{
  const std::string target = folder.Path() + "/planted";
  ASSERT_EQ(::symlink(target.c_str(), (path + ".lock").c_str()), 0);
  WorkLog log;
  log.entries.push_back({"a-1", "ann", 1, 2, "", false, 2});
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song", Chosen()), TeamFileMerge::Written);
  EXPECT_FALSE(std::filesystem::exists(target));
}

// Another writer holds the lock: the merge gives up (at once when told to stop) and writes nothing; the log keeps
// its entries for the next merge, which writes them once the lock is free.
TEST_F(TeamMerge, AHeldLockGivesUpAndTheNextMergeWrites)
{
  const std::string team = chronalt::BuildTeamFileText(WorkLog(), "Song");
  ASSERT_TRUE(chronalt::WriteFileAtomic(path, team));
  const int held = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  WorkLog log;
  log.entries.push_back({"a-1", "ann", 1, 2, "", false, 2});
  const std::atomic<bool> stop{true};
  TeamMergeOptions stopping;
  stopping.stop = &stop;
  for (const TeamMergeOptions& options : {TeamMergeOptions(), stopping}) {
    EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song", options), TeamFileMerge::Busy);
    EXPECT_EQ(Read(path), team);
    EXPECT_EQ(log.entries.size(), 1u);
  }
  ::close(held);
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song"), TeamFileMerge::Written);
  EXPECT_EQ(Read(path), chronalt::BuildTeamFileText(log, "Song"));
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

// A team file reached through a link (the link in a project folder, the file on a shared drive) is merged into the
// file the link leads to, replaced beside itself; the link stays a link. A link that leads nowhere is left alone.
TEST_F(TeamMerge, ALinkIsWrittenThroughAndADanglingOneIsLeftAlone)
{
  const std::string shared = folder.Path() + "/shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  const std::string real = shared + "/real.chronalt";
  WorkLog bob;
  bob.entries.push_back({"b-1", "bob", 50, 80, "", false, 80});
  ASSERT_EQ(chronalt::MergeTeamFile(real, bob, "Song", Chosen()), TeamFileMerge::Written);
  ASSERT_EQ(::symlink("shared/real.chronalt", path.c_str()), 0);  // relative, as links on shared drives often are

  WorkLog ann;
  ann.entries.push_back({"a-1", "ann", 100, 200, "", false, 200});
  EXPECT_EQ(chronalt::MergeTeamFile(path, ann, "Song"), TeamFileMerge::Written);
  EXPECT_EQ(ann.entries.size(), 2u);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Read(real), chronalt::BuildTeamFileText(ann, "Song"));
  EXPECT_EQ(chronalt::MergeTeamFile(real, bob, "Song"), TeamFileMerge::Unchanged);
  EXPECT_EQ(bob.entries.size(), 2u);
  // The lock and the temporary file lie beside the real file; nothing but the link is left beside the link.
  std::set<std::string> names, sharedNames;
  for (const auto& item : std::filesystem::directory_iterator(folder.Path())) names.insert(item.path().filename().string());
  for (const auto& item : std::filesystem::directory_iterator(shared)) sharedNames.insert(item.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"band.chronalt", "shared"}));
  EXPECT_EQ(sharedNames, (std::set<std::string>{"real.chronalt", "real.chronalt.lock"}));

  const std::string dangling = folder.Path() + "/dangling.chronalt";
  ASSERT_EQ(::symlink("shared/gone.chronalt", dangling.c_str()), 0);
  const std::string loop = folder.Path() + "/loop.chronalt";
  ASSERT_EQ(::symlink("loop.chronalt", loop.c_str()), 0);
  for (const std::string& link : {dangling, loop}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(chronalt::MergeTeamFile(link, ann, "Song"), TeamFileMerge::Unreadable);
    EXPECT_FALSE(chronalt::WriteFileAtomic(link, "data"));
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
  EXPECT_FALSE(std::filesystem::exists(shared + "/gone.chronalt"));
}

// A merge never writes an empty project name over the team's.
TEST_F(TeamMerge, TheTeamsNameIsNeverReplacedByAnEmptyOne)
{
  const struct {
    const char *teamName, *localName, *written;
    TeamFileMerge result;
  } cases[] = {{"Proj", "", "Proj", TeamFileMerge::Unchanged},
               {"Proj", "New", "New", TeamFileMerge::Written},
               {"", "", "", TeamFileMerge::Unchanged},
               {"", "New", "New", TeamFileMerge::Written}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.teamName) + " / " + c.localName);
    WorkLog log;
    log.entries.push_back({"a-1", "ann", 1, 2, "", false, 2});
    ASSERT_TRUE(chronalt::WriteFileAtomic(path, chronalt::BuildTeamFileText(log, c.teamName)));
    EXPECT_EQ(chronalt::MergeTeamFile(path, log, c.localName), c.result);
    EXPECT_EQ(chronalt::TeamFileProjectName(Read(path)), c.written);
  }
  WorkLog more;
  more.entries.push_back({"b-1", "bob", 3, 4, "", false, 4});
  ASSERT_TRUE(chronalt::WriteFileAtomic(path, chronalt::BuildTeamFileText(WorkLog(), "Proj")));
  EXPECT_EQ(chronalt::MergeTeamFile(path, more, ""), TeamFileMerge::Written);  // an entry to add: the name stays
  EXPECT_EQ(Read(path), chronalt::BuildTeamFileText(more, "Proj"));
}

// Temporary files of writers killed before their rename are removed by a later merge: only this team file's, only
// the writers' own names, only regular files, only those older than a minute.
TEST_F(TeamMerge, TemporaryFilesOfKilledWritersAreRemoved)
{
  const auto make = [&](const std::string& name, bool old, bool asFolder = false) {
    const std::string p = folder.Path() + "/" + name;
    if (asFolder) {
      EXPECT_EQ(::mkdir(p.c_str(), 0700), 0);
    } else {
      EXPECT_TRUE(chronalt::WriteFileAtomic(p, "CHRONALT-TEAM\t1\nP\tcut sho"));
    }
    const struct timespec times[2] = {{::time(nullptr) - (old ? 120 : 5), 0}, {::time(nullptr) - (old ? 120 : 5), 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
  };
  make("band.chronalt.tmp-AbC123", true);
  make("band.chronalt.tmp-xyz987", false);      // a writer at work
  make("band.chronalt.tmp-toolong", true);      // not a writer's name
  make("band.chronalt.tmp-Ab.123", true);
  make("other.chronalt.tmp-AbC123", true);      // another team file's
  make("band.chronalt.tmp-Dir123", true, true);  // a folder
  WorkLog log;
  log.entries.push_back({"a-1", "ann", 1, 2, "", false, 2});
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song", Chosen()), TeamFileMerge::Written);
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder.Path())) names.insert(item.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"band.chronalt", "band.chronalt.lock", "band.chronalt.tmp-xyz987",
                                          "band.chronalt.tmp-toolong", "band.chronalt.tmp-Ab.123",
                                          "other.chronalt.tmp-AbC123", "band.chronalt.tmp-Dir123"}));
}

// The stamp a merge reports is the file's as it holds the merged log, and it moves with every write.
TEST_F(TeamMerge, TheStampFollowsTheFile)
{
  WorkLog log;
  log.entries.push_back({"a-1", "ann", 1, 2, "", false, 2});
  chronalt::FileStamp written, read;
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song", Chosen(&written)), TeamFileMerge::Written);
  EXPECT_TRUE(chronalt::TeamFileUnchanged(path, written));
  EXPECT_EQ(chronalt::MergeTeamFile(path, log, "Song", Chosen(&read)), TeamFileMerge::Unchanged);
  EXPECT_EQ(read, written);
  ASSERT_TRUE(chronalt::WriteFileAtomic(path, Read(path)));  // the same bytes, written anew
  EXPECT_FALSE(chronalt::TeamFileUnchanged(path, written));
  EXPECT_FALSE(chronalt::TeamFileUnchanged(folder.Path() + "/none.chronalt", chronalt::FileStamp()));
}

// Whatever sits at a team path and cannot be read whole is never replaced: a file over the size limit, a FIFO (which
// must not block the sync either) and a folder.
TEST_F(TeamMerge, WhatCannotBeReadIsLeftAsItIs)
{
  WorkLog log;
  log.entries.push_back({"a-1", "ann", 1, 2, "", false, 2});

  const std::string big = folder.Path() + "/big.chronalt";
  ASSERT_TRUE(chronalt::WriteFileAtomic(big, "CHRONALT-TEAM\t1\nP\tSong\n"));
  ASSERT_EQ(::truncate(big.c_str(), off_t(chronalt::kMaxTeamFileBytes) + 1), 0);  // sparse: costs no disk
  EXPECT_EQ(chronalt::MergeTeamFile(big, log, "Song"), TeamFileMerge::TooLarge);
  struct stat st {};
  ASSERT_EQ(::stat(big.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, off_t(chronalt::kMaxTeamFileBytes) + 1);

  const std::string fifo = folder.Path() + "/fifo.chronalt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(chronalt::MergeTeamFile(fifo, log, "Song"), TeamFileMerge::NotRegular);
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::string text;
  EXPECT_EQ(chronalt::ReadTeamFile(fifo, text), TeamFileMerge::NotRegular);
  EXPECT_FALSE(chronalt::WriteFileAtomic(fifo, "data"));

  const std::string dir = folder.Path() + "/dir.chronalt";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  EXPECT_EQ(chronalt::MergeTeamFile(dir, log, "Song"), TeamFileMerge::NotRegular);
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(log.entries.size(), 1u);
}

// Two processes add an entry and merge, 100 times each, while this one reads the file: no read sees part of a file,
// no merge fails and the file ends with every entry of both.
TEST_F(TeamMerge, TwoProcessesMergingOneFileLoseNothingAndTearNothing)
{
  constexpr int kRounds = 100;
  // On disk, where each write's flush holds a temporary file open long enough for writers sharing one to tear it.
  const std::string where = folder.Path();
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      WorkLog log;
      int failures = 0;
      for (int i = 0; i < kRounds; ++i) {
        const double t = 1e9 + c * 1e6 + i * 10;
        log.entries.push_back({std::to_string(c) + "-" + std::to_string(i), c ? "bob" : "ann", t, t + 5, "", false, t + 5});
        // A merge that found the lock held for too long goes again, as the next sync would.
        TeamFileMerge result;
        do result = chronalt::MergeTeamFile(path, log, "Song", Chosen());
        while (result == TeamFileMerge::Busy);
        if (result != TeamFileMerge::Written && result != TeamFileMerge::Unchanged) {
          ++failures;
          std::fprintf(stderr, "merge %d failed: %d\n", i, int(result));
        }
      }
      ::_exit(failures > 100 ? 100 : failures);
    }
  }
  int reads = 0, torn = 0, running = 2;
  while (running > 0) {
    std::string text;
    if (chronalt::ReadRegularFile(path, text, chronalt::kMaxTeamFileBytes) == chronalt::ReadOutcome::Read) {
      ++reads;
      // A whole file: the header, and every line complete with its eight fields.
      bool whole = text.compare(0, 14, "CHRONALT-TEAM\t") == 0 && !text.empty() && text.back() == '\n';
      for (size_t at = text.find("\nE\t"); whole && at != std::string::npos; at = text.find("\nE\t", at + 1)) {
        const size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end - at - 1);
        whole = std::count(line.begin(), line.end(), '\t') == 7;
      }
      if (!whole) ++torn;
    }
    ::usleep(200);
    running = 0;
    for (pid_t& child : children) {
      int status = 0;
      if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "merges that failed in one process";
        child = 0;
      }
      if (child > 0) ++running;
    }
  }
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn, 0);
  WorkLog all;
  all.Parse(Read(path));
  std::set<std::string> ids;
  for (const auto& e : all.entries) ids.insert(e.id);
  EXPECT_EQ(ids.size(), size_t(2 * kRounds));
  // No temporary file is left behind; the lock file stays.
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(where)) names.insert(item.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"band.chronalt", "band.chronalt.lock"}));
}

}  // namespace
