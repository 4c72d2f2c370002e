// Filter presets: two-line text files holding the listening filter's settings.
#include <algorithm>
#include <string_view>
#include <system_error>

#include "AudioDecoder.h"
#include "FolderListing.h"
#include "PresetStore.h"
#include "TextFileWrite.h"
#include "platform/RegularFile.h"

namespace kelvara {
namespace {

constexpr std::string_view kFilterMagic = "kelvara-duovex-filter";
constexpr std::string_view kFilterExtension = ".dvfilter";
// Only two short lines matter: a bigger file is no filter preset.
constexpr size_t kMaxFilterPresetBytes = 64 * 1024;

// The line starting at from (its CR dropped); from moves past its LF.
std::string_view NextLine(std::string_view text, size_t& from)
{
  // from can lie one past the end, because an unterminated last line leaves it at text.size() + 1;
  // the clamp keeps substr in range and yields an empty line.
  const size_t start = std::min(from, text.size());
  const size_t end = std::min(text.find('\n', start), text.size());
  from = end + 1;
  std::string_view line = text.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::vector<PresetListEntry> PresetStore::ListFilterPresets() const
{
  std::vector<PresetListEntry> list;
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives an empty list. An error while
  // stepping ends the loop but keeps the entries found so far.
  std::filesystem::directory_iterator it(FilterFolder(), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc) || LowerExtension(it->path()) != kFilterExtension) continue;
    const std::u8string stem = it->path().stem().u8string();
    list.push_back({it->path(), std::string(), std::string(stem.begin(), stem.end())});
  }
  std::sort(list.begin(), list.end(),
            [](const PresetListEntry& a, const PresetListEntry& b) { return NaturalLess(a.name, b.name); });
  return list;
}

bool PresetStore::LoadFilterPreset(const std::filesystem::path& path)
{
  // Only a regular file of a sane size: a pipe or device would block the user-interface thread.
  std::string text;
  if (kv::platform::ReadRegularFile(path.string(), text, kMaxFilterPresetBytes) != kv::platform::ReadOutcome::Read)
    return false;
  size_t at = 0;
  const std::string_view magic = NextLine(text, at);
  // Only the prefix is compared, so the " 1" that SaveFilterPreset writes after it is not
  // examined. at beyond text.size() means the first line had no LF, hence no values line follows.
  if (magic.substr(0, kFilterMagic.size()) != kFilterMagic || at > text.size()) return false;
  const std::string_view values = NextLine(text, at);
  // Parsed into a local, so text that is refused leaves the engine's filter as it was.
  ListeningFilterSettings settings;
  if (!FilterSettingsFromText(values, settings)) return false;
  mEngine.SetListeningFilter(settings);
  return true;
}

bool PresetStore::SaveFilterPreset(const std::string& rawName)
{
  std::string name = rawName;
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  // A separator would turn the name into a path with folders, and an absolute one would replace
  // FilterFolder() altogether. "Mix 1/2" becomes "Mix 1-2".
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '-');
  // The extension is appended, not replaced, so "v1.2" keeps its ".2". The char8_t string makes
  // the path take the bytes as UTF-8.
  const std::filesystem::path file =
      FilterFolder() / std::filesystem::path(std::u8string(name.begin(), name.end()) + u8".dvfilter");
  const std::string text =
      std::string(kFilterMagic) + " 1\r\n" + FilterSettingsToText(mEngine.filter) + "\r\n";
  return WriteFileReplacing(file, text);
}

void PresetStore::DeleteFilterPreset(const std::filesystem::path& path)
{
  // The error code keeps remove from throwing; a failed deletion goes unreported.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace kelvara
