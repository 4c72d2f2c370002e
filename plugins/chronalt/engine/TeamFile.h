#pragma once
// The team file: a project's work log shared through a file in a shared folder. Every instance merges the file's
// entries into its log and writes the union back when the file lacks something.
#include <atomic>
#include <chrono>
#include <string>

#include "Files.h"
#include "WorkLog.h"

namespace chronalt {

// Longer than 12 bytes and starting with "CHRONALT-TEAM".
bool IsTeamFile(const std::string& text);
std::string BuildTeamFileText(const WorkLog& log, const std::string& projectName);
// The text of the "P" line; empty when there is none.
std::string TeamFileProjectName(const std::string& text);

// A team file larger than this is left alone: ten years of a big team's log is far smaller.
constexpr size_t kMaxTeamFileBytes = size_t(32) << 20;

enum class TeamFileMerge {
  Unchanged,   // the file already held the merged log
  Written,
  Failed,      // the write failed
  Foreign,     // a file that is no team file (or, where only a team file is written, an empty one): left as it is
  NotRegular,  // a folder, FIFO or device at the path: left as it is
  TooLarge,    // larger than kMaxTeamFileBytes: left as it is
  Unreadable,  // there but not readable, or a link that leads nowhere: left as it is
  Busy,        // another writer held the lock for longer than kTeamLockPatience, or the instance is going
  NotFound     // nothing at a path that only a team file may be written at: nothing is made
};

// A writer on another machine holds the lock for one read-merge-write. Waiting longer would hold the host that
// closes the plug-in; the entries stay in the log for the next sync.
constexpr std::chrono::milliseconds kTeamLockPatience{100};

struct TeamMergeOptions {
  // The user chose the path in this instance's dialog (CREATE, JOIN): a missing or empty file there may be written.
  // A path from a saved project, and any path that is a symbolic link, stands for a team file that is there.
  bool mayCreate = false;
  WorkLog* fileEntries = nullptr;  // receives the entries the file held
  FileStamp* holds = nullptr;      // receives the stamp of the file that holds the merged log (read or written)
  const std::atomic<bool>* stop = nullptr;  // set: the lock is no longer waited for
};
// Merges the file's entries into log, then writes the union to the file unless it already holds it. Only a team
// file read whole is ever written over, and a missing or empty file only where options.mayCreate allows it. The path
// is resolved once (platform/OpenedFolder) and every step below works on the folder it found, so a folder link
// re-pointed meanwhile moves nothing. A path that is a symbolic link stands for the file it leads to, which is read,
// locked and replaced beside itself (the link stays); a link that leads nowhere is left alone. The read, merge and write run under an advisory lock on
// "<file>.lock" (made only beside a file that may be written), so writers on other processes and machines (where
// the file system passes locks on) take turns instead of each writing over a union the other has just made; under
// it, temporary files that killed writers left beside the file are removed. An empty projectName keeps the team's
// name.
TeamFileMerge MergeTeamFile(const std::string& path, WorkLog& log, const std::string& projectName,
                            const TeamMergeOptions& options = {});
// A temporary file of a writer that is older than this was left by a writer that died.
constexpr double kStaleTempSeconds = 60.0;

// Whether the file at path is still the one stamped, without reading it.
bool TeamFileUnchanged(const std::string& path, const FileStamp& stamp);

// Reads a file to join: a team file read whole gives Unchanged and its text.
TeamFileMerge ReadTeamFile(const std::string& path, std::string& text);

}  // namespace chronalt
