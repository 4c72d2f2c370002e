/*
 * Finds the settings folder, joins paths, and reads and writes whole files. An atomic write goes
 * from WriteFileAtomic, which resolves the path to an opened folder and a name, to
 * ReplaceFileAtomic, which a caller already holding such a folder can use directly.
 * RemoveStaleTempFiles recognises leftovers by the suffix those writes use, so both must keep
 * sharing it. WriteFileDirect overwrites in place instead.
 */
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
  // A relative XDG_CONFIG_HOME counts as unset, and then a home folder is required; with neither,
  // the result is empty.
  const bool haveXdg = xdg && xdg[0] == '/';
  if (!haveXdg && kv::platform::HomeFolder().empty()) return {};
  return JoinPath(kv::platform::RoamingDataFolder(), "Kelvara Audio/KV Chronalt");
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
  if (folder.empty()) return name;
  // An absolute name wins over the folder: "/a" and "/b/c" give "/b/c", while "/a" and "b" give
  // "/a/b".
  if (!name.empty() && name[0] == '/') return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool ReadFileToString(const std::string& path, std::string& out)
{
  return ReadRegularFile(path, out, kMaxReadBytes) == ReadOutcome::Read;
}

namespace {

// Every writer's temporary file: the target's name, this suffix, and six letters or digits.
constexpr char kTempSuffix[] = ".tmp-";

}  // namespace

FileStamp StampFrom(const struct stat& st)
{
  FileStamp s;
  s.device = uint64_t(st.st_dev);
  s.inode = uint64_t(st.st_ino);
  s.size = int64_t(st.st_size);
  s.modifiedNanos = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
  return s;
}

bool WriteFileAtomic(const std::string& path, const std::string& data)
{
  kv::platform::ResolvedFile file;
  return kv::platform::ResolveFile(path, file) == kv::platform::ResolveOutcome::Resolved &&
         ReplaceFileAtomic(file.folder, file.name, data);
}

bool ReplaceFileAtomic(const kv::platform::OpenedFolder& folder, const std::string& name, const std::string& data,
                       FileStamp* written)
{
  struct stat st {};
  // On failure the caller's stamp is left untouched.
  if (!folder.ReplaceFile(name, data, written ? &st : nullptr, kTempSuffix)) return false;
  if (written) *written = StampFrom(st);
  return true;
}

void RemoveStaleTempFiles(const kv::platform::OpenedFolder& folder, const std::string& name, double maxAgeSeconds)
{
  const std::string prefix = name + kTempSuffix;
  // Listed through a descriptor of its own: closedir closes it, the folder stays open.
  const int listing = folder.IsOpen() ? ::openat(folder.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return;
  }
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  while (const dirent* item = ::readdir(dir)) {
    const std::string entry = item->d_name;
    // For "team.txt" the prefix has 13 characters, so only names of 19 that start with it go on.
    // The length test comes first, so the iterator offset below stays within the name.
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(entry.begin() + long(prefix.size()), entry.end(), [](char c) { return std::isalnum(uint8_t(c)) != 0; }))
      continue;
    struct stat st {};
    if (!folder.Stat(entry, st) || !S_ISREG(st.st_mode)) continue;
    // The nanosecond part may be negative: 100.2 s against 99.9 s gives 1 - 0.7 = 0.3 s. A file
    // stamped in the future has a negative age.
    const double age = double(now.tv_sec - st.st_mtim.tv_sec) + double(now.tv_nsec - st.st_mtim.tv_nsec) * 1e-9;
    if (age > maxAgeSeconds) folder.Remove(entry);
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
  // The order matters: the type is checked before ftruncate, so nothing but a regular file is
  // emptied, and blocking mode is restored before the text is written.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
            ::ftruncate(fd, 0) == 0 && kv::platform::WriteFully(fd, data);
  // Closed whatever happened before; an error that only close reports also makes the write fail.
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
