/*
 * Turns the engine's setup and the file banks into a preset state and back, and remembers which
 * preset file is current. Saving goes through BuildState and the formatter, to a file or to a
 * project's text; loading parses first and then goes through ApplyState, which sets banks and
 * engine together. The engine holds one list of versions at a time: the active bank's or, with
 * mActiveBank at -1, the user's own. While a bank is active, the own list waits in mParkedFolder
 * and mParkedFiles, so a change of mActiveBank must move the lists with it.
 */
#include "PresetStore.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "FolderListing.h"
#include "TextFileWrite.h"
#include "platform/RegularFile.h"

namespace kelvara {
namespace {

constexpr std::string_view kPresetExtension = ".dvpreset";

// Changes A to Z and no other byte, so the result does not depend on the locale and the bytes of
// UTF-8 letters stay whole.
std::string LowerAscii(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool IsRegularFile(const std::filesystem::path& path)
{
  // With an error code the query does not throw: a missing or unreachable file is simply not a
  // regular one.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::vector<Bank> DefaultBanks() { return {{"Bank A", {}}, {"Bank B", {}}, {"Bank C", {}}, {"Bank D", {}}}; }

PresetState CaptureEngineState(const CompareEngine& engine)
{
  PresetState s;
  s.referencePath = engine.referencePath.string();
  s.versionFolder = engine.versionFolder.string();
  s.selectedVersion = engine.selectedPath.string();
  for (const auto& f : engine.addedFiles) s.versionFiles.push_back(f.string());
  s.offsets = engine.offsetMap;
  s.fileTrims = engine.trimMap;
  s.cues = engine.cues;
  s.trimA = engine.trimA;
  s.trimB = engine.trimB;
  s.matching = engine.matching;
  s.basis = engine.basis;
  s.referencing = engine.mode == 1;
  s.hasFilter = true;
  s.filter = engine.filter;
  return s;
}

void ApplyStateToEngine(CompareEngine& engine, const PresetState& state)
{
  engine.matching = state.matching;
  engine.basis = state.basis;
  engine.SetTrim(false, state.trimA);
  engine.SetTrim(true, state.trimB);
  engine.trimMap.clear();
  for (const auto& [path, db] : state.fileTrims) {
    // The rounded value decides: a trim that rounds to zero gets no entry, so a missing entry and
    // a trim of zero mean the same.
    const double value = CompareEngine::RoundTrim(db);
    if (value != 0.0)
      engine.trimMap[path] = value;
    else
      engine.trimMap.erase(path);
  }
  engine.mode = state.referencing ? 1 : 0;
  engine.cues = state.cues;
  engine.SetListeningFilter(state.hasFilter ? state.filter : ListeningFilterSettings{});
  // NaN and infinities are skipped before the clamp, and finite values are clamped before they
  // enter the map.
  for (const auto& [path, seconds] : state.offsets)
    if (std::isfinite(seconds)) engine.offsetMap[path] = ClampOffsetSeconds(seconds);
  if (!state.referencePath.empty() && !engine.liveInput) engine.SetReference(state.referencePath);
  engine.ClearVersions();
  if (!state.versionFolder.empty()) engine.SetVersionFolder(state.versionFolder);
  for (const std::string& f : state.versionFiles) engine.AddFile(f);
  // Once, after every trim is in place: a gain per change could fill the player's queue and lose the last ones.
  engine.SendGains();
}

bool ReadPresetFile(const std::filesystem::path& path, PresetState& state)
{
  // Only a regular file of a sane size: a pipe or device would block the reader, and is not even opened.
  std::string text;
  if (!IsRegularFile(path) || kv::platform::ReadRegularFile(path.string(), text, kMaxPresetBytes) != kv::platform::ReadOutcome::Read)
    return false;
  return PresetState::Parse(text, state);
}

bool WritePresetFile(const std::filesystem::path& path, const PresetState& state)
{
  return WriteFileReplacing(path, PresetState::Format(state));
}

PresetState PresetStore::BuildState() const
{
  PresetState s = CaptureEngineState(mEngine);
  // A selection restored but not yet listed is still the user's choice.
  if (s.selectedVersion.empty()) s.selectedVersion = mPendingSelection;
  s.banks = mBanks;
  s.activeBank = mActiveBank;
  s.hasBankInfo = true;
  if (mActiveBank >= 0) {
    // With bank 1 active, the engine's added files belong to bank 1. They are copied to
    // banks[1].files first, because the next lines overwrite folder and files with the parked own
    // list.
    s.banks[size_t(mActiveBank)].files = s.versionFiles;
    s.versionFolder = mParkedFolder;
    s.versionFiles = mParkedFiles;
  }
  return s;
}

// The inverse of BuildState. An activeBank outside the banks counts as none, and the state's
// folder and files then go straight to the engine as the own list.
void PresetStore::ApplyState(const PresetState& state)
{
  PresetState copy = state;
  mBanks = copy.hasBankInfo ? copy.banks : DefaultBanks();
  mActiveBank = -1;
  mParkedFolder.clear();
  mParkedFiles.clear();
  if (copy.activeBank >= 0 && copy.activeBank < int(mBanks.size())) {
    // Parks the own list before the copy's folder and files are replaced by the bank's; the engine
    // then sees only the bank's files, with no folder.
    mParkedFolder = copy.versionFolder;
    mParkedFiles = copy.versionFiles;
    mActiveBank = copy.activeBank;
    copy.versionFolder.clear();
    copy.versionFiles = mBanks[size_t(mActiveBank)].files;
  }
  ApplyStateToEngine(mEngine, copy);
  mEngine.selectedPath.clear();
  mPendingSelection = copy.selectedVersion;
}

bool PresetStore::LoadPreset(const std::filesystem::path& path)
{
  // Parsed into a local state, so a file that cannot be read or parsed leaves engine, banks and
  // current preset as they were.
  PresetState state;
  if (!ReadPresetFile(path, state)) return false;
  ApplyState(state);
  mCurrentPreset = path;
  mCurrentPresetChosen = true;
  return true;
}

bool PresetStore::SavePresetAs(std::filesystem::path path)
{
  // The extension is appended, not exchanged: "mix.v2" becomes "mix.v2.dvpreset", while
  // "mix.DVPRESET" stays as it is.
  if (LowerAscii(path.extension().string()) != kPresetExtension) path += std::string(kPresetExtension);
  if (!WritePresetFile(path, BuildState())) return false;
  mCurrentPreset = path;
  mCurrentPresetChosen = true;
  return true;
}

bool PresetStore::SaveToCurrentPreset() { return CanSaveToCurrentPreset() && SavePresetAs(mCurrentPreset); }

void PresetStore::SetDefaultPreset(const std::filesystem::path& path)
{
  if (path.string().find_first_of("\r\n") != std::string::npos) return;
  mSettings.defaultPreset = path;
  if (!mSettingsFile.empty()) Settings::Save(mSettings, mSettingsFile);
}

std::vector<PresetListEntry> PresetStore::ListPresets(const std::filesystem::path& folder)
{
  std::vector<PresetListEntry> list;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return list;
  std::filesystem::recursive_directory_iterator it(folder, ec);
  // An error while walking ends the loop, and the entries found so far are still returned. The
  // type query has its own error code, so one unreadable entry is skipped without ending the walk.
  for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc) || LowerAscii(it->path().extension().string()) != kPresetExtension) continue;
    const std::u8string relative = it->path().parent_path().lexically_relative(folder).u8string();
    const std::u8string stem = it->path().stem().u8string();
    PresetListEntry entry{it->path(), std::string(relative.begin(), relative.end()), std::string(stem.begin(), stem.end())};
    // A preset directly in the listed folder has the relative path ".", which is stored as an
    // empty folder.
    if (entry.folder == ".") entry.folder.clear();
    list.push_back(std::move(entry));
  }
  std::sort(list.begin(), list.end(), [](const PresetListEntry& a, const PresetListEntry& b) {
    if (a.folder != b.folder) return NaturalLess(a.folder, b.folder);
    return NaturalLess(a.name, b.name);
  });
  return list;
}

void PresetStore::SetTheme(int32_t theme)
{
  mSettings.theme = theme;
  if (!mSettingsFile.empty()) Settings::Save(mSettings, mSettingsFile);
}

void PresetStore::SetPresetFolder(const std::filesystem::path& folder)
{
  mSettings.presetDir = folder;
  if (!mSettingsFile.empty()) Settings::Save(mSettings, mSettingsFile);
}

bool PresetStore::SaveAsMyDefault()
{
  const std::filesystem::path target = CanSaveToCurrentPreset()
                                           ? mCurrentPreset
                                           : mSettings.presetDir / ("Mein Default" + std::string(kPresetExtension));
  if (!SavePresetAs(target)) return false;
  // Uses mCurrentPreset, not target, since SavePresetAs may have added the extension.
  SetDefaultPreset(mCurrentPreset);
  return true;
}

bool PresetStore::LoadDefaultPreset()
{
  return !mSettings.defaultPreset.empty() && IsRegularFile(mSettings.defaultPreset) &&
         LoadPreset(mSettings.defaultPreset);
}

std::string PresetStore::StateText() const
{
  std::string preset = mCurrentPreset.string();
  if (preset.find_first_of("\r\n") != std::string::npos) preset.clear();  // would end the line early
  return PresetState::Format(BuildState()) + "preset=" + preset + "\n";
}

bool PresetStore::ApplyStateText(const std::string& text)
{
  PresetState state;
  if (!PresetState::Parse(text, state)) return false;
  ApplyState(state);
  mCurrentPreset.clear();
  mCurrentPresetChosen = false;  // a project's path: shown and kept, never written to
  // The marker is 8 characters long with its leading line break, hence at + 8. Trailing line ends
  // are stripped; if a line break is still left inside the rest, the current preset stays empty.
  const size_t at = text.size() >= 8 ? text.find("\npreset=") : std::string::npos;
  if (at != std::string::npos) {
    std::string path = text.substr(at + 8);
    while (!path.empty() && (path.back() == '\r' || path.back() == '\n')) path.pop_back();
    if (path.find_first_of("\r\n") == std::string::npos) mCurrentPreset = path;
  }
  return true;
}

std::string PresetStore::CurrentPresetName() const
{
  if (mCurrentPreset.empty()) return "Kein Preset";
  const std::string name = mCurrentPreset.filename().string();
  const size_t dot = name.rfind('.');
  // Names without a dot, or whose last dot comes first, are shown whole. Otherwise only the last
  // extension goes: "Mix.v2.dvpreset" gives "Mix.v2".
  if (name == "." || name == ".." || dot == 0 || dot == std::string::npos) return name;
  return name.substr(0, dot);
}

int PresetStore::AddBank(const std::string& name)
{
  if (int(mBanks.size()) >= kMaxBanks) return -1;
  // The letter comes from the count before the push: with four banks an unnamed one becomes "Bank
  // E", and its index 4 is returned.
  mBanks.push_back({name.empty() ? "Bank " + std::string(1, char('A' + mBanks.size())) : name, {}});
  return int(mBanks.size()) - 1;
}

void PresetStore::StashCurrentList()
{
  std::vector<std::string> files;
  for (const auto& f : mEngine.addedFiles) files.push_back(f.string());
  if (mActiveBank >= 0) {
    mBanks[size_t(mActiveBank)].files = std::move(files);
  } else {
    mParkedFiles = std::move(files);
    mParkedFolder = mEngine.versionFolder.string();
  }
}

void PresetStore::SelectBank(int index)
{
  if (index < -1 || index >= int(mBanks.size()) || index == mActiveBank) return;
  // Must run while mActiveBank still names the old list's owner and before ClearVersions;
  // otherwise the files would land in the wrong bank or be lost. Going from one bank to another
  // leaves the parked list untouched.
  StashCurrentList();
  const std::string selected = mEngine.selectedPath.string();
  mEngine.ClearVersions();
  mEngine.selectedPath.clear();
  if (index == -1) {
    if (!mParkedFolder.empty()) mEngine.SetVersionFolder(mParkedFolder);
    for (const std::string& f : mParkedFiles) mEngine.AddFile(f);
  } else {
    for (const std::string& f : mBanks[size_t(index)].files) mEngine.AddFile(f);
  }
  mActiveBank = index;
  mPendingSelection = selected;
}

void PresetStore::RenameBank(int index, const std::string& text)
{
  if (index >= 0 && index < int(mBanks.size()) && !text.empty()) mBanks[size_t(index)].name = text;
}

void PresetStore::RemoveBank(int index)
{
  if (index < 0 || index >= int(mBanks.size())) return;
  // Removing the active bank first brings the own list back, so the engine never keeps the list of
  // an erased bank.
  if (index == mActiveBank) SelectBank(-1);
  mBanks.erase(mBanks.begin() + index);
  // Banks behind the erased one move down: with bank 2 active, removing bank 0 makes it bank 1. At
  // -1 the test never holds.
  if (index < mActiveBank) --mActiveBank;
}

}  // namespace kelvara
