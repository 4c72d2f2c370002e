#pragma once
// The working-time tracker. Audio passes through unchanged; the audio thread only stamps activity into the
// process-wide registry. On the idle tick the first instance of the process counts time into the project's work
// log, polls the project name from the host window, syncs the team file and refreshes the editor's display. All
// of it is saved inside the host's project through the state chunk.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "AlbumState.h"
#include "DisplayState.h"
#include "LogoImage.h"
#include "ReportData.h"
#include "Params.h"
#include "TeamFile.h"
#include "WorkLog.h"
#include "kit/core/Plugin.h"

class Chronalt : public iplug::Plugin {
public:
  static constexpr int kEditorWidth = 840, kEditorHeight = 468;
  static constexpr int kCompactWidth = 330, kCompactHeight = 96;
  static constexpr const char* kVersionText = "v1.3.0";

  explicit Chronalt(const iplug::InstanceInfo& info);
  ~Chronalt() override;

  static iplug::Config MakeConfig();

  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnIdle() override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  struct CountSources {
    bool transport = false;
    bool audio = false;
    double idleSeconds = 60.0;
  };
  CountSources GetCountSources() const;
  double GetBudgetSeconds() const;
  // Parameter values as the rules read them.
  double ParamValue(int index) const { return GetParam(index)->Value(); }
  bool ParamOn(int index) const { return ParamValue(index) >= 0.5; }
  int ParamInt(int index) const { return int(ParamValue(index)); }

  // ---- Operations the editor calls (editor thread) ------------------------------------------------------------
  void AddEntry();
  // field: 1 person, 2 start ("H:MM" local), 3 end, 5 comment.
  void EditEntry(const std::string& id, int field, const std::string& text);
  void ToggleDeleted(const std::string& id);
  void ResetProjectTime();
  void SetUserName(const std::string& text);
  // The team file chooser's completions; an empty path (cancelled dialog) does nothing.
  void CreateTeamFile(const std::string& path);
  void JoinTeamFile(const std::string& path);
  void UnlinkTeam();
  void SetLanguage(int choice);
  // A name typed into the project name field (trimmed): kept until "Project name from DAW" is switched off and on;
  // an empty one hands the name back to the host window at the next poll.
  void SetCustomProjectName(const std::string& name);
  void ShowStatus(const char* message);
  void SetShowEarnings(bool on) { showEarnings.store(on); }

  // ---- Reports, logo and album (editor thread; the editor opens the dialogs) --------------------------------------
  // Report kinds: 0 PDF, 1 CSV, 2 Excel, 3 Numbers (the same workbook as Excel).
  static const char* ExportExtension(int kind);
  // The work report as of now, taken under the state lock, with the current logo.
  chronalt::ExportRequest MakeExportRequest() const;
  // "Chronalt - <project> - <date>.<extension>" without characters file names may not hold.
  std::string ExportFileName(int kind) const;
  // The text report (kind 0) or the tab table on the clipboard; shows the outcome.
  void CopyReport(int kind);
  // Writes the report taken when the dialog opened; the extension is added when the path lacks it.
  void WriteExport(int kind, const chronalt::ExportRequest& request, std::string path);
  // The album's CSV text with this song's newest row, and its proposed file name; false without an album.
  bool MakeAlbumCsv(std::string& text, std::string& fileName);
  void WriteAlbumCsv(const std::string& text, std::string path);
  // An unreadable file keeps the previous logo.
  void SetLogoFromFile(const std::string& path);
  void RemoveLogo();
  chronalt::LogoImage Logo() const;
  // Joins or creates the album table at path and shows the outcome; the join code of chronalt::AlbumState.
  int JoinAlbum(const std::string& path, bool create);
  void JoinLastAlbum();
  void UnlinkAlbum();
  void SetAlbumSongName(const std::string& text);
  // Opens the linked table with the desktop's handler; only an existing regular .xlsx file is handed over.
  bool OpenAlbumTable();

  // ---- Snapshots for the editor ---------------------------------------------------------------------------------
  // Refreshed on every counting tick.
  const chronalt::DisplayState& Display() const { return display; }
  // Copies under the state lock.
  chronalt::WorkLog CopyWorkLog() const;
  // Copies the log into `into` only when it changed since the copy made at `revision`, which then moves on.
  bool CopyWorkLogIfChanged(uint64_t& revision, chronalt::WorkLog& into) const;
  std::string ProjectName() const;
  std::string UserName() const;
  std::string TeamFilePath() const;
  std::string TeamStatus() const;
  // The last sync (or create) of the linked team file did not reach the file.
  bool TeamSyncFailed() const;
  std::string LogoPath() const;
  double CarriedSeconds() const;
  double SessionSeconds() const;
  const std::string& InstanceId() const { return instanceId; }
  const char* StatusText() const { return statusText; }
  bool ShowEarnings() const { return showEarnings.load(); }
  bool CustomName() const { return customName.load(); }
  const std::string& LastAlbumFolder() const { return lastAlbumFolder; }
  chronalt::AlbumState& Album() { return album; }

