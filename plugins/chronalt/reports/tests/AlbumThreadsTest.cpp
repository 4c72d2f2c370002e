#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AlbumState.h"
#include "CText.h"
#include "ReportTools.h"
#include "Rig.h"

namespace chronalt {
namespace {

using AlbumThreads = test::ReportTest;

// The user-interface thread schedules, joins, renames and unlinks while workers run and the host saves and restores
// the state on a thread of its own: every field is touched under the album lock only.
TEST_F(AlbumThreads, WorkersUiAndStateCallsShareTheAlbum)
{
  const std::string table = PathOf("a.xlsx");
  AlbumState album;
  ASSERT_EQ(album.Join(table, true, 0), AlbumState::kJoined);
  std::atomic<bool> done{false};
  std::thread host([&] {
    AlbumState restored;
    while (!done.load()) AlbumLink::Parse(restored, AlbumLink::Serialize(album));
  });
  for (int i = 0; i < 300; ++i) {
    SongData data;
    data.projectName = "Song";
    data.logText = FormatC("CHRONALT-LOG\t1\nE\tid\tann\t1709283600.000\t%.3f\t0\t0.000\t\n", 1709283600.0 + i);
    album.ScheduleWrite(i * 11.0, data);  // every tick may start a job: a refresh or a rewrite
    if (i % 50 == 25) album.Unlink();
    if (i % 50 == 30) album.Join(table, false, i * 11.0);
    if (i % 7 == 0) {
      std::lock_guard lock(album.albumLock);
      album.songName = FormatC("Take %d", i);
    }
  }
  done.store(true);
  host.join();
  album.JoinWorker();
  AlbumTable rows;
  ASSERT_TRUE(ReadAlbumSidecar(table, rows));
  EXPECT_EQ(rows.rows.size(), 1u);
}

// Clocks the host's thread may read while the test moves them.
std::atomic<double> gSteady{1000.0}, gWall{1.7e9};

using PluginAlbumThreads = test::Rig;

// The plug-in's idle ticks start album jobs and the editor's album actions run on the same thread, while the host
// saves and restores the state on another.
TEST_F(PluginAlbumThreads, IdleEditorAndStateCalls)
{
  kelvara::test::TempFolder folder("chronalt-album-threads");
  setenv("XDG_CONFIG_HOME", (folder.Path() + "/config").c_str(), 1);
  SetSteadyClockSource([] { return gSteady.load(); });
  SetWallClockSource([] { return gWall.load(); });
  auto plug = Make();
  plug->AddEntry();
  const std::string table = folder.Path() + "/a.xlsx";
  ASSERT_EQ(plug->JoinAlbum(table, true), AlbumState::kJoined);
  std::atomic<bool> done{false};
  std::thread host([&] {
    auto other = Make();
    while (!done.load()) {
      iplug::IByteChunk chunk;
      plug->SerializeState(chunk);
      other->UnserializeState(chunk, 0);
    }
  });
  for (int i = 0; i < 200; ++i) {
    for (int tick = 0; tick < 8; ++tick) {
      gSteady.store(gSteady.load() + 0.125);
      gWall.store(gWall.load() + 0.125);
      plug->OnIdle();
    }
    if (i % 20 == 5) plug->SetAlbumSongName(FormatC("Take %d", i));
    if (i % 40 == 10) plug->UnlinkAlbum();
    if (i % 40 == 12) plug->JoinLastAlbum();
    if (i % 30 == 3) plug->AddEntry();
    std::string csv, name;
    plug->MakeAlbumCsv(csv, name);
  }
  done.store(true);
  host.join();
  // A join finds the table only once a worker has written its sidecar, which the disk may not have allowed yet.
  plug->Album().JoinWorker();
  plug->JoinLastAlbum();
  EXPECT_TRUE(plug->Album().IsLinked());
}

}  // namespace
}  // namespace chronalt
