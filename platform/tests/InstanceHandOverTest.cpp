#include "platform/InstanceHandOver.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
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
    std::memcpy(address.sun_path, path.c_str(), path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "no listener";
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += size_t(n);
    }
    close(fd);
  }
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
  EXPECT_FALSE(SendHandOver("test", {std::string(kMaxHandOverBytes, 'x')}));
  // Sent from a thread of its own: the listener reads while the peer still writes.
  std::thread big([&] { SendRaw(std::string(kMaxHandOverBytes + 4096, 'y')); });
  pollfd p{listener->Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  EXPECT_FALSE(listener->Accept());
  big.join();
  SendRaw("no terminator");
  EXPECT_FALSE(listener->Accept());
  SendRaw(std::string("ok\0", 3));
  EXPECT_EQ(listener->Accept(), std::vector<std::string>{"ok"});
}

TEST(HandOverCodec, DecodeTable)
{
  struct Case {
    std::string bytes;
    std::optional<std::vector<std::string>> expected;
  };
  const Case cases[] = {
      {"", std::vector<std::string>{}},
      {std::string("a\0b\0", 4), std::vector<std::string>{"a", "b"}},
      {std::string("\0\0", 2), std::vector<std::string>{"", ""}},
      {"a", std::nullopt},
      {std::string(kMaxHandOverBytes + 1, '\0'), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHandOver(c.bytes), c.expected) << c.bytes.size();
}

}  // namespace
}  // namespace kv::platform
