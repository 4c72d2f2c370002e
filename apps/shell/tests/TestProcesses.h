#pragma once
// Child processes for the program tests: started with their own environment, waited for or ended by their pid.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kvtest::shell {

class ChildProcess {
public:
  // argv[0] is the program's path; env entries "NAME=value" are added to (or replace) the test's environment.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  ~ChildProcess();  // ends a process still running (SIGKILL) and reaps it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return mPid > 0; }
  pid_t Pid() const { return mPid; }
  // Waits at most timeoutMs; the exit code, or -1 for a timeout or a death by signal.
  int Wait(int timeoutMs);
  void Signal(int signal);

private:
  pid_t mPid = -1;
  bool mReaped = false;
};

// Xvfb on a display number it picks itself; DISPLAY is set for the test and its children while it lives.
class VirtualDisplay {
public:
  VirtualDisplay();
  ~VirtualDisplay();
  bool Ok() const { return !mName.empty(); }
  const std::string& Name() const { return mName; }

private:
  pid_t mPid = -1;
  std::string mName;
};

}  // namespace kvtest::shell
