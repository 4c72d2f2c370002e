#include "platform/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/UserFolders.h"

namespace kv::platform {

namespace {

// Ours alone: a real folder (no link), owned by this user, closed to everyone else.
bool IsPrivateFolder(const std::string& path)
{
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Later starts of the same user find the folder through a note in the user's own cache folder, which only the
// user can write.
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
  return named && IsPrivateFolder(folder) ? folder : std::string();
}

// A new folder, noted for later starts. The note is linked in only where none is, so of two starts at once the
// second takes the first one's folder; a note naming no folder of ours any more is replaced.
std::string MadeFolder(const std::string& word)
{
  std::string made = FolderPrefix() + "XXXXXX";
  if (!mkdtemp(made.data()) || !IsPrivateFolder(made)) return {};
  const std::string note = FolderNotePath(word);
  const std::string noteFolder = note.substr(0, note.rfind('/'));
  const std::string written = note + "." + made.substr(made.size() - 6);
  std::string chosen;
  if (CreateFolders(noteFolder)) {
    const int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      bool complete = write(fd, made.data(), made.size()) == ssize_t(made.size());
      complete = close(fd) == 0 && complete;
      if (complete && link(written.c_str(), note.c_str()) == 0) {
        chosen = made;
      } else if (complete && errno == EEXIST) {
        chosen = NotedFolder(word);
        if (chosen.empty() && rename(written.c_str(), note.c_str()) == 0) chosen = made;
      }
    }
    unlink(written.c_str());
  }
  if (chosen != made) rmdir(made.c_str());
  return chosen;
}

}  // namespace

std::string OwnRuntimeFolder()
{
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  if (IsPrivateFolder(runtime)) return runtime;
  static std::once_flag said;
  std::call_once(said, [runtime] {
    std::fprintf(stderr,
                 "kelvara: XDG_RUNTIME_DIR (%s) is not a private folder of this user; using one of its own in the "
                 "temporary folder\n",
                 runtime);
  });
  return {};
}

std::string PrivateFolderFor(const std::string& word, bool make)
{
  if (std::string runtime = OwnRuntimeFolder(); !runtime.empty()) return runtime;
  if (std::string noted = NotedFolder(word); !noted.empty()) return noted;
  return make ? MadeFolder(word) : std::string();
}

}  // namespace kv::platform
