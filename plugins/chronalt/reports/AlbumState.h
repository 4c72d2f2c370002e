#pragma once
// One instance's album: the table it is linked to, its song's key and row, the rows as last seen, and the timing
// of the short-lived worker that keeps the shared album files current. Lock order: the plug-in's state lock before
// albumLock, never the reverse; no file is read or written while albumLock is held.
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "AlbumRows.h"
#include "platform/OpenedFolder.h"

namespace chronalt {

// What the idle tick hands over once a second, copied under the plug-in's state lock.
struct SongData {
  std::string projectName;
  std::string logText;
  double carriedSeconds = 0.0;
  double budgetSeconds = 0.0;
  int dateFormat = 0;
};

class AlbumState {
public:
  // Join results.
  enum JoinCode { kJoined = 0, kNotOurTable = 1, kNotFound = 2, kCannotCreate = 3 };

  AlbumState() = default;
  // Waits for a running job: a job never outlives the state it reports into.
  ~AlbumState();
  AlbumState(const AlbumState&) = delete;
  AlbumState& operator=(const AlbumState&) = delete;

  bool IsLinked() const;
  // The idle tick's hand-over: rebuilds the own row, schedules a rewrite after a change and starts at most one job
  // (a rewrite when due, else a refresh every 10 s). now is steady-clock seconds.
  void ScheduleWrite(double now, const SongData& data);
  // Links to the table at path (creating it when create is set); files are read before albumLock is taken.
  int Join(const std::string& path, bool create, double now);
  // Forgets the table and the own row; the key and song name stay.
  void Unlink();
  // Waits until the running job, if any, has ended.
  void JoinWorker();

  // Starts a worker thread; tests put in one that fails.
  using ThreadStarter = std::thread (*)(std::function<void()> body);
  static void SetThreadStarter(ThreadStarter starter);

  mutable std::mutex albumLock;
  // Guarded by albumLock.
  std::string tablePath;  // empty: not linked
  // The user chose tablePath in this instance's dialog; a table from a saved project is only ever written over.
  bool tableChosen = false;
  std::string songKey;
  std::string songName;
  std::string statusText;  // translated
  bool tableRefused = false;  // the last job left the files alone: not found, or not ours
  AlbumTable rows;
  AlbumRow ownRow;
  bool ownRowValid = false;
  bool forceWrite = false;
  bool retryPending = false;
  double rewriteDueAt = -1.0;
  double lastWriteAt = -1e9;
  double lastRefreshAt = -1e9;
  bool busy = false;
  std::thread worker;

  // Under albumLock.
  AlbumRow MakeSongRow(const SongData& data) const;
};

// The job a worker runs on its own copies; it reaches back into the state once, under albumLock, at its end.
struct AlbumSyncJob {
  AlbumState* state = nullptr;
  std::string tablePath;
  bool chosen = false;  // tableChosen when the job was made
  AlbumRow ownRow;
  AlbumTable rows;
  int dateFormat = 0;
  bool write = false;

  void Run();
};

// Where a job writes an album's files, and whether it may. The table's folder is opened once and the sidecar beside
// the table is named in it; a link at either name is resolved once to its target's folder and name. The reads went
// and the writes go there, so a folder link re-pointed after the check, or a link planted at a name, leads them
// nowhere else.
struct AlbumFiles {
  enum Verdict { kWritable, kNotFound, kNotOurs } verdict = kNotFound;
  // Not open when the table's folder could not be opened, or (each) for a link that leads nowhere.
  kv::platform::ResolvedFile table, sidecar;
  bool sidecarRead = false;  // the sidecar read as ours, its rows in rows
  AlbumTable rows;
};
// A table the user chose in this instance's dialog is made or replaced; one from a saved project only when it is
// there already, an .xlsx file with our sidecar beside it. A link at the table or the sidecar is followed only to a
// file of ours (the table's own sidecar beside it), chosen or not.
AlbumFiles CheckAlbumFiles(const std::string& tablePath, bool chosen);
// Writes the sidecar, then the table, where files says; returns the translated status text and sets retry after a
// failed write. Files that may not be written are left alone, with a status that says why.
std::string WriteAlbumFiles(const std::string& tablePath, const AlbumFiles& files, const AlbumTable& rows, int dateFormat,
                            bool& retry);
// Ends in ".xlsx", in any case.
bool IsXlsxName(const std::string& path);
bool FolderOfPathExists(const std::string& path);
bool IsRegularFile(const std::string& path);

namespace AlbumLink {
// The ALBUMLINK text stored as the last string of the plug-in state; empty for a song without path and key.
std::string Serialize(const AlbumState& album);
// Resets the album part of the state and reads a stored link; any other text leaves the song unlinked.
void Parse(AlbumState& album, const std::string& text);
}  // namespace AlbumLink

// Remembers the last album table in the settings folder's album.txt; failures are ignored.
void WriteAlbumLinkFile(const std::string& settingsFolder, const std::string& tablePath);

}  // namespace chronalt
