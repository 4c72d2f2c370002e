// Linking, unlinking and syncing the project's team file.
#include <pthread.h>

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

void Chronalt::TeamJob::Run()
{
  if (kind == Join) {
    std::string text;
    outcome = chronalt::ReadTeamFile(path, text);
    projectName = outcome == chronalt::TeamFileMerge::Unchanged ? chronalt::TeamFileProjectName(text) : std::string();
    return;
  }
  if (checkOnly) {
    fileUnchanged = chronalt::TeamFileUnchanged(path, stamp);
    outcome = chronalt::TeamFileMerge::Unchanged;
    return;
  }
  chronalt::TeamMergeOptions options;
  options.mayCreate = mayCreate;
  options.fileEntries = &fromFile;
  options.holds = &stamp;
  options.stop = stop;
  outcome = chronalt::MergeTeamFile(path, log, projectName, options);
}

namespace {

bool Merged(chronalt::TeamFileMerge outcome)
{
  return outcome == chronalt::TeamFileMerge::Written || outcome == chronalt::TeamFileMerge::Unchanged;
}

// The team page's status line, translated now, with the time of the attempt.
const char* SyncStatusFormat(chronalt::TeamFileMerge outcome)
{
  using chronalt::TeamFileMerge;
  switch (outcome) {
    case TeamFileMerge::Written:
    case TeamFileMerge::Unchanged: return "Synced %s";
    case TeamFileMerge::Failed: return "Cannot write the team file (%s) - is the folder available?";
    case TeamFileMerge::Foreign:
    case TeamFileMerge::NotRegular: return "Not a team file (%s) - it was left as it is.";
    case TeamFileMerge::TooLarge: return "The team file is too large (%s) - it was left as it is.";
    case TeamFileMerge::Unreadable: return "Cannot read the team file (%s) - it was left as it is.";
    case TeamFileMerge::Busy: return "The team file is busy (%s) - trying again shortly.";
    case TeamFileMerge::NotFound: return "Team file not found (%s) - nothing was written.";
  }
  return "";
}

}  // namespace

void Chronalt::CreateTeamFile(const std::string& chosen)
{
  if (chosen.empty()) return;
  auto job = std::make_unique<TeamJob>();
  job->kind = TeamJob::Create;
  job->path = EndsWith(chosen, ".chronalt") ? chosen : chosen + ".chronalt";
  job->mayCreate = true;
  {
    std::lock_guard lock(stateLock);
    job->log = workLog;
    job->projectName = projectName;
  }
  RequestTeamJob(std::move(job));
}

void Chronalt::JoinTeamFile(const std::string& path)
{
  if (path.empty()) return;
  auto job = std::make_unique<TeamJob>();
  job->kind = TeamJob::Join;
  job->path = path;
  RequestTeamJob(std::move(job));
}

void Chronalt::UnlinkTeam()
{
  {
    std::lock_guard lock(stateLock);
    teamFilePath.clear();
    teamFileChosen = false;
    teamStatus.clear();
    teamSyncFailed = false;
    teamFileHeld.valid = false;
  }
  ShowStatus("UNLINKED - THE LOG STAYS AS IT IS");
}

void Chronalt::RequestTeamJob(std::unique_ptr<TeamJob> job)
{
  std::lock_guard lock(teamJobLock);
  if (!teamJob) StartTeamJobLocked(std::move(job));
  else if (job->kind != TeamJob::Sync) teamQueued = std::move(job);  // the newest choice wins
  else teamSyncDue.store(true);
}

void Chronalt::StartTeamJobLocked(std::unique_ptr<TeamJob> job)
{
  if (teamWorker.joinable()) teamWorker.join();
  teamJobDone.store(false);
  teamJob = std::move(job);
  TeamJob* running = teamJob.get();
  running->stop = &teamStop;
  teamWorker = std::thread([this, running] {
    pthread_setname_np(pthread_self(), "KVChronaltTeam");
    running->Run();
    teamJobDone.store(true, std::memory_order_release);
  });
}

// Takes a finished job (starting a queued one) and applies it; false while none has finished.
bool Chronalt::TakeTeamResult()
{
  std::unique_ptr<TeamJob> finished;
  {
    std::lock_guard lock(teamJobLock);
    if (!teamJob || !teamJobDone.load(std::memory_order_acquire)) return false;
    teamWorker.join();
    finished = std::move(teamJob);
    if (teamQueued) StartTeamJobLocked(std::move(teamQueued));
  }
  ApplyTeamResult(*finished);
  return true;
}

