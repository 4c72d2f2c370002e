#include "SharedMemory.h"

#include "platform/RandomSource.h"
#include "platform/UserFolders.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace kv::platform {

namespace {

constexpr size_t kNameKeyLength = 16;

bool IsNameKey(const std::string& key)
{
  return key.size() == kNameKeyLength &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The key a file of the user's own holds, or empty.
std::string ReadNameKey(const std::string& path)
{
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  char buffer[64];
  ssize_t n = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0)
    n = read(fd, buffer, sizeof buffer);
  close(fd);
  const std::string key = n > 0 ? std::string(buffer, size_t(n)) : std::string();
  return IsNameKey(key) ? key : std::string();
}

// A random part of every object name that only the user's own programs know, so no other user can make an object of
// that name first. Kept in the user's settings folder; of two processes making it at once, the second takes the
// first one's. Empty when the folder cannot be written: the names then go without it.
std::string NameKey()
{
  const std::string folder = RoamingDataFolder() + "/Kelvara Audio";
  const std::string path = folder + "/shared-memory-name";
  if (std::string key = ReadNameKey(path); !key.empty()) return key;
  if (!CreateFolders(folder)) return {};
  char made[kNameKeyLength + 1];
  std::snprintf(made, sizeof made, "%08x%08x", RandomU32(), RandomU32());
  const std::string written = path + "." + std::to_string(getpid()) + ".part";
  const int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  bool complete = write(fd, made, kNameKeyLength) == ssize_t(kNameKeyLength);
  complete = close(fd) == 0 && complete;
  std::string key;
  if (complete && link(written.c_str(), path.c_str()) == 0) {
    key = made;
  } else if (complete && errno == EEXIST) {
    key = ReadNameKey(path);
    if (key.empty() && rename(written.c_str(), path.c_str()) == 0) key = made;  // replaces one that holds no key
  }
  unlink(written.c_str());
  return key;
}

bool IsNameCharacter(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// The creator sizes the object right after creating it; a second opener that comes in between sees size 0.
constexpr int kSizeWaitRounds = 50;
constexpr auto kSizeWaitStep = std::chrono::milliseconds(2);

// An object we may use: ours, closed to everyone else, and either of the right size or still unsized.
bool AcceptableObject(int fd, size_t size, struct stat& st)
{
  if (fstat(fd, &st) != 0) return false;
  if (st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0) return false;
  return st.st_size == 0 || size_t(st.st_size) == size;
}

int OpenExisting(const std::string& objectName, size_t size)
{
  const int fd = shm_open(objectName.c_str(), O_RDWR, 0);
  if (fd < 0) return -1;
  struct stat st {};
  for (int round = 0; round < kSizeWaitRounds; ++round) {
    if (!AcceptableObject(fd, size, st)) break;
    if (size_t(st.st_size) == size) return fd;
    std::this_thread::sleep_for(kSizeWaitStep);
  }
  // Still unsized after the wait: the creator died before sizing it. Sizing it here is harmless, since an object of
  // size 0 holds no data and the size is the same for everyone.
  if (AcceptableObject(fd, size, st) && st.st_size == 0 && ftruncate(fd, off_t(size)) == 0 &&
      AcceptableObject(fd, size, st) && size_t(st.st_size) == size)
    return fd;
  close(fd);
  errno = EACCES;
  return -1;
}

int CreateOrOpen(const std::string& objectName, size_t size)
{
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      // The umask may have taken rights away but never adds any; set the mode exactly.
      if (fchmod(fd, 0600) == 0 && ftruncate(fd, off_t(size)) == 0) return fd;
      close(fd);
      shm_unlink(objectName.c_str());
      return -1;
    }
    if (errno != EEXIST) return -1;
    const int existing = OpenExisting(objectName, size);
    if (existing >= 0) return existing;
    // The object vanished between the two opens (removed by its owner): try creating it again.
    if (errno != ENOENT) return -1;
  }
  return -1;
}

// A view and the descriptor whose shared lock says the object is in use.
struct View {
  void* address;
  size_t size;
  int fd;
  std::string objectName;
};

