// Filter presets: two-line text files holding the listening filter's settings.
#include <algorithm>
#include <fstream>
#include <system_error>

#include "AudioDecoder.h"
#include "FolderListing.h"
#include "PresetStore.h"
#include "TextFileWrite.h"

namespace kelvara {
namespace {

constexpr std::string_view kFilterMagic = "kelvara-duovex-filter";
constexpr std::string_view kFilterExtension = ".dvfilter";
// Only two short lines matter; a huge file is not read whole.
constexpr std::streamsize kMaxLine = 4096;

bool ReadLine(std::istream& in, std::string& line)
{
  line.clear();
  char c;
  while (in.get(c)) {
    if (c == '\n') return true;
    if (static_cast<std::streamsize>(line.size()) >= kMaxLine) return false;
    line.push_back(c);
  }
  return !line.empty();
}

}  // namespace

std::vector<PresetListEntry> PresetStore::ListFilterPresets() const
{
  std::vector<PresetListEntry> list;
  std::error_code ec;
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
  // Only regular files: a pipe would block the user-interface thread.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  std::string magic, values;
  if (!in || !ReadLine(in, magic) || magic.compare(0, kFilterMagic.size(), kFilterMagic) != 0) return false;
  if (!ReadLine(in, values)) return false;
  if (!values.empty() && values.back() == '\r') values.pop_back();
  ListeningFilterSettings settings;
  if (!FilterSettingsFromText(values, settings)) return false;
  mEngine.SetListeningFilter(settings);
  return true;
}

bool PresetStore::SaveFilterPreset(const std::string& rawName)
{
  std::string name = rawName;
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':'; }, '-');
  const std::filesystem::path file =
      FilterFolder() / std::filesystem::path(std::u8string(name.begin(), name.end()) + u8".dvfilter");
  const std::string text =
      std::string(kFilterMagic) + " 1\r\n" + FilterSettingsToText(mEngine.filter) + "\r\n";
  return WriteFileReplacing(file, text);
}

void PresetStore::DeleteFilterPreset(const std::filesystem::path& path)
{
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace kelvara