void Chronalt::ApplyTeamResult(TeamJob& job)
{
  using chronalt::TeamFileMerge;
  const bool merged = Merged(job.outcome);
  switch (job.kind) {
    case TeamJob::Create: {
      // A write that failed keeps the link, so the next sync retries; anything that was there is never taken over.
      const bool link = merged || job.outcome == TeamFileMerge::Failed || job.outcome == TeamFileMerge::Busy;
      if (link) {
        std::lock_guard lock(stateLock);
        teamFilePath = job.path;
        teamFileChosen = true;
        teamSyncFailed = !merged;
        teamFileHeld.valid = false;
        if (merged && workLog.MergeFrom(job.fromFile)) ++logRevision;
      }
      ShowStatus(merged ? "TEAM FILE CREATED" : "COULD NOT CREATE THE FILE");
      if (link) teamSyncDue.store(true);
      return;
    }
    case TeamJob::Join:
      if (job.outcome != TeamFileMerge::Unchanged) {
        ShowStatus(job.outcome == TeamFileMerge::TooLarge ? "THE TEAM FILE IS TOO LARGE" : "THIS IS NOT A CHRONALT TEAM FILE");
        return;
      }
      {
        std::lock_guard lock(stateLock);
        teamFilePath = job.path;
        teamFileChosen = true;
        teamSyncFailed = false;
        teamFileHeld.valid = false;
        if (projectName.empty()) projectName = job.projectName;
      }
      ShowStatus("JOINED THE TEAM FILE");
      teamSyncDue.store(true);
      return;
    case TeamJob::Sync: {
      // The translated format keeps its one %s; it is filled by hand so a stray conversion can never read memory.
      std::string status = chronalt::Tr(SyncStatusFormat(job.outcome));
      const size_t at = status.find("%s");
      if (at != std::string::npos) status.replace(at, 2, chronalt::FormatClockTime(chronalt::WallSeconds()));
      std::lock_guard lock(stateLock);
      if (teamFilePath != job.path) return;  // unlinked or relinked meanwhile
      if (job.checkOnly && !job.fileUnchanged) {
        // Someone else wrote the file: it is read and merged with the log at the next tick.
        teamFileHeld.valid = false;
        teamSyncDue.store(true);
        return;
      }
      // Nothing changed the log or the name while the job ran: the file holds them, until its stamp moves.
      const bool current = logRevision == job.logRevision && projectName == job.projectName;
      // The file's entries, as a sync under the lock would have merged them; time counted meanwhile is newer.
      if (merged && !job.checkOnly && workLog.MergeFrom(job.fromFile)) ++logRevision;
      teamFileHeld.valid = merged && current;
      if (teamFileHeld.valid) {
        teamFileHeld.path = job.path;
        teamFileHeld.projectName = job.projectName;
        teamFileHeld.logRevision = logRevision;
        teamFileHeld.stamp = job.stamp;
      }
      teamStatus = chronalt::CutUtf8(status, 255);
      teamSyncFailed = !merged;
      return;
    }
  }
}

void Chronalt::SyncTeam(double now)
{
  TakeTeamResult();
  std::string path;
  {
    std::lock_guard lock(stateLock);
    path = teamFilePath;
  }
  if (path.empty()) return;
  if (!teamSyncDue.load() && now - lastTeamSync < 5.0) return;
  {
    std::lock_guard lock(teamJobLock);
    if (teamJob) return;  // due again once the running job is done
  }
  auto job = std::make_unique<TeamJob>();
  teamSyncDue.store(false);
  lastTeamSync = now;
  job->path = path;
  {
    std::lock_guard lock(stateLock);
    job->projectName = projectName;
    job->logRevision = logRevision;
    const TeamFileHeld& held = teamFileHeld;
    job->checkOnly = held.valid && held.path == path && held.logRevision == logRevision && held.projectName == projectName;
    job->mayCreate = teamFileChosen && teamFilePath == path;
    // The log is copied only for a sync that may read and write the file.
    if (job->checkOnly) job->stamp = held.stamp;
    else job->log = workLog;
  }
  RequestTeamJob(std::move(job));
}
