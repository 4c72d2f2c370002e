#include "Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  std::FILE* f = OpenFileUtf8(path, "rb");
  if (!f) return false;
  std::string data;
  // Room for the size the file has now (it may still change while it is read).
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0 && size_t(size) <= kMaxReadBytes) data.reserve(size_t(size));
    std::rewind(f);
  }
  char buffer[8192];
  bool ok = true;
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    if (n == 0) break;
    if (data.size() + n > kMaxReadBytes) {
      ok = false;
      break;
    }
    data.append(buffer, n);
  }
  std::fclose(f);
  if (ok) out = std::move(data);
  return ok;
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
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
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
