#include "TeamFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "Files.h"

namespace chronalt {

bool IsTeamFile(const std::string& text) { return text.size() > 12 && text.compare(0, 13, "CHRONALT-TEAM") == 0; }

std::string BuildTeamFileText(const WorkLog& log, const std::string& projectName)
{
  std::string name = projectName;
  for (char& c : name)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return "CHRONALT-TEAM\t1\nP\t" + name + "\n" + log.Serialize();
}

std::string TeamFileProjectName(const std::string& text)
{
  if (text.size() <= 2) return {};
  const size_t marker = text.find("\nP\t");
  if (marker == std::string::npos) return {};
  const size_t start = marker + 3;
  const size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// Held for the read-merge-write of one sync. The lock file stays in place: removing it would let a writer lock a
// file that a third one has just replaced. A lock file that is a link is not followed.
class TeamFileLock {
public:
  TeamFileLock(const std::string& file, const std::atomic<bool>* stop)
  {
    mFd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (mFd < 0) return;  // a read-only folder, or a link: nothing to wait for
    // Tried every millisecond, so a writer that syncs again at once cannot starve this one.
    const auto giveUp = std::chrono::steady_clock::now() + kTeamLockPatience;
    while (::flock(mFd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;  // the file system has no locks: go on without
      if ((stop && stop->load()) || std::chrono::steady_clock::now() >= giveUp) {
        mBusy = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~TeamFileLock()
  {
    if (mFd >= 0) ::close(mFd);  // closing releases the lock
  }
  TeamFileLock(const TeamFileLock&) = delete;
  TeamFileLock& operator=(const TeamFileLock&) = delete;
  bool Busy() const { return mBusy; }

private:
  int mFd = -1;
  bool mBusy = false;
};

TeamFileMerge FromRead(ReadOutcome outcome)
{
  switch (outcome) {
    case ReadOutcome::NotRegular: return TeamFileMerge::NotRegular;
    case ReadOutcome::TooLarge: return TeamFileMerge::TooLarge;
    case ReadOutcome::Missing: return TeamFileMerge::NotFound;
    default: return TeamFileMerge::Unreadable;
  }
}

// Why the file read at a team path may not be written over; Unchanged when it may.
TeamFileMerge Refusal(ReadOutcome read, const std::string& text, bool teamFileOnly)
{
  if (read == ReadOutcome::Read && IsTeamFile(text)) return TeamFileMerge::Unchanged;
  if (!teamFileOnly && (read == ReadOutcome::Missing || (read == ReadOutcome::Read && text.empty())))
    return TeamFileMerge::Unchanged;
  return read == ReadOutcome::Read ? TeamFileMerge::Foreign : FromRead(read);
}

}  // namespace

TeamFileMerge MergeTeamFile(const std::string& path, WorkLog& log, const std::string& projectName,
                            const TeamMergeOptions& options)
{
  std::string file;
  if (!ResolveLinkedFile(path, file)) return TeamFileMerge::Unreadable;
  // A link leads wherever whoever made it wanted: only the team file it leads to is written.
  const bool teamFileOnly = !options.mayCreate || file != path;
  std::string text;
  ReadOutcome read;
  struct stat lockFile {};
  if (::lstat((file + ".lock").c_str(), &lockFile) != 0) {
    // The lock file is made only beside a file that may be written.
    read = ReadRegularFile(file, text, kMaxTeamFileBytes);
    const TeamFileMerge refused = Refusal(read, text, teamFileOnly);
    if (refused != TeamFileMerge::Unchanged) return refused;
  }
  const TeamFileLock lock(file, options.stop);
  if (lock.Busy()) return TeamFileMerge::Busy;
  RemoveStaleTempFiles(file, kStaleTempSeconds);
  // Stamped before it is read: a file replaced in between is only read once more at the next sync, never skipped.
  FileStamp stamp;
  const bool stamped = StampOf(file, stamp);
  std::string name = projectName;
  read = ReadRegularFile(file, text, kMaxTeamFileBytes);
  if (read == ReadOutcome::Read && IsTeamFile(text)) {
    WorkLog fromFile;
    fromFile.Parse(text);
    log.MergeFrom(fromFile);
    const std::string teamName = TeamFileProjectName(text);
    if (name.empty()) name = teamName;
    // The file already holds the union when merging the log into its entries would change nothing.
    const bool holdsAll = !fromFile.MergeWouldChange(log) && teamName == name;
    if (options.fileEntries) *options.fileEntries = std::move(fromFile);
    if (holdsAll) {
      if (options.holds) *options.holds = stamped ? stamp : FileStamp();
      return TeamFileMerge::Unchanged;
    }
  } else if (const TeamFileMerge refused = Refusal(read, text, teamFileOnly); refused != TeamFileMerge::Unchanged) {
    return refused;  // what could not be read is never replaced, nor anything that is no team file of ours
  }
  // The file checked above, never what a link planted there since leads to.
  return ReplaceFileAtomic(file, BuildTeamFileText(log, name), options.holds) ? TeamFileMerge::Written
                                                                              : TeamFileMerge::Failed;
}

bool TeamFileUnchanged(const std::string& path, const FileStamp& stamp)
{
  FileStamp now;
  return StampOf(path, now) && now == stamp;
}

TeamFileMerge ReadTeamFile(const std::string& path, std::string& text)
{
  const ReadOutcome read = ReadRegularFile(path, text, kMaxTeamFileBytes);
  if (read == ReadOutcome::Missing) return TeamFileMerge::Unreadable;
  if (read != ReadOutcome::Read) return FromRead(read);
  return IsTeamFile(text) ? TeamFileMerge::Unchanged : TeamFileMerge::Foreign;
}

}  // namespace chronalt
