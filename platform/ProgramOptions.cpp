/*
 * Sorts a program's arguments into flags, values and operands, and turns the result into output
 * and an exit code. ParseProgramOptions only decides and prints nothing; AnswerCommandLine does
 * the printing, so a program can add its own refusal through CommandLineError in between. The
 * first error ends the parse with a fresh verdict, which drops the options read before it.
 */
#include "ProgramOptions.h"

#include <algorithm>
#include <cstdio>

namespace kv::platform {

namespace {

// Kept apart from the program's own table, so the parser knows them without being told and
// UsageText can append them.
const ProgramOption kHelp{"--help", "", "show this help and end"};
const ProgramOption kVersion{"--version", "", "show the version and end"};

// A name with a blank is typed in quotes.
std::string Typed(const std::string& program)
{
  return program.find(' ') == std::string::npos ? program : "\"" + program + "\"";
}

}  // namespace

CommandLineVerdict CommandLineError(std::string error)
{
  CommandLineVerdict verdict;
  verdict.kind = CommandLineVerdict::Kind::Error;
  verdict.error = std::move(error);
  return verdict;
}

CommandLineVerdict ParseProgramOptions(const std::vector<std::string>& args, const std::vector<ProgramOption>& options,
                                       bool operandsAllowed)
{
  CommandLineVerdict verdict;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // --help and --version win over whatever else the line holds, as long as the line gets that far.
    if (a == kHelp.name || a == kVersion.name) {
      verdict.kind = a == kHelp.name ? CommandLineVerdict::Kind::Help : CommandLineVerdict::Kind::Version;
      return verdict;
    }
    // A lone "-" counts as an operand here and is accepted as an option's value below.
    if (a.empty() || a[0] != '-' || a == "-") {
      if (!operandsAllowed) return CommandLineError("unexpected argument '" + a + "'");
      verdict.options.operands.push_back(a);
      continue;
    }
    // The whole argument must equal the name: no abbreviations, and "--name=value" is looked up as
    // one unknown name.
    const auto known = std::find_if(options.begin(), options.end(), [&](const ProgramOption& o) { return o.name == a; });
    if (known == options.end()) return CommandLineError("unknown option '" + a + "'");
    if (known->valueName.empty()) {
      verdict.options.flags.insert(a);
      continue;
    }
    // An empty value, or an option where the value should be, is a value missing.
    if (i + 1 >= args.size() || args[i + 1].empty() || (args[i + 1][0] == '-' && args[i + 1] != "-"))
      return CommandLineError(a + " needs a " + known->valueName);
    // Steps over the value so that the loop does not read it as an operand; a repeated option
    // overwrites the earlier value.
    verdict.options.values[a] = args[++i];
  }
  return verdict;
}

std::string UsageText(const ProgramUsage& usage)
{
  std::string text;
  // Runs at least once, so a program without forms still gets its usage line. Later lines are
  // indented by the seven characters of "usage: ".
  for (size_t i = 0; i < std::max<size_t>(usage.forms.size(), 1); ++i)
    text += std::string(i == 0 ? "usage: " : "       ") + Typed(usage.program) +
            (i < usage.forms.size() && !usage.forms[i].empty() ? " " + usage.forms[i] : "") + "\n";
  std::vector<ProgramOption> all = usage.options;
  all.push_back(kHelp);
  all.push_back(kVersion);
  size_t width = 0;
  const auto left = [](const ProgramOption& o) { return o.name + (o.valueName.empty() ? "" : " " + o.valueName); };
  for (const ProgramOption& o : all) width = std::max(width, left(o).size());
  for (const ProgramOption& o : all) {
    // width is the longest left part, so the subtraction cannot wrap. With only the two built-in
    // options it is 9, and "--help" gets 9 - 6 + 2 = 5 spaces.
    const std::string l = left(o);
    text += "  " + l + std::string(width - l.size() + 2, ' ') + o.help + "\n";
  }
  return text;
}

int AnswerCommandLine(const CommandLineVerdict& verdict, const ProgramUsage& usage)
{
  switch (verdict.kind) {
    // -1 cannot be mistaken for the 0 or 2 returned for the other verdicts.
    case CommandLineVerdict::Kind::Run: return -1;
    case CommandLineVerdict::Kind::Help: std::fputs(UsageText(usage).c_str(), stdout); return 0;
    case CommandLineVerdict::Kind::Version:
      std::printf("%s %s\n", usage.product.c_str(), usage.version.c_str());
      return 0;
    case CommandLineVerdict::Kind::Error: break;
  }
  std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", usage.product.c_str(), verdict.error.c_str(),
               Typed(usage.program).c_str());
  return 2;
}

}  // namespace kv::platform
