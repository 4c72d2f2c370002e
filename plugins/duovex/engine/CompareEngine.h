#pragma once
// The user-interface side of the comparison: reference, version folder and files, manual offsets, trims, cues,
// matching switches and the listening filter. Presets and the host state are captured from and applied to it.
// File preparation, rows and the audio hand-over join it as they are built.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CommandQueue.h"
#include "PresetText.h"

namespace kelvara {

class CompareEngine {
public:
  explicit CompareEngine(Player& player) : commands(player) {}

  static constexpr double kMaxTrimDb = 12.0;
  // Tenths of a dB (halves away from zero) within +-12 dB; a non-finite value gives 0.
  static double RoundTrim(double db);

  void SetTrim(bool sideB, double db) { (sideB ? trimB : trimA) = RoundTrim(db); }
  void SetReference(const std::filesystem::path& path) { referencePath = path; }
  // False unless the path names an existing directory.
  bool SetVersionFolder(const std::filesystem::path& path);
  // False for a missing or non-regular file; a file already listed is not added twice.
  bool AddFile(const std::filesystem::path& path);
  void ClearVersions();
  void SetListeningFilter(const ListeningFilterSettings& settings) { filter = settings; }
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
};

}  // namespace kelvara
