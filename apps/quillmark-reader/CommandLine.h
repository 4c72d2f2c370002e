#pragma once
// The Reader's command line: tokens, the three modes and the files they name.
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

#include "platform/ProgramOptions.h"

namespace kelvara::reader {

// Split at white space (a double-quoted part stays one token), outer quotes removed, empty tokens dropped.
juce::StringArray tokeniseCommandLine(const juce::String& commandLine);

struct CommandLine {
  enum class Mode { window, snapshot, html };
  Mode mode = Mode::window;
  juce::Array<juce::File> files;  // snapshot and window modes
  juce::String search;            // snapshot mode
  juce::File output;              // snapshot and HTML modes
  juce::File project;             // HTML mode
};

inline constexpr char kReaderName[] = "KV Quillmark Reader";
inline constexpr char kReaderVersion[] = "1.0.3";

// The usage --help prints.
kv::platform::ProgramUsage readerUsage();
// Whether the arguments (without the program's name) make one of the three modes: --help, --version and every
// refusal (an unknown option, a mode without its files) are answered before a window opens or a running Reader is
// handed the arguments.
kv::platform::CommandLineVerdict checkArguments(const std::vector<std::string>& arguments);

// Relative paths against base (the working directory).
CommandLine parseCommandLine(const juce::StringArray& arguments, const juce::File& base);
// Every argument that does not begin with "-", as a file.
juce::Array<juce::File> filesOfArguments(const juce::StringArray& arguments, const juce::File& base);

}  // namespace kelvara::reader
