// Resolving a stored path once, the steps on the opened folder, and that a folder link swapped while a writer works
// never moves the write.
#include "platform/OpenedFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/tests/LinkRace.h"
#include "tests/support/TempFolder.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path)
{
  std::string bytes;
  kv::platform::ReadRegularFile(path, bytes, 1 << 20);
  return bytes;
}

// The identity of the folder a descriptor or a path leads to.
ino_t InodeOf(int fd)
{
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}
// stat follows links, so a path through a folder link gives the number of the folder it leads to.
// Everything compared here lies in one temporary folder, where the inode number is enough to tell
// folders apart.
ino_t InodeOf(const std::string& path)
{
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class OpenedFolderTest : public ::testing::Test {
protected:
  const kelvara::test::TempFolder folder{"opened-folder"};
  const std::string dir = folder.Path();
};

TEST_F(OpenedFolderTest, ResolvesTheFolderOnceAndALastLinkToItsTarget)
{
  fs::create_directories(dir + "/a/b");
  std::ofstream(dir + "/a/b/file") << "x";
  fs::create_symlink(dir + "/a/b/file", dir + "/absolute");
  fs::create_symlink("a/b/file", dir + "/relative");
  // Two links in a row: chain leads to relative, which leads to a/b/file.
  fs::create_symlink("relative", dir + "/chain");
  fs::create_symlink("a/b/missing", dir + "/dangling");
  // The link names itself, so following it would never end; it must be reported as broken.
  fs::create_symlink("loop", dir + "/loop");
  fs::create_symlink("a/b/", dir + "/to-folder");
  fs::create_symlink(dir + "/a", dir + "/folder-link");
  // throughLink tells whether the last part of the path was a link. A link further up does not set
  // it: folder-link/b/file resolves to a/b with false, while absolute resolves to the same file
  // with true.
  struct Case {
    std::string path;
    ResolveOutcome outcome;
    std::string folder, name;  // where it resolved to
    bool throughLink;
  } cases[] = {
    {dir + "/a/b/file", ResolveOutcome::Resolved, dir + "/a/b", "file", false},
    {dir + "/a/b/new", ResolveOutcome::Resolved, dir + "/a/b", "new", false},
    {dir + "/folder-link/b/file", ResolveOutcome::Resolved, dir + "/a/b", "file", false},
    {dir + "/absolute", ResolveOutcome::Resolved, dir + "/a/b", "file", true},
    {dir + "/relative", ResolveOutcome::Resolved, dir + "/a/b", "file", true},
    {dir + "/chain", ResolveOutcome::Resolved, dir + "/a/b", "file", true},
    {dir + "/a", ResolveOutcome::Resolved, dir, "a", false},  // a folder: the steps refuse it as not regular
    {dir + "/dangling", ResolveOutcome::BrokenLink, "", "", false},
    {dir + "/loop", ResolveOutcome::BrokenLink, "", "", false},
    {dir + "/to-folder", ResolveOutcome::BrokenLink, "", "", false},
    {dir + "/missing/file", ResolveOutcome::NoFolder, "", "", false},
    {dir + "/a/b/file/below", ResolveOutcome::NoFolder, "", "", false},
    {dir + "/a/", ResolveOutcome::BadPath, "", "", false},
    {dir + "/a/..", ResolveOutcome::BadPath, "", "", false},
    {"", ResolveOutcome::BadPath, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ResolvedFile file;
    EXPECT_EQ(ResolveFile(c.path, file), c.outcome);
    // The other outcomes have no folder or name to compare, which is why their rows leave these
    // empty.
    if (c.outcome != ResolveOutcome::Resolved) continue;
    // The result holds an open descriptor and no path, so the folder is recognised by its inode.
    EXPECT_EQ(InodeOf(file.folder.Fd()), InodeOf(c.folder));
    EXPECT_EQ(file.name, c.name);
    EXPECT_EQ(file.throughLink, c.throughLink);
  }
}

TEST_F(OpenedFolderTest, ReplacesOnlyARegularFileOrNothingAndLeavesNoTemporaryFile)
{
  std::ofstream(dir + "/file") << "old";
  std::ofstream(dir + "/elsewhere") << "elsewhere";
  fs::create_symlink(dir + "/elsewhere", dir + "/link");
  fs::create_directory(dir + "/folder");
  // A plain open of a fifo waits for the other end, so code that opened it before looking at its
  // type could hang here.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  const OpenedFolder opened = OpenedFolder::Open(dir);
  ASSERT_TRUE(opened.IsOpen());
  // The umask can only be read by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the replaced files are expected to have 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct Case {
    const char* name;
    bool replaced;
  } cases[] = {{"file", true}, {"new", true}, {"link", false}, {"folder", false}, {"fifo", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat written {};
    EXPECT_EQ(opened.ReplaceFile(c.name, "data", &written), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(Slurp(dir + "/" + c.name), "data");
      // The status handed back must describe the file now at the name, so that a caller can
      // recognise its own write later.
      EXPECT_EQ(written.st_ino, InodeOf(dir + "/" + c.name));
      EXPECT_EQ(written.st_mode & 0777, 0666 & ~mask);
    }
  }
  EXPECT_EQ(Slurp(dir + "/elsewhere"), "elsewhere");
  EXPECT_TRUE(fs::is_symlink(dir + "/link"));
  // Folder order is unspecified, hence the sort. Five entries were made above and "new" is the
  // sixth; a temporary file left behind by a replacement, done or refused, would be a seventh.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"elsewhere", "fifo", "file", "folder", "link", "new"}));
}

TEST_F(OpenedFolderTest, ReadsAndLocksNeverThroughALink)
{
  std::ofstream(dir + "/elsewhere") << "secret";
  fs::create_symlink(dir + "/elsewhere", dir + "/link");
  // The lock's name is itself a dangling link. Creating the lock file through it would make the
  // target, which is checked for after the block.
  fs::create_symlink(dir + "/made-through-link", dir + "/link.lock");
  const OpenedFolder opened = OpenedFolder::Open(dir);
  std::string text;
  EXPECT_EQ(opened.ReadRegularFile("link", text, 100), ReadOutcome::NotRegular);
  EXPECT_EQ(opened.ReadRegularFile("elsewhere", text, 100), ReadOutcome::Read);
  EXPECT_EQ(text, "secret");
  {
    const FolderLock lock(opened, "link.lock", true, std::chrono::milliseconds(0));
    EXPECT_EQ(lock.state(), FolderLock::State::NoLock);
  }
  EXPECT_FALSE(fs::exists(dir + "/made-through-link"));

  // This lock stays alive to the end of the test, so the next one meets it and gives up after 5
  // ms. Both are taken in one process, so they must exclude each other there too, which record
  // locks owned by a process would not do.
  const FolderLock held(opened, "file.lock", true, std::chrono::milliseconds(0));
  EXPECT_EQ(held.state(), FolderLock::State::Held);
  const FolderLock second(opened, "file.lock", false, std::chrono::milliseconds(5));
  EXPECT_EQ(second.state(), FolderLock::State::Busy);
  // With false the lock file is not created, so a missing one gives NoLock instead of Held and
  // leaves no file behind.
  const FolderLock absent(opened, "other.lock", false, std::chrono::milliseconds(0));
  EXPECT_EQ(absent.state(), FolderLock::State::NoLock);
  EXPECT_FALSE(fs::exists(dir + "/other.lock"));
}

// The writer every stored-path writer is built like: resolve once, read, write only over what it read as its own.
bool WriteOverOurFile(const std::string& path, const std::string& data)
{
  // Holds the opened folder for the whole function. Reading, locking and replacing go through it
  // by name, so the path is walked once and a link moved afterwards has no say in where the data
  // lands.
  ResolvedFile file;
  if (ResolveFile(path, file) != ResolveOutcome::Resolved) return false;
  std::string text;
  // rfind with position 0 can match at the start alone, so the text has to begin with "OURS".
  if (file.folder.ReadRegularFile(file.name, text, 1 << 20) != ReadOutcome::Read || text.rfind("OURS", 0) != 0)
    return false;
  const FolderLock lock(file.folder, file.name + ".lock", true, std::chrono::milliseconds(100));
  return file.folder.ReplaceFile(file.name, data);
}

class LinkRaceTest : public OpenedFolderTest {
protected:
  void SetUp() override
  {
    // Both folders hold a file of the same name, so the path works whichever way the link points.
    // Only the genuine one begins with "OURS", which makes a write that resolved into the other
    // folder stop after reading.
    fs::create_directories(genuine);
    fs::create_directories(victim);
    std::ofstream(genuine + "/.bashrc") << "OURS genuine";
    std::ofstream(victim + "/.bashrc") << "the user's own shell";
    test::PointLink(link, genuine);
  }
  const std::string genuine = dir + "/team", victim = dir + "/home", link = dir + "/D";
};

TEST_F(LinkRaceTest, AFolderLinkSwappedTheMomentTheFileIsReadMovesNothing)
{
  const test::FolderSnapshot before = test::FolderSnapshot::Take(victim);
  {
    // The file is watched by its genuine path, not through the link that is about to move. The end
    // of the block joins the swapping thread before the results are looked at.
    const test::SwapOnAccess swap(link, genuine + "/.bashrc", victim);
    EXPECT_TRUE(WriteOverOurFile(link + "/.bashrc", "OURS written"));
    // Reading ends with a close, which the swapper answers; waited for with a bound that only catches a hang.
    for (int i = 0; i < 30000 && !swap.Swapped(); ++i) usleep(1000);
    EXPECT_TRUE(swap.Swapped());
  }
  // Read by the genuine path, because the link points at the victim by now.
  EXPECT_EQ(Slurp(genuine + "/.bashrc"), "OURS written");
  const test::FolderSnapshot after = test::FolderSnapshot::Take(victim);
  EXPECT_EQ(after, before) << after.Difference(before);
}

TEST_F(LinkRaceTest, AFolderLinkFlippedContinuouslyNeverLeadsAWriteOutside)
{
  const test::FolderSnapshot before = test::FolderSnapshot::Take(victim);
  int written = 0;
  {
    const test::LinkFlipper flipper(link, genuine, victim);
    // Each attempt may meet the link either way. One that resolves into the victim folder reads a
    // text without the mark and adds 0. One that writes leaves "OURS 17", for example, which the
    // next attempt accepts again.
    for (int i = 0; i < 300; ++i) written += WriteOverOurFile(link + "/.bashrc", "OURS " + std::to_string(i));
    // The constructor already waits for 4 flips, so this asks for at least one more.
    EXPECT_GT(flipper.Flips(), 4u);
  }
  EXPECT_GT(written, 0);  // those that resolved into the genuine folder
  const test::FolderSnapshot after = test::FolderSnapshot::Take(victim);
  // The snapshots hold inode, change time and contents, so even a rewrite with the same bytes
  // would show here, and the message names the entries concerned.
  EXPECT_EQ(after, before) << after.Difference(before);
}

}  // namespace
}  // namespace kv::platform
