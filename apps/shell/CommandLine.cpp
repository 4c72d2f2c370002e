/*
 * Parses the arguments into a CommandLine and fills in the usage text's data. Both functions read
 * one option table, so the options accepted and the options listed stay the same.
 */
#include "CommandLine.h"

namespace iplug {

namespace {

const std::vector<kv::platform::ProgramOption>& Options()
{
  static const std::vector<kv::platform::ProgramOption> options = {
    {"--no-io", "", "run without audio and MIDI: no device is opened or checked"},
    {"--screenshot", "FILE", "save a picture of the window as FILE (PNG) and end; no audio"},
  };
  return options;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
  CommandLine line;
  line.verdict = kv::platform::ParseProgramOptions(args, Options(), false);
  const kv::platform::ParsedOptions& o = line.verdict.options;
  if (const auto path = o.values.find("--screenshot"); path != o.values.end()) line.screenshotPath = path->second;
  // Derived last, since it needs the path: "--screenshot a.png" alone gives noIO true, while an
  // empty path counts as no screenshot.
  line.noIO = o.Has("--no-io") || !line.screenshotPath.empty();
  return line;
}

kv::platform::ProgramUsage ProgramUsageOf(const AppIdentity& identity)
{
  kv::platform::ProgramUsage usage;
  usage.product = identity.displayName;
  usage.program = identity.fileName;
  usage.version = identity.version;
  usage.forms = {"[--no-io] [--screenshot FILE]"};
  usage.options = Options();
  return usage;
}

}  // namespace iplug
