#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>

#include "AlbumState.h"
#include "AlbumWorkbook.h"
#include "Clock.h"
#include "CText.h"
#include "Files.h"
#include "ReportData.h"
#include "Translations.h"
#include "WorkLog.h"

namespace chronalt {

namespace {

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

std::atomic<AlbumState::ThreadStarter> gThreadStarter{&StartThread};

const char* const kFolderMissing = "Album folder not found - is it available?";

}  // namespace

void AlbumState::SetThreadStarter(ThreadStarter starter) { gThreadStarter.store(starter ? starter : &StartThread); }

AlbumState::~AlbumState() { JoinWorker(); }

void AlbumState::JoinWorker()
{
  std::thread running;
  {
    std::lock_guard guard(albumLock);
    running = std::move(worker);
  }
  if (running.joinable()) running.join();
}

bool AlbumState::IsLinked() const
{
  std::lock_guard guard(albumLock);
  return !tablePath.empty();
}

AlbumRow AlbumState::MakeSongRow(const SongData& data) const
{
  AlbumRow row;
  row.key = songKey;
  row.song = !songName.empty() ? songName : !data.projectName.empty() ? data.projectName : std::string(Tr("(no name)"));
  row.secondsBeforeLog = data.carriedSeconds;
  row.budgetSeconds = data.budgetSeconds;
  row.logText = data.logText;
  return row;
}

void AlbumState::ScheduleWrite(double now, const SongData& data)
{
  std::unique_lock guard(albumLock);
  if (tablePath.empty() || busy) return;
  // A job that is not busy has ended; its thread only needs reaping.
  if (worker.joinable()) worker.join();
  if (retryPending) {
    retryPending = false;
    rewriteDueAt = now + 30.0;
  }
  AlbumRow candidate = MakeSongRow(data);
  if (!ownRowValid || !AlbumRow::SameContent(candidate, ownRow)) {
    const AlbumRow* stored = nullptr;
    for (const AlbumRow& r : rows.rows)
      if (r.key == songKey) {
        stored = &r;
        break;
      }
    if (ownRowValid || forceWrite || !stored || !AlbumRow::SameContent(*stored, candidate)) {
      candidate.changedAt = WallSeconds();
      ownRow = std::move(candidate);
      if (forceWrite) rewriteDueAt = now;
      else if (rewriteDueAt < 0.0) rewriteDueAt = std::max(lastWriteAt + 30.0, now + 2.5);
    } else {
      ownRow = *stored;
    }
    ownRowValid = true;
    forceWrite = false;
  }
  bool write;
  if (rewriteDueAt >= 0.0 && now >= rewriteDueAt) {
    rewriteDueAt = -1.0;
    lastWriteAt = now;
    write = true;
  } else if (now - lastRefreshAt > 10.0) {
    write = false;
  } else {
    return;
  }
  lastRefreshAt = now;
  auto job = std::make_unique<AlbumSyncJob>();
  job->state = this;
  job->tablePath = tablePath;
  job->ownRow = ownRow;
  job->rows = rows;
  job->dateFormat = data.dateFormat;
  job->write = write;
  busy = true;
  try {
    worker = gThreadStarter.load()([job = std::shared_ptr<AlbumSyncJob>(std::move(job))] { job->Run(); });
  } catch (...) {
    // No thread: the next tick tries again; a rewrite that was due stays due.
    busy = false;
    if (write) rewriteDueAt = now;
  }
}

void AlbumState::Unlink()
{
  std::lock_guard guard(albumLock);
  tablePath.clear();
  statusText.clear();
  rows.rows.clear();
  ownRowValid = false;
  rewriteDueAt = -1.0;
}

void AlbumSyncJob::Run()
{
  AlbumTable merged = rows;
  AlbumTable fromFile;
  const bool readOk = ReadAlbumSidecar(tablePath, fromFile);
  MergeAlbumRows(merged, fromFile);
  std::string status;
  bool retry = false;
  if (write) {
    AlbumTable::Upsert(merged, ownRow);
    status = WriteAlbumFiles(tablePath, merged, dateFormat, retry);
  }
  std::lock_guard guard(state->albumLock);
  if (state->tablePath == tablePath) {
    MergeAlbumRows(state->rows, merged);
    if (write) {
      state->statusText = status;
      state->retryPending = retry;
    } else if (!readOk && state->statusText.empty()) {
      state->statusText = Tr(kFolderMissing);
    }
  }
  state->busy = false;
}

bool FolderOfPathExists(const std::string& path)
{
  const size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return false;
  struct stat st {};
  return ::stat(path.substr(0, cut + 1).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WriteAlbumFiles(const std::string& tablePath, const AlbumTable& rows, int dateFormat, bool& retry)
{
  retry = false;
  if (!FolderOfPathExists(tablePath)) return Tr(kFolderMissing);
  // The sidecar is hidden by its leading dot alone; there is no attribute to clear or set.
  const bool sidecarOk = WriteFileAtomic(AlbumSidecarPath(tablePath), FormatAlbumSidecar(rows));
  const std::string bytes = BuildAlbumWorkbook(FileStem(tablePath), rows, WallSeconds(), dateFormat);
  const bool tableOk = WriteFileAtomic(tablePath, bytes);
  if (sidecarOk && tableOk) {
    std::string text = Tr("Saved %s");
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, FormatReportClock(WallSeconds()));
    return CutUtf8(text, 127);
  }
  retry = true;
  return sidecarOk ? Tr("Table open in Excel? Trying again shortly.") : Tr("Could not save the album - trying again shortly.");
}

int AlbumState::Join(const std::string& path, bool create, double now)
{
  AlbumTable read;
  const bool readOk = ReadAlbumSidecar(path, read);
  if (create) {
    if (!FolderOfPathExists(path)) return kCannotCreate;
    // A workbook someone else made is never replaced by ours.
    if (!readOk && IsRegularFile(path)) return kNotOurTable;
  } else if (!readOk) {
    return IsRegularFile(path) ? kNotOurTable : kNotFound;
  }
  std::lock_guard guard(albumLock);
  if (path != tablePath) {
    rows.rows.clear();
    statusText.clear();
  }
  tablePath = path;
  if (songKey.empty()) songKey = MakeRandomId();
  MergeAlbumRows(rows, read);
  ownRowValid = false;
  forceWrite = true;
  rewriteDueAt = now;
  return kJoined;
}

}  // namespace chronalt
