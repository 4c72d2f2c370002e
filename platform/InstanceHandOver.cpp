/*
 * Passes a list of arguments from one process to another of the same user over a Unix socket whose
 * path depends on a word. The listening side calls Listen once and then Accept whenever it wants
 * to check for a message; the sending side calls SendHandOver. Arguments travel as zero-terminated
 * strings, and the sender closing its end marks the message as complete.
 */
#include "platform/InstanceHandOver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/PrivateFolder.h"

namespace kv::platform {

namespace {

constexpr int kPeerTimeoutMs = 1000;  // a peer that connects and stays silent must not hold the program up

std::string SocketIn(const std::string& folder, const std::string& word)
{
  return folder.empty() ? std::string() : folder + "/kelvara-" + word + ".sock";
}

bool Address(const std::string& path, sockaddr_un& address)
{
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path needs room for its final zero, which the memset has already put there. An empty path,
  // which SocketIn returns for an empty folder, is refused here too.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a vanished peer an ordinary error instead of a SIGPIPE that would end the
    // process.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

std::string HandOverSocketPath(const std::string& word)
{
  return SocketIn(PrivateFolderFor(word, false), word);
}

std::string EncodeHandOver(const std::vector<std::string>& arguments)
{
  std::string bytes;
  // "a" and "bc" become five bytes: a, 0, b, c, 0. An empty argument is a lone zero, so it
  // survives the trip, while an empty list gives no bytes.
  for (const std::string& a : arguments) {
    bytes.append(a.c_str());  // an argument cannot hold a zero byte
    bytes.push_back('\0');
  }
  return bytes;
}

std::optional<std::vector<std::string>> DecodeHandOver(const std::string& bytes)
{
  // The final zero is checked up front, so the find below always succeeds and end + 1 cannot wrap
  // around.
  if (bytes.size() > kMaxHandOverBytes || (!bytes.empty() && bytes.back() != '\0')) return std::nullopt;
  std::vector<std::string> arguments;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\0', start);
    arguments.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::unique_ptr<HandOverListener> HandOverListener::Listen(const std::string& word)
{
  const std::string path = SocketIn(PrivateFolderFor(word, true), word);
  sockaddr_un address;
  if (!Address(path, address)) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  // The caller holds the single-instance lock, so a socket file still there belongs to an instance that ended.
  struct stat st {};
  // bind fails if the path exists. lstat does not follow links, so only a socket of this user is
  // removed and other files make Listen fail.
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid()) unlink(path.c_str());
  // The mask applies to the whole process, so it is narrowed just for the bind that creates the
  // socket file, leaving access to the owner alone.
  const mode_t old = umask(077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(old);
  if (!bound || listen(fd, 16) != 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<HandOverListener>(new HandOverListener(fd, path));
}

HandOverListener::~HandOverListener()
{
  close(mFd);
  unlink(mPath.c_str());
}

std::optional<std::vector<std::string>> HandOverListener::Accept()
{
  const int peer = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (peer < 0) return std::nullopt;
  ucred credentials {};
  socklen_t length = sizeof credentials;
  std::string bytes;
  bool complete = false;
  // The kernel supplies the peer's user id, so a process of another user is dropped before
  // anything is read.
  if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid()) {
    char buffer[4096];
    for (;;) {
      pollfd p{peer, POLLIN, 0};
      if (poll(&p, 1, kPeerTimeoutMs) <= 0) break;
      const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) break;
      if (n == 0) {
        // Only end of file completes a message; a timeout, an error or too many bytes discards
        // what came so far, so a cut-off list is not acted on.
        complete = true;
        break;
      }
      if (bytes.size() + size_t(n) > kMaxHandOverBytes) break;
      bytes.append(buffer, size_t(n));
    }
  }
  close(peer);
  if (!complete) return std::nullopt;
  return DecodeHandOver(bytes);
}

bool SendHandOver(const std::string& word, const std::vector<std::string>& arguments)
{
  const std::string bytes = EncodeHandOver(arguments);
  sockaddr_un address;
  if (bytes.size() > kMaxHandOverBytes || !Address(HandOverSocketPath(word), address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // True means the bytes were handed to the socket, not that the listener has read or accepted
  // them.
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && WriteAll(fd, bytes);
  close(fd);
  return ok;
}

}  // namespace kv::platform
