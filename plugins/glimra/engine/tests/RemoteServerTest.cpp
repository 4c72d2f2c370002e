// The remote display server over real sockets: byte-exact answers, the event stream and its limits, ports, and
// peers that send garbage, stall or stop reading. Also the switch of the plug-in and remote.cfg.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HttpRequest.h"
#include "RemoteAddress.h"
#include "RemoteDisplayServer.h"
#include "SettingsFiles.h"
#include "SpectrumAnalyzer.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPage = "<!doctype html><title>page</title>";
const std::string k404 =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found";
const std::string k421 =
    "HTTP/1.1 421 Misdirected Request\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\nContent-Length: 19\r\nConnection: close\r\n\r\nMisdirected request";
const std::string kEventsHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
    "X-Content-Type-Options: nosniff\r\n\r\nretry: 1000\n\n";

class Socket {
public:
  // from: the local address to connect from (any of 127.0.0.0/8 on the loopback), else the system's choice.
  explicit Socket(int port, int receiveBuffer = 0, const char* from = nullptr, const char* to = "127.0.0.1")
  {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // A bound on every read, so that a server fault fails the test instead of hanging it.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &local.sin_addr);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, to, &a.sin_addr);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Socket() { Close(); }
  void Close()
  {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  void Send(const std::string& bytes) const { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  // Everything until the server closes (or the read bound passes).
  std::string ReadAll() const
  {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, size_t(n));
    return out;
  }
  // Reads until the text holds needle count times; what arrived so far when the stream ends first.
  std::string ReadUntil(const std::string& needle, int count = 1)
  {
    auto found = [&] {
      int k = 0;
      for (size_t at = pending.find(needle); at != std::string::npos; at = pending.find(needle, at + 1)) ++k;
      return k >= count;
    };
    char buf[4096];
    while (!found()) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      pending.append(buf, size_t(n));
    }
    return pending;
  }
  int fd = -1;
  bool connected = false;
  std::string pending;
};

std::string Get(int port, const std::string& request)
{
  Socket s(port);
  EXPECT_TRUE(s.connected);
  s.Send(request);
  return s.ReadAll();
}

int Listen(int port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A first port of count ports that nobody listens on just now.
int FreePortRange(int count)
{
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int base = 20000 + int((unsigned(::getpid()) * 7919u + unsigned(attempt) * 104729u) % 30000u);
    std::vector<int> held;
    for (int p = base; p < base + count; ++p) {
      const int fd = Listen(p);
      if (fd < 0) break;
      held.push_back(fd);
    }
    const bool ok = int(held.size()) == count;
    for (int fd : held) ::close(fd);
    if (ok) return base;
  }
  return -1;
}

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds bound = std::chrono::milliseconds(5000))
{
  const auto end = Clock::now() + bound;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

struct Counters {
  std::atomic<int> fullFrames{0};
  std::atomic<int> levelFrames{0};
  std::atomic<uint64_t> token{0};
};

std::unique_ptr<RemoteDisplayServer> MakeServer(Counters& counters, bool levels = false)
{
  auto server = std::make_unique<RemoteDisplayServer>(kPage, [&counters] {
    return "{\"full\":" + std::to_string(++counters.fullFrames) + "}";
  });
  if (levels) {
    server->levelFrameProvider = [&counters] { return "{\"lv\":" + std::to_string(++counters.levelFrames) + "}"; };
    server->changeToken = [&counters] { return counters.token.load(); };
  }
  return server;
}

// One running server shared by the tests that only ask it questions.
class RemoteServer : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    counters = new Counters;
    server = MakeServer(*counters).release();
    ASSERT_TRUE(server->Start(FreePortRange(16), 16));
    port = server->BoundPort();
  }
  static void TearDownTestSuite()
  {
    delete server;
    delete counters;
  }
  static inline Counters* counters = nullptr;
  static inline RemoteDisplayServer* server = nullptr;
  static inline int port = 0;
};

