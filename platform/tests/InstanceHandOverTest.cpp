/*
 * Exercises how a second start of a program passes its arguments to the running one over a local
 * socket. A listener is made for a name, a sender finds the socket by the same name, and Accept
 * yields one message as a list of strings, or nothing. The fixtures steer where the socket lies
 * through environment variables: one sets a runtime folder, the other removes it so that a
 * temporary folder and a note in the cache folder are used. The environment belongs to the whole
 * process, so it must be set before the first call that looks up the path.
 */
#include "platform/InstanceHandOver.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/TempFolder.h"

namespace kv::platform {
namespace {

// Each test gets its own runtime folder, as separate programs under test would.
class HandOver : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  // Connects and sends raw bytes, as any local program could.
  void SendRaw(const std::string& bytes)
  {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = HandOverSocketPath("test");
    // The zeroed address supplies the terminating zero, so the path has to be shorter than
    // sun_path, which holds 108 bytes on Linux.
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "no listener";
    size_t done = 0;
    while (done < bytes.size()) {
      // send may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns writing to a
      // closed peer into an error return; without it SIGPIPE would end the test program when the
      // listener drops an oversized message.
      const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += size_t(n);
    }
    close(fd);
  }
  // Members are initialised in the order they are declared, so the folder object must stand before
  // the string that is built from its path.
  kelvara::test::TempFolder runtime{"kv-handover"};
  const std::string folder = runtime.Path();
};

TEST_F(HandOver, ArgumentsArriveInOrderWithSpacesAndEmptyOnes)
{
  auto listener = HandOverListener::Listen("test");
  ASSERT_TRUE(listener);
  EXPECT_EQ(HandOverSocketPath("test"), folder + "/kelvara-test.sock");
  const std::vector<std::string> sent = {"/home/u/Album A/Song 1.cpr", "--search", "", "\xc3\x84rger.rpp"};
  ASSERT_TRUE(SendHandOver("test", sent));
  EXPECT_EQ(listener->Accept(), sent);
  // An empty argument list is still a message: Accept returns an empty list here, which differs
  // from the empty optional it returns when nobody is waiting.
  ASSERT_TRUE(SendHandOver("test", {}));
  EXPECT_EQ(listener->Accept(), std::vector<std::string>{});
  EXPECT_FALSE(listener->Accept()) << "nobody waiting";
}

TEST_F(HandOver, NoListenerMeansTheSecondStartCannotHandOver)
{
  EXPECT_FALSE(SendHandOver("test", {"a.cpr"}));
  auto listener = HandOverListener::Listen("test");
  listener.reset();
  EXPECT_FALSE(SendHandOver("test", {"a.cpr"})) << "the socket goes with its listener";
  EXPECT_TRUE(HandOverListener::Listen("test")) << "a stale socket file is replaced";
}

TEST_F(HandOver, OversizedAndUnterminatedMessagesAreRefused)
{
  auto listener = HandOverListener::Listen("test");
  ASSERT_TRUE(listener);
  // Each argument is followed by a zero byte, so a text of kMaxHandOverBytes makes a message one
  // byte over the limit.
  EXPECT_FALSE(SendHandOver("test", {std::string(kMaxHandOverBytes, 'x')}));
  // Sent from a thread of its own: the listener reads while the peer still writes.
  std::thread big([&] { SendRaw(std::string(kMaxHandOverBytes + 4096, 'y')); });
  // Accept also returns nothing when nobody has connected yet. Waiting for the connection first
  // makes sure that the refusal below is about the message and not about a thread that was slow to
  // start.
  pollfd p{listener->Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_FALSE(listener->Accept());
  big.join();
  // These few bytes fit into the socket's buffer, so sending and accepting can follow each other
  // on one thread.
  SendRaw("no terminator");
  EXPECT_FALSE(listener->Accept());
  // The length is given because a string built from the literal alone would stop at the zero byte
  // and send "ok" unterminated.
  SendRaw(std::string("ok\0", 3));
  EXPECT_EQ(listener->Accept(), std::vector<std::string>{"ok"});
}

TEST(HandOverCodec, DecodeTable)
{
  struct Case {
    std::string bytes;
    std::optional<std::vector<std::string>> expected;
  };
  // The number of zero bytes is the number of arguments, so two zeros alone mean two empty
  // strings. The last case is properly terminated throughout, which leaves its length as the one
  // reason to refuse it.
  const Case cases[] = {
      {"", std::vector<std::string>{}},
      {std::string("a\0b\0", 4), std::vector<std::string>{"a", "b"}},
      {std::string("\0\0", 2), std::vector<std::string>{"", ""}},
      {"a", std::nullopt},
      {std::string(kMaxHandOverBytes + 1, '\0'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHandOver(c.bytes), c.expected) << c.bytes.size();
}

// Without $XDG_RUNTIME_DIR the socket's folder lies in the shared temporary folder, where another user could make a
// folder of a name known beforehand first: the folder's name has a random part, and later starts find it through a
// note in the user's own cache folder.
class HandOverInTemporaryFolder : public ::testing::Test {
protected:
  void SetUp() override
  {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  }
  void TearDown() override
  {
    unsetenv("TMPDIR");
    unsetenv("XDG_CACHE_HOME");
  }
  std::string Folder() const { return std::filesystem::path(HandOverSocketPath("test")).parent_path().string(); }
  // Writes the note with the mode 0600 each time, which also undoes the wider mode that a previous
  // case may have left on it.
  void WriteNote(const std::string& text)
  {
    std::filesystem::create_directories(cache + "/kelvara");
    std::ofstream(note) << text;
    chmod(note.c_str(), 0600);
  }

  kelvara::test::TempFolder root{"kv-handover-tmp"};
  // The order counts here too: note is built from cache, and prefix below from tmp.
  const std::string tmp = root.Path() + "/tmp", cache = root.Path() + "/cache", note = cache + "/kelvara/hand-over-test";
  const std::string prefix = tmp + "/kelvara-" + std::to_string(getuid()) + "-";
};

TEST_F(HandOverInTemporaryFolder, TheFolderHasARandomNameOnlyTheUserCanEnterAndLaterStartsFindIt)
{
  ASSERT_EQ(mkdir(tmp.c_str(), 01777), 0);
  // The name the folder had before, taken by someone else: open to all.
  const std::string taken = tmp + "/kelvara-" + std::to_string(getuid());
  ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
  // mkdir's mode is reduced by the umask, so chmod is needed to really open the folder to all.
  ASSERT_EQ(chmod(taken.c_str(), 0777), 0);
  EXPECT_EQ(HandOverSocketPath("test"), "") << "nothing noted yet";
  {
    auto listener = HandOverListener::Listen("test");
    ASSERT_TRUE(listener);
    const std::string folder = Folder();
    // For user 1000 the prefix ends in "kelvara-1000-" and six more characters follow. The taken
    // folder, "kelvara-1000", lacks the last dash and cannot pass for it.
    ASSERT_EQ(folder.compare(0, prefix.size(), prefix), 0) << folder;
    EXPECT_EQ(folder.size(), prefix.size() + 6);
    struct stat st {};
    // lstat looks at the name itself, so a link to a private folder would fail the folder check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    ASSERT_TRUE(SendHandOver("test", {"a.cpr"}));
    EXPECT_EQ(listener->Accept(), std::vector<std::string>{"a.cpr"});
  }
  // The next instance listens in the same folder.
  const std::string first = Folder();
  // The first listener went at the end of the block above, but the folder and its note stay, and
  // this one must find them.
  auto again = HandOverListener::Listen("test");
  ASSERT_TRUE(again);
  EXPECT_EQ(Folder(), first);
  EXPECT_TRUE(SendHandOver("test", {"b.cpr"}));
}

TEST_F(HandOverInTemporaryFolder, ANoteThatNamesNoFolderOfTheUsersOwnIsNotFollowed)
{
  ASSERT_EQ(mkdir(tmp.c_str(), 01777), 0);
  const std::string own = prefix + "own000";
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::function<std::string()> make;  // the folder to note
    std::function<void()> after = [] {};
  };
  // Each case spoils one thing and keeps the rest plausible. The note with mode 0622, for example,
  // names a folder that would otherwise be accepted, so the note's own mode must be what refuses
  // it.
  const Case cases[] = {
      {"a folder others may enter", [&] {
         const std::string f = prefix + "open00";
         mkdir(f.c_str(), 0700);
         chmod(f.c_str(), 0755);
         return f;
       }},
      {"a link to a folder of ours", [&] {
         const std::string f = prefix + "link00";
         symlink(own.c_str(), f.c_str());
         return f;
       }},
      {"a private folder outside the temporary folder", [&] { return cache; }},
      {"a folder below one of ours", [&] {
         mkdir((own + "/deeper").c_str(), 0700);
         return own + "/deeper";
       }},
      {"a note others may change", [&] { return own; }, [&] { chmod(note.c_str(), 0622); }},
      {"a missing folder", [&] { return prefix + "gone00"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The note has to be written anew in each round, since the listener of the round before noted
    // its own folder. The after step follows because WriteNote would reset the mode it changes.
    WriteNote(c.make());
    c.after();
    EXPECT_EQ(HandOverSocketPath("test"), "");
    EXPECT_FALSE(SendHandOver("test", {"a.cpr"}));
    // The running instance notes a new folder of its own instead.
    auto listener = HandOverListener::Listen("test");
    ASSERT_TRUE(listener);
    EXPECT_NE(Folder(), own);
    EXPECT_EQ(Folder().compare(0, prefix.size(), prefix), 0);
    EXPECT_TRUE(SendHandOver("test", {"a.cpr"}));
  }
  // Giving a folder away needs root, so other users skip this case. The folder keeps its mode
  // 0700, which leaves the owner as the only difference.
  if (geteuid() == 0) {
    SCOPED_TRACE("a folder of another user");
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    WriteNote(own);
    EXPECT_EQ(HandOverSocketPath("test"), "");
    EXPECT_FALSE(SendHandOver("test", {"a.cpr"}));
  }
}

}  // namespace
}  // namespace kv::platform
