#include "TeamFile.h"

#include <sys/stat.h>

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
  // Resolved once: every step below works on this folder, whatever the path's folders lead to by then.
  kv::platform::ResolvedFile file;
  switch (kv::platform::ResolveFile(path, file)) {
    case kv::platform::ResolveOutcome::Resolved: break;
    case kv::platform::ResolveOutcome::BrokenLink: return TeamFileMerge::Unreadable;
    case kv::platform::ResolveOutcome::NoFolder:
    case kv::platform::ResolveOutcome::BadPath: return options.mayCreate ? TeamFileMerge::Failed : TeamFileMerge::NotFound;
  }
  const kv::platform::OpenedFolder& folder = file.folder;
  // A link leads wherever whoever made it wanted: only the team file it leads to is written.
  const bool teamFileOnly = !options.mayCreate || file.throughLink;
  const std::string lockName = file.name + ".lock";
  std::string text;
  ReadOutcome read;
  struct stat st {};
  if (!folder.Stat(lockName, st)) {
    // The lock file is made only beside a file that may be written.
    read = folder.ReadRegularFile(file.name, text, kMaxTeamFileBytes);
    const TeamFileMerge refused = Refusal(read, text, teamFileOnly);
    if (refused != TeamFileMerge::Unchanged) return refused;
  }
  // Another writer holds the lock for one read-merge-write. A lock file that is a link is not followed; a read-only
  // folder or a file system without locks goes on without.
  const kv::platform::FolderLock lock(folder, lockName, true, kTeamLockPatience, options.stop);
  if (lock.state() == kv::platform::FolderLock::State::Busy) return TeamFileMerge::Busy;
  RemoveStaleTempFiles(folder, file.name, kStaleTempSeconds);
  // Stamped before it is read: a file replaced in between is only read once more at the next sync, never skipped.
  const bool stamped = folder.Stat(file.name, st);
  const FileStamp stamp = stamped ? StampFrom(st) : FileStamp();
  std::string name = projectName;
  read = folder.ReadRegularFile(file.name, text, kMaxTeamFileBytes);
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
      if (options.holds) *options.holds = stamp;
      return TeamFileMerge::Unchanged;
    }
  } else if (const TeamFileMerge refused = Refusal(read, text, teamFileOnly); refused != TeamFileMerge::Unchanged) {
    return refused;  // what could not be read is never replaced, nor anything that is no team file of ours
  }
  // The file checked above, never what a link planted there since leads to.
  return ReplaceFileAtomic(folder, file.name, BuildTeamFileText(log, name), options.holds) ? TeamFileMerge::Written
                                                                                          : TeamFileMerge::Failed;
}

bool TeamFileUnchanged(const std::string& path, const FileStamp& stamp)
{
  kv::platform::ResolvedFile file;
  struct stat st {};
  return kv::platform::ResolveFile(path, file) == kv::platform::ResolveOutcome::Resolved &&
         file.folder.Stat(file.name, st) && StampFrom(st) == stamp;
}

TeamFileMerge ReadTeamFile(const std::string& path, std::string& text)
{
  const ReadOutcome read = ReadRegularFile(path, text, kMaxTeamFileBytes);
  if (read == ReadOutcome::Missing) return TeamFileMerge::Unreadable;
  if (read != ReadOutcome::Read) return FromRead(read);
  return IsTeamFile(text) ? TeamFileMerge::Unchanged : TeamFileMerge::Foreign;
}

}  // namespace chronalt
