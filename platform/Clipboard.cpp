/*
 * Copies text by spawning a helper program, writing the text to its standard input and waiting for
 * its exit status. The program name is shared between threads, so it is read and replaced under a
 * lock, and each copy works on its own snapshot of it. The calling thread blocks until the helper
 * has taken the text and its first process has ended.
 */
#include "Clipboard.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

extern char** environ;

namespace kv::platform {

namespace {

std::mutex gProgramLock;
std::string gProgram = "xclip";

std::string Program()
{
  std::lock_guard guard(gProgramLock);
  return gProgram;
}

// Writes everything; a child that ends early must not end the host with SIGPIPE.
bool WriteAllNoSigpipe(int fd, const std::string& text)
{
  sigset_t pipeSet, previous;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  // Only this thread's mask changes. A write to a closed pipe then fails with EPIPE and leaves the
  // signal pending, to be taken below before the old mask returns; unblocking first would deliver
  // it.
  pthread_sigmask(SIG_BLOCK, &pipeSet, &previous);
  bool ok = true;
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += size_t(n);
  }
  if (!ok) {
    const timespec zero{0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);  // takes the pending SIGPIPE of this thread, if any
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

}  // namespace

void SetClipboardProgram(const std::string& program)
{
  std::lock_guard guard(gProgramLock);
  gProgram = program.empty() ? "xclip" : program;
}

bool CopyTextToClipboard(const std::string& text)
{
  const char* display = std::getenv("DISPLAY");
  if (!display || !display[0]) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 loses the close-on-exec flag, so the child keeps its input while both
  // original pipe ends close.
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // xclip stays behind to serve the selection; it must not hold the host's output open.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string program = Program();
  std::vector<std::string> args = {program, "-selection", "clipboard", "-in"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = program.find('/') == std::string::npos ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                                                              : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    return false;
  }
  // The write end must close between this and the wait: the child reads until end of file, so
  // waiting first would block both sides.
  const bool written = WriteAllNoSigpipe(fds[1], text);
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kv::platform
