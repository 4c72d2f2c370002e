#pragma once
// Child processes for the program tests: started with their own environment, waited for or ended by their pid.
#include <jack/jack.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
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

// Xvfb on a display number it picks itself; DISPLAY is set for the test and its children while it lives. The screen
// is WIDTHxHEIGHTxDEPTH; a window must lie on it whole to be read back.
class VirtualDisplay {
public:
  explicit VirtualDisplay(const std::string& screen = "1280x1024x24");
  ~VirtualDisplay();
  bool Ok() const { return !mName.empty(); }
  const std::string& Name() const { return mName; }

private:
  pid_t mPid = -1;
  std::string mName;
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
