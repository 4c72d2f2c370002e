// The album synchroniser on a test clock: settling, dating, both files written, statuses, retries and refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "AlbumSync.h"
#include "Clock.h"
#include "NotesRegistry.h"
#include "QuillmarkProcessor.h"
#include "TestSupport.h"
#include "album/AlbumXlsx.h"
#include "platform/tests/LinkRace.h"

namespace kelvara {
namespace {

using album::Sync;

class AlbumSyncTest : public ::testing::Test {
protected:
  void SetUp() override { setClockForTesting([this] { return now; }); }
  void TearDown() override { setClockForTesting({}); }

  // Moves the clock and runs the poll timer once, then lets the worker finish.
  void PollAt(int64_t t)
  {
    now = t;
    sync().timerCallback();
    sync().waitForQueuedWrites();
  }
  Sync& sync() { return processor.getSync(); }
  AlbumSongList Sidecar() { return readAlbumSidecar(albumSidecarFileFor(table).loadFileAsString()); }

  int64_t now = 1'700'000'000'000;
  test::JuceTempFolder temp;
  juce::File table = temp.dir.getChildFile("Band - Album.xlsx");
  QuillmarkProcessor processor;
  juce::String project = processor.getProjectId();
};

TEST_F(AlbumSyncTest, ChangesSettleIntoOneSaveOfBothFiles)
{
  processor.setTrackName("Bass");
  processor.updateTrackProperties({"", juce::Colour(0xFF3366CCu)});
  processor.setNote("low end");
  const int64_t start = now;
  sync().setMembership(project, table.getFullPathName(), "  ");
  // Typing for ten seconds in pauses shorter than the settling time postpones the save each time.
  for (int i = 1; i <= 10; ++i) {
    PollAt(start + i * 1000);
    processor.setNote("low end " + juce::String(i));
    sync().changeListenerCallback(nullptr);
  }
  EXPECT_FALSE(table.exists());
  PollAt(now + album::kSettleMs - 1);
  EXPECT_FALSE(table.exists());
  PollAt(now + 1);
  ASSERT_TRUE(table.existsAsFile());
  EXPECT_FALSE(sync().hasDueSongs());
  EXPECT_TRUE(sync().statusOf(table.getFullPathName()).startsWith("Gespeichert "));

  const AlbumSongList songs = Sidecar();
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs[0].title, "Ohne Titel");
  EXPECT_EQ(songs[0].time, now);
  ASSERT_EQ(songs[0].channels.size(), 1u);
  EXPECT_EQ(songs[0].channels[0].name, "Bass");
  EXPECT_EQ(songs[0].channels[0].colour.getARGB(), 0xFF3366CCu);
  EXPECT_EQ(songs[0].channels[0].note, "low end 10");

  // Nothing changed: a later save keeps the song's time.
  const int64_t saved = now;
  sync().markDirty(project, 0);
  PollAt(now + 60000);
  EXPECT_EQ(Sidecar()[0].time, saved);
}

TEST_F(AlbumSyncTest, OtherSongsInTheSidecarAreKept)
{
  AlbumSong other{"other-project", "Zweites Lied", 42, "pn", {}};
  const juce::String json = writeAlbumSidecar({other});
  ASSERT_TRUE(replaceFileContents(albumSidecarFileFor(table), json.toRawUTF8(), json.getNumBytesAsUTF8()));
  sync().setMembership(project, table.getFullPathName(), "Erstes");
  PollAt(now + album::kSettleMs);
  const AlbumSongList songs = Sidecar();
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].id, "other-project");
  EXPECT_EQ(songs[1].title, "Erstes");
  EXPECT_EQ(sync().songsOf(table.getFullPathName()).size(), 2u);
  EXPECT_TRUE(sync().albumCopyFor(project).contains("Zweites Lied"));
}

