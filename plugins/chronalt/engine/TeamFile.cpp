#include "TeamFile.h"

#include "Files.h"

namespace chronalt {

bool IsTeamFile(const std::string& text) { return text.size() > 12 && text.compare(0, 13, "CHRONALT-TEAM") == 0; }

std::string BuildTeamFileText(const WorkLog& log, const std::string& projectName)
{
  std::string name = projectName;
  for (char& c : name)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return "CHRONALT-TEAM\t1\nP\t" + name + "\n" + log.Serialize();
}

std::string TeamFileProjectName(const std::string& text)
{
  if (text.size() <= 2) return {};
  const size_t marker = text.find("\nP\t");
  if (marker == std::string::npos) return {};
  const size_t start = marker + 3;
  const size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TeamFileMerge MergeTeamFile(const std::string& path, WorkLog& log, const std::string& projectName)
{
  std::string text;
  const bool readable = ReadFileToString(path, text);
  if (readable && IsTeamFile(text)) {
    WorkLog fromFile;
    fromFile.Parse(text);
    log.MergeFrom(fromFile);
    // The file already holds the union when merging the log into its entries would change nothing.
    if (!fromFile.MergeWouldChange(log) && TeamFileProjectName(text) == projectName) return TeamFileMerge::Unchanged;
  } else if (readable && !text.empty()) {
    return TeamFileMerge::Foreign;
  }
  return WriteFileAtomic(path, BuildTeamFileText(log, projectName)) ? TeamFileMerge::Written : TeamFileMerge::Failed;
}

}  // namespace chronalt
