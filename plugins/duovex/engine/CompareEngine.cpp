#include "CompareEngine.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kelvara {

double CompareEngine::RoundTrim(double db)
{
  if (!std::isfinite(db)) return 0.0;
  const double clamped = std::clamp(db, -kMaxTrimDb, kMaxTrimDb);
  return std::round(clamped * 10.0) / 10.0;
}

bool CompareEngine::SetVersionFolder(const std::filesystem::path& path)
{
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return false;
  versionFolder = path;
  return true;
}

bool CompareEngine::AddFile(const std::filesystem::path& path)
{
  // Only regular files: a pipe or device would block whoever opens it.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  if (std::find(addedFiles.begin(), addedFiles.end(), path) == addedFiles.end()) addedFiles.push_back(path);
  return true;
}

void CompareEngine::ClearVersions()
{
  versionFolder.clear();
  addedFiles.clear();
}

bool CompareEngine::SelectPendingName(std::string& pending)
{
  if (pending.empty()) return false;
  const std::filesystem::path wanted(pending);
  auto matches = [&](const std::filesystem::path& p) { return p == wanted || p.filename() == wanted.filename(); };
  const auto added = std::find_if(addedFiles.begin(), addedFiles.end(), matches);
  std::filesystem::path found;
  if (added != addedFiles.end()) {
    found = *added;
  } else if (!versionFolder.empty()) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(versionFolder, ec)) {
      std::error_code typeEc;
      if (entry.is_regular_file(typeEc) && matches(entry.path())) {
        found = entry.path();
        break;
      }
    }
  }
  if (found.empty()) return false;
  selectedPath = found;
  pending.clear();
  return true;
}

}  // namespace kelvara
