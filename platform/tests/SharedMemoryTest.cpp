// The named shared memory, the wall clock and the random source.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/RandomSource.h"
#include "platform/SharedMemory.h"
#include "platform/WallClock.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace kv::platform;

constexpr size_t kSize = 3 * 4096 + 8;

// A name of its own per test and process, removed afterwards.
class SharedMemoryTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    name = std::string("Local\\KVTest.") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
           std::to_string(getpid());
    RemoveSharedMemory(name);
  }
  void TearDown() override { RemoveSharedMemory(name); }

  int CreateRaw(mode_t mode, off_t size)
  {
    const int fd = shm_open(SharedMemoryObjectName(name).c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    EXPECT_GE(fd, 0);
    fchmod(fd, mode);
    if (size > 0) {
      EXPECT_EQ(ftruncate(fd, size), 0);
    }
    return fd;
  }

  bool Exists() const
  {
    const int fd = shm_open(SharedMemoryObjectName(name).c_str(), O_RDONLY, 0);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }

  std::string name;
};

// A child process that opens the block, writes a byte, says so on a pipe and then waits for a byte on another pipe
// before it closes its view (or, told nothing, is killed).
struct Holder {
  pid_t pid = -1;
  int toChild = -1, fromChild = -1;

  static Holder Start(const std::string& name)
  {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      auto* view = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
      if (view) view[0] = 42;
      const char ready = view ? 'y' : 'n';
      char go = 0;
      if (write(up[1], &ready, 1) != 1 || read(down[0], &go, 1) != 1) _exit(2);
      CloseSharedMemory(view);
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    Holder h{pid, down[1], up[0]};
    char ready = 0;
    if (pid < 0 || read(h.fromChild, &ready, 1) != 1 || ready != 'y') h.pid = -1;
    return h;
  }
  // Lets the child close its view and exit; its exit status.
  int Leave()
  {
    const char go = 'g';
    if (write(toChild, &go, 1) != 1) return -1;
    return Reap();
  }
  int Reap()
  {
    int status = 0;
    waitpid(pid, &status, 0);
    close(toChild);
    close(fromChild);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The settings folder of the test's own, so the key it makes is not the user's.
class SharedMemoryName : public ::testing::Test {
protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
  std::string KeyFile() const { return config.Path() + "/Kelvara Audio/shared-memory-name"; }
  std::string Key() const
  {
    std::ifstream in(KeyFile());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  kelvara::test::TempFolder config{"kv-shm-config"};
};

TEST_F(SharedMemoryName, IsDerivedFromTheMappingNameTheUserAndTheUsersKey)
{
  const std::string user = ".u" + std::to_string(geteuid());
  const std::string first = SharedMemoryObjectName("Local\\KVFerrowin.link.v1");
  const std::string key = Key();
  ASSERT_EQ(key.size(), 16u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
  EXPECT_EQ(first, "/Local.KVFerrowin.link.v1" + user + "." + key);
  EXPECT_EQ(SharedMemoryObjectName("../a/b c"), "/...a.b.c" + user + "." + key) << "one key for every name";
  EXPECT_EQ(SharedMemoryObjectName("Local\\KVFerrowin.link.v1"), first) << "kept, not made anew";
  struct stat st {};
  ASSERT_EQ(stat(KeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Another user's settings folder holds another key.
  kelvara::test::TempFolder other{"kv-shm-other"};
  setenv("XDG_CONFIG_HOME", other.Path().c_str(), 1);
  EXPECT_NE(SharedMemoryObjectName("Local\\KVFerrowin.link.v1"), first);
}

TEST_F(SharedMemoryName, AKeyFileThatHoldsNoKeyOrIsALinkIsReplaced)
{
  const std::string folder = config.Path() + "/Kelvara Audio";
  std::filesystem::create_directories(folder);
  const std::string outside = config.Path() + "/outside";
  std::ofstream(outside) << "0123456789abcdef";
  chmod(outside.c_str(), 0600);
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "not a key");
    std::filesystem::remove(KeyFile());
    if (link) {
      std::filesystem::create_symlink(outside, KeyFile());
    } else {
      std::ofstream(KeyFile()) << "not a key at all";
      chmod(KeyFile().c_str(), 0600);
    }
    const std::string name = SharedMemoryObjectName("x");
    EXPECT_FALSE(std::filesystem::is_symlink(KeyFile()));
    EXPECT_EQ(name, "/x.u" + std::to_string(geteuid()) + "." + Key());
    EXPECT_EQ(Key().size(), 16u);
  }
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "0123456789abcdef");
}

TEST_F(SharedMemoryName, WithoutAWritableSettingsFolderTheNameGoesWithoutAKey)
{
  setenv("XDG_CONFIG_HOME", "/proc/no-such-folder", 1);
  EXPECT_EQ(SharedMemoryObjectName("x"), "/x.u" + std::to_string(geteuid()));
}

// What another user could make beforehand, the name without the user's key, takes nothing away: the block is still
// shared, and a second process still meets it.
TEST_F(SharedMemoryTest, ANameAnotherUserMadeFirstIsNotTheOneUsed)
{
  const std::string used = SharedMemoryObjectName(name);
  const std::string planted = used.substr(0, used.rfind('.'));
  ASSERT_EQ(planted, "/Local.KVTest.ANameAnotherUserMadeFirstIsNotTheOneUsed." + std::to_string(getpid()) + ".u" +
                         std::to_string(geteuid()));
  const int fd = shm_open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  fchmod(fd, 0644);
  if (geteuid() == 0) {
    EXPECT_EQ(fchown(fd, 65534, 65534), 0);
  }
  close(fd);
  auto* view = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
  shm_unlink(planted.c_str());
  ASSERT_NE(view, nullptr);
  view[0] = 42;
  const pid_t pid = fork();
  if (pid == 0) {
    auto* child = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
    _exit(child && child[0] == 42 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  CloseSharedMemory(view);
}

TEST_F(SharedMemoryTest, CreatesZeroedPrivateObjectOfExactSize)
{
  auto* a = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
  ASSERT_NE(a, nullptr);
  for (size_t i = 0; i < kSize; ++i) {
    ASSERT_EQ(a[i], 0) << i;
  }

  struct stat st {};
  const int fd = shm_open(SharedMemoryObjectName(name).c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fstat(fd, &st), 0);
  close(fd);
  EXPECT_EQ(size_t(st.st_size), kSize);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CloseSharedMemory(a);
}

TEST_F(SharedMemoryTest, SecondOpenSeesTheSameBytes)
{
  auto* a = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
  auto* b = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a[kSize - 1] = 0x5A;
  EXPECT_EQ(b[kSize - 1], 0x5A);
  CloseSharedMemory(a);
  EXPECT_TRUE(Exists()) << "the second view still holds it";
  CloseSharedMemory(b);
  EXPECT_FALSE(Exists());
}

TEST_F(SharedMemoryTest, AnotherProcessSeesTheBytes)
{
  auto* a = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
  ASSERT_NE(a, nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* b = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
    if (b) b[100] = 77;
    _exit(b ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(a[100], 77);
  CloseSharedMemory(a);
}

TEST_F(SharedMemoryTest, TheLastProcessToLeaveRemovesTheObject)
{
  auto* a = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
  ASSERT_NE(a, nullptr);
  Holder other = Holder::Start(name);
  ASSERT_GT(other.pid, 0);
  EXPECT_EQ(a[0], 42);
  CloseSharedMemory(a);
  EXPECT_TRUE(Exists()) << "the other process still holds it";
  EXPECT_EQ(other.Leave(), 0);
  EXPECT_FALSE(Exists());
}

TEST_F(SharedMemoryTest, AKilledProcessHoldsNothingAndTheNextOneReusesTheObject)
{
  Holder killed = Holder::Start(name);
  ASSERT_GT(killed.pid, 0);
  kill(killed.pid, SIGKILL);
  EXPECT_EQ(killed.Reap(), -1);
  ASSERT_TRUE(Exists());
  auto* a = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 42) << "the same object";
  CloseSharedMemory(a);
  EXPECT_FALSE(Exists());
}

// A view closed while another process opens the same name, in either order.
TEST_F(SharedMemoryTest, AnOpenerRacingTheLastCloserEndsUpWithTheNamedObject)
{
  for (int round = 0; round < 200; ++round) {
    auto* a = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
    ASSERT_NE(a, nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      void* b = OpenSharedMemory(name, kSize);
      // While a view is held the name stands for an object: the one the view holds, since the opener that meets a
      // removed one opens the name again.
      const bool named = b && Exists();
      CloseSharedMemory(b);
      _exit(named ? 0 : 1);
    }
    CloseSharedMemory(a);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
    ASSERT_FALSE(Exists()) << "round " << round;
  }
}

// A child forked while the parent holds a view does not hold the object with it: once the parent leaves, whoever
// opened the object before it went can lock it, as a later opener of the name would, and need not wait for the child.
TEST_F(SharedMemoryTest, AForkedChildHoldsNoneOfItsParentsObjects)
{
  void* a = OpenSharedMemory(name, kSize);
  ASSERT_NE(a, nullptr);
  int down[2], up[2];
  ASSERT_EQ(pipe(down), 0);
  ASSERT_EQ(pipe(up), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(down[1]);
    const char started = 'y';
    char go = 0;
    _exit(write(up[1], &started, 1) == 1 && read(down[0], &go, 1) >= 0 ? 0 : 1);
  }
  close(down[0]);
  close(up[1]);
  char started = 0;
  ASSERT_EQ(read(up[0], &started, 1), 1);
  close(up[0]);
  const int early = shm_open(SharedMemoryObjectName(name).c_str(), O_RDWR, 0);
  ASSERT_GE(early, 0);
  CloseSharedMemory(a);
  EXPECT_FALSE(Exists());
  EXPECT_EQ(flock(early, LOCK_SH | LOCK_NB), 0) << "the child still holds the parent's lock";
  close(early);
  close(down[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Objects that are not ours to use: open to others, of another size. The caller falls back instead.
TEST_F(SharedMemoryTest, RefusesForeignLookingObjects)
{
  struct Case {
    mode_t mode;
    off_t size;
  };
  for (const Case c : {Case{0644, off_t(kSize)}, Case{0600, off_t(kSize + 8)}, Case{0600, off_t(16)}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.mode << std::dec << " size " << c.size);
    const int fd = CreateRaw(c.mode, c.size);
    EXPECT_EQ(OpenSharedMemory(name, kSize), nullptr);
    close(fd);
    RemoveSharedMemory(name);
  }
}

// A creator that died between creating and sizing left an empty object: it is sized and used.
TEST_F(SharedMemoryTest, SizesAnObjectLeftUnsized)
{
  const int fd = CreateRaw(0600, 0);
  auto* a = static_cast<unsigned char*>(OpenSharedMemory(name, kSize));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[kSize - 1], 0);
  close(fd);
  CloseSharedMemory(a);
}

TEST(WallClock, IsMillisecondsSince1970)
{
  const int64_t expected = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  EXPECT_NEAR(double(WallClockMs()), double(expected), 1000.0);
}

TEST(RandomSource, GivesDifferentValues)
{
  std::set<uint32_t> seen;
  for (int i = 0; i < 64; ++i) seen.insert(RandomU32());
  EXPECT_GT(seen.size(), 60u);
}

}  // namespace
