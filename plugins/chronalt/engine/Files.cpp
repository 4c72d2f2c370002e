#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/UserFolders.h"

namespace chronalt {

std::string GetSettingsFolder()
{
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const bool haveXdg = xdg && xdg[0] == '/';
  if (!haveXdg && kv::platform::HomeFolder().empty()) return {};
  return JoinPath(kv::platform::RoamingDataFolder(), "Kelvara Audio/KV Chronalt");
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
  if (folder.empty()) return name;
  if (!name.empty() && name[0] == '/') return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::FILE* OpenFileUtf8(const std::string& path, const char* mode)
{
  if (path.empty()) return nullptr;
  return std::fopen(path.c_str(), mode);
}

bool ReadFileToString(const std::string& path, std::string& out)
{
  return ReadRegularFile(path, out, kMaxReadBytes) == ReadOutcome::Read;
}

namespace {

bool WriteAll(int fd, const std::string& data)
{
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// mkostemp makes files readable by their owner only; the files here are shared like any other the user saves.
// The mask is read, not set and set back, which would race with other threads creating files.
mode_t CurrentUmask()
{
  std::string status;
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "Umask:", 6) == 0) status = line + 6;
    std::fclose(f);
  }
  return status.empty() ? mode_t(022) : mode_t(std::strtoul(status.c_str(), nullptr, 8) & 0777);
}

void SyncFolderOf(const std::string& path)
{
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& data)
{
  if (path.empty()) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  // A name of its own for every writer: two writers never share, truncate or unlink each other's temporary file.
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0666 & ~CurrentUmask());
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

std::string AlbumLinkFilePath(const std::string& folder) { return folder.empty() ? std::string() : JoinPath(folder, "album.txt"); }

std::string ReadLastAlbumFolder(const std::string& settingsFolder)
{
  const std::string path = AlbumLinkFilePath(settingsFolder);
  std::string text;
  if (path.empty() || !ReadFileToString(path, text)) return {};
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

}  // namespace chronalt
