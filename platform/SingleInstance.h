#pragma once
// One running program per user and instance word: a lock on a per-user file that the system releases when the
// program ends, however it ends.
#include <memory>
#include <string>

namespace kv::platform {

class SingleInstanceLock {
public:
  enum class Result { Acquired, HeldByAnother, Unavailable };

  // Locks "kelvara-<word>.lock" in $XDG_RUNTIME_DIR, else "kelvara-<word>-<uid>.lock" in the temporary folder.
  // Unavailable (a file that is not ours, a folder we cannot write) lets the program run unguarded.
  static Result Acquire(const std::string& word, std::unique_ptr<SingleInstanceLock>& lock);
  static std::string LockPath(const std::string& word);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
  explicit SingleInstanceLock(int fd) : mFd(fd) {}
  int mFd;
};

}  // namespace kv::platform
