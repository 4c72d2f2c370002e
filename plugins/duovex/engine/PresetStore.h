#pragma once
// Presets, banks and the host's state text around the compare engine. User-interface thread only.
#include <filesystem>
#include <string>
#include <vector>

#include "CompareEngine.h"
#include "PresetText.h"
#include "Settings.h"

namespace kelvara {

std::vector<Bank> DefaultBanks();
PresetState CaptureEngineState(const CompareEngine& engine);
void ApplyStateToEngine(CompareEngine& engine, const PresetState& state);
// A preset lists files, offsets, trims and banks: a bigger file is no preset.
inline constexpr size_t kMaxPresetBytes = 16 * 1024 * 1024;
// False for anything but a regular file of at most kMaxPresetBytes holding a preset text.
bool ReadPresetFile(const std::filesystem::path& path, PresetState& state);
// Parent folders created; the text goes to a temporary file that then replaces the target, so a failed write
// never leaves half a preset.
bool WritePresetFile(const std::filesystem::path& path, const PresetState& state);

// A listed preset or filter preset: its file, the subfolder it sits in (empty at the top) and its name.
struct PresetListEntry {
  std::filesystem::path path;
  std::string folder;
  std::string name;
};

class PresetStore {
public:
  static constexpr int kMaxBanks = 8;

  explicit PresetStore(CompareEngine& engine) : mEngine(engine) {}

  // The per-user settings and the file they are written back to; the plug-in hands over what it read at start.
  void UseSettings(Settings settings, std::filesystem::path file)
  {
    mSettings = std::move(settings);
    mSettingsFile = std::move(file);
  }
  const Settings& GetSettings() const { return mSettings; }
  // Each writes the settings file (a failure keeps the value for this run).
  void SetTheme(int32_t theme);
  void SetPresetFolder(const std::filesystem::path& folder);
  // Records the default preset (empty: none) and writes the settings file. A path with a line break is refused.
  void SetDefaultPreset(const std::filesystem::path& path);
  // The current preset may be written over only when the user loaded or saved it here; one named by a restored
  // state is shown and kept in the state, never written to.
  bool CanSaveToCurrentPreset() const { return !mCurrentPreset.empty() && mCurrentPresetChosen; }
  bool SaveToCurrentPreset();
  // Saves to the current preset when it may be written, else to "Mein Default.dvpreset" in the preset folder, and
  // makes that the default.
  bool SaveAsMyDefault();
  // The default preset once at start: true when one was set, exists and was loaded.
  bool LoadDefaultPreset();

  PresetState BuildState() const;
  void ApplyState(const PresetState& state);
  bool LoadPreset(const std::filesystem::path& path);
  bool SavePresetAs(std::filesystem::path path);
  std::string StateText() const;
  bool ApplyStateText(const std::string& text);
  std::string CurrentPresetName() const;

  int AddBank(const std::string& name);
  void SelectBank(int index);
  void StashCurrentList();
  void RenameBank(int index, const std::string& text);
  void RemoveBank(int index);

  // The presets of a folder tree (links to folders not followed), top level first, each folder in natural order.
  static std::vector<PresetListEntry> ListPresets(const std::filesystem::path& folder);

  // Filter presets: the listening filter's settings alone, in "Filter" inside the preset folder.
  std::filesystem::path FilterFolder() const { return mSettings.presetDir / "Filter"; }
  std::vector<PresetListEntry> ListFilterPresets() const;
  bool LoadFilterPreset(const std::filesystem::path& path);
  bool SaveFilterPreset(const std::string& name);
  // A failure is ignored.
  void DeleteFilterPreset(const std::filesystem::path& path);

  const std::vector<Bank>& Banks() const { return mBanks; }
  int ActiveBank() const { return mActiveBank; }
  const std::filesystem::path& CurrentPreset() const { return mCurrentPreset; }
  std::string& PendingSelection() { return mPendingSelection; }

private:
  CompareEngine& mEngine;
  Settings mSettings;
  std::filesystem::path mSettingsFile;
  std::filesystem::path mCurrentPreset;
  bool mCurrentPresetChosen = false;  // by the user's own load or save, not by a restored state
  std::string mPendingSelection;
  std::vector<Bank> mBanks = DefaultBanks();
  int mActiveBank = -1;
  std::string mParkedFolder;
  std::vector<std::string> mParkedFiles;
};

}  // namespace kelvara
