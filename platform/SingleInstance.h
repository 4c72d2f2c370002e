#pragma once
// One running program per user and instance word: a lock on a per-user file that the system releases when the
// program ends, however it ends.
#include <memory>
#include <string>

namespace kv::platform {

class SingleInstanceLock {
public:
  enum class Result { Acquired, HeldByAnother, Unavailable };

  // Locks "kelvara-<word>.lock" in the word's private folder (platform/PrivateFolder.h), which no other user can
  // enter. Unavailable (no such folder can be had, a file that is not ours) lets the program run unguarded.
  static Result Acquire(const std::string& word, std::unique_ptr<SingleInstanceLock>& lock);
  // Empty when no private folder can be had.
  static std::string LockPath(const std::string& word);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

private:
  explicit SingleInstanceLock(int fd) : mFd(fd) {}
  int mFd;
};

}  // namespace kv::platform
