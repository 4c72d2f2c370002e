#pragma once
// kvshot: renders one product's editor to a PNG. Each product gets its own executable (kvshot-<name>), because
// every product library defines iplug::MakePlug; the kvshot driver finds and runs the right one.
#include <string>
#include <vector>

namespace kvshot {

// What a program pictures: the product's deliverable name and the plug-in formats it is built in ("VST3 CLAP").
// kv_add_kvshot generates each program's main, which hands them to Run.
struct Product {
  const char* name;
  const char* formats;
};

struct Options {
  bool help = false;  // --help: the usage on stdout, nothing rendered
  std::string out;
  double sampleRate = 48000.0;
  int width = 0, height = 0;  // 0: the editor's own size
  float scale = 0.f;          // 0: the editor's own scale
  std::vector<std::pair<std::string, std::string>> params;  // parameter (index or name) and value (number or text)
  std::string stateFile;
  bool program = false;    // as the product's program runs it (no host around the plug-in)
  std::string format;     // "VST3" or "CLAP": a host of that format around the plug-in ("" none)
  std::string signal;     // a kvhost test signal played through the plug-in before the picture ("" none)
  double seconds = 1.0;   // its length
  std::string trackName;  // the host's track name for the pictured instance ("" none)
  // Further instances of the product in the same process, made before the editor opens (products whose instances
  // cooperate show them): a track name and a state file ("" none) each.
  std::vector<std::pair<std::string, std::string>> instances;
  std::string script;  // ';'-separated commands
  std::string scriptFile;
};

// Parses the command line (without the program name); false with a one-line reason. -o is needed unless --help.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

// The whole run for the product linked into this executable. Returns the exit code: 0 written (or --help answered),
// 1 nothing could be rendered or written, or a --format the product is not built in, 2 bad input (options, state
// file, parameter, script). Errors are one line on stderr; a value set to the nearest end of its parameter's range
// is said so there too.
int Run(int argc, char** argv, const Product& product);

}  // namespace kvshot
