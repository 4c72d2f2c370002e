#include "Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>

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
  if (ReadRegularFile("/proc/self/status", status, 1 << 16) == ReadOutcome::Read) {
    const size_t at = status.find("\nUmask:");
    if (at != std::string::npos) return mode_t(std::strtoul(status.c_str() + at + 7, nullptr, 8) & 0777);
  }
  return mode_t(022);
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

FileStamp StampFrom(const struct stat& st)
{
  FileStamp s;
  s.device = uint64_t(st.st_dev);
  s.inode = uint64_t(st.st_ino);
  s.size = int64_t(st.st_size);
  s.modifiedNanos = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
  return s;
}

// Every writer's temporary file: the target's name, this suffix, and mkostemp's six letters or digits.
constexpr char kTempSuffix[] = ".tmp-";

}  // namespace

bool StampOf(const std::string& path, FileStamp& stamp)
{
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  stamp = StampFrom(st);
  return true;
}

bool ResolveLinkedFile(const std::string& path, std::string& target)
{
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    target = path;
    return true;
  }
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return false;
  target = real;
  std::free(real);
  return true;
}

bool IsSymbolicLink(const std::string& path)
{
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool WriteFileAtomic(const std::string& path, const std::string& data, FileStamp* written)
{
  std::string target;
  if (path.empty() || !ResolveLinkedFile(path, target)) return false;
  return ReplaceFileAtomic(target, data, written);
}

bool ReplaceFileAtomic(const std::string& target, const std::string& data, FileStamp* written)
{
  struct stat st {};
  if (target.empty() || (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) return false;
  // A name of its own for every writer: two writers never share, truncate or unlink each other's temporary file.
  std::string temp = target + kTempSuffix + "XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::fchmod(fd, 0666 & ~CurrentUmask());
  bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
  // The renamed file keeps the temporary file's identity and modification time.
  if (ok && written) {
    ok = ::fstat(fd, &st) == 0;
    if (ok) *written = StampFrom(st);
  }
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolderOf(target);
  return true;
}

void RemoveStaleTempFiles(const std::string& target, double maxAgeSeconds)
{
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + kTempSuffix;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + long(prefix.size()), name.end(), [](char c) { return std::isalnum(uint8_t(c)) != 0; }))
      continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    const double age = double(now.tv_sec - st.st_mtim.tv_sec) + double(now.tv_nsec - st.st_mtim.tv_nsec) * 1e-9;
    if (age > maxAgeSeconds) ::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

bool WriteFileDirect(const std::string& path, const std::string& data)
{
  if (path.empty()) return false;
  // Non-blocking, so a FIFO without a reader is refused at once instead of holding the editor.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
            ::ftruncate(fd, 0) == 0 && WriteAll(fd, data);
  ok = (::close(fd) == 0) && ok;
  return ok;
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
