#include "TeamFile.h"

#include <fcntl.h>
#include <sys/file.h>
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
// file that a third one has just replaced.
class TeamFileLock {
public:
  explicit TeamFileLock(const std::string& path)
  {
    mFd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (mFd < 0) return;  // a read-only folder: nothing can be written there anyway
    // Tried often, so a writer that syncs again at once cannot starve this one; given up after 10 s, so a writer
    // that hangs on a lost network share does not hold this sync (and the host closing the plug-in) for ever.
    for (int attempt = 0; attempt < 10000; ++attempt) {
      if (::flock(mFd, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) return;  // the file system has no locks: go on without
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mBusy = true;
  }
  ~TeamFileLock()
  {
    if (mFd >= 0) ::close(mFd);  // closing releases the lock
  }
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
    default: return TeamFileMerge::Unreadable;
  }
}

}  // namespace

TeamFileMerge MergeTeamFile(const std::string& path, WorkLog& log, const std::string& projectName, WorkLog* fileEntries,
                            FileStamp* holds)
{
  std::string file;
  if (!ResolveLinkedFile(path, file)) return TeamFileMerge::Unreadable;
  const TeamFileLock lock(file);
  if (lock.Busy()) return TeamFileMerge::Busy;
  RemoveStaleTempFiles(file, kStaleTempSeconds);
  // Stamped before it is read: a file replaced in between is only read once more at the next sync, never skipped.
  FileStamp stamp;
  const bool stamped = StampOf(file, stamp);
  std::string text;
  std::string name = projectName;
  const ReadOutcome read = ReadRegularFile(file, text, kMaxTeamFileBytes);
  if (read == ReadOutcome::Read && IsTeamFile(text)) {
    WorkLog fromFile;
    fromFile.Parse(text);
    log.MergeFrom(fromFile);
    const std::string teamName = TeamFileProjectName(text);
    if (name.empty()) name = teamName;
    // The file already holds the union when merging the log into its entries would change nothing.
    const bool holdsAll = !fromFile.MergeWouldChange(log) && teamName == name;
    if (fileEntries) *fileEntries = std::move(fromFile);
    if (holdsAll) {
      if (holds) *holds = stamped ? stamp : FileStamp();
      return TeamFileMerge::Unchanged;
    }
  } else if (read == ReadOutcome::Read && !text.empty()) {
    return TeamFileMerge::Foreign;
  } else if (read != ReadOutcome::Read && read != ReadOutcome::Missing) {
    // What could not be read is never replaced.
    return FromRead(read);
  }
  return WriteFileAtomic(file, BuildTeamFileText(log, name), holds) ? TeamFileMerge::Written : TeamFileMerge::Failed;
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
