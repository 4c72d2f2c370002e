#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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

std::thread StartThread(std::function<void()> body)
{
  return std::thread([body = std::move(body)] {
    pthread_setname_np(pthread_self(), "KVChronaltAlbum");
    body();
  });
}

std::atomic<AlbumState::ThreadStarter> gThreadStarter{&StartThread};

const char* const kFolderMissing = "Album folder not found - is it available?";

// Why files that may not be written were left alone.
std::string Refusal(const std::string& tablePath, const AlbumFiles& files)
{
  if (files.verdict == AlbumFiles::kNotOurs) return Tr("This table was not made by Chronalt - it was left as it is.");
  return Tr(FolderOfPathExists(tablePath) ? "Album table not found - nothing was written." : kFolderMissing);
}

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
  job->chosen = tableChosen;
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
  tableChosen = false;
  statusText.clear();
  tableRefused = false;
  rows.rows.clear();
  ownRowValid = false;
  rewriteDueAt = -1.0;
}

void AlbumSyncJob::Run()
{
  const AlbumFiles files = CheckAlbumFiles(tablePath, chosen);
  const bool writable = files.verdict == AlbumFiles::kWritable;
  AlbumTable merged = rows;
  // Files that may not be written bring nothing in either; the own row still shows on the page, as after a failed
  // write.
  if (writable) MergeAlbumRows(merged, files.rows);
  std::string status;
  bool retry = false;
  if (write) {
    AlbumTable::Upsert(merged, ownRow);
    status = WriteAlbumFiles(tablePath, files, merged, dateFormat, retry);
  } else if (!writable) {
    status = Refusal(tablePath, files);
  }
  std::lock_guard guard(state->albumLock);
  if (state->tablePath == tablePath) {
    MergeAlbumRows(state->rows, merged);
    if (write || !writable) state->statusText = status;
    state->tableRefused = !writable;
    if (write) state->retryPending = retry;
    else if (writable && !files.sidecarRead && state->statusText.empty()) state->statusText = Tr(kFolderMissing);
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

bool IsXlsxName(const std::string& path)
{
  if (path.size() < 5) return false;
  std::string extension = path.substr(path.size() - 5);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".xlsx";
}

AlbumFiles CheckAlbumFiles(const std::string& tablePath, bool chosen)
{
  using kv::platform::ResolveOutcome;
  AlbumFiles files;
  const size_t slash = tablePath.rfind('/');
  const std::string tableName = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
  // Opened once: the table, the sidecar beside it and every step on them work in this folder. A path without a
  // folder names none.
  const kv::platform::OpenedFolder folder = slash == std::string::npos ? kv::platform::OpenedFolder()
                                            : kv::platform::OpenedFolder::Open(slash == 0 ? std::string("/") : tablePath.substr(0, slash));
  if (!folder.IsOpen()) {
    files.verdict = chosen ? AlbumFiles::kWritable : AlbumFiles::kNotFound;  // the write then says the folder is missing
    return files;
  }
  // The sidecar's name comes from the table's name alone, so it stays in this folder.
  const std::string sidecarName = AlbumSidecarPath(tableName);
  const bool sidecarResolved = ResolveName(folder, sidecarName, files.sidecar) == ResolveOutcome::Resolved;
  // Read where it will be written: what it holds is what is replaced.
  files.sidecarRead = sidecarResolved && ReadAlbumSidecarAt(files.sidecar.folder, files.sidecar.name, files.rows);
  struct stat st {};
  const bool tableIsLink = folder.Stat(tableName, st) && S_ISLNK(st.st_mode);
  ResolveName(folder, tableName, files.table);  // left without a folder for a link that leads nowhere
  if ((!sidecarResolved || files.sidecar.throughLink) && !files.sidecarRead) {
    files.verdict = AlbumFiles::kNotOurs;  // a link to something that is no sidecar, or to nothing
    return files;
  }
  if (chosen && !tableIsLink) {
    files.verdict = AlbumFiles::kWritable;
    return files;
  }
  if (!files.table.folder.IsOpen() || !files.table.folder.Stat(files.table.name, st)) {
    files.verdict = AlbumFiles::kNotFound;
    return files;
  }
  AlbumTable besideTarget;
  const bool ours = S_ISREG(st.st_mode) && IsXlsxName(tableName) && IsXlsxName(files.table.name) && files.sidecarRead &&
                    (!tableIsLink ||
                     ReadAlbumSidecarAt(files.table.folder, AlbumSidecarPath(files.table.name), besideTarget));
  files.verdict = ours ? AlbumFiles::kWritable : AlbumFiles::kNotOurs;
  return files;
}

std::string WriteAlbumFiles(const std::string& tablePath, const AlbumFiles& files, const AlbumTable& rows, int dateFormat,
                            bool& retry)
{
  retry = false;
  if (files.verdict != AlbumFiles::kWritable) return Refusal(tablePath, files);
  if (!files.table.folder.IsOpen()) return Tr(kFolderMissing);
  // The sidecar is hidden by its leading dot alone; there is no attribute to clear or set.
  const bool sidecarOk = ReplaceFileAtomic(files.sidecar.folder, files.sidecar.name, FormatAlbumSidecar(rows));
  const std::string bytes = BuildAlbumWorkbook(FileStem(tablePath), rows, WallSeconds(), dateFormat);
  const bool tableOk = ReplaceFileAtomic(files.table.folder, files.table.name, bytes);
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
    tableRefused = false;
  }
  tablePath = path;
  tableChosen = true;
  if (songKey.empty()) songKey = MakeRandomId();
  MergeAlbumRows(rows, read);
  ownRowValid = false;
  forceWrite = true;
  rewriteDueAt = now;
  return kJoined;
}

}  // namespace chronalt
