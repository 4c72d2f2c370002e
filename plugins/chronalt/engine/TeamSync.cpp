// Linking, unlinking and syncing the project's team file.
#include "CText.h"
#include "Chronalt.h"
#include "Clock.h"
#include "Files.h"
#include "TeamFile.h"
#include "Translations.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void Chronalt::CreateTeamFile(const std::string& chosen)
{
  if (chosen.empty()) return;
  const std::string path = EndsWith(chosen, ".chronalt") ? chosen : chosen + ".chronalt";
  chronalt::TeamFileMerge result;
  {
    std::lock_guard lock(stateLock);
    // Onto a team file the log merges in; another file is never overwritten.
    result = chronalt::MergeTeamFile(path, workLog, projectName);
    if (result != chronalt::TeamFileMerge::Foreign) teamFilePath = path;
  }
  const bool ok = result == chronalt::TeamFileMerge::Written || result == chronalt::TeamFileMerge::Unchanged;
  ShowStatus(ok ? "TEAM FILE CREATED" : "COULD NOT CREATE THE FILE");
  teamSyncDue.store(true);
}

void Chronalt::JoinTeamFile(const std::string& path)
{
  if (path.empty()) return;
  std::string text;
  if (!chronalt::ReadFileToString(path, text) || !chronalt::IsTeamFile(text)) {
    ShowStatus("THIS IS NOT A CHRONALT TEAM FILE");
    return;
  }
  {
    std::lock_guard lock(stateLock);
    teamFilePath = path;
    if (projectName.empty()) projectName = chronalt::TeamFileProjectName(text);
  }
  ShowStatus("JOINED THE TEAM FILE");
  teamSyncDue.store(true);
}

void Chronalt::UnlinkTeam()
{
  {
    std::lock_guard lock(stateLock);
    teamFilePath.clear();
    teamStatus.clear();
  }
  ShowStatus("UNLINKED - THE LOG STAYS AS IT IS");
}

void Chronalt::SyncTeam(double now)
{
  std::string path;
  {
    std::lock_guard lock(stateLock);
    path = teamFilePath;
  }
  if (path.empty()) return;
  if (!teamSyncDue.load() && now - lastTeamSync < 5.0) return;
  teamSyncDue.store(false);
  lastTeamSync = now;
  std::lock_guard lock(stateLock);
  const chronalt::TeamFileMerge result = chronalt::MergeTeamFile(path, workLog, projectName);
  const bool ok = result == chronalt::TeamFileMerge::Written || result == chronalt::TeamFileMerge::Unchanged;
  const std::string format =
      chronalt::Tr(ok ? "Synced %s" : "Cannot write the team file (%s) - is the folder available?");
  // The translated format keeps its one %s; it is filled by hand so a stray conversion can never read memory.
  std::string status = format;
  const size_t at = status.find("%s");
  if (at != std::string::npos) status.replace(at, 2, chronalt::FormatClockTime(chronalt::WallSeconds()));
  teamStatus = chronalt::CutUtf8(status, 255);
}
