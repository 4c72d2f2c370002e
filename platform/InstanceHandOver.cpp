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

#include "platform/UserFolders.h"

namespace kv::platform {

namespace {

constexpr int kPeerTimeoutMs = 1000;  // a peer that connects and stays silent must not hold the program up

// Ours alone: a real folder (no link), owned by this user, closed to everyone else.
bool PrivateFolder(const std::string& path)
{
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Outside $XDG_RUNTIME_DIR the socket lives in a folder of the temporary folder whose name has a random part, so no
// other user can take it beforehand. Later starts of the same user find it through a note in the user's own cache
// folder, which only the user can write.
std::string FolderNotePath(const std::string& word)
{
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string base = cache && cache[0] == '/' ? std::string(cache) : HomeFolder() + "/.cache";
  return base + "/kelvara/hand-over-" + word;
}

std::string FolderPrefix() { return TempFolder() + "/kelvara-" + std::to_string(getuid()) + "-"; }

// The folder the note names, when it is one of ours in the temporary folder.
std::string NotedFolder(const std::string& word)
{
  const int fd = open(FolderNotePath(word).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  char buffer[4096];
  ssize_t n = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0)
    n = read(fd, buffer, sizeof buffer);
  close(fd);
  if (n <= 0 || size_t(n) >= sizeof buffer) return {};
  const std::string folder(buffer, size_t(n));
  const std::string prefix = FolderPrefix();
  const bool named = folder.size() > prefix.size() && folder.compare(0, prefix.size(), prefix) == 0 &&
                     folder.find('/', prefix.size()) == std::string::npos;
  return named && PrivateFolder(folder) ? folder : std::string();
}

// The noted folder, or a new one noted for later starts; empty when neither can be had.
std::string OwnFolder(const std::string& word)
{
  if (std::string folder = NotedFolder(word); !folder.empty()) return folder;
  std::string made = FolderPrefix() + "XXXXXX";
  if (!mkdtemp(made.data()) || !PrivateFolder(made)) return {};
  const std::string note = FolderNotePath(word);
  const std::string noteFolder = note.substr(0, note.rfind('/'));
  const std::string written = note + "." + made.substr(made.size() - 6);
  bool noted = false;
  if (CreateFolders(noteFolder)) {
    const int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      noted = write(fd, made.data(), made.size()) == ssize_t(made.size());
      noted = close(fd) == 0 && noted && rename(written.c_str(), note.c_str()) == 0;
    }
    if (!noted) unlink(written.c_str());
  }
  if (!noted) {
    rmdir(made.c_str());
    return {};
  }
  return made;
}

std::string SocketIn(const std::string& folder, const std::string& word)
{
  return folder.empty() ? std::string() : folder + "/kelvara-" + word + ".sock";
}

std::string RuntimeFolder()
{
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && runtime[0] == '/' && FolderExists(runtime) ? std::string(runtime) : std::string();
}

bool Address(const std::string& path, sockaddr_un& address)
{
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
  size_t done = 0;
  while (done < bytes.size()) {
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
  const std::string runtime = RuntimeFolder();
  return SocketIn(runtime.empty() ? NotedFolder(word) : runtime, word);
}

std::string EncodeHandOver(const std::vector<std::string>& arguments)
{
  std::string bytes;
  for (const std::string& a : arguments) {
    bytes.append(a.c_str());  // an argument cannot hold a zero byte
    bytes.push_back('\0');
  }
  return bytes;
}

std::optional<std::vector<std::string>> DecodeHandOver(const std::string& bytes)
{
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
  const std::string runtime = RuntimeFolder();
  const std::string path = SocketIn(runtime.empty() ? OwnFolder(word) : runtime, word);
  sockaddr_un address;
  if (!Address(path, address)) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  // The caller holds the single-instance lock, so a socket file still there belongs to an instance that ended.
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid()) unlink(path.c_str());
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
  if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid()) {
    char buffer[4096];
    for (;;) {
      pollfd p{peer, POLLIN, 0};
      if (poll(&p, 1, kPeerTimeoutMs) <= 0) break;
      const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0) break;
      if (n == 0) {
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
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && WriteAll(fd, bytes);
  close(fd);
  return ok;
}

}  // namespace kv::platform
