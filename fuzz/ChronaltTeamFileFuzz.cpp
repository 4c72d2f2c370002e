// A team file as KV Chronalt reads it from a shared folder: the work log it holds is merged into a log and written
// back; what was written must read back with the same entries.
#include <cstdint>
#include <string>

#include "TeamFile.h"
#include "WorkLog.h"
#include "FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  chronalt::WorkLog fromFile;
  fromFile.Parse(text);
  chronalt::WorkLog mine;
  mine.entries.push_back({"mine-1", "ann", 10, 20, "", false, 20});
  mine.MergeFrom(fromFile);
  const std::string name = chronalt::TeamFileProjectName(text);
  const std::string written = chronalt::BuildTeamFileText(mine, name);
  Check(chronalt::IsTeamFile(written));
  Check(name.find('\n') == std::string::npos);
  chronalt::WorkLog back;
  back.Parse(written);
  Check(back.entries.size() == mine.entries.size());
  for (size_t i = 0; i < back.entries.size(); ++i) Check(back.entries[i].id == mine.entries[i].id);
  return 0;
}
