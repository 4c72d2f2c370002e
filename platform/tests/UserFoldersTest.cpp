/*
 * Checks where per-user folders are found and how a lock keeps a second instance out. Both take
 * their places from environment variables, so each test that depends on them sets them through
 * EnvScope and works in folders of its own. The folder tests go through the fallbacks and the
 * desktop's pictures entry; the lock tests take, refuse and release locks, then try names that
 * were made beforehand.
 */
#include "platform/UserFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/SingleInstance.h"
#include "tests/support/TempFolder.h"

namespace kv::platform {
namespace {

// Sets an environment variable for one scope.
class EnvScope {
public:
  // A null value unsets the variable. The name is kept as a pointer, so it must outlive the scope,
  // as a literal does; the value need not, since setenv copies it.
  EnvScope(const char* name, const char* value) : mName(name)
  {
    // The old value is copied at once, because the pointer from getenv may go stale when the
    // variable is set.
    if (const char* old = getenv(name)) mOld = old, mHad = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  // Scopes on the same variable must end in reverse order, as locals do, or an older value would
  // be put back over a newer one.
  ~EnvScope()
  {
    if (mHad) setenv(mName, mOld.c_str(), 1); else unsetenv(mName);
  }

private:
  const char* mName;
  std::string mOld;
  // Tells a variable that was set but empty from one that was not set, which mOld alone cannot.
  bool mHad = false;
};

TEST(UserFoldersTest, XdgFoldersWhenAbsoluteElseHomeFolders)
{
  EnvScope home("HOME", "/home/tester");
  {
    EnvScope config("XDG_CONFIG_HOME", "/cfg"), data("XDG_DATA_HOME", "/data"), tmp("TMPDIR", "/scratch");
    EXPECT_EQ(RoamingDataFolder(), "/cfg");
    EXPECT_EQ(LocalDataFolder(), "/data");
    EXPECT_EQ(TempFolder(), "/scratch");
  }
  // Three ways to have no usable folder: a relative path, an empty value and an unset variable.
  // Each leads to the default.
  EnvScope config("XDG_CONFIG_HOME", "relative/cfg"), data("XDG_DATA_HOME", ""), tmp("TMPDIR", nullptr);
  EXPECT_EQ(RoamingDataFolder(), "/home/tester/.config");
  EXPECT_EQ(LocalDataFolder(), "/home/tester/.local/share");
  EXPECT_EQ(TempFolder(), "/tmp");
}

// The folder the desktop names in user-dirs.dirs, as its shell syntax gives it; nothing for a folder turned off (the
// home folder), a missing one, or a file that names none.
TEST(UserFoldersTest, PicturesFolderIsTheOneTheDesktopNames)
{
  const std::string base = ::testing::TempDir() + "/user-dirs";
  std::filesystem::remove_all(base);
  // The folders have to exist, since an entry is returned only when its folder is there: "Gone"
  // below gives nothing.
  for (const char* folder : {"/home/Bilder", "/home/My \"Pics\"", "/elsewhere"})
    std::filesystem::create_directories(base + folder);
  EnvScope home("HOME", (base + "/home").c_str()), config("XDG_CONFIG_HOME", (base + "/config").c_str());
  std::filesystem::create_directories(base + "/config");
  // The last entry wins and a trailing slash is dropped. $HOME counts only as a whole name, so
  // $HOMEWORK is no match, and a relative path or an unclosed quote gives nothing.
  struct Case {
    std::string file, folder;
  } cases[] = {
    {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", base + "/home/Bilder"},
    {"# written by xdg-user-dirs-update\n  XDG_PICTURES_DIR=\"" + base + "/elsewhere/\"\n", base + "/elsewhere"},
    {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", base + "/home/My \"Pics\""},
    {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_PICTURES_DIR=\"" + base + "/elsewhere\"\n", base + "/elsewhere"},
    {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},
    {"XDG_PICTURES_DIR=\"$HOME/Gone\"\n", ""},
    {"XDG_PICTURES_DIR=\"Bilder\"\n", ""},
    {"XDG_PICTURES_DIR=\"$HOMEWORK/Bilder\"\n", ""},
    {"XDG_PICTURES_DIR=\"$HOME/Bilder\n", ""},
    {"XDG_MUSIC_DIR=\"$HOME/Bilder\"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // PicturesFolder reads it. Opening it again empties the file of the case before.
    std::ofstream(base + "/config/user-dirs.dirs") << c.file;
    EXPECT_EQ(PicturesFolder(), c.folder);
  }
  std::filesystem::remove(base + "/config/user-dirs.dirs");
  EXPECT_EQ(PicturesFolder(), "") << "no file";
  std::filesystem::remove_all(base);
}

TEST(UserFoldersTest, CreatesNestedFolders)
{
  const std::string base = ::testing::TempDir() + "/user-folders";
  std::filesystem::remove_all(base);
  EXPECT_TRUE(CreateFolders(base + "/Kelvara Audio/KV Glimra"));
  EXPECT_TRUE(FolderExists(base + "/Kelvara Audio/KV Glimra"));
  EXPECT_TRUE(CreateFolders(base + "/Kelvara Audio/KV Glimra")) << "an existing folder is fine";
  // A folder is not a file, even though the path exists.
  EXPECT_FALSE(FileExists(base + "/Kelvara Audio"));
  std::filesystem::remove_all(base);
}

TEST(SingleInstanceTest, ASecondLockOnTheSameWordIsRefusedUntilTheFirstEnds)
{
  const kelvara::test::TempFolder folder{"kv-single-instance"};
  const std::string dir = folder.Path();
  EnvScope runtime("XDG_RUNTIME_DIR", dir.c_str());
  std::unique_ptr<SingleInstanceLock> first, second, other;
  ASSERT_EQ(SingleInstanceLock::Acquire("probe", first), SingleInstanceLock::Result::Acquired);
  // The second request comes from the same process, so the lock has to hold between two owners
  // within one process too.
  EXPECT_EQ(SingleInstanceLock::Acquire("probe", second), SingleInstanceLock::Result::HeldByAnother);
  EXPECT_FALSE(second);
  EXPECT_EQ(SingleInstanceLock::Acquire("other", other), SingleInstanceLock::Result::Acquired);
  // Destroying the owner frees the word, and the same request then succeeds.
  first.reset();
  EXPECT_EQ(SingleInstanceLock::Acquire("probe", second), SingleInstanceLock::Result::Acquired);
  // A lock path that is a link (planted by someone else) is not followed.
  std::filesystem::create_symlink("/tmp/elsewhere", dir + "/kelvara-linked.lock");
  std::unique_ptr<SingleInstanceLock> linked;
  // Unavailable is kept apart from HeldByAnother: no lock could be made, which does not mean that
  // another instance runs.
  EXPECT_EQ(SingleInstanceLock::Acquire("linked", linked), SingleInstanceLock::Result::Unavailable);
}

// Names another user can make first (a runtime folder that is not the user's own, the lock's old name in the
// temporary folder) take nothing away: the lock lives in a folder of the user's own and still keeps a second start
// out, and the runtime folder that was passed over is named on stderr.
TEST(SingleInstanceTest, NamesAnotherUserMadeFirstDoNotLetASecondInstanceStart)
{
  const kelvara::test::TempFolder root{"kv-single-planted"};
  const std::string tmp = root.Path() + "/tmp", cache = root.Path() + "/cache", shared = root.Path() + "/shared";
  for (const std::string& d : {tmp, cache, shared}) std::filesystem::create_directories(d);
  // Modes are set by chmod because the umask cuts those of newly made folders. The sticky bit
  // makes this one like the usual /tmp.
  chmod(tmp.c_str(), 01777);
  chmod(shared.c_str(), 0777);
  const std::string old = tmp + "/kelvara-probe-" + std::to_string(getuid()) + ".lock";
  {
    std::ofstream planted(old);
  }
  chmod(old.c_str(), 0600);
  // Only root can give a file away. For other users the planted file stays their own, and the rest
  // of the test runs the same.
  if (geteuid() == 0) {
    EXPECT_EQ(chown(old.c_str(), 65534, 65534), 0);
  }
  // Keeps the other places for user files inside the test's root, away from the real ones.
  EnvScope temp("TMPDIR", tmp.c_str()), caches("XDG_CACHE_HOME", cache.c_str());
  EnvScope runtime("XDG_RUNTIME_DIR", shared.c_str());

  ::testing::internal::CaptureStderr();
  std::unique_ptr<SingleInstanceLock> first, second;
  ASSERT_EQ(SingleInstanceLock::Acquire("probe", first), SingleInstanceLock::Result::Acquired);
  EXPECT_EQ(SingleInstanceLock::Acquire("probe", second), SingleInstanceLock::Result::HeldByAnother);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("XDG_RUNTIME_DIR (" + shared + ") is not a private folder"), std::string::npos) << said;
  // The first line break is also the last character, so two calls to Acquire wrote a single line
  // between them.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;

  const std::string path = SingleInstanceLock::LockPath("probe");
  // Only the start of the path is fixed here; what follows the user id is left open.
  const std::string prefix = tmp + "/kelvara-" + std::to_string(getuid()) + "-";
  EXPECT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
  struct stat st {};
  // lstat looks at the entry itself, so a link to a private folder would not pass for one. Mode
  // 0700 also shows that the lock is not directly in tmp, which is open to all.
  ASSERT_EQ(lstat(std::filesystem::path(path).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::is_empty(shared)) << "nothing made in a folder others can write";
}

}  // namespace
}  // namespace kv::platform
