/*
 * Creates a file that did not exist before, moving on to numbered names while the wanted one is
 * taken; the exclusive open is itself the test, so no gap lies between checking and creating.
 */
#include "platform/NewFile.h"

#include <fcntl.h>

#include <cerrno>

namespace kv::platform {

namespace {

// "<name> (n)<ext>".
std::string NumberedFileName(const std::string& path, int n)
{
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // For "/tmp/shot.png" and 2 the dot at 9 gives "/tmp/shot (2).png".
  size_t dot = path.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();
  return path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
}

}  // namespace

int CreateNewFile(std::string& path)
{
  constexpr int kMaxTries = 999;
  for (int n = 1; n <= kMaxTries; ++n) {
    const std::string name = n == 1 ? path : NumberedFileName(path, n);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      path = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace kv::platform
