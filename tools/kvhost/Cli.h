#pragma once
// The kvhost command line; README.md documents it.
#include <iosfwd>
#include <string>
#include <vector>

namespace kvhost {

// Returns the exit code: 0 done, 1 failure (one line on `err`), 2 bad usage.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Plays a test signal through every plug-in in the folders and prints one table row for each.
int RunDemo(const std::vector<std::string>& folders, std::ostream& out, std::ostream& err);

}  // namespace kvhost