TEST_F(AlbumSyncTest, FailuresGiveStatusesAndRetriesOnlyWhileTheFolderExists)
{
  // A folder in the table's place behaves like a table held open by another program.
  table.getChildFile("held").create();
  sync().setMembership(project, table.getFullPathName(), "Song");
  PollAt(now + album::kSettleMs);
  EXPECT_EQ(sync().statusOf(table.getFullPathName()), juce::String::fromUTF8(album::kStatusTableBusy));
  EXPECT_TRUE(sync().hasDueSongs());
  PollAt(now + album::kRetryMs - 1);
  EXPECT_EQ(sync().statusOf(table.getFullPathName()), juce::String::fromUTF8(album::kStatusTableBusy));
  table.deleteRecursively();
  PollAt(now + 1);
  EXPECT_TRUE(sync().statusOf(table.getFullPathName()).startsWith("Gespeichert"));
  EXPECT_TRUE(table.existsAsFile());

  const juce::File away = temp.dir.getChildFile("missing/Album.xlsx");
  sync().setMembership(project, away.getFullPathName(), "Song");
  PollAt(now + album::kSettleMs);
  EXPECT_EQ(sync().statusOf(away.getFullPathName()), juce::String::fromUTF8(album::kStatusNoFolder));
  EXPECT_FALSE(sync().hasDueSongs());
  EXPECT_FALSE(away.getParentDirectory().exists());
}

TEST_F(AlbumSyncTest, LeavingWritesNothingAndOlderRestoresLose)
{
  sync().setMembership(project, table.getFullPathName(), "Song");
  const int64_t joined = sync().membershipOf(project).time;
  sync().restoreMembership(project, "/elsewhere/Old.xlsx", "Old", joined - 1);
  EXPECT_EQ(sync().membershipOf(project).albumPath, table.getFullPathName());
  sync().leaveAlbum(project);
  EXPECT_GT(sync().membershipOf(project).time, joined);
  PollAt(now + album::kSettleMs);
  EXPECT_FALSE(table.exists());
  EXPECT_FALSE(sync().writeNow(project));
}

TEST_F(AlbumSyncTest, RestoredMembershipNeverOverwritesAForeignTable)
{
  table.replaceWithText("someone else's workbook");
  sync().restoreMembership(project, table.getFullPathName(), "Song", now);
  PollAt(now + album::kRestoreSettleMs);
  EXPECT_EQ(table.loadFileAsString(), "someone else's workbook");
  EXPECT_EQ(sync().statusOf(table.getFullPathName()), juce::String::fromUTF8(album::kStatusForeignTable));
  EXPECT_FALSE(sync().hasDueSongs());
  EXPECT_FALSE(sync().writeNow(project));
  EXPECT_FALSE(albumSidecarFileFor(table).exists());

  // The user joining it on purpose is the editor's decision; the synchroniser then writes.
  sync().setMembership(project, table.getFullPathName(), "Song");
  EXPECT_TRUE(sync().writeNow(project));
}

// What a project's state names is written only when it is our own table with its sidecar: nothing is made where a
// table is missing, and nothing that is there otherwise is changed, a link's target included.
TEST_F(AlbumSyncTest, RestoredMembershipWritesOnlyOverOurOwnTable)
{
  const juce::File thesis = temp.dir.getChildFile("thesis.docx");
  thesis.replaceWithText("the user's own words");
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* status;
  };
  const Case cases[] = {
      {"no table yet", [] {}, album::kStatusTableMissing},
      {"a folder named like a table", [&] { table.createDirectory(); }, album::kStatusForeignTable},
      {"a link to the user's file", [&] { thesis.createSymbolicLink(table, true); }, album::kStatusForeignTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const juce::File folder = table.getParentDirectory();
    c.make();
    const int filesBefore = folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
    sync().restoreMembership(project, table.getFullPathName(), "Song", now += 1000);
    PollAt(now + album::kRestoreSettleMs);
    EXPECT_EQ(sync().statusOf(table.getFullPathName()), juce::String::fromUTF8(c.status));
    EXPECT_FALSE(sync().hasDueSongs());
    EXPECT_FALSE(sync().writeNow(project));
    EXPECT_FALSE(albumSidecarFileFor(table).exists());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              filesBefore);
    EXPECT_EQ(thesis.loadFileAsString(), "the user's own words");
    table.deleteRecursively(false);
  }
  // Our own table, as an earlier save left it, is brought up to date.
  table.replaceWithText("old table");
  albumSidecarFileFor(table).replaceWithText(writeAlbumSidecar({}));
  sync().restoreMembership(project, table.getFullPathName(), "Song", now += 1000);
  PollAt(now + album::kRestoreSettleMs);
  EXPECT_TRUE(sync().statusOf(table.getFullPathName()).startsWith("Gespeichert "));
  EXPECT_NE(table.loadFileAsString(), "old table");
}

