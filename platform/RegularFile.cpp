#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace kv::platform {

int OpenRegularFile(const std::string& path, ReadOutcome& outcome, uint64_t& size)
{
  outcome = ReadOutcome::Missing;
  if (path.empty()) return -1;
  // Non-blocking, so opening a FIFO with no writer returns at once; it is then refused as not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    outcome = errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    return -1;
  }
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    outcome = ReadOutcome::Unreadable;
  else if (!S_ISREG(st.st_mode))
    outcome = ReadOutcome::NotRegular;
  else
    outcome = ReadOutcome::Read;
  if (outcome != ReadOutcome::Read) {
    ::close(fd);
    return -1;
  }
  size = uint64_t(st.st_size);
  return fd;
}

ReadOutcome ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes)
{
  ReadOutcome outcome;
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, outcome, size);
  if (fd < 0) return outcome;
  if (size > maxBytes) outcome = ReadOutcome::TooLarge;
  std::string data;
  if (outcome == ReadOutcome::Read) {
    data.reserve(size_t(size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        outcome = ReadOutcome::Unreadable;
        break;
      }
      if (n == 0) break;
      if (data.size() + size_t(n) > maxBytes) {  // grew while being read
        outcome = ReadOutcome::TooLarge;
        break;
      }
      data.append(buffer, size_t(n));
    }
  }
  ::close(fd);
  if (outcome == ReadOutcome::Read) out = std::move(data);
  return outcome;
}

}  // namespace kv::platform
