/*
 * Maintains the list of version files and turns a remembered name back into a selection. Adding a
 * file appends a row and queues its preparation, while a new folder or a clearing rebuilds the
 * whole list. The vectors rows, slots and rowErrors share one index and must keep the same length.
 * SelectPendingName has to be repeated after PollReplies, since a row can be selected only once
 * its result has been applied.
 */
#include "CompareEngine.h"

#include "AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kelvara {

double CompareEngine::RoundTrim(double db)
{
  if (!std::isfinite(db)) return 0.0;
  // Clamped first, then rounded: 15 gives 12, and -3.26 becomes -32.6, -33 and finally -3.3.
  const double clamped = std::clamp(db, -kMaxTrimDb, kMaxTrimDb);
  return std::round(clamped * 10.0) / 10.0;
}

bool CompareEngine::SetVersionFolder(const std::filesystem::path& path)
{
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return false;
  versionFolder = path;
  RebuildRows();
  return true;
}

bool CompareEngine::AddFile(const std::filesystem::path& path)
{
  // Only regular files: a pipe or device would block whoever opens it.
  std::error_code ec;
  if (!IsSupportedAudioFile(path) || !std::filesystem::is_regular_file(path, ec)) return false;
  if (std::any_of(rows.begin(), rows.end(), [&](const SourceRow& r) { return r.path == path; })) return true;
  if (std::find(addedFiles.begin(), addedFiles.end(), path) == addedFiles.end()) addedFiles.push_back(path);
  // The new row goes at the end and no index moves, so versionGeneration stays and results already
  // on their way remain valid.
  const size_t i = AddRow(path);
  slots.resize(rows.size());
  rowErrors.resize(rows.size());
  if (!IsReferencePath(i)) worker.Post({1, path, i, versionGeneration});
  return true;
}

void CompareEngine::ClearVersions()
{
  versionFolder.clear();
  addedFiles.clear();
  RebuildRows();
}

std::optional<size_t> CompareEngine::RowNamed(const std::string& name) const
{
  if (name.empty()) return std::nullopt;
  const std::filesystem::path wanted(name);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::filesystem::path& p = rows[i].path;
    // The file name alone is enough, so a full path saved from another folder still finds its
    // file.
    if (p == wanted || p.filename() == wanted.filename()) return i;
  }
  return std::nullopt;
}

bool CompareEngine::SelectPendingName(std::string& pending)
{
  if (pending.empty()) return false;
  if (const std::optional<size_t> i = RowNamed(pending)) {
    // A row still being prepared keeps the name for a later tick; one that cannot be played drops it.
    const bool selectedNow = SelectSource(*i, true);
    if (selectedNow || rows[*i].status == 4) pending.clear();
    return selectedNow;
  }
  if (PendingJobCount() == 0) pending.clear();  // no more rows can come
  return false;
}

}  // namespace kelvara
