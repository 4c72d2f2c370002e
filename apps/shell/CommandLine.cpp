#include "CommandLine.h"

namespace iplug {

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screenshot" && i + 1 < args.size())
      line.screenshotPath = args[++i];
    else if (args[i] == "--no-io")
      line.noIO = true;
  }
  if (!line.screenshotPath.empty()) line.noIO = true;
  return line;
}

}  // namespace iplug
