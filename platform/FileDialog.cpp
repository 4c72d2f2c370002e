/*
 * Builds a dialog program's command line, runs it with its output on a pipe and collects the
 * chosen path. Start spawns the child and returns the object that owns both the process and the
 * read end. The caller then calls Poll repeatedly; it drains the pipe, checks for the child's end
 * and delivers the answer once. Destroying the object earlier terminates the dialog.
 */
#include "FileDialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <sstream>

extern char** environ;

namespace kv::platform {

namespace {
// A path longer than this is no answer of a file dialog.
constexpr size_t kMaxAnswer = 64 * 1024;

std::mutex& ProgramMutex()
{
  static std::mutex m;
  return m;
}
std::string& ProgramName()
{
  static std::string name = "zenity";
  return name;
}

std::string FolderWithSlash(const std::string& folder)
{
  // An empty folder stays empty, because adding a slash would turn it into the root directory.
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}
}  // namespace

void SetDialogProgram(const std::string& program)
{
  std::lock_guard<std::mutex> lock(ProgramMutex());
  ProgramName() = program;
}

std::string DialogProgram()
{
  std::lock_guard<std::mutex> lock(ProgramMutex());
  return ProgramName();
}

std::vector<std::string> DialogArguments(const FileDialogRequest& request)
{
  std::vector<std::string> args{"--file-selection"};
  using Kind = FileDialogRequest::Kind;
  if (request.kind == Kind::Directory) args.push_back("--directory");
  if (request.kind == Kind::SaveFile) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
  const std::string start = FolderWithSlash(request.folder) + (request.kind == Kind::Directory ? "" : request.fileName);
  if (!start.empty()) args.push_back("--filename=" + start);
  if (request.kind != Kind::Directory && !request.extensions.empty()) {
    // Each word becomes a pattern, so "wav aiff" gives "*.wav *.aiff"; a string of blanks gives no
    // filter at all.
    std::istringstream words(request.extensions);
    std::string filter, ext;
    while (words >> ext) filter += (filter.empty() ? "*." : " *.") + ext;
    if (!filter.empty()) args.push_back("--file-filter=" + filter);
  }
  return args;
}

std::unique_ptr<DialogProcess> DialogProcess::Start(const FileDialogRequest& request)
{
  const std::string program = DialogProgram();
  std::vector<std::string> args = DialogArguments(request);
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  // The pointers refer into args, so they are taken only after the program name is inserted, and
  // args must not change before the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A child inherits the calling thread's signal mask. With SIGTERM blocked there, the dialog
  // would ignore the destructor's signal and the wait after it would hang.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return nullptr;
  }
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<DialogProcess>(new DialogProcess(pid, fds[0]));
}

DialogProcess::~DialogProcess()
{
  if (mFd >= 0) close(mFd);
  if (mPid > 0) {
    kill(mPid, SIGTERM);
    int status = 0;
    // This wait blocks until the child is gone, so no zombie is left behind.
    waitpid(mPid, &status, 0);
  }
}

void DialogProcess::Drain()
{
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(mFd, buffer, sizeof buffer);
    if (n > 0) {
      // Reading goes on past the limit so the child cannot get stuck on a full pipe; the excess is
      // dropped and the flag makes Poll reject the whole answer.
      if (mOutput.size() + size_t(n) > kMaxAnswer)
        mOverflow = true;
      else
        mOutput.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // EOF or nothing more for now
  }
}

bool DialogProcess::Poll(std::string& answer)
{
  // After the end has been reported mPid is -1, and waitpid would take that as any child of the
  // host.
  if (mPid <= 0) return false;
  Drain();
  int status = 0;
  const pid_t done = waitpid(mPid, &status, WNOHANG);
  if (done == 0) return false;
  // The child is reaped and its pid may be reused, so the destructor must no longer signal it. A
  // failed waitpid also lands here and counts as no choice.
  mPid = -1;
  Drain();  // what the program wrote just before it ended
  answer.clear();
  const bool chosen = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !mOverflow;
  if (!chosen) return true;
  std::string path = mOutput;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  // One path on one line: anything else is not an answer this side can trust.
  if (path.find('\n') != std::string::npos || path.find('\0') != std::string::npos) return true;
  answer = path;
  return true;
}

}  // namespace kv::platform
