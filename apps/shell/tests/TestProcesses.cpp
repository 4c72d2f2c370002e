/*
 * Runs outside programs for the tests: ChildProcess starts, signals and awaits one, and
 * VirtualDisplay starts Xvfb and points DISPLAY at it. DISPLAY is set in this process, so a
 * ChildProcess made later inherits it through MergedEnvironment(). Once Wait() has reaped a child,
 * mReaped keeps Signal() and the destructor off a pid the system may have given to another
 * process.
 */
#include "TestProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/ChildProgram.h"

extern char** environ;

namespace kvtest::shell {

namespace {

// An entry in extra replaces the inherited one of the same name: "DISPLAY=:7" drops "DISPLAY=:0".
// With both present, a lookup could find the old one.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced |= x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into the strings themselves, so the vector must outlive them unchanged.
// posix_spawn needs the closing null.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& stderrFile)
{
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = MergedEnvironment(env);
  std::vector<char*> a = Pointers(args), e = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn returns an error number, not -1, and does not search PATH, so argv[0] must be a
  // path.
  if (posix_spawn(&mPid, a[0], &actions, nullptr, a.data(), e.data()) != 0) mPid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
  if (mPid > 0 && !mReaped) {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
  }
}

void ChildProcess::Signal(int signal)
{
  if (mPid > 0 && !mReaped) kill(mPid, signal);
}

// Returns the exit code, or -1 on timeout, a death by signal, or no child left to await. After a
// timeout the child still runs and can be awaited again.
int ChildProcess::Wait(int timeoutMs)
{
  if (mPid <= 0 || mReaped) return -1;
  // An outside process keeps its own time: poll for its end until the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(mPid, &status, WNOHANG);
    if (r == mPid) {
      mReaped = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

VirtualDisplay::VirtualDisplay(const std::string& screen, const std::vector<std::string>& options)
{
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten",
                                   "tcp"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> a = Pointers(args);
  if (posix_spawn(&mPid, a[0], nullptr, nullptr, a.data(), environ) != 0) {
    mPid = -1;
    close(fds[0]);
    close(fds[1]);
    return;
  }
  // With our copy of the write end closed, an Xvfb that dies early ends the poll at once instead
  // of after 10 seconds.
  close(fds[1]);
  // Xvfb writes its display number once it accepts clients.
  pollfd p{fds[0], POLLIN, 0};
  char buffer[32] = {};
  if (poll(&p, 1, 10000) > 0 && read(fds[0], buffer, sizeof buffer - 1) > 0) {
    // "99\n" becomes ":99".
    mName = ":" + std::string(buffer, strcspn(buffer, "\n"));
    setenv("DISPLAY", mName.c_str(), 1);
  }
  close(fds[0]);
}

VirtualDisplay::~VirtualDisplay() { kelvara::test::EndServer(mPid); }

}  // namespace kvtest::shell