std::mutex& ViewsLock()
{
  static std::mutex lock;
  return lock;
}

std::vector<View>& Views()
{
  static std::vector<View> views;
  return views;
}

// A forked child shares its parent's descriptors and mappings, and through both the locks that say the parent uses an
// object: kept, the child's copy would hold an object the parent leaves (an opener that met it before its removal,
// the child's own included, would wait for the child's end). The child starts without views: at each view's address
// it keeps what the view showed at the fork in memory of its own.
void ForgetViewsInChild()
{
  for (const View& v : Views()) {
    void* copy = mmap(nullptr, v.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy != MAP_FAILED) {
      std::memcpy(copy, v.address, v.size);
      if (mremap(copy, v.size, v.size, MREMAP_MAYMOVE | MREMAP_FIXED, v.address) == MAP_FAILED) munmap(copy, v.size);
    }
    close(v.fd);
  }
  Views().clear();
  ViewsLock().unlock();
}

void WatchForks()
{
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_atfork([] { ViewsLock().lock(); }, [] { ViewsLock().unlock(); }, ForgetViewsInChild);
  });
}

int LockRetryingSignals(int fd, int operation)
{
  int result;
  do result = flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result;
}

// The object under its shared lock, or -1. A last holder may have removed it between our open and our lock (it
// holds the exclusive lock while it does): then the name is opened again, and made anew if it is gone.
int OpenHeld(const std::string& objectName, size_t size)
{
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = CreateOrOpen(objectName, size);
    if (fd < 0) return -1;
    struct stat st {};
    if (LockRetryingSignals(fd, LOCK_SH) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    close(fd);
  }
  return -1;
}

}  // namespace

std::string SharedMemoryObjectName(const std::string& name)
{
  std::string out = "/";
  for (char c : name) out += IsNameCharacter(c) ? c : '.';
  out += ".u" + std::to_string(geteuid());
  if (const std::string key = NameKey(); !key.empty()) out += "." + key;
  return out;
}

void* OpenSharedMemory(const std::string& name, size_t size)
{
  if (size == 0) return nullptr;
  WatchForks();
  const std::string objectName = SharedMemoryObjectName(name);
  const int fd = OpenHeld(objectName, size);
  if (fd < 0) {
    if (errno == EACCES) {
      static std::once_flag said;
      std::call_once(said, [&objectName] {
        std::fprintf(stderr, "kelvara: shared memory %s is not this user's own; working without it\n",
                     objectName.c_str());
      });
    }
    return nullptr;
  }
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  const std::lock_guard lock(ViewsLock());
  Views().push_back({view, size, fd, objectName});
  return view;
}

void CloseSharedMemory(void* view)
{
  View closing{};
  {
    const std::lock_guard lock(ViewsLock());
    std::vector<View>& views = Views();
    const auto it = std::find_if(views.begin(), views.end(), [view](const View& v) { return v.address == view; });
    if (it == views.end()) return;
    closing = *it;
    views.erase(it);
  }
  munmap(closing.address, closing.size);
  // The exclusive lock is had only when no other view holds the object, here or in another process (a failed try
  // gives up the shared lock, which is what leaving means anyway). While it is held nobody can start using the
  // object: an opener waits for it and then sees the object removed.
  if (flock(closing.fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat ours {}, named {};
    const int current = shm_open(closing.objectName.c_str(), O_RDONLY, 0);
    // The name may already stand for another object (ours removed by hand and made anew): leave that one alone.
    if (current >= 0 && fstat(closing.fd, &ours) == 0 && fstat(current, &named) == 0 && ours.st_dev == named.st_dev &&
        ours.st_ino == named.st_ino)
      shm_unlink(closing.objectName.c_str());
    if (current >= 0) close(current);
  }
  close(closing.fd);
}

bool RemoveSharedMemory(const std::string& name)
{
  return shm_unlink(SharedMemoryObjectName(name).c_str()) == 0;
}

}  // namespace kv::platform
