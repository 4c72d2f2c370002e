#pragma once
// Runs a program to its end with separate arguments (no shell to quote for) in the test's own environment.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvara::test {

// argv[0] is the program's path. Its exit code, or -1 when it could not start or died by a signal. With
// stderrFile, what it writes to stderr lands in that file (replaced).
int RunProgram(const std::vector<std::string>& argv, const std::string& stderrFile = "");

// Ends a server the test started and reaps it: SIGTERM, sent again every 100 ms while it runs (an X server that
// takes it just before it goes back to waiting sleeps on), SIGKILL after 5 s.
void EndServer(pid_t pid);

}  // namespace kelvara::test
