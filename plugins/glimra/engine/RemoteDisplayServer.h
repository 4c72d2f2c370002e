#pragma once
// The remote display: a single-threaded HTTP server that sends the page, answers "/frame" and pushes frames as
// server-sent events to up to eight displays. Read-only; it knows the analysis only through its callables.
// It answers only requests addressed to this machine by one of its own names or addresses (a web page elsewhere
// whose name is made to resolve here cannot read it), and one peer keeps at most half of the display places while
// another wants one, all loopback addresses counting as one peer (IsAddressedToUs, PeerOf and DisplayPlace in
// HttpRequest.h).
// No peer can hold its thread or its places: sockets are non-blocking, answers wait in a per-connection outbox, a
// connection that takes its pending output too slowly is dropped, and so is one that keeps its request back (see
// RemoteServerLimits).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct RemoteServerLimits {
  // A connection that has not sent a complete request is closed this long after its accept, and only the newest few
  // of one peer address may wait at a time: idle peers, however often they come back, leave room for displays.
  int64_t requestTimeoutNs = 5'000'000'000;
  size_t maxWaitingPerPeer = 4;
  // Whether a connection accepted at acceptedAtNs still without its request is to be closed at nowNs (steady clock).
  bool RequestOverdue(int64_t acceptedAtNs, int64_t nowNs) const { return nowNs - acceptedAtNs > requestTimeoutNs; }
  // While output is pending, each window of this length must take what was pending at its start or at least
  // minBytesPerSecond; a display that trickles (a byte at a time) is dropped instead of holding a slot.
  int64_t stallTimeoutNs = 1'000'000'000;
  size_t minBytesPerSecond = 16 * 1024;
  // Kept small on display streams, so the kernel's buffer cannot hide a display that does not keep up.
  int streamSendBufferBytes = 64 * 1024;
  int64_t fullFrameIntervalNs = 20'000'000;
  size_t maxConnections = 16;  // when all are open, a newcomer takes the place of the oldest waiting one
  size_t maxAcceptsPerPass = 32;
  size_t maxOutboxBytes = 256 * 1024;  // a display further behind skips frames
};

class RemoteDisplayServer {
public:
  using TextProvider = std::function<std::string()>;
  using TokenProvider = std::function<uint64_t()>;

  RemoteDisplayServer(std::string page, TextProvider fullFrameProvider);
  ~RemoteDisplayServer();
  RemoteDisplayServer(const RemoteDisplayServer&) = delete;
  RemoteDisplayServer& operator=(const RemoteDisplayServer&) = delete;

  // Assigned before Start; both present make level frames possible.
  TextProvider levelFrameProvider;
  TokenProvider changeToken;
  RemoteServerLimits limits;

  // Listens on the first free port of firstPort..firstPort+portCount-1 on every IPv4 interface.
  bool Start(int32_t firstPort, int32_t portCount);
  // Not from the server thread. Returns after the current pass, within about a poll timeout.
  void Stop();

  int32_t BoundPort() const { return boundPort.load(); }
  int32_t DisplayCount() const { return displayCount.load(); }
  std::string LastError() const;

private:
  struct Connection;
  void ServeLoop();
  void SetError(std::string text);

  std::string page;
  TextProvider fullFrameProvider;
  int listeningSocket = -1;
  std::thread serverThread;
  std::atomic<bool> stopFlag{true};
  std::atomic<int32_t> boundPort{0};
  std::atomic<int32_t> displayCount{0};
  mutable std::mutex errorMutex;
  std::string lastError;
};