// A FIFO or a folder where the sidecar belongs is refused unread (opening a FIFO would wait for a writer for ever),
// so the table counts as someone else's and nothing is written over either.
TEST_F(AlbumSyncTest, ASidecarThatIsNoRegularFileIsRefusedUnread)
{
  table.replaceWithText("workbook");
  const juce::File sidecar = albumSidecarFileFor(table);
  ASSERT_EQ(::mkfifo(sidecar.getFullPathName().toRawUTF8(), 0600), 0);
  EXPECT_TRUE(album::isForeignTable(table));
  sync().restoreMembership(project, table.getFullPathName(), "Song", now);
  PollAt(now + album::kRestoreSettleMs);
  EXPECT_EQ(sync().statusOf(table.getFullPathName()), juce::String::fromUTF8(album::kStatusForeignTable));
  EXPECT_EQ(table.loadFileAsString(), "workbook");
  ASSERT_TRUE(sidecar.deleteFile());
  ASSERT_TRUE(sidecar.createDirectory());
  EXPECT_TRUE(album::isForeignTable(table));
}

// Another user's folder link on the album path of a project's state, pointed at the user's own folder with a file
// of the table's name while the synchroniser works: checked and written are the files where the path led when the
// save began; the user's folder is never written and nothing is made there.
class AlbumLinkRace : public AlbumSyncTest {
protected:
  void SetUp() override
  {
    AlbumSyncTest::SetUp();
    ASSERT_TRUE(genuine.createDirectory() && victim.createDirectory());
    ASSERT_TRUE(genuine.getChildFile("Budget.xlsx").replaceWithText("old table"));
    ASSERT_TRUE(genuine.getChildFile(".Budget.quillmark").replaceWithText(writeAlbumSidecar({})));
    ASSERT_TRUE(victim.getChildFile("Budget.xlsx").replaceWithText("the user's budget"));
    kv::platform::test::PointLink(link, Path(genuine));
  }
  static std::string Path(const juce::File& f) { return f.getFullPathName().toStdString(); }

  juce::File genuine = temp.dir.getChildFile("genuine"), victim = temp.dir.getChildFile("docs");
  std::string link = Path(temp.dir) + "/shared";
  juce::String path = juce::String(link) + "/Budget.xlsx";
};

TEST_F(AlbumLinkRace, ALinkSwappedAfterTheCheckLeadsNoWriteOutside)
{
  const auto before = kv::platform::test::FolderSnapshot::Take(Path(victim));
  {
    const kv::platform::test::SwapOnAccess swap(link, Path(genuine) + "/.Budget.quillmark", Path(victim));
    sync().restoreMembership(project, path, "Song", now);
    PollAt(now + album::kRestoreSettleMs);
    // Reading ends with a close, which the swapper answers; waited for with a bound that only catches a hang.
    for (int i = 0; i < 30000 && !swap.Swapped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(swap.Swapped());
  }
  const auto after = kv::platform::test::FolderSnapshot::Take(Path(victim));
  EXPECT_EQ(after, before) << after.Difference(before);
  EXPECT_TRUE(sync().statusOf(path).startsWith("Gespeichert ")) << sync().statusOf(path);
  EXPECT_NE(genuine.getChildFile("Budget.xlsx").loadFileAsString(), "old table");
  EXPECT_EQ(readAlbumSidecar(genuine.getChildFile(".Budget.quillmark").loadFileAsString()).size(), 1u);
}

TEST_F(AlbumLinkRace, ALinkFlippedContinuouslyLeadsNoWriteOutside)
{
  const auto before = kv::platform::test::FolderSnapshot::Take(Path(victim));
  sync().restoreMembership(project, path, "Song", now);
  int written = 0;
  {
    const kv::platform::test::LinkFlipper flipper(link, Path(genuine), Path(victim));
    // A hundred saves, and more until one has landed in the genuine folder (a bound only to catch a hang).
    for (int i = 0; i < 100 || (written == 0 && i < 100000); ++i) written += sync().writeNow(project);
    EXPECT_GT(flipper.Flips(), 4u);
  }
  EXPECT_GT(written, 0);  // those that resolved into the genuine folder
  const auto after = kv::platform::test::FolderSnapshot::Take(Path(victim));
  EXPECT_EQ(after, before) << after.Difference(before);
}

TEST_F(AlbumSyncTest, DueSongsWithoutLiveInstancesAreDropped)
{
  sync().restoreMembership("not-live", table.getFullPathName(), "Song", now);
  PollAt(now + album::kRestoreSettleMs);
  EXPECT_FALSE(table.exists());
  EXPECT_FALSE(sync().hasDueSongs());
}

}  // namespace
}  // namespace kelvara

