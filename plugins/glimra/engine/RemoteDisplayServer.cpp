#include "RemoteDisplayServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "HttpRequest.h"
#include "RemoteAddress.h"

namespace {

int64_t NowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CloseSocket(int& fd)
{
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

struct RemoteDisplayServer::Connection {
  int socket = -1;
  uint32_t peer = 0;  // PeerOf the IPv4 address, network order
  std::string request;
  int64_t acceptedAt = 0;
  bool streaming = false;
  uint64_t streamingSerial = 0;  // order in which the displays started streaming
  bool closeWhenSent = false;  // an answered request: closed once its outbox is empty
  std::string outbox;
  size_t sent = 0;
  // The current window of pending output: when it began, what was pending then, what the peer took since.
  int64_t windowStart = 0;
  size_t pendingAtWindowStart = 0;
  size_t takenInWindow = 0;

  bool Open() const { return socket >= 0; }
  bool Pending() const { return sent < outbox.size(); }
  // Open, and its request not complete yet.
  bool Waiting() const { return Open() && !streaming && !closeWhenSent; }

  // Sends what the socket takes without blocking; closes on a failed send or once a closing answer is out.
  void Flush()
  {
    while (Open() && Pending()) {
      const size_t chunk = std::min<size_t>(outbox.size() - sent, 65536);
      const ssize_t n = ::send(socket, outbox.data() + sent, chunk, MSG_NOSIGNAL);
      if (n > 0) {
        sent += size_t(n);
        takenInWindow += size_t(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      } else {
        CloseSocket(socket);
        return;
      }
    }
    if (!Open()) return;
    outbox.clear();
    sent = 0;
    if (closeWhenSent) CloseSocket(socket);
  }

  void StartWindow(int64_t now)
  {
    windowStart = now;
    pendingAtWindowStart = outbox.size() - sent;
    takenInWindow = 0;
  }

  // Queues bytes; the first window starts when the outbox turns non-empty.
  void Queue(const std::string& bytes, int64_t now)
  {
    const bool wasPending = Pending();
    if (!wasPending) {
      outbox.clear();
      sent = 0;
    }
    outbox += bytes;
    if (!wasPending) StartWindow(now);
    Flush();
  }

  // At the end of a window with output still pending: false when the peer neither took what was pending when the
  // window began nor the floor rate, so it cannot keep up.
  bool KeepsUp(int64_t now, const RemoteServerLimits& limits)
  {
    if (!Pending() || now - windowStart < limits.stallTimeoutNs) return true;
    const double seconds = double(now - windowStart) * 1e-9;
    const bool tookBacklog = pendingAtWindowStart > 0 && takenInWindow >= pendingAtWindowStart;
    const bool aboveFloor = takenInWindow > 0 && double(takenInWindow) >= double(limits.minBytesPerSecond) * seconds;
    if (!tookBacklog && !aboveFloor) return false;
    StartWindow(now);
    return true;
  }
};

RemoteDisplayServer::RemoteDisplayServer(std::string pageText, TextProvider fullFrame)
    : page(std::move(pageText)), fullFrameProvider(std::move(fullFrame))
{
}

RemoteDisplayServer::~RemoteDisplayServer() { Stop(); }

void RemoteDisplayServer::SetError(std::string text)
{
  std::lock_guard<std::mutex> lock(errorMutex);
  lastError = std::move(text);
}

std::string RemoteDisplayServer::LastError() const
{
  std::lock_guard<std::mutex> lock(errorMutex);
  return lastError;
}

bool RemoteDisplayServer::Start(int32_t firstPort, int32_t portCount)
{
  Stop();
  for (int64_t port = firstPort; port < int64_t(firstPort) + portCount; ++port) {
    if (port < 1 || port > 65535) continue;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
      SetError("Could not create a socket");
      return false;
    }
    // Lets a restart reuse a port whose old connections linger in TIME_WAIT; without SO_REUSEPORT a port that
    // another socket listens on is still refused.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
      CloseSocket(fd);
      continue;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    listeningSocket = fd;
    boundPort.store(int32_t(port));
    stopFlag.store(false);
    SetError("");
    serverThread = std::thread([this] { ServeLoop(); });
    return true;
  }
  SetError("No free port from " + std::to_string(firstPort) + " to " +
           std::to_string(int64_t(firstPort) + portCount - 1));
  return false;
}

void RemoteDisplayServer::Stop()
{
  stopFlag.store(true);
  if (serverThread.joinable()) serverThread.join();
  CloseSocket(listeningSocket);
  boundPort.store(0);
  displayCount.store(0);
}

void RemoteDisplayServer::ServeLoop()
{
  ::pthread_setname_np(::pthread_self(), "GlimraRemote");
  std::vector<Connection> connections;
  std::vector<pollfd> fds;
  const bool levelPossible = bool(levelFrameProvider) && bool(changeToken);
  int64_t nextFullFrame = NowNs();
  uint64_t lastToken = 0;
  char buffer[2048];

  auto streamCount = [&] {
    return int(std::count_if(connections.begin(), connections.end(),
                             [](const Connection& c) { return c.Open() && c.streaming; }));
  };
  uint64_t streamSerial = 0;
  auto displaysOldestFirst = [&] {
    std::vector<Connection*> displays;
    for (Connection& c : connections)
      if (c.Open() && c.streaming) displays.push_back(&c);
    std::sort(displays.begin(), displays.end(),
              [](const Connection* a, const Connection* b) { return a->streamingSerial < b->streamingSerial; });
    return displays;
  };
  auto broadcast = [&](const std::string& json, int64_t now) {
    const std::string event = "data: " + json + "\n\n";
    for (Connection& c : connections) {
      if (!c.Open() || !c.streaming) continue;
      // A display that is this far behind misses frames rather than growing its outbox.
      if (c.outbox.size() - c.sent + event.size() > limits.maxOutboxBytes) continue;
      c.Queue(event, now);
    }
  };

  // Takes what the peer sent (a few reads at most) and answers a request once it is complete.
  auto receive = [&](Connection& c, int64_t now) {
    for (int reads = 0; reads < 5 && c.Open(); ++reads) {
      const ssize_t n = ::recv(c.socket, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        CloseSocket(c.socket);
        return;
      }
      if (!c.Waiting()) continue;
      c.request.append(buffer, size_t(n));
      if (!IsRequestComplete(c.request)) continue;
      const std::string path = RequestPath(c.request);
      const bool ours = IsAddressedToUs(c.request, LocalServedNames(boundPort.load()));
      Connection* displaced = nullptr;
      bool place = true;
      if (ours && path == "/events") {
        const std::vector<Connection*> displays = displaysOldestFirst();
        std::vector<uint32_t> peers;
        for (const Connection* d : displays) peers.push_back(d->peer);
        const int at = DisplayPlace(peers, c.peer);
        place = at != kNoPlace;
        if (at >= 0) displaced = displays[size_t(at)];
      }
      const HttpAnswer answer = AnswerRequest(
          path, ours, place, [&]() -> const std::string& { return page; }, [&] { return fullFrameProvider(); });
      c.request.clear();
      c.request.shrink_to_fit();
      if (answer.stream) {
        if (displaced) CloseSocket(displaced->socket);
        c.streamingSerial = ++streamSerial;
        const int one = 1;
        ::setsockopt(c.socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ::setsockopt(c.socket, SOL_SOCKET, SO_SNDBUF, &limits.streamSendBufferBytes,
                     sizeof limits.streamSendBufferBytes);
        c.streaming = true;
      } else {
        c.closeWhenSent = true;
      }
      c.Queue(answer.bytes, now);
    }
  };
  // Closes the oldest connection still waiting for its request (of one peer, or of any when peer is null), after a
  // last look at what it sent; false when there is none.
  auto dropOldestWaiting = [&](const uint32_t* peer, int64_t now) {
    for (Connection& c : connections) {
      if (!c.Waiting() || (peer && c.peer != *peer)) continue;
      receive(c, now);
      if (c.Waiting()) CloseSocket(c.socket);
      return true;
    }
    return false;
  };
  auto count = [&](auto&& pred) { return size_t(std::count_if(connections.begin(), connections.end(), pred)); };

  while (!stopFlag.load()) {
    fds.clear();
    fds.push_back({listeningSocket, POLLIN, 0});
    for (const Connection& c : connections)
      fds.push_back({c.socket, short(POLLIN | (c.Pending() ? POLLOUT : 0)), 0});
    const int64_t msLeft = (nextFullFrame - NowNs()) / 1'000'000;
    const int64_t cap = levelPossible && displayCount.load() > 0 ? 1 : 100;
    const int timeout = int(std::clamp<int64_t>(msLeft, 1, cap));
    const int ready = ::poll(fds.data(), nfds_t(fds.size()), timeout);
    int64_t now = NowNs();

    if (ready > 0) {
      for (size_t i = 0; i < connections.size(); ++i) {
        Connection& c = connections[i];
        const short ev = fds[i + 1].revents;
        if (c.Open() && (ev & (POLLIN | POLLERR | POLLHUP))) receive(c, now);
        if (c.Open() && (ev & POLLOUT)) c.Flush();
      }
      if (fds[0].revents & POLLIN) {
        for (size_t accepted = 0; accepted < limits.maxAcceptsPerPass; ++accepted) {
          sockaddr_in from{};
          socklen_t fromSize = sizeof from;
          int fd = ::accept4(listeningSocket, reinterpret_cast<sockaddr*>(&from), &fromSize,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
          }
          // A newcomer takes the place of its peer's oldest connection still waiting for a request beyond that
          // peer's share, and of the list's oldest waiting one when the list is full; a list full of displays and
          // answers refuses it.
          const uint32_t peer = PeerOf(from.sin_addr.s_addr);
          while (count([&](const Connection& c) { return c.Waiting() && c.peer == peer; }) >= limits.maxWaitingPerPeer)
            if (!dropOldestWaiting(&peer, now)) break;
          while (count([](const Connection& c) { return c.Open(); }) >= limits.maxConnections)
            if (!dropOldestWaiting(nullptr, now)) break;
          if (count([](const Connection& c) { return c.Open(); }) >= limits.maxConnections) {
            CloseSocket(fd);
            continue;
          }
          Connection c;
          c.socket = fd;
          c.peer = peer;
          c.acceptedAt = now;
          connections.push_back(std::move(c));
        }
      }
    }

    now = NowNs();
    for (Connection& c : connections) {
      if (!c.Open()) continue;
      if (c.Waiting() && limits.RequestOverdue(c.acceptedAt, now))
        CloseSocket(c.socket);
      else if (!c.KeepsUp(now, limits))
        CloseSocket(c.socket);
    }
    const bool anyDisplay = streamCount() > 0;

    if (now >= nextFullFrame) {
      nextFullFrame += limits.fullFrameIntervalNs;
      if (nextFullFrame + 4 * limits.fullFrameIntervalNs < now) nextFullFrame = now + limits.fullFrameIntervalNs;
      if (anyDisplay) {
        if (levelPossible) lastToken = changeToken();
        broadcast(fullFrameProvider(), now);
      }
    } else if (levelPossible && anyDisplay) {
      const uint64_t token = changeToken();
      if (token != lastToken) {
        lastToken = token;
        broadcast(levelFrameProvider(), now);
      }
    }

    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [](const Connection& c) { return !c.Open(); }),
                      connections.end());
    displayCount.store(streamCount());
  }
  for (Connection& c : connections) CloseSocket(c.socket);
}
