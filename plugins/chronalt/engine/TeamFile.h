#pragma once
// The team file: a project's work log shared through a file in a shared folder. Every instance merges the file's
// entries into its log and writes the union back when the file lacks something.
#include <string>

#include "WorkLog.h"

namespace chronalt {

// Longer than 12 bytes and starting with "CHRONALT-TEAM".
bool IsTeamFile(const std::string& text);
std::string BuildTeamFileText(const WorkLog& log, const std::string& projectName);
// The text of the "P" line; empty when there is none.
std::string TeamFileProjectName(const std::string& text);

enum class TeamFileMerge {
  Unchanged,  // the file already held the merged log
  Written,
  Failed,     // the write failed
  Foreign     // a file that is neither empty nor a team file: left as it is
};
// Merges the file's entries into log, then writes the union to the file unless it already holds it. Only a missing
// file, an empty one or a team file is ever written.
TeamFileMerge MergeTeamFile(const std::string& path, WorkLog& log, const std::string& projectName);

}  // namespace chronalt