// ---- two processes, one album folder --------------------------------------------------------------------------

namespace kelvara {
namespace {

constexpr const char* kChildTable = "KV_QUILLMARK_ALBUM_CHILD";

std::string RunAndRead(const std::string& command, int& status)
{
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n = 0; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    status = pclose(pipe);
  }
  return out;
}

// The second process of TwoProcessesShareOneAlbumFolder: another host with another project in the same album.
TEST_F(AlbumSyncTest, SecondProcessWritesItsSong)
{
  const char* path = std::getenv(kChildTable);
  if (!path) GTEST_SKIP() << "started by TwoProcessesShareOneAlbumFolder";
  processor.setTrackName("Gtr");
  processor.setNote("from the other host");
  sync().setMembership(project, juce::String::fromUTF8(path), "Zweiter Song");
  ASSERT_TRUE(sync().writeNow(project));
  sync().waitForQueuedWrites();
}

TEST_F(AlbumSyncTest, TwoProcessesShareOneAlbumFolder)
{
  if (std::getenv(kChildTable)) GTEST_SKIP() << "this is the second process";
  processor.setTrackName("Bass");
  processor.setNote("from this host");
  sync().setMembership(project, table.getFullPathName(), "Erster Song");
  const std::string self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
  int status = -1;
  const std::string out = RunAndRead(std::string(kChildTable) + "='" + table.getFullPathName().toStdString() + "' '" + self +
                                         "' --gtest_filter=AlbumSyncTest.SecondProcessWritesItsSong 2>&1",
                                     status);
  ASSERT_EQ(status, 0) << out;
  // Whichever wrote last, the next save reads the other's song from the sidecar and keeps it.
  ASSERT_TRUE(sync().writeNow(project));
  sync().waitForQueuedWrites();
  AlbumSongList songs = sortAlbumSongs(Sidecar());
  ASSERT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs[0].title, "Erster Song");
  EXPECT_EQ(songs[1].title, "Zweiter Song");
  EXPECT_EQ(songs[1].channels.at(0).note, "from the other host");

  // LibreOffice reads the table both processes wrote.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string profile = "file://" + temp.dir.getChildFile("lo-profile").getFullPathName().toStdString();
  const std::string convert = "cd '" + temp.dir.getFullPathName().toStdString() + "' && HOME='" +
                              temp.dir.getFullPathName().toStdString() + "' soffice -env:UserInstallation=" + profile +
                              " --headless --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76' --outdir out '" +
                              table.getFullPathName().toStdString() + "' 2>&1";
  const std::string log = RunAndRead(convert, status);
  ASSERT_EQ(status, 0) << log;
  const juce::String csv = temp.dir.getChildFile("out").getChildFile(table.getFileNameWithoutExtension() + ".csv").loadFileAsString();
  EXPECT_TRUE(csv.contains("Erster Song") && csv.contains("from this host")) << csv;
  EXPECT_TRUE(csv.contains("Zweiter Song") && csv.contains("from the other host")) << csv;
}

}  // namespace
}  // namespace kelvara
