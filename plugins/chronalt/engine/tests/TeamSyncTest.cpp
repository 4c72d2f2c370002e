// Team-file linking and syncing on a plug-in object: the file work runs on a worker thread, so the idle tick never
// waits on a file, and whatever cannot be read whole at the team path is left as it is.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "Files.h"
#include "Rig.h"
#include "StoredState.h"
#include "TeamFile.h"
#include "tests/support/TempFolder.h"

namespace {

using chronalt::test::Rig;

class TeamSync : public Rig {
protected:
  // Ticks until the condition holds (the worker's result is taken by a tick), for at most 10 s of real time.
  static bool TickUntil(Chronalt& plug, const std::function<bool()>& done)
  {
    for (int i = 0; i < 2000; ++i) {
      Advance(0.125);
      plug.OnIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static std::string Status(const Chronalt& plug) { return plug.StatusText() ? plug.StatusText() : ""; }
  static std::string Text(const std::string& path)
  {
    std::string text;
    chronalt::ReadFileToString(path, text);
    return text;
  }
  std::string Oversized(const std::string& name)
  {
    const std::string path = folder.Path() + "/" + name;
    EXPECT_TRUE(chronalt::WriteFileAtomic(path, "CHRONALT-TEAM\t1\nP\tSong\n"));
    EXPECT_EQ(::truncate(path.c_str(), off_t(chronalt::kMaxTeamFileBytes) + 1), 0);  // sparse
    return path;
  }

  kelvara::test::TempFolder folder{"chronalt-team"};
};

TEST_F(TeamSync, JoinTakesOnlyATeamFileReadWhole)
{
  const std::string team = folder.Path() + "/band.chronalt";
  ASSERT_TRUE(chronalt::WriteFileAtomic(team, "CHRONALT-TEAM\t1\nP\tNight Drive\nCHRONALT-LOG\t1\n"));
  const std::string fifo = folder.Path() + "/fifo.chronalt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string thesis = folder.Path() + "/thesis.chronalt";
  ASSERT_TRUE(chronalt::WriteFileAtomic(thesis, "my thesis\n"));
  const struct {
    std::string path;
    const char* status;
    bool linked;
  } cases[] = {
      {fifo, "THIS IS NOT A CHRONALT TEAM FILE", false},
      {thesis, "THIS IS NOT A CHRONALT TEAM FILE", false},
      {folder.Path(), "THIS IS NOT A CHRONALT TEAM FILE", false},
      {folder.Path() + "/missing.chronalt", "THIS IS NOT A CHRONALT TEAM FILE", false},
      {Oversized("big.chronalt"), "THE TEAM FILE IS TOO LARGE", false},
      {team, "JOINED THE TEAM FILE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto plug = Make();
    plug->JoinTeamFile(c.path);
    ASSERT_TRUE(TickUntil(*plug, [&] { return !Status(*plug).empty(); }));
    EXPECT_EQ(Status(*plug), c.status);
    EXPECT_EQ(plug->TeamFilePath(), c.linked ? c.path : "");
    EXPECT_EQ(plug->ProjectName(), c.linked ? "Night Drive" : "");
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(TeamSync, CreateWritesTheLogAndNeverTakesOverAnotherFile)
{
  auto plug = Make();
  Set(*plug, chronalt::kCountOnTransport, 0);
  Set(*plug, chronalt::kCountOnAudio, 0);
  plug->OnIdle();
  Run({plug.get()}, 5.0);
  plug->CreateTeamFile(folder.Path() + "/band");  // the extension is added
  const std::string team = folder.Path() + "/band.chronalt";
  ASSERT_TRUE(TickUntil(*plug, [&] { return !Status(*plug).empty(); }));
  EXPECT_EQ(Status(*plug), "TEAM FILE CREATED");
  EXPECT_EQ(plug->TeamFilePath(), team);
  EXPECT_NE(Text(team).find("\nE\t"), std::string::npos);

  const std::string fifo = folder.Path() + "/fifo.chronalt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  plug->ShowStatus(nullptr);
  plug->CreateTeamFile(fifo);
  ASSERT_TRUE(TickUntil(*plug, [&] { return !Status(*plug).empty(); }));
  EXPECT_EQ(Status(*plug), "COULD NOT CREATE THE FILE");
  EXPECT_EQ(plug->TeamFilePath(), team);  // the old link stays
}

// A linked path that no longer holds a readable team file keeps its link and its content, with a status that says
// why; the link comes back to life when the file does.
TEST_F(TeamSync, ALinkedPathThatCannotBeReadIsLeftAsItIs)
{
  auto plug = Make();
  const std::string team = folder.Path() + "/band.chronalt";
  ASSERT_TRUE(chronalt::WriteFileAtomic(team, "CHRONALT-TEAM\t1\nP\tSong\nCHRONALT-LOG\t1\n"));
  plug->JoinTeamFile(team);
  ASSERT_TRUE(TickUntil(*plug, [&] { return plug->TeamStatus().rfind("Synced", 0) == 0; }));

  const struct {
    const char* what;
    std::function<void()> make;
    const char* status;
  } cases[] = {
      {"over the size limit", [&] { ::rename(Oversized("big").c_str(), team.c_str()); }, "The team file is too large"},
      {"a FIFO", [&] { ::unlink(team.c_str()); ::mkfifo(team.c_str(), 0600); }, "Not a team file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    struct stat before {};
    ASSERT_EQ(::stat(team.c_str(), &before), 0);
    ASSERT_TRUE(TickUntil(*plug, [&] { return plug->TeamStatus().rfind(c.status, 0) == 0; })) << plug->TeamStatus();
    struct stat after {};
    ASSERT_EQ(::stat(team.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(plug->TeamFilePath(), team);
    EXPECT_TRUE(plug->TeamSyncFailed());
  }
  ::unlink(team.c_str());  // gone: written anew
  ASSERT_TRUE(TickUntil(*plug, [&] { return plug->TeamStatus().rfind("Synced", 0) == 0; }));
  EXPECT_TRUE(chronalt::IsTeamFile(Text(team)));
  EXPECT_FALSE(plug->TeamSyncFailed());
}

// A team file that nobody changed since the last sync, while this instance's log and name stayed too, is not read
// again: a file changed in place to the same size and modification time is not seen. A new modification time, or
// a change of the own log, reads it again.
TEST_F(TeamSync, AnUnchangedTeamFileIsNotReadAgain)
{
  const std::string team = folder.Path() + "/band.chronalt";
  const auto withEntry = [](const char* id) {
    return std::string("CHRONALT-TEAM\t1\nP\tSong\nCHRONALT-LOG\t1\nE\t") + id + "\tbob\t100.000\t200.000\t0\t200.000\t\n";
  };
  ASSERT_TRUE(chronalt::WriteFileAtomic(team, withEntry("b-1")));
  auto plug = Make();
  plug->JoinTeamFile(team);
  const auto has = [&](const char* id) {
    const chronalt::WorkLog log = plug->CopyWorkLog();
    return std::any_of(log.entries.begin(), log.entries.end(), [&](const chronalt::LogEntry& e) { return e.id == id; });
  };
  ASSERT_TRUE(TickUntil(*plug, [&] { return has("b-1"); }));
  // In place: the same file, the same size, the modification time put back.
  const auto rewriteInPlace = [&](const char* id) {
    struct stat st {};
    ASSERT_EQ(::stat(team.c_str(), &st), 0);
    const std::string text = withEntry(id);
    const int fd = ::open(team.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
    ::close(fd);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, team.c_str(), times, 0), 0);
  };
  rewriteInPlace("b-2");
  for (int i = 0; i < 120; ++i) {  // 15 s: three syncs
    Advance(0.125);
    plug->OnIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(has("b-2"));

  ASSERT_EQ(::utimensat(AT_FDCWD, team.c_str(), nullptr, 0), 0);  // touched: read again
  ASSERT_TRUE(TickUntil(*plug, [&] { return has("b-2"); }));

  rewriteInPlace("b-3");
  plug->AddEntry();  // the own log changed: the file is read and merged again
  ASSERT_TRUE(TickUntil(*plug, [&] { return has("b-3"); }));
  EXPECT_EQ(plug->TeamStatus().rfind("Synced", 0), 0u) << plug->TeamStatus();
}

// A team path from a saved project is written only over a team file: a missing path, an empty or foreign file and a
// link to a foreign file keep the link and show why, and nothing appears or changes in the folder. CREATE in the
// dialog still makes the file, with the project's name in the file's one-line form.
TEST_F(TeamSync, ATeamPathFromAProjectIsWrittenOnlyOverATeamFile)
{
  const std::string thesis = folder.Path() + "/thesis.docx";
  ASSERT_TRUE(chronalt::WriteFileAtomic(thesis, "my thesis\n"));
  const std::string empty = folder.Path() + "/empty.chronalt";
  ASSERT_TRUE(chronalt::WriteFileAtomic(empty, ""));
  const std::string link = folder.Path() + "/linked.chronalt";
  ASSERT_EQ(::symlink("thesis.docx", link.c_str()), 0);
  const std::string missing = folder.Path() + "/.bash_login";
  const auto before = chronalt::test::FolderContents(folder.Path());
  const struct {
    std::string path;
    const char* status;
  } cases[] = {{missing, "Team file not found ("}, {empty, "Not a team file ("}, {thesis, "Not a team file ("}, {link, "Not a team file ("}};
  const std::string name = "Demo $(id>/tmp/pwned)\nE\tx";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto plug = Make();
    chronalt::test::StoredTexts texts;
    texts.projectName = name;
    texts.teamFile = c.path;
    const chronalt::test::ChunkWriter state = chronalt::test::StoredState(texts);
    ASSERT_GT(plug->UnserializeState(state.chunk, 0), 0);
    ASSERT_TRUE(TickUntil(*plug, [&] { return !plug->TeamStatus().empty(); }));
    EXPECT_EQ(plug->TeamStatus().rfind(c.status, 0), 0u) << plug->TeamStatus();
    EXPECT_TRUE(plug->TeamSyncFailed());
    EXPECT_EQ(plug->TeamFilePath(), c.path);
    iplug::IByteChunk saved;
    ASSERT_TRUE(plug->SerializeState(saved));
    EXPECT_NE(std::string(saved.GetData(), saved.GetData() + saved.Size()).find(c.path), std::string::npos);
  }
  EXPECT_EQ(chronalt::test::FolderContents(folder.Path()), before);

  auto plug = Make();
  plug->SetCustomProjectName(name);
  const std::string created = folder.Path() + "/band.chronalt";
  plug->CreateTeamFile(created);
  ASSERT_TRUE(TickUntil(*plug, [&] { return !Status(*plug).empty(); }));
  EXPECT_EQ(Status(*plug), "TEAM FILE CREATED");
  EXPECT_EQ(Text(created).rfind("CHRONALT-TEAM\t1\nP\tDemo $(id>/tmp/pwned) E x\nCHRONALT-LOG\t1\n", 0), 0u) << Text(created);
}

// Another writer holds the team file's lock: the ticks go on at once, the sync gives up and says the file is busy,
// the instance keeps its entries and goes without waiting, and the next sync after the lock is free writes them.
TEST_F(TeamSync, AHeldLockNeitherHoldsTheTicksNorTheInstancesRemoval)
{
  auto plug = Make();
  const std::string team = folder.Path() + "/band.chronalt";
  ASSERT_TRUE(chronalt::WriteFileAtomic(team, "CHRONALT-TEAM\t1\nP\tSong\nCHRONALT-LOG\t1\n"));
  plug->JoinTeamFile(team);
  ASSERT_TRUE(TickUntil(*plug, [&] { return plug->TeamStatus().rfind("Synced", 0) == 0; }));

  const int lockFd = ::open((team + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  const std::string held = Text(team);
  plug->AddEntry();
  const std::string entry = plug->CopyWorkLog().entries.at(0).id;
  ASSERT_TRUE(TickUntil(*plug, [&] { return plug->TeamStatus().rfind("The team file is busy (", 0) == 0; }));
  EXPECT_TRUE(plug->TeamSyncFailed());
  EXPECT_EQ(Text(team), held);
  EXPECT_EQ(plug->CopyWorkLog().entries.at(0).id, entry);

  // Another instance in the middle of its sync goes while the lock is still held.
  auto other = Make();
  other->JoinTeamFile(team);
  ASSERT_TRUE(TickUntil(*other, [&] { return other->TeamFilePath() == team; }));  // and its first sync started
  other.reset();

  ::close(lockFd);
  ASSERT_TRUE(TickUntil(*plug, [&] { return Text(team).find(entry) != std::string::npos; }));
  ASSERT_TRUE(TickUntil(*plug, [&] { return plug->TeamStatus().rfind("Synced", 0) == 0; }));
  EXPECT_FALSE(plug->TeamSyncFailed());
}

}  // namespace
