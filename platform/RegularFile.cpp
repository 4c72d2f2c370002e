/*
 * Opens files without waiting, checks what was opened and reads the content under a size bound.
 * The open functions pass a new descriptor to KeepRegular, which checks the descriptor rather than
 * the path, so a swap of the path afterwards changes nothing. ReadWhole then takes over the
 * descriptor and closes it on every way out. The reason travels in the outcome and, for
 * Unreadable, also in errno, which DescribeRefusal reads; call it before anything else can change
 * errno.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kv::platform {

namespace {

// A successful close may still change errno, and the message for Unreadable is made from it later.
void CloseKeepingErrno(int fd)
{
  const int error = errno;
  ::close(fd);
  errno = error;
}

// Keeps the descriptor only when it is a regular file, made blocking again.
int KeepRegular(int fd, ReadOutcome& outcome, uint64_t& size)
{
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK was needed only for the open; it is cleared here so that callers get an ordinary
  // blocking descriptor.
  if (::fstat(fd, &st) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    outcome = ReadOutcome::Unreadable;
  else if (!S_ISREG(st.st_mode))
    outcome = ReadOutcome::NotRegular;
  else
    outcome = ReadOutcome::Read;
  // A refused descriptor is closed here, so callers that get -1 have nothing to close.
  if (outcome != ReadOutcome::Read) {
    CloseKeepingErrno(fd);
    return -1;
  }
  size = uint64_t(st.st_size);
  return fd;
}

// Non-blocking, so opening a FIFO with no writer returns at once; it is then refused as not regular.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Owns fd from here on. The content is gathered in a local buffer and moved to out only on
// success, which is what leaves out alone on a refusal.
template <typename Bytes>
ReadOutcome ReadWhole(int fd, ReadOutcome outcome, uint64_t size, Bytes& out, size_t maxBytes)
{
  if (fd < 0) return outcome;
  if (size > maxBytes) outcome = ReadOutcome::TooLarge;
  Bytes data;
  if (outcome == ReadOutcome::Read) {
    data.resize(size_t(size));
    size_t filled = 0;
    for (;;) {
      // The size from fstat is only a first guess. A 10-byte file under a 1 MiB bound fills 10
      // bytes, grows the buffer to 65546, reads 0 and is cut back to 10. A file that reports size
      // 0 but has content is read in the same way.
      if (filled == data.size()) {
        if (data.size() >= maxBytes) {  // one byte more tells whether it grew past the bound while being read
          char extra;
          ssize_t n;
          do n = ::read(fd, &extra, 1);
          while (n < 0 && errno == EINTR);
          if (n < 0) outcome = ReadOutcome::Unreadable;
          else if (n > 0) outcome = ReadOutcome::TooLarge;
          break;
        }
        data.resize(std::min(maxBytes, data.size() + 65536));  // grew while being read
      }
      const ssize_t n = ::read(fd, reinterpret_cast<char*>(data.data()) + filled, data.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        outcome = ReadOutcome::Unreadable;
        break;
      }
      // The end may also come early, when the file shrank after its size was taken; the resize
      // below drops the unfilled rest.
      if (n == 0) break;
      filled += size_t(n);
    }
    data.resize(filled);
  }
  CloseKeepingErrno(fd);
  if (outcome == ReadOutcome::Read) out = std::move(data);
  return outcome;
}

}  // namespace

int OpenRegularFile(const std::string& path, ReadOutcome& outcome, uint64_t& size)
{
  outcome = ReadOutcome::Missing;
  if (path.empty()) return -1;
  const int fd = ::open(path.c_str(), kReadFlags);
  if (fd < 0) {
    // ENOTDIR means that a part of the path is not a folder, so nothing can be at the path either.
    outcome = errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    return -1;
  }
  return KeepRegular(fd, outcome, size);
}

int OpenRegularFileAt(int folder, const std::string& name, ReadOutcome& outcome, uint64_t& size)
{
  outcome = ReadOutcome::Missing;
  // O_NOFOLLOW guards only the last part of a path, so a name with a slash could still pass
  // through a link or leave the folder. EINVAL gives DescribeRefusal a reason to show.
  if (name.empty() || name.find('/') != std::string::npos) {
    outcome = ReadOutcome::Unreadable;
    errno = EINVAL;
    return -1;
  }
  const int fd = ::openat(folder, name.c_str(), kReadFlags | O_NOFOLLOW);
  if (fd < 0) {
    // With O_NOFOLLOW, a symbolic link at the name makes the open fail with ELOOP.
    outcome = errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing
              : errno == ELOOP                    ? ReadOutcome::NotRegular
                                                  : ReadOutcome::Unreadable;
    return -1;
  }
  return KeepRegular(fd, outcome, size);
}

bool ReadFullyAt(int fd, uint64_t offset, void* out, size_t count)
{
  auto* bytes = static_cast<char*>(out);
  while (count > 0) {
    // pread leaves the descriptor's own position alone, unlike the plain write in WriteFully.
    const ssize_t n = ::pread(fd, bytes, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    // On false, out may already hold the bytes read before the end or the error.
    if (n <= 0) return false;
    bytes += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

bool WriteFully(int fd, std::string_view data)
{
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // Data written before the failure stays written; the caller learns only that the whole did not
    // go out.
    if (n <= 0) return false;
    data.remove_prefix(size_t(n));
  }
  return true;
}

ReadOutcome ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes)
{
  ReadOutcome outcome;
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, outcome, size);
  return ReadWhole(fd, outcome, size, out, maxBytes);
}

ReadOutcome ReadRegularFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes)
{
  ReadOutcome outcome;
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, outcome, size);
  return ReadWhole(fd, outcome, size, out, maxBytes);
}

ReadOutcome ReadRegularFileAt(int folder, const std::string& name, std::string& out, size_t maxBytes)
{
  ReadOutcome outcome;
  uint64_t size = 0;
  const int fd = OpenRegularFileAt(folder, name, outcome, size);
  return ReadWhole(fd, outcome, size, out, maxBytes);
}

ReadOutcome ReadRegularFileAt(int folder, const std::string& name, std::vector<uint8_t>& out, size_t maxBytes)
{
  ReadOutcome outcome;
  uint64_t size = 0;
  const int fd = OpenRegularFileAt(folder, name, outcome, size);
  return ReadWhole(fd, outcome, size, out, maxBytes);
}

std::string DescribeRefusal(ReadOutcome outcome, size_t maxBytes)
{
  switch (outcome) {
    case ReadOutcome::Read: return {};
    case ReadOutcome::Missing: return "no such file";
    case ReadOutcome::NotRegular: return "not a regular file";
    case ReadOutcome::TooLarge: {
      // The largest unit that divides the bound exactly is used: 1048576 gives "1 MiB", 1572864
      // stays in bytes. The first test keeps a bound of 0 from reading "0 GiB".
      if (maxBytes >= (size_t(1) << 30) && maxBytes % (size_t(1) << 30) == 0)
        return "larger than " + std::to_string(maxBytes >> 30) + " GiB";
      if (maxBytes >= (size_t(1) << 20) && maxBytes % (size_t(1) << 20) == 0)
        return "larger than " + std::to_string(maxBytes >> 20) + " MiB";
      return "larger than " + std::to_string(maxBytes) + " bytes";
    }
    case ReadOutcome::Unreadable: return std::string("cannot be read (") + std::strerror(errno) + ")";
  }
  return {};
}

}  // namespace kv::platform
