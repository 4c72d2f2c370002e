#pragma once
// Runs a program to its end with separate arguments (no shell to quote for) in the test's own environment.
#include <string>
#include <vector>

namespace kelvara::test {

// argv[0] is the program's path. Its exit code, or -1 when it could not start or died by a signal. With
// stderrFile, what it writes to stderr lands in that file (replaced).
int RunProgram(const std::vector<std::string>& argv, const std::string& stderrFile = "");

}  // namespace kelvara::test
