#pragma once
// Child processes for the program tests: started with their own environment, waited for or ended by their pid.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"

namespace kvtest::shell {

class ChildProcess {
public:
  // argv[0] is the program's path; env entries "NAME=value" are added to (or replace) the test's environment. With
  // stderrFile, what the program writes to stderr lands in that file.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& stderrFile = "");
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

// Xvfb on a display number it picks itself; DISPLAY is set for the test and its children while it lives. The screen
// is WIDTHxHEIGHTxDEPTH; options go to the server as they are ("-extension", "Composite" takes one away).
class VirtualDisplay {
public:
  explicit VirtualDisplay(const std::string& screen = "1280x1024x24", const std::vector<std::string>& options = {});
  ~VirtualDisplay();
  bool Ok() const { return !mName.empty(); }
  const std::string& Name() const { return mName; }

private:
  pid_t mPid = -1;
  std::string mName;
};

// Per-user folders of the test's own under the test temp folder (data, config, run), so a program's settings,
// presets and lock stay inside them; removed again with the object. XDG_RUNTIME_DIR points at its run folder for the
// test itself too.
class ProgramFolders {
  // A folder of its own: another run of the same test, from another tree or user, may be going on beside it.
  kelvara::test::TempFolder folder;

public:
  ProgramFolders(const std::string& name, const std::string& fontsDir)
      : folder(name), root(folder.Path()), fontsDir(fontsDir)
  {
    for (const char* d : {"data", "config", "run"}) std::filesystem::create_directories(root / d);
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  }
  std::filesystem::path Config() const { return root / "config"; }
  // The environment a program under test gets (added to the test's own).
  std::vector<std::string> Env() const
  {
    return {"XDG_DATA_HOME=" + (root / "data").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_RUNTIME_DIR=" + (root / "run").string(), "KV_FONTS_DIR=" + fontsDir,
            // GTK and fontconfig keep caches to the end of the process; they are not ours to free.
            "ASAN_OPTIONS=detect_leaks=0"};
  }

  const std::filesystem::path root;

private:
  const std::string fontsDir;
};

// Polls another process's progress until done() or the deadline (a poll of the outside world, not a wait on time).
template <typename F>
bool WaitUntil(F&& done, int timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The command line of a JACK dummy server of the test's own at 48 kHz.
inline std::vector<std::string> DummyJackdCommand(const std::string& server, int period)
{
  return {"/usr/bin/jackd", "--no-realtime", "--sync", "--name", server, "-d", "dummy", "-r", "48000",
          "-p", std::to_string(period)};
}

// A client "kvtest" on that server once it answers, or null after 10 s.
inline jack_client_t* OpenDummyJackClient(const std::string& server)
{
  jack_client_t* client = nullptr;
  WaitUntil(
      [&] {
        jack_status_t status;
        client = jack_client_open("kvtest", jack_options_t(JackNoStartServer | JackServerName), &status,
                                  server.c_str());
        return client != nullptr;
      },
      10000);
  return client;
}

}  // namespace kvtest::shell
