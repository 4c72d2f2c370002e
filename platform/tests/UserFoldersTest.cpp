#include "platform/UserFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/SingleInstance.h"

namespace kv::platform {
namespace {

// Sets an environment variable for one scope.
class EnvScope {
public:
  EnvScope(const char* name, const char* value) : mName(name)
  {
    if (const char* old = getenv(name)) mOld = old, mHad = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~EnvScope()
  {
    if (mHad) setenv(mName, mOld.c_str(), 1); else unsetenv(mName);
  }

private:
  const char* mName;
  std::string mOld;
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
  EnvScope config("XDG_CONFIG_HOME", "relative/cfg"), data("XDG_DATA_HOME", ""), tmp("TMPDIR", nullptr);
  EXPECT_EQ(RoamingDataFolder(), "/home/tester/.config");
  EXPECT_EQ(LocalDataFolder(), "/home/tester/.local/share");
  EXPECT_EQ(TempFolder(), "/tmp");
}

TEST(UserFoldersTest, CreatesNestedFolders)
{
  const std::string base = ::testing::TempDir() + "/user-folders";
  std::filesystem::remove_all(base);
  EXPECT_TRUE(CreateFolders(base + "/Kelvara Audio/KV Glimra"));
  EXPECT_TRUE(FolderExists(base + "/Kelvara Audio/KV Glimra"));
  EXPECT_TRUE(CreateFolders(base + "/Kelvara Audio/KV Glimra")) << "an existing folder is fine";
  EXPECT_FALSE(FileExists(base + "/Kelvara Audio"));
  std::filesystem::remove_all(base);
}

TEST(SingleInstanceTest, ASecondLockOnTheSameWordIsRefusedUntilTheFirstEnds)
{
  const std::string dir = ::testing::TempDir() + "/single-instance";
  std::filesystem::create_directories(dir);
  EnvScope runtime("XDG_RUNTIME_DIR", dir.c_str());
  std::unique_ptr<SingleInstanceLock> first, second, other;
  ASSERT_EQ(SingleInstanceLock::Acquire("probe", first), SingleInstanceLock::Result::Acquired);
  EXPECT_EQ(SingleInstanceLock::Acquire("probe", second), SingleInstanceLock::Result::HeldByAnother);
  EXPECT_FALSE(second);
  EXPECT_EQ(SingleInstanceLock::Acquire("other", other), SingleInstanceLock::Result::Acquired);
  first.reset();
  EXPECT_EQ(SingleInstanceLock::Acquire("probe", second), SingleInstanceLock::Result::Acquired);
  // A lock path that is a link (planted by someone else) is not followed.
  std::filesystem::create_symlink("/tmp/elsewhere", dir + "/kelvara-linked.lock");
  std::unique_ptr<SingleInstanceLock> linked;
  EXPECT_EQ(SingleInstanceLock::Acquire("linked", linked), SingleInstanceLock::Result::Unavailable);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv::platform
