#include "CommandLine.h"

namespace kelvara::reader {

juce::StringArray tokeniseCommandLine(const juce::String& commandLine)
{
  juce::StringArray tokens;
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
