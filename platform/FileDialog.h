#pragma once
// File and folder dialogs through a dialog program (zenity by default) run as a child process: the request goes in
// as separate arguments (no shell), the chosen path comes back on the child's standard output, read without
// blocking so the user-interface thread keeps drawing while the dialog is open.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace kv::platform {

struct FileDialogRequest {
  enum class Kind { OpenFile, SaveFile, Directory };
  Kind kind = Kind::OpenFile;
  std::string folder;      // where the dialog starts; empty for the program's choice
  std::string fileName;    // proposed name (save) or file (open)
  std::string extensions;  // without dots, separated by blanks ("wav aiff"); empty for every file
};

// The dialog program's arguments after its name.
std::vector<std::string> DialogArguments(const FileDialogRequest& request);

// The program the dialogs run, found on PATH unless it holds a '/'. Tests put their own in.
void SetDialogProgram(const std::string& program);
std::string DialogProgram();

class DialogProcess {
public:
  // Null when the program cannot be started (not installed): the caller answers as if cancelled.
  static std::unique_ptr<DialogProcess> Start(const FileDialogRequest& request);
  // Ends a dialog still open and reaps it.
  ~DialogProcess();
  DialogProcess(const DialogProcess&) = delete;
  DialogProcess& operator=(const DialogProcess&) = delete;

  // Never blocks. True once the program has ended; answer is then the chosen path, empty when it was cancelled,
  // failed or printed nothing usable.
  bool Poll(std::string& answer);

private:
  DialogProcess(pid_t pid, int fd) : mPid(pid), mFd(fd) {}
  void Drain();

  pid_t mPid;
  int mFd;
  std::string mOutput;
  bool mOverflow = false;
};

}  // namespace kv::platform
