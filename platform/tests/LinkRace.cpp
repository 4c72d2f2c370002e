/*
 * Moves a folder link while other code works on paths through it, and records folders for
 * comparison. Both movers run a thread that calls PointLink: one sleeps until the watched file is
 * read and moves the link once, the other moves it back and forth until told to stop. Their
 * destructors signal the thread and join it, so no move happens after the object is gone.
 */
#include "platform/tests/LinkRace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/RegularFile.h"

namespace kv::platform::test {

// symlink fails on a name that exists, so the link is made under a spare name and renamed over the
// old one; at no moment is the name missing. Process id and counter keep spare names apart between
// processes and threads.
void PointLink(const std::string& link, const std::string& target)
{
  static std::atomic<uint64_t> counter{0};
  const std::string made = link + ".swap-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  if (::symlink(target.c_str(), made.c_str()) != 0 || ::rename(made.c_str(), link.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "pointing " + link + " at " + target);
}

SwapOnAccess::SwapOnAccess(const std::string& link, const std::string& watchedFile, const std::string& victim)
    : mLink(link), mVictim(victim)
{
  mInotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (mInotify < 0 || ::pipe2(mWake, O_CLOEXEC) != 0 ||
      ::inotify_add_watch(mInotify, watchedFile.c_str(), IN_ACCESS | IN_CLOSE_NOWRITE) < 0)
    throw std::system_error(errno, std::generic_category(), "watching " + watchedFile);
  mThread = std::thread([this] {
    pollfd fds[2] = {{mInotify, POLLIN, 0}, {mWake[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) >= 0 || errno == EINTR) {
      // The wake pipe is looked at first, so a stop request wins over a file event that arrives
      // with it.
      if (fds[1].revents) return;
      if (fds[0].revents) {
        PointLink(mLink, mVictim);
        // Set after the link was moved, so a true Swapped() means the move is complete.
        mSwapped.store(true);
        return;
      }
    }
  });
}

SwapOnAccess::~SwapOnAccess()
{
  if (mThread.joinable()) {
    const char stop = 1;
    // The thread polls without a timeout, so a byte in the pipe is what wakes it. The descriptors
    // are closed after the join because the thread still uses them until then.
    static_cast<void>(::write(mWake[1], &stop, 1));
    mThread.join();
  }
  for (int fd : {mInotify, mWake[0], mWake[1]})
    if (fd >= 0) ::close(fd);
}

LinkFlipper::LinkFlipper(const std::string& link, const std::string& a, const std::string& b)
{
  mThread = std::thread([this, link, a, b] {
    for (bool toB = true; !mStop.load(); toB = !toB) {
      PointLink(link, toB ? b : a);
      mFlips.fetch_add(1);
    }
    PointLink(link, a);
  });
  while (mFlips.load() < 4) std::this_thread::yield();
}

LinkFlipper::~LinkFlipper()
{
  mStop.store(true);
  mThread.join();
}

FolderSnapshot FolderSnapshot::Take(const std::string& folder)
{
  namespace fs = std::filesystem;
  FolderSnapshot snapshot;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    const std::string path = entry.path().string();
    if (::lstat(path.c_str(), &st) != 0) continue;
    // The change time reveals a file that was rewritten with the same bytes, and the inode one
    // that was replaced by an equal copy.
    std::string what = std::to_string(st.st_mode) + " inode " + std::to_string(st.st_ino) + " size " +
                       std::to_string(st.st_size) + " changed " + std::to_string(st.st_ctim.tv_sec) + "." +
                       std::to_string(st.st_ctim.tv_nsec);
    if (S_ISREG(st.st_mode)) {
      std::string contents;
      ReadRegularFile(path, contents, size_t(16) << 20);
      what += " contents " + contents;
    } else if (S_ISLNK(st.st_mode)) {
      what += " link to " + fs::read_symlink(entry.path()).string();
    }
    snapshot.entries[fs::relative(entry.path(), folder).string()] = what;
  }
  return snapshot;
}

std::string FolderSnapshot::Difference(const FolderSnapshot& before) const
{
  std::string out;
  for (const auto& [name, what] : entries) {
    const auto was = before.entries.find(name);
    if (was == before.entries.end()) out += "made: " + name + "\n";
    else if (was->second != what) out += "changed: " + name + "\n";
  }
  for (const auto& [name, what] : before.entries)
    if (!entries.count(name)) out += "gone: " + name + "\n";
  return out;
}

}  // namespace kv::platform::test
