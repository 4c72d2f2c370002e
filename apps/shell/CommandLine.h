#pragma once
// The programs' command line: "--screenshot PATH" (which implies no I/O) and "--no-io"; anything else is ignored.
#include <string>
#include <vector>

namespace iplug {

struct CommandLine {
  std::string screenshotPath;
  bool noIO = false;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);  // without the program's name

}  // namespace iplug