TEST(HttpRules, RequestsAndHeaders)
{
  const struct {
    const char* request;
    const char* path;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", "/"},           {"GET /index.html?x=1&y HTTP/1.1\r\n\r\n", "/index.html"},
      {"GET /Frame HTTP/1.1\r\n\r\n", "/Frame"}, {"HEAD / HTTP/1.1\r\n\r\n", ""},
      {"GET /events", "/events"},                {"get / HTTP/1.1\r\n\r\n", ""},
      {"GET ", ""},                              {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestPath(c.request), c.path) << c.request;
  }
  EXPECT_FALSE(IsRequestComplete("GET / HTTP/1.1\r\n"));
  EXPECT_TRUE(IsRequestComplete("GET / HTTP/1.1\r\n\r\n"));
  EXPECT_FALSE(IsRequestComplete(std::string(8192, 'x')));
  EXPECT_TRUE(IsRequestComplete(std::string(8193, 'x')));
  EXPECT_EQ(MakeHttpHeader("204 No Content", "text/plain; charset=utf-8", 0, true),
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
            "X-Content-Type-Options: nosniff\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

TEST(HttpRules, DisplayPlaces)
{
  constexpr uint32_t a = 1, b = 2, c = 3;
  const struct {
    std::vector<uint32_t> displays;  // oldest first
    uint32_t newcomer;
    int place;
  } cases[] = {
      {{a, a, a, a, a, a, a}, a, kFreePlace},
      {{a, a, a, a, a, a, a, a}, b, 0},
      {{b, a, a, a, a, a, a, a}, b, 1},
      {{b, b, a, b, a, a, a, a}, c, 2},
      {{a, a, a, a, b, b, b, b}, c, kNoPlace},
      {{a, a, a, a, a, a, a, a}, a, kNoPlace},
      {{a, b, c, a, b, c, a, b}, c, kNoPlace},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(DisplayPlace(t.displays, t.newcomer), t.place);
  }
}

// Every loopback address is one peer, the machine itself; other addresses stay peers of their own.
TEST(HttpRules, LoopbackAddressesAreOnePeer)
{
  auto address = [](const char* text) {
    in_addr a{};
    ::inet_pton(AF_INET, text, &a);
    return a.s_addr;
  };
  const uint32_t machine = address("127.0.0.1");
  for (const char* loopback : {"127.0.0.1", "127.0.1.2", "127.0.1.9", "127.255.255.254"}) {
    EXPECT_EQ(PeerOf(address(loopback)), machine) << loopback;
  }
  for (const char* other : {"192.0.2.2", "126.255.255.255", "128.0.0.1", "10.127.0.1"}) {
    EXPECT_EQ(PeerOf(address(other)), address(other)) << other;
  }
  // Eight loopback displays are one peer's eight: a newcomer from elsewhere takes the oldest's place.
  std::vector<uint32_t> displays;
  for (int i = 2; i < 10; ++i) displays.push_back(PeerOf(address(("127.0.1." + std::to_string(i)).c_str())));
  EXPECT_EQ(DisplayPlace(displays, PeerOf(address("127.0.0.1"))), kNoPlace);
  EXPECT_EQ(DisplayPlace(displays, PeerOf(address("192.0.2.2"))), 0);
}

// A connection without its complete request is closed strictly later than 5 s after its accept.
TEST(HttpRules, RequestTimeout)
{
  const RemoteServerLimits limits;
  const int64_t accepted = 1'000'000'000'000;
  const struct {
    int64_t sinceAccept;
    bool overdue;
  } cases[] = {{0, false}, {1'000'000'000, false}, {4'999'999'999, false}, {5'000'000'000, false},
               {5'000'000'001, true}, {60'000'000'000, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(limits.RequestOverdue(accepted, accepted + c.sinceAccept), c.overdue) << c.sinceAccept;
  }
}

TEST_F(RemoteServer, AnswersByPath)
{
  const std::string pageAnswer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store"
                                 "\r\nX-Content-Type-Options: nosniff\r\nContent-Length: " +
                                 std::to_string(kPage.size()) + "\r\nConnection: close\r\n\r\n" + kPage;
  const std::string garbage("\x00\xff\x7f GET /\r\n\r\n", 13);
  const struct {
    std::string request;
    std::string answer;
  } cases[] = {
      {"GET /nope HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", k404},
      {"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n", pageAnswer},
      {"GET /index.html?from=phone HTTP/1.1\r\nHost: localhost\r\n\r\n", pageAnswer},
      {"GET /?a HTTP/1.1\r\nHost: localhost\r\n\r\n", pageAnswer},
      {"GET /Frame HTTP/1.1\r\nHost: localhost\r\n\r\n", k404},
      {"HEAD / HTTP/1.1\r\nHost: localhost\r\n\r\n", k404},
      {"POST /frame HTTP/1.1\r\nHost: localhost\r\nContent-Length: 0\r\n\r\n", k404},
      {garbage, k421},
      {std::string(10240, 'A'), k421},  // no blank line: answered from what it holds, which names no host
      {"GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n",
       "HTTP/1.1 204 No Content\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
       "X-Content-Type-Options: nosniff\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Get(port, c.request), c.answer) << c.request.substr(0, 40);
  }
}

TEST_F(RemoteServer, FramesOnlyOnRequestWithoutDisplays)
{
  Get(port, "GET /nope HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const int before = counters->fullFrames.load();
  const std::string answer = Get(port, "GET /frame HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const std::string body = "{\"full\":" + std::to_string(before + 1) + "}";
  EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nCache-Control: no-store\r\n"
                    "X-Content-Type-Options: nosniff\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  Get(port, "GET /nope HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(counters->fullFrames.load(), before + 1);
}

TEST_F(RemoteServer, RequestSplitOverSegments)
{
  Socket s(port);
  s.Send("GET /no");
  s.Send("pe HTTP/1.1\r\nHost: localhost\r\n");
  // Nothing is answered before the blank line.
  char c;
  EXPECT_EQ(::recv(s.fd, &c, 1, MSG_DONTWAIT), -1);
  s.Send("\r\n");
  EXPECT_EQ(s.ReadAll(), k404);
}

// An address of this machine that is not a loopback one, as "a.b.c.d"; empty when it has none.
std::string InterfaceAddress()
{
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string found;
  for (const ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
      continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
    found = text;
  }
  ::freeifaddrs(list);
  return found;
}

// Eight displays from eight loopback addresses fill the places as one peer, the machine itself: a ninth from
// 127.0.0.1 is refused, and a display from another address takes the place of the oldest loopback one. At half
// each both keep their places, and one leaving makes room.
TEST_F(RemoteServer, LoopbackAddressesKeepHalfTheDisplaysWhenAnotherAddressWantsOne)
{
  const std::string other = InterfaceAddress();
  if (other.empty()) GTEST_SKIP() << "this machine has no address besides the loopback";
  const std::string request = "GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n";
  const std::string k503 = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                           "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nContent-Length: 28\r\n"
                           "Connection: close\r\n\r\nToo many displays connected.";
  auto display = [&](const std::string& from) {
    auto d = std::make_unique<Socket>(port, 0, from.c_str());
    EXPECT_TRUE(d->connected) << from;
    d->Send(request);
    return d;
  };
  auto refused = [&](const std::string& from) {
    Socket s(port, 0, from.c_str());
    s.Send(request);
    return s.ReadAll();
  };
  std::vector<std::unique_ptr<Socket>> local;
  for (int i = 0; i < 8; ++i) {
    local.push_back(display("127.0.1." + std::to_string(2 + i)));
    const std::string got = local.back()->ReadUntil("\n\n", 2);
    ASSERT_EQ(got.rfind(kEventsHead + "data: {\"full\":", 0), 0u) << got;
  }
  EXPECT_TRUE(WaitFor([] { return server->DisplayCount() == 8; }));
  EXPECT_EQ(refused("127.0.0.1"), k503);

  std::vector<std::unique_ptr<Socket>> remote;
  for (int i = 0; i < 4; ++i) {
    remote.push_back(display(other));
    EXPECT_EQ(remote.back()->ReadUntil("\n\n", 2).rfind(kEventsHead + "data: ", 0), 0u);
    // The oldest loopback display went to make room.
    local[size_t(i)]->ReadAll();
    char c;
    EXPECT_EQ(::recv(local[size_t(i)]->fd, &c, 1, 0), 0) << "display " << i << " from the loopback";
  }
  EXPECT_TRUE(WaitFor([] { return server->DisplayCount() == 8; }));
  EXPECT_EQ(refused("127.0.0.1"), k503);
  EXPECT_EQ(refused("127.0.2.1"), k503);
  EXPECT_EQ(refused(other), k503) << "half each: nobody holds more than their share";
  for (size_t i = 4; i < 8; ++i) {
    EXPECT_NE(local[i]->ReadUntil("data: ", 3).find("data: "), std::string::npos);
  }
  for (auto& d : remote) {
    EXPECT_NE(d->ReadUntil("data: ", 3).find("data: "), std::string::npos);
  }
  local.pop_back();
  ASSERT_TRUE(WaitFor([] { return server->DisplayCount() == 7; }));
  auto next = display("127.0.0.1");
  EXPECT_EQ(next->ReadUntil("\n\n", 2).rfind(kEventsHead + "data: ", 0), 0u);
}

// Only requests meant for this machine are answered: a page elsewhere whose name is made to resolve here (DNS
// rebinding) sends its own name as the Host and gets nothing, not even a frame built.
TEST_F(RemoteServer, AnswersOnlyRequestsForThisMachine)
{
  char name[256] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  const std::string host = name, p = std::to_string(port);
  std::string upper = host;
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::string address = LocalIPv4Address();  // what the settings page shows and the QR code holds
  const struct {
    std::string head;  // after the request line
    bool answered;
  } cases[] = {
      {"Host: localhost", true},
      {"host:LocalHost:" + p, true},
      {"Host: 127.0.0.1:" + p, true},
      {"Host: " + host, true},
      {"Host:  " + upper + ":" + p + " ", true},
      {"Host: " + MdnsNameOf(host) + ":" + p, !MdnsNameOf(host).empty()},
      {"Host: " + (address.empty() ? std::string("127.0.0.1") : address) + ":" + p, true},
      {"Host: rebind.example:" + p, false},
      {"Host: rebind.example", false},
      {"Host: 127.0.0.1.rebind.example:" + p, false},
      {"Host: 127.0.0.1:" + std::to_string(port + 1), false},
      {"Host: localhost:", false},
      {"Host: [::1]:" + p, false},
      {"Host: localhost\r\nHost: rebind.example", false},
      {"Accept: */*", false},  // HTTP/1.1 without a Host
  };
  const std::string pageHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html";
  for (const auto& c : cases) {
    const std::string answer = Get(port, "GET / HTTP/1.1\r\n" + c.head + "\r\n\r\n");
    if (c.answered) {
      EXPECT_EQ(answer.rfind(pageHead, 0), 0u) << c.head;
    }
    else
      EXPECT_EQ(answer, k421) << c.head;
  }
  EXPECT_EQ(Get(port, "GET / HTTP/1.0\r\n\r\n").rfind(pageHead, 0), 0u) << "HTTP/1.0 needs no Host";
  const int frames = counters->fullFrames.load();
  EXPECT_EQ(Get(port, "GET /frame HTTP/1.1\r\nHost: rebind.example:" + p + "\r\n\r\n"), k421);
  EXPECT_EQ(Get(port, "GET /events HTTP/1.1\r\nHost: rebind.example:" + p + "\r\n\r\n"), k421);
  EXPECT_EQ(counters->fullFrames.load(), frames);
  if (!address.empty()) {
    // Reached at that address as a phone reaches it.
    Socket phone(port, 0, nullptr, address.c_str());
    ASSERT_TRUE(phone.connected) << address;
    phone.Send("GET /frame HTTP/1.1\r\nHost: " + address + ":" + p + "\r\n\r\n");
    EXPECT_NE(phone.ReadAll().find("{\"full\":"), std::string::npos);
  }
}

// Whether the server has closed the connection (a read of 0 bytes or a reset), without waiting.
bool ClosedByServer(int fd)
{
  char c;
  const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST_F(RemoteServer, IdleConnectionsOfOnePeerGiveWayToNewOnes)
{
  // Displays of an earlier test must have left the list first, or they would take some of the sixteen places.
  ASSERT_TRUE(WaitFor([] { return server->DisplayCount() == 0; }));
  std::vector<std::unique_ptr<Socket>> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(std::make_unique<Socket>(port));
  // Four may wait at a time: each newcomer closed the oldest, the seventeenth too, and it is answered.
  Socket extra(port);
  extra.Send("GET /nope HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(extra.ReadAll(), k404);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(ClosedByServer(idle[size_t(i)]->fd), i < 13) << "idle connection " << i;
  }
}

TEST(RemoteServerPeers, AFullListGivesWayOnlyByAWaitingConnection)
{
  Counters counters;
  auto server = MakeServer(counters);
  server->limits.maxConnections = 2;
  ASSERT_TRUE(server->Start(FreePortRange(16), 16));
  const int port = server->BoundPort();
  auto display = [port] {
    auto s = std::make_unique<Socket>(port);
    s->Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_EQ(s->ReadUntil(kEventsHead).rfind(kEventsHead, 0), 0u);
    return s;
  };
  auto first = display();
  auto second = display();
  ASSERT_TRUE(WaitFor([&] { return server->DisplayCount() == 2; }));
  EXPECT_EQ(Get(port, "GET /nope HTTP/1.1\r\nHost: localhost\r\n\r\n"), "") << "two displays fill the list";
  second.reset();
  ASSERT_TRUE(WaitFor([&] { return server->DisplayCount() == 1; }));
  Socket waiting(port);
  EXPECT_EQ(Get(port, "GET /nope HTTP/1.1\r\nHost: localhost\r\n\r\n"), k404) << "a display and a waiting connection";
  EXPECT_EQ(waiting.ReadAll(), "");
  EXPECT_EQ(server->DisplayCount(), 1);
}

TEST(RemoteServerPeers, IdlePeersRenewedInALoopNeverKeepADisplayOut)
{
  Counters counters;
  auto server = MakeServer(counters);
  ASSERT_TRUE(server->Start(FreePortRange(16), 16));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(server->BoundPort()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

  // Twenty peers that send nothing, each back as soon as the server has closed it; one thread drives them all, so
  // no idle peer connects between the display's connect and its request.
  std::vector<int> idle(20, -1);
  int renewed = 0;
  auto connectIdle = [&](int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  };
  auto renew = [&] {
    std::vector<pollfd> fds;
    for (const int fd : idle) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), nfds_t(fds.size()), 1) <= 0) return;
    for (size_t i = 0; i < idle.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        ::close(idle[i]);
        connectIdle(idle[i]);
        ++renewed;
      }
  };
  for (int& fd : idle) connectIdle(fd);
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (renewed < 200 && Clock::now() < end) renew();
  EXPECT_GE(renewed, 200) << "the idle peers are closed and come back";

  Socket display(server->BoundPort());
  ASSERT_TRUE(display.connected);
  display.Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string got;
  for (char buf[512]; got.size() < kEventsHead.size() && Clock::now() < end;) {
    renew();
    const ssize_t n = ::recv(display.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN)) break;
    if (n > 0) got.append(buf, size_t(n));
  }
  EXPECT_EQ(got.substr(0, kEventsHead.size()), kEventsHead);
  for (const int fd : idle) ::close(fd);
  server->Stop();
}

TEST(RemoteServerPorts, NextFreePortAndExhaustion)
{
  Counters counters;
  const int base = FreePortRange(17);
  ASSERT_GT(base, 0);
  std::vector<int> taken{Listen(base)};
  auto server = MakeServer(counters);
  ASSERT_TRUE(server->Start(base, 16));
  EXPECT_EQ(server->BoundPort(), base + 1);
  EXPECT_EQ(server->LastError(), "");
  server->Stop();
  EXPECT_EQ(server->BoundPort(), 0);
  for (int p = base + 1; p < base + 16; ++p) taken.push_back(Listen(p));
  EXPECT_FALSE(server->Start(base, 16));
  EXPECT_EQ(server->LastError(), "No free port from " + std::to_string(base) + " to " + std::to_string(base + 15));
  EXPECT_EQ(server->BoundPort(), 0);
  for (int fd : taken) ::close(fd);
  // Stop twice, and a server never started, are harmless.
  server->Stop();
  RemoteDisplayServer idle(kPage, [] { return std::string(); });
  idle.Stop();
}

TEST(RemoteServerPeers, StalledPeersAreDroppedWithoutHoldingOthers)
{
  Counters counters;
  // Large frames fill a non-reading display's buffers quickly.
  const std::string big(200000, 'x');
  RemoteDisplayServer server(kPage, [&] {
    ++counters.fullFrames;
    return "\"" + big + "\"";
  });
  server.limits.requestTimeoutNs = 200'000'000;
  server.limits.stallTimeoutNs = 200'000'000;
  server.limits.maxOutboxBytes = 1 << 20;
  ASSERT_TRUE(server.Start(FreePortRange(16), 16));
  const int port = server.BoundPort();

  Socket silent(port);  // never completes its request
  Socket halfway(port);
  halfway.Send("GET /events HTTP/1.1\r");
  Socket stalled(port, 4096);  // a display that never reads
  stalled.Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
  Socket reader(port);
  reader.Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return server.DisplayCount() == 2; }));
  // The stalled display goes after its outbox stood still; the reader keeps getting frames meanwhile.
  ASSERT_TRUE(WaitFor([&] {
    reader.pending.clear();
    reader.ReadUntil("\"\n\n");
    return server.DisplayCount() == 1;
  }));
  EXPECT_EQ(silent.ReadAll(), "");
  EXPECT_EQ(halfway.ReadAll(), "");
  // Frames made before this point may still be on their way: read until one made after it came.
  const int framesBefore = counters.fullFrames.load();
  EXPECT_TRUE(WaitFor(
      [&] {
        reader.pending.clear();
        return reader.ReadUntil("\"\n\n").find("data: \"x") != std::string::npos &&
               counters.fullFrames.load() > framesBefore;
      },
      std::chrono::seconds(30)))
      << "the reader gets no new frames";

  // Stop does not wait for anyone, and every display's stream ends, the one that never reads too.
  Socket stuck(port, 4096);
  stuck.Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return server.DisplayCount() == 2; }));
  server.Stop();
  EXPECT_EQ(server.DisplayCount(), 0);
  EXPECT_EQ(server.BoundPort(), 0);
  for (const Socket* display : {&reader, &stuck}) {
    display->ReadAll();
    char c;
    EXPECT_EQ(::recv(display->fd, &c, 1, 0), 0);
  }
}

