#include "TextFileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "platform/RegularFile.h"
#include "platform/UserFolders.h"

namespace kelvara {
namespace {

// A new file beside the target that no link planted at its name can redirect, under a name nobody can guess.
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path& temp)
{
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp = path;
    temp += "." + std::to_string(random()) + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool WriteFileReplacing(const std::filesystem::path& path, std::string_view text)
{
  std::error_code ec;
  if (path.has_parent_path()) kv::platform::CreateFolders(path.parent_path().string());
  std::filesystem::path temp;
  const int fd = CreateTemporary(path, temp);
  if (fd < 0) return false;
  const bool written = kv::platform::WriteFully(fd, text);
  if (::close(fd) != 0 || !written) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  // The rename replaces whatever is at the target's name, a link itself rather than what it points to.
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace kelvara
