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

#include "PresetText.h"

namespace kelvara {

class CompareEngine {
public:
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
};

}  // namespace kelvara
