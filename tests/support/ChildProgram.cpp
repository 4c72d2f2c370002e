/*
 * Starts a child with posix_spawn and waits for its exit code, or ends a running child by signals
 * and reaps it.
 */
#include "ChildProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <ctime>

extern char** environ;

namespace kelvara::test {

int RunProgram(const std::vector<std::string>& argv, const std::string& stderrFile)
{
  std::vector<std::string> args = argv;
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn; the
  // null entry ends the list.
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderrFile.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const bool started = !args.empty() && posix_spawn(&pid, args[0].c_str(), &actions, nullptr, pointers.data(),
                                                    environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return -1;
  int status = 0;
  // A signal to the test can interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EndServer(pid_t pid)
{
  // kill with 0 or a negative id would reach whole process groups.
  if (pid <= 0) return;
  for (int tries = 0; tries < 50; ++tries) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 10; ++i) {
      const pid_t r = waitpid(pid, nullptr, WNOHANG);
      // Zero means still running. An error other than EINTR means there is no such child left to
      // wait for. 50 rounds of 10 pauses of 10 ms make the 5 s.
      if (r == pid || (r < 0 && errno != EINTR)) return;
      const timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace kelvara::test
