#pragma once
// The programs' command line: "--screenshot FILE" (which implies no I/O) and "--no-io", under the rules all the
// suite's programs keep (platform/ProgramOptions.h).
#include <string>
#include <vector>

#include "AppIdentity.h"
#include "platform/ProgramOptions.h"

namespace iplug {

struct CommandLine {
  std::string screenshotPath;
  bool noIO = false;
  // Run, or what to answer instead (usage, version, a refusal).
  kv::platform::CommandLineVerdict verdict;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);  // without the program's name
kv::platform::ProgramUsage ProgramUsageOf(const AppIdentity& identity);

}  // namespace iplug
