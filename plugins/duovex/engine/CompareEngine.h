#pragma once
// The user-interface side of the comparison: reference, version folder and files, manual offsets, trims, cues,
// matching switches and the listening filter. Presets and the host state are captured from and applied to it.
// Every listed file is prepared on the engine worker; the results come back as rows with their loudness and
// alignment, and the selected row's samples, offset and gains go to the player.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnalysisWorker.h"
#include "CommandQueue.h"
#include "FilterDesign.h"
#include "PresetText.h"

namespace kelvara {

// One version file of the comparison.
struct SourceRow {
  std::filesystem::path path;
  int32_t status = 0;  // 0 waiting, 2 ready, 3 ready but alignment uncertain, 4 unusable
  std::optional<double> loudness;  // integrated LUFS when finite and above -70
  int32_t alignStatus = 0;
  double autoOffset = 0.0;
  double correlation = 0.0;
  double contrast = 0.0;
  int32_t agreeingThirds = 0;
};

class CompareEngine {
public:
  explicit CompareEngine(Player& player, EngineWorker::PrepareFunction prepare = PrepareFile)
      : commands(player), worker(sampleRate, std::move(prepare))
  {
  }

  static constexpr double kMaxTrimDb = 12.0;
  // Tenths of a dB (halves away from zero) within +-12 dB; a non-finite value gives 0.
  static double RoundTrim(double db);

  void SetTrim(bool sideB, double db) { (sideB ? trimB : trimA) = RoundTrim(db); }
  // Queues the file's preparation; every row waits for the new reference.
  void SetReference(const std::filesystem::path& path);
  // False unless the path names an existing directory.
  bool SetVersionFolder(const std::filesystem::path& path);
  // False for a missing, non-regular or non-audio file; a file already listed is not added twice.
  bool AddFile(const std::filesystem::path& path);
  void ClearVersions();
  // The folder's files, then the added ones, all prepared anew.
  void RebuildRows();
  void QueueVersionJobs();
  // Index of the row with this path, appended when there is none.
  size_t AddRow(const std::filesystem::path& path);
  bool IsReferencePath(size_t row) const;
  uint64_t PendingJobCount() const { return worker.PendingJobCount(); }
  // Applies the worker's current results; true when at least one was.
  bool PollReplies();
  void ApplyVersionResult(size_t row, const std::shared_ptr<const PreparedFile>& prepared);
  void RecheckAll();
  // Makes a ready row side B; force also takes a row whose alignment is uncertain.
  bool SelectSource(size_t row, bool force);
  double SourceOffset(size_t row) const;
  void SendOffset();
  const PreparedFile* SelectedFile() const;

  // Loudness matching: the unclamped gain that brings the version to the reference's loudness (0 when it cannot
  // be measured), and the lowering of both sides that keeps the matched version's true peak at -1 dBTP.
  double MatchDifferenceDb(const PreparedFile& version) const;
  double CommonLoweringDb() const;
  // The row's per-file trim, 0 for none.
  double FileTrimDb(size_t row) const;
  // Rounded and limited as SetTrim; 0 erases the file's trim. The selected row's gains are sent.
  void SetFileTrim(size_t row, double db);
  // A manual offset of the row, kept within kMaxOffsetSeconds (a value that is not finite is ignored); the selected
  // row's offset is sent.
  void SetSourceOffset(size_t row, double seconds);
  // Back to the automatic offset; the selected row is sent again, locked to the timeline.
  void ClearSourceOffset(size_t row);
  bool HasManualOffset(size_t row) const;
  // Stores the settings and hands the audio thread a kernel designed for them, or none when the filter is off.
  void SetListeningFilter(const ListeningFilterSettings& settings);
  // Releases the kernels the audio thread gave back.
  void CollectKernels();
  // The first row whose path, or else whose file name, is the name's.
  std::optional<size_t> RowNamed(const std::string& name) const;
  // Selects the version named by its full path or file name once it is listed; true when it was.
  bool SelectPendingName(std::string& pending);

  // A new processing rate: the player is given no side until the files are prepared again, so it never plays
  // samples of the old rate at the new one. Nothing happens for the rate and mode already taken.
  void SetSampleRate(double rate, bool live);

  // ---- Commands to the player (user-interface thread). A full queue drops the command. ----
  void SetPlaying(bool play);
  // Seconds at the processing rate, halves away from zero; a non-finite time gives 0, a huge one saturates.
  void PostSeek(double seconds);
  void PostSeekB(double seconds);
  void PostTimelineLock(bool locked);
  // Side B gets its gains sent first, so it is heard at the current ones.
  void SelectSide(int side);
  // The range is kept even when the command cannot be posted.
  void SetCueRange(bool loop, double startSeconds, double endSeconds);
  void SetMono(bool on);
  // SetGain for side A, then side B.
  void SendGains();
  double ReferenceGainDb() const;
  double SourceGainDb() const;
  int64_t SecondsToSamples(double seconds) const;

  std::array<double, 4> cues{-1.0, -1.0, -1.0, -1.0};
  std::filesystem::path referencePath;
  std::filesystem::path versionFolder;
  std::map<std::string, double> offsetMap;
  std::map<std::string, double> trimMap;  // never holds 0
  std::vector<std::filesystem::path> addedFiles;
  std::filesystem::path selectedPath;  // side B's file; empty for none
  bool matching = true;
  double trimA = 0.0;
  double trimB = 0.0;
  int32_t mode = 0;  // 0 revisions, 1 referencing
  bool liveInput = false;
  int32_t basis = 0;
  ListeningFilterSettings filter;
  double sampleRate = 48000.0;
  bool rateTaken = false;
  bool loop = false;
  double loopStart = 0.0;
  double loopEnd = 0.0;
  bool mono = false;
  CommandQueue commands;

  // Every kernel handed to the audio thread, kept alive until it comes back.
  std::map<const FirKernel*, std::shared_ptr<FirKernel>> kernels;
  std::vector<SourceRow> rows;
  std::shared_ptr<const PreparedFile> reference;
  std::string referenceError;
  std::vector<std::shared_ptr<const PreparedFile>> slots;  // one per row
  std::vector<std::string> rowErrors;                      // one per row
  int32_t selected = -1;
  uint64_t referenceGeneration = 0;
  uint64_t versionGeneration = 0;
  // The live mix's figures, copied by every UI tick.
  double liveIntegratedLufs = kNoLoudness;
  double liveSeconds = 0.0;
  double liveMaxShortTermLufs = kNoLoudness;
  double liveMaxMomentaryLufs = kNoLoudness;

  // Last: its thread starts once everything else exists and is joined before anything else goes.
  EngineWorker worker;
};

}  // namespace kelvara
