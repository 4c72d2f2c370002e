/*
 * Takes a non-blocking exclusive flock on a per-user file and keeps the descriptor in the returned
 * object, so the lock lasts until that object is destroyed or the process ends.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/PrivateFolder.h"

namespace kv::platform {

std::string SingleInstanceLock::LockPath(const std::string& word)
{
  const std::string folder = PrivateFolderFor(word, true);
  return folder.empty() ? std::string() : folder + "/kelvara-" + word + ".lock";
}

SingleInstanceLock::Result SingleInstanceLock::Acquire(const std::string& word,
                                                       std::unique_ptr<SingleInstanceLock>& lock)
{
  lock.reset();
  const std::string path = LockPath(word);
  if (path.empty()) return Result::Unavailable;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Result::Unavailable;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_uid != getuid() || !S_ISREG(st.st_mode)) {
    close(fd);
    return Result::Unavailable;
  }
  // errno is read before close, which may overwrite it; only EWOULDBLOCK means that another open
  // of the file holds the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? Result::HeldByAnother : Result::Unavailable;
  }
  lock.reset(new SingleInstanceLock(fd));
  return Result::Acquired;
}

// Closing the descriptor drops the lock; the file stays for the next start.
SingleInstanceLock::~SingleInstanceLock() { close(mFd); }

}  // namespace kv::platform