  // ---- View state: lives in the instance so it survives closing the editor (editor thread) -----------------------
  bool overlayOpen = false;
  bool compact = false;
  int32_t overlayPage = 0;  // 0 settings, 1 work log, 2 team, 3 album
  bool languageListOpen = false;
  // Editor scale to apply on the next idle tick, 0 for none; set by a state load from any thread.
  std::atomic<float> pendingScale{0.0f};
  // Set by the editor's layout while an editor is open: applies the view state to it (Chronalt::ApplyView) and
  // takes the refreshed display record after each counting tick.
  std::function<void()> applyView;
  std::function<void(int engineState, bool isCounter)> displayUpdated;
  // Resizes the open editor to the view's size at a stored scale.
  std::function<void(float scale)> applyScale;
  void ApplyView()
  {
    if (applyView) applyView();
  }

  // Engine states of a tick.
  enum EngineState { kNotRunning = 0, kWaiting = 1, kCounting = 2 };

private:
  void DeclareParams();
  void PollProjectName(double now);
  // Team-file work (sync, create, join) runs on a worker thread, one job at a time, without the state lock; the
  // tick starts jobs and applies their results.
  struct TeamJob {
    enum Kind { Sync, Create, Join } kind = Sync;
    std::string path;
    chronalt::WorkLog log;       // a copy of this instance's log
    chronalt::WorkLog fromFile;  // what the file held, merged into the live log afterwards
    std::string projectName;     // this instance's name in; for a join, the file's name out
    uint64_t logRevision = 0;    // of the log when the job was made
    // A sync while neither the log nor the name changed since the file was last known to hold them: the file is
    // only stamped, and read again (by a sync with the log) only when its stamp moved.
    bool checkOnly = false;
    bool fileUnchanged = false;
    bool mayCreate = false;  // the user chose the path here: a missing or empty file there may be written
    const std::atomic<bool>* stop = nullptr;  // the instance is going: a lock held by another writer is not waited for
    chronalt::FileStamp stamp;   // the file as last known in; the file holding the merged log out
    chronalt::TeamFileMerge outcome = chronalt::TeamFileMerge::Failed;
    void Run();
  };
  void RequestTeamJob(std::unique_ptr<TeamJob> job);
  void StartTeamJobLocked(std::unique_ptr<TeamJob> job);
  bool TakeTeamResult();
  void ApplyTeamResult(TeamJob& job);
  void SyncTeam(double now);
  void SyncAlbum(double now);
  void UpdateDisplay(int engineState, bool isCounter, const CountSources& sources);
  void CloseSegmentAt(double time);
  double LiveSeconds(double now) const;

  mutable std::mutex stateLock;
  // Guarded by stateLock.
  bool lastRunning = true;
  bool segmentOpen = false;
  double closedSeconds = 0.0;
  double segmentStart = 0.0;
  double segmentLastActive = 0.0;
  // Activity before this moment never opens a segment: set when the instance starts, at every tick that does not
  // count (another instance counts, or the timer is paused) and where a segment closes.
  double countFrom = 0.0;
  double lastReportedSeconds = 0.0;
  chronalt::WorkLog workLog;
  double carriedSeconds = 0.0;
  double sessionSeconds = 0.0;
  std::string projectName;
  std::string userName;
  std::string teamFilePath;
  // The user chose teamFilePath in this instance's dialog; a path from a saved project only ever names a team file.
  bool teamFileChosen = false;
  std::string teamStatus;
  bool teamSyncFailed = false;
  // Counts every change of workLog, so a sync can tell that the team file already holds it.
  uint64_t logRevision = 0;
  // The team file as it was when it last held this log and name.
  struct TeamFileHeld {
    bool valid = false;
    std::string path, projectName;
    uint64_t logRevision = 0;
    chronalt::FileStamp stamp;
  } teamFileHeld;
  std::string logoPath;
  chronalt::LogoImage logo;

  chronalt::AlbumState album;
  std::string lastAlbumFolder;
  std::atomic<double> albumLastSync{-1.0};
  std::atomic<bool> showEarnings{false};
  std::atomic<bool> customName{false};
  bool nameFromHostWasOn = true;
  double lastTick = -1.0;
  double lastNamePoll = -1.0;
  double lastTeamSync = -1.0;
  std::atomic<bool> teamSyncDue{false};
  std::mutex teamJobLock;  // guards the job fields below; never held together with another lock
  std::unique_ptr<TeamJob> teamJob;     // the running or finished job
  std::unique_ptr<TeamJob> teamQueued;  // a create or join chosen while a job ran
  std::thread teamWorker;
  std::atomic<bool> teamJobDone{false};
  std::atomic<bool> teamStop{false};  // set as the instance goes
  const char* statusText = nullptr;
  double statusUntil = 0.0;
  std::string instanceId;
  chronalt::DisplayState display;
};
