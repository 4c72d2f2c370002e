/*
 * Works on files through a folder's open descriptor, so re-pointing a link on the path later
 * cannot move the work elsewhere. ResolveFile and ResolveName both end in ResolveIn, which follows
 * links at the last name by hand and hands back an open folder plus a plain name. Reading, locking
 * and replacing then take that pair. ReplaceFile builds on CreateTempFile, Rename and Sync, while
 * FolderLock keeps a descriptor of its own and so does not need the folder to stay open.
 */
#include "platform/OpenedFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/RandomSource.h"

namespace kv::platform {

namespace {

// A name within one folder: no separator, and neither the folder itself nor its parent.
bool IsPlainName(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int OpenFolderAt(int at, const std::string& folder)
{
  int fd = ::openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be written into but not listed is still a folder to work in.
  if (fd < 0 && errno == EACCES) fd = ::openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

constexpr int kMaxLinks = 40;

}  // namespace

OpenedFolder::~OpenedFolder()
{
  if (mFd >= 0) ::close(mFd);
}

// Leaves -1 behind, so the moved-from object's destructor closes nothing.
OpenedFolder::OpenedFolder(OpenedFolder&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}

OpenedFolder& OpenedFolder::operator=(OpenedFolder&& other) noexcept
{
  if (this != &other) {
    if (mFd >= 0) ::close(mFd);
    mFd = std::exchange(other.mFd, -1);
  }
  return *this;
}

OpenedFolder OpenedFolder::Open(const std::string& folder)
{
  if (folder.empty()) {
    errno = ENOENT;
    return OpenedFolder();
  }
  return OpenedFolder(OpenFolderAt(AT_FDCWD, folder));
}

OpenedFolder OpenedFolder::OpenFolder(const std::string& folder) const
{
  if (mFd < 0 || folder.empty()) {
    errno = ENOENT;
    return OpenedFolder();
  }
  return OpenedFolder(OpenFolderAt(mFd, folder));
}

OpenedFolder OpenedFolder::Duplicate() const
{
  // The copy has a descriptor of its own to close, so either object may end first.
  return OpenedFolder(mFd < 0 ? -1 : ::fcntl(mFd, F_DUPFD_CLOEXEC, 0));
}

bool OpenedFolder::Stat(const std::string& name, struct stat& st) const
{
  return mFd >= 0 && IsPlainName(name) && ::fstatat(mFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

ReadOutcome OpenedFolder::ReadRegularFile(const std::string& name, std::string& out, size_t maxBytes) const
{
  return ReadRegularFileAt(mFd, name, out, maxBytes);
}

ReadOutcome OpenedFolder::ReadRegularFile(const std::string& name, std::vector<uint8_t>& out, size_t maxBytes) const
{
  return ReadRegularFileAt(mFd, name, out, maxBytes);
}

int OpenedFolder::CreateTempFile(const std::string& prefix, std::string& name) const
{
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The added letter lets an empty prefix or "." pass, since the finished name is longer than the
  // prefix; a slash is still refused.
  if (mFd < 0 || !IsPlainName(prefix + "x")) {
    errno = EINVAL;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix;
    uint32_t bits = RandomU32();
    const uint32_t more = RandomU32();
    for (int i = 0; i < 6; ++i) {
      candidate += kLetters[bits % 62];
      // Each 32-bit draw supplies three letters: 62 * 62 * 62 is 238328, well within its range.
      // After the third letter the second draw takes over.
      bits = i == 2 ? more : bits / 62;
    }
    const int fd = ::openat(mFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      name = std::move(candidate);
      return fd;
    }
    // Only a taken name is worth another draw; an error such as a full disk would come back each
    // time.
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool OpenedFolder::Rename(const std::string& from, const std::string& to) const
{
  return mFd >= 0 && IsPlainName(from) && IsPlainName(to) && ::renameat(mFd, from.c_str(), mFd, to.c_str()) == 0;
}

bool OpenedFolder::Remove(const std::string& name) const
{
  return mFd >= 0 && IsPlainName(name) && ::unlinkat(mFd, name.c_str(), 0) == 0;
}

void OpenedFolder::Sync() const
{
  if (mFd >= 0) ::fsync(mFd);  // fails harmlessly on a folder opened only to work in
}

bool OpenedFolder::ReplaceFile(const std::string& name, const std::string& data, struct stat* written,
                               const std::string& tempInfix) const
{
  struct stat st {};
  // A name with nothing at it passes, so this also creates files; a name held by anything but a
  // regular file is refused before a temporary file is made.
  if (mFd < 0 || !IsPlainName(name) || (Stat(name, st) && !S_ISREG(st.st_mode))) return false;
  std::string temp;
  const int fd = CreateTempFile(name + tempInfix, temp);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a crash could leave the new name on a file
  // with missing content.
  bool ok = WriteFully(fd, data) && ::fsync(fd) == 0;
  // The renamed file keeps the temporary file's identity and modification time.
  if (ok && written) ok = ::fstat(fd, written) == 0;
  // close stands first so that it runs even after an earlier failure; its own error counts as a
  // failed write.
  ok = ::close(fd) == 0 && ok;
  // Whatever was planted at name since the check, the rename replaces the name, never what a link there leads to.
  ok = ok && Rename(temp, name);
  if (!ok) {
    Remove(temp);
    return false;
  }
  Sync();
  return true;
}

FolderLock::FolderLock(const OpenedFolder& folder, const std::string& name, bool create,
                       std::chrono::milliseconds patience, const std::atomic<bool>* stop)
{
  if (!folder.IsOpen() || !IsPlainName(name)) return;
  const int flags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
  mFd = ::openat(folder.Fd(), name.c_str(), flags, 0666);
  if (mFd < 0) return;
  struct stat st {};
  // Returning here leaves the state at NoLock, while the destructor still closes the descriptor.
  if (::fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Tried every millisecond, so a holder that takes it again at once cannot starve this one.
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (::flock(mFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return;  // the file system has no locks: go on without
    // The time is checked after a failed try, so even a patience of zero gets one attempt.
    if ((stop && stop->load()) || std::chrono::steady_clock::now() >= giveUp) {
      mState = State::Busy;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  mState = State::Held;
}

FolderLock::~FolderLock()
{
  if (mFd >= 0) ::close(mFd);  // closing releases the lock
}

namespace {

// Each round looks at one name: a link replaces folder and name with its target's, anything else
// ends the search. The folder is taken by value because it is swapped along the way; out is filled
// only on success.
ResolveOutcome ResolveIn(OpenedFolder folder, std::string name, ResolvedFile& out)
{
  for (int links = 0;; ++links) {
    if (!IsPlainName(name)) return links == 0 ? ResolveOutcome::BadPath : ResolveOutcome::BrokenLink;
    struct stat st {};
    if (::fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // With no link followed yet, a missing name is a file still to be created and counts as
      // resolved; behind a link it means the link dangles.
      if (links > 0 && errno == ENOENT) return ResolveOutcome::BrokenLink;
      st.st_mode = 0;  // nothing there, or not to be looked at: the steps on the name tell
    }
    if (!S_ISLNK(st.st_mode)) {
      out.folder = std::move(folder);
      out.name = std::move(name);
      out.throughLink = links > 0;
      return ResolveOutcome::Resolved;
    }
    // The count starts at 0, so 40 links are followed and a 41st is refused, which also ends
    // loops.
    if (links == kMaxLinks) return ResolveOutcome::BrokenLink;
    std::string target(4097, '\0');
    const ssize_t length = ::readlinkat(folder.Fd(), name.c_str(), target.data(), target.size());
    // readlinkat cuts off silently and adds no zero byte. A result filling all 4097 bytes may be
    // cut short, so 4096 is the longest target accepted.
    if (length <= 0 || size_t(length) >= target.size()) return ResolveOutcome::BrokenLink;
    target.resize(size_t(length));
    const size_t slash = target.rfind('/');
    if (slash != std::string::npos) {
      // A target "../shared/a.txt" splits at 9 into "../shared" and "a.txt". For "/a.txt" the part
      // before the slash would be empty, so the root is named outright.
      const std::string part = slash == 0 ? std::string("/") : target.substr(0, slash);
      // Relative targets count from the folder the link is in, as the kernel counts them.
      OpenedFolder next = folder.OpenFolder(part);
      if (!next.IsOpen()) return ResolveOutcome::BrokenLink;
      folder = std::move(next);
      // A target ending in "/" leaves an empty name, which the next round reports as BrokenLink.
      name = target.substr(slash + 1);
    } else {
      name = target;
    }
  }
}

}  // namespace

ResolveOutcome ResolveFile(const std::string& path, ResolvedFile& out)
{
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!IsPlainName(name)) return ResolveOutcome::BadPath;
  // "a.txt" opens ".", "/a.txt" opens "/" and "/x/a.txt" opens "/x".
  OpenedFolder folder = OpenedFolder::Open(slash == std::string::npos ? std::string(".")
                                           : slash == 0               ? std::string("/")
                                                                      : path.substr(0, slash));
  if (!folder.IsOpen()) return ResolveOutcome::NoFolder;
  return ResolveIn(std::move(folder), name, out);
}

ResolveOutcome ResolveName(const OpenedFolder& folder, const std::string& name, ResolvedFile& out)
{
  OpenedFolder own = folder.Duplicate();
  // ResolveIn consumes the folder it is given, so it gets a duplicate and the caller's folder
  // stays open.
  if (!own.IsOpen()) return ResolveOutcome::NoFolder;
  return ResolveIn(std::move(own), name, out);
}

}  // namespace kv::platform