TEST(RemoteServerPeers, TricklingDisplayIsDroppedWhileNormalOneStays)
{
  // A display that reads a little now and then makes progress every window, but far too slowly to keep up with
  // frames of this size; the kernel's buffers must not hide that for long.
  const std::string big(20000, 'x');
  RemoteDisplayServer server(kPage, [&] { return "\"" + big + "\""; });
  ASSERT_TRUE(server.Start(FreePortRange(16), 16));
  const int port = server.BoundPort();

  Socket trickle(port, 4096);
  trickle.Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
  Socket reader(port);
  reader.Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] { return server.DisplayCount() == 2; }));

  // It trickles until it is dropped (or the test ends), so only the trickle can have it dropped, not a stall.
  std::atomic<bool> closed{false};
  std::thread slowReader([&] {
    char buf[2048];
    while (!closed) {
      const ssize_t n = ::recv(trickle.fd, buf, sizeof buf, 0);
      if (n <= 0) closed = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  const bool dropped = WaitFor(
      [&] {
        reader.pending.clear();
        reader.ReadUntil("\"\n\n");
        return server.DisplayCount() == 1;
      },
      std::chrono::seconds(60));
  closed = true;
  slowReader.join();
  ASSERT_TRUE(dropped);
  // The display that keeps up still gets whole frames.
  reader.pending.clear();
  EXPECT_NE(reader.ReadUntil("\"\n\n", 2).find("data: \"x"), std::string::npos);
  server.Stop();
}

TEST(RemoteServerPeers, LevelFramesFollowTheToken)
{
  Counters counters;
  auto server = MakeServer(counters, true);
  server->limits.fullFrameIntervalNs = 60'000'000'000;  // the first tick passes before anyone listens
  ASSERT_TRUE(server->Start(FreePortRange(16), 16));
  Socket display(server->BoundPort());
  display.Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(display.ReadUntil(kEventsHead), kEventsHead);
  for (int i = 1; i <= 3; ++i) {
    const int before = counters.levelFrames.load();
    counters.token.fetch_add(1);
    const std::string event = "data: {\"lv\":" + std::to_string(before + 1) + "}\n\n";
    EXPECT_NE(display.ReadUntil(event).find(event), std::string::npos);
  }
  // Without a change no level frame is built.
  const int settled = counters.levelFrames.load();
  Get(server->BoundPort(), "GET /nope HTTP/1.1\r\nHost: localhost\r\n\r\n");
  Get(server->BoundPort(), "GET /nope HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_EQ(counters.levelFrames.load(), settled);
}

TEST(RemoteServerPeers, AnswersWithCurl)
{
  if (std::system("command -v curl > /dev/null 2>&1") != 0) GTEST_SKIP() << "curl is not installed";
  Counters counters;
  auto server = MakeServer(counters);
  ASSERT_TRUE(server->Start(FreePortRange(16), 16));
  const std::string base = "http://127.0.0.1:" + std::to_string(server->BoundPort());
  auto run = [](const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  };
  EXPECT_EQ(run("curl -s -i --max-time 5 " + base + "/nope"), k404);
  EXPECT_EQ(run("curl -s -i --max-time 5 -H 'Host: rebind.example' " + base + "/frame"), k421);
  const std::string page = run("curl -s --max-time 5 " + base + "/?x=1");
  EXPECT_EQ(page, kPage);
  // The stream is cut by curl itself once the first event arrived.
  const std::string events = run("curl -s -i -N --max-time 5 " + base + "/events | head -c " +
                                 std::to_string(kEventsHead.size() + 6));
  EXPECT_EQ(events, kEventsHead + "data: ");
}

// The plug-in's switch: one server per instance, remote.cfg as the only memory of the choice.
class RemoteSwitch : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  static std::string ReadFile(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  kelvara::test::TempFolder folder{"glimra-remote"};
  const std::string root = folder.Path();
};

TEST_F(RemoteSwitch, OnOffAndRemoteCfg)
{
  const int base = FreePortRange(16);
  const std::string cfg = RemoteCfgPath();
  {
    std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
    EXPECT_EQ(plug->RemoteServer(), nullptr);
    plug->SetRemoteDisplayEnabled(false);  // off and remote.cfg never said on: nothing written
    EXPECT_FALSE(fs::exists(cfg));
    ASSERT_TRUE(WriteRemoteCfg(cfg, {false, base}));
    plug->SetRemoteDisplayEnabled(true);
    const RemoteDisplayServer* first = plug->RemoteServer();
    ASSERT_NE(first, nullptr);
    plug->SetRemoteDisplayEnabled(true);
    EXPECT_EQ(plug->RemoteServer(), first);
    EXPECT_EQ(first->BoundPort(), base);
    EXPECT_EQ(ReadFile(cfg), "enabled=1\nport=" + std::to_string(base) + "\n");

    const std::string frame = Get(base, "GET /frame HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_NE(frame.find("\xC2\xB7 Plug-in :" + std::to_string(base) + "\",\"sr\":"), std::string::npos) << frame;
    EXPECT_NE(frame.find("{\"v\":1,\"seq\":1,"), std::string::npos);
    const std::string page = Get(base, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_NE(page.find("<title>KV Glimra Remote</title>"), std::string::npos);
  }
  // A new instance starts the display by itself from remote.cfg; switching off keeps the hand-set port.
  std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  ASSERT_NE(plug->RemoteServer(), nullptr);
  EXPECT_EQ(plug->RemoteServer()->BoundPort(), base);
  plug->SetRemoteDisplayEnabled(false);
  EXPECT_EQ(plug->RemoteServer(), nullptr);
  EXPECT_EQ(ReadFile(cfg), "enabled=0\nport=" + std::to_string(base) + "\n");
  Socket gone(base);
  EXPECT_FALSE(gone.connected);
}

TEST_F(RemoteSwitch, FramesWhileAudioPlays)
{
  const int base = FreePortRange(16);
  ASSERT_TRUE(WriteRemoteCfg(RemoteCfgPath(), {true, base}));
  std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  ASSERT_NE(plug->RemoteServer(), nullptr);
  plug->SetSampleRateAndBlockSize(48000.0, 512);
  plug->SetChannelConnections(2, 2);
  plug->OnReset();
  // The audio thread, the worker, the server thread and this reader all meet in the analysis block.
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<double> in(512), out(512);
    for (size_t i = 0; i < in.size(); ++i) in[i] = 0.25 * ((i * 7919) % 200 / 100.0 - 1.0);
    double* ins[2] = {in.data(), in.data()};
    double* outs[2] = {out.data(), out.data()};
    while (!done.load()) plug->ProcessBlock(ins, outs, 512);
  });
  Socket display(base);
  display.Send("GET /events HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const std::string events = display.ReadUntil("\n\n", 12);
  std::string frame;
  for (int i = 0; i < 5; ++i) frame = Get(base, "GET /frame HTTP/1.1\r\nHost: localhost\r\n\r\n");
  done.store(true);
  audio.join();
  EXPECT_NE(events.find("data: {\"v\":1,"), std::string::npos);
  EXPECT_NE(frame.find("\"valid\":true"), std::string::npos);
}

}  // namespace
