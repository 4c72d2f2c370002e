#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AlbumState.h"
#include "CText.h"
#include "ReportTools.h"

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

}  // namespace
}  // namespace chronalt
