#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace kv::platform {

ReadOutcome ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes)
{
  if (path.empty()) return ReadOutcome::Missing;
  // Non-blocking, so opening a FIFO with no writer returns at once; it is then refused as not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
  struct stat st {};
  ReadOutcome outcome = ReadOutcome::Read;
  if (::fstat(fd, &st) != 0) outcome = ReadOutcome::Unreadable;
  else if (!S_ISREG(st.st_mode)) outcome = ReadOutcome::NotRegular;
  else if (uint64_t(st.st_size) > maxBytes) outcome = ReadOutcome::TooLarge;
  std::string data;
  if (outcome == ReadOutcome::Read) {
    data.reserve(size_t(st.st_size));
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
