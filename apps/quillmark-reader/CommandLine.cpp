/*
 * Splits, checks and reads the Reader's arguments. checkArguments gives a verdict with a message
 * for a bad call, while parseCommandLine reports nothing: whatever does not fit the snapshot or
 * HTML form falls through to window mode. The check therefore has to come first, and the two must
 * agree on the counts and positions they accept. In both, the first argument alone chooses the
 * mode.
 */
#include "CommandLine.h"

namespace kelvara::reader {

juce::StringArray tokeniseCommandLine(const juce::String& commandLine)
{
  juce::StringArray tokens;
  // The split keeps the quotes in the token, so they are taken off below: "a b" in double quotes
  // arrives as one token and leaves as a b.
  for (juce::String token : juce::StringArray::fromTokens(commandLine, " \t\r\n", "\"")) {
    token = token.trim();
    if (token.startsWithChar('"') || token.startsWithChar('\'')) {
      token = token.substring(1);
      if (token.endsWithChar('"') || token.endsWithChar('\'')) token = token.dropLastCharacters(1);
    }
    if (token.trim().isNotEmpty()) tokens.add(token);
  }
  return tokens;
}

kv::platform::ProgramUsage readerUsage()
{
  kv::platform::ProgramUsage usage;
  usage.product = usage.program = kReaderName;
  usage.version = kReaderVersion;
  usage.forms = {"[PROJECT...]", "--snapshot PROJECT... [--search TEXT] OUT.png", "--html PROJECT OUT.html"};
  usage.options = {
    {"--snapshot", "PROJECT... OUT.png", "write a picture of the window with these projects, without a window"},
    {"--search", "TEXT", "with --snapshot: the picture shows the notes that hold TEXT"},
    {"--html", "PROJECT OUT.html", "write the notes of one project as a web page, without a window"},
  };
  return usage;
}

kv::platform::CommandLineVerdict checkArguments(const std::vector<std::string>& a)
{
  using kv::platform::CommandLineError;
  // A lone "-" does not count as an option.
  const auto isOption = [](const std::string& s) { return s.size() > 1 && s[0] == '-'; };
  if (a.empty() || (a[0] != "--snapshot" && a[0] != "--html")) {
    for (const std::string& s : a) {
      // What follows --help or --version is not checked for misplaced mode words; the general
      // parser gets the whole list.
      if (s == "--help" || s == "--version") break;
      if (s == "--snapshot" || s == "--html") return CommandLineError(s + " comes first");
      if (s == "--search") return CommandLineError("--search goes with --snapshot");
    }
    return kv::platform::ParseProgramOptions(a, {}, true);
  }
  // The modes' own words are no files: --help and --version answer wherever they stand.
  for (const std::string& s : a)
    if (s == "--help" || s == "--version") return kv::platform::ParseProgramOptions({s}, {}, false);
  if (a[0] == "--html") {
    if (a.size() != 3 || isOption(a[1]) || isOption(a[2])) return CommandLineError("--html needs PROJECT and OUT.html");
    return {};
  }
  // Cannot wrap below zero: an empty list has already returned above.
  const size_t last = a.size() - 1;
  // Three arguments at least, as the mode itself counts them (a lone output file would open the window).
  if (a.size() < 3) return CommandLineError("--snapshot needs PROJECT... and OUT.png");
  if (isOption(a[last])) return CommandLineError("--snapshot needs an output file OUT.png at the end");
  for (size_t i = 1; i < last; ++i) {
    if (a[i] == "--search") {
      // The last argument is the output and cannot serve as the text: in "--snapshot a --search
      // out.png" last is 3 and the text would stand at 3, so it is refused.
      if (i + 1 >= last || isOption(a[i + 1])) return CommandLineError("--search needs a TEXT before OUT.png");
      ++i;
    } else if (isOption(a[i])) {
      return CommandLineError("unknown option '" + a[i] + "'");
    }
  }
  return {};
}

juce::Array<juce::File> filesOfArguments(const juce::StringArray& arguments, const juce::File& base)
{
  juce::Array<juce::File> files;
  for (const juce::String& a : arguments)
    if (!a.startsWith("-")) files.add(base.getChildFile(a));
  return files;
}

CommandLine parseCommandLine(const juce::StringArray& a, const juce::File& base)
{
  CommandLine line;
  if (a.size() > 2 && a[0] == "--snapshot") {
    line.mode = CommandLine::Mode::snapshot;
    const int last = a.size() - 1;
    line.output = base.getChildFile(a[last]);
    for (int i = 1; i < last; ++i) {
      if (a[i] == "--search" && i + 1 < last) {
        // Steps over the text so that it is not taken for a project; of several searches the last
        // one counts.
        line.search = a[++i];
        continue;
      }
      line.files.add(base.getChildFile(a[i]));
    }
  } else if (a.size() == 3 && a[0] == "--html") {
    line.mode = CommandLine::Mode::html;
    line.project = base.getChildFile(a[1]);
    line.output = base.getChildFile(a[2]);
  } else {
    line.files = filesOfArguments(a, base);
  }
  return line;
}

}  // namespace kelvara::reader
