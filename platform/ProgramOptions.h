#pragma once
// The programs' command-line rules, the same in each: --help (usage on stdout) and --version answer and end with 0;
// an unknown option, a missing value or a stray argument is one line on stderr and exit code 2. All of it is decided
// before the program opens a window or a device.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kv::platform {

struct ProgramOption {
  std::string name;       // "--screenshot"
  std::string valueName;  // "FILE"; empty for an option without a value
  std::string help;       // one line
};

struct ProgramUsage {
  std::string product;  // what the version line and the error lines begin with: "KV Duovex"
  std::string program;  // as the user types it: "KVDuovex"
  std::string version;  // "1.1.2"
  // What follows the program's name, one usage line each: "[--no-io] [--screenshot FILE]"
  std::vector<std::string> forms;
  std::vector<ProgramOption> options;  // --help and --version are added by the rules
};

struct ParsedOptions {
  std::map<std::string, std::string> values;  // options with a value (the last one given)
  std::set<std::string> flags;                // options without one
  std::vector<std::string> operands;          // the arguments that are no option, in order
  bool Has(const std::string& name) const { return flags.count(name) || values.count(name); }
};

struct CommandLineVerdict {
  enum class Kind { Run, Help, Version, Error };
  Kind kind = Kind::Run;
  std::string error;  // for Error: the line's text after "PROGRAM: "
  ParsedOptions options;
};

// args without the program's own name. An argument that begins with "-" is an option; the others are operands,
// refused unless operandsAllowed.
CommandLineVerdict ParseProgramOptions(const std::vector<std::string>& args, const std::vector<ProgramOption>& options,
                                       bool operandsAllowed);

// A refusal the program found itself after parsing (a combination it does not take).
CommandLineVerdict CommandLineError(std::string error);

std::string UsageText(const ProgramUsage& usage);

// Prints what the verdict asks for (usage, version or the error line) and returns the exit code to end with, or -1
// when the program is to run.
int AnswerCommandLine(const CommandLineVerdict& verdict, const ProgramUsage& usage);

}  // namespace kv::platform
