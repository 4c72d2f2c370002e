#pragma once
// The team file: a project's work log shared through a file in a shared folder. Every instance merges the file's
// entries into its log and writes the union back when the file lacks something.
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
  Foreign,     // a file that is neither empty nor a team file: left as it is
  NotRegular,  // a folder, FIFO or device at the path: left as it is
  TooLarge,    // larger than kMaxTeamFileBytes: left as it is
  Unreadable,  // there but not readable, or a link that leads nowhere: left as it is
  Busy         // another writer held the lock for too long
};
// Merges the file's entries into log, then writes the union to the file unless it already holds it. Only a missing
// file, an empty one or a team file that was read whole is ever written. A path that is a symbolic link stands for
// the file it leads to, which is read, locked and replaced beside itself (the link stays); a link that leads nowhere
// is left alone. The read, merge and write run under an advisory lock on "<file>.lock", so writers on other
// processes and machines (where the file system passes locks on) take turns instead of each writing over a union
// the other has just made; under it, temporary files that killed writers left beside the file are removed. An empty
// projectName keeps the team's name. fileEntries, when given, receives the entries the file held; holds, when
// given, the stamp of the file that holds the merged log (read or written).
TeamFileMerge MergeTeamFile(const std::string& path, WorkLog& log, const std::string& projectName,
                            WorkLog* fileEntries = nullptr, FileStamp* holds = nullptr);
// A temporary file of a writer that is older than this was left by a writer that died.
constexpr double kStaleTempSeconds = 60.0;

// Whether the file at path is still the one stamped, without reading it.
bool TeamFileUnchanged(const std::string& path, const FileStamp& stamp);

// Reads a file to join: a team file read whole gives Unchanged and its text.
TeamFileMerge ReadTeamFile(const std::string& path, std::string& text);

}  // namespace chronalt
