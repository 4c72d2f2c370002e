#pragma once
// The program's diagnostic trail (never in the plug-ins, which leave the host's signals alone): Glimra.log with
// rotation, a crash note and backtrace from an async-signal-safe handler on an alternate stack, and a hang watchdog
// that writes the state of every thread when the UI thread stops answering. All files go to "Crash Reports" in the
// settings folder.
#include <cstdint>
#include <string>

// "<settings folder>/Crash Reports"; empty without a settings folder (then nothing is written).
std::string CrashReportsFolderPath();
// The local time, "%Y-%m-%d_%H-%M-%S" for file names, else "%Y-%m-%d %H:%M:%S".
std::string LocalTimeText(bool forFileName);
// Resident memory of the process in MiB; 0 when unknown.
double ProcessMemoryMB();

namespace AppLog {
constexpr uint64_t kRotateBytes = 1 << 20;
// Sets the log file; empty turns logging off. StartDiagnostics does this; tests may point it elsewhere.
void SetPath(const std::string& path);
// One line "time  text"; a log past 1 MiB moves to ".1" first. Any thread.
void WriteLine(const std::string& text);
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace AppLog

// The report header shared by crash and hang notes.
std::string ReportHeader(const char* version, const char* buildDateTime);

// Installs the crash handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT once per process. It writes
// "Glimra-crash-S.txt" (header and signal) and "Glimra-crash-S.dmp" (the crashing thread's backtrace) into the
// folder, then hands the signal to the handler that was there before. A folder of 1024 bytes or more installs
// nothing.
bool InstallCrashHandler(const std::string& folder, const std::string& header);

// Writes "Glimra-hang-T.txt" and "Glimra-hang-T.dmp" (every thread of the process with its state from /proc).
void WriteHangReport(const std::string& folder, const std::string& header, double seconds);

// The watchdog's decisions, apart from threads and clocks: one round per second.
class HangWatch {
public:
  struct Action {
    bool wake = false;        // the heartbeat is to be set to now (the computer slept)
    bool writeReport = false;  // a hang report is due
  };
  explicit HangWatch(double steadyNow, double wallNow);
  // Times in seconds; heartbeat is the UI thread's last sign of life (steady). Log lines go to AppLog.
  Action Round(double steadyNow, double wallNow, double heartbeat);
  bool Hung() const { return hung; }

private:
  double start, lastStatus, lastSteady, lastWall;
  bool hung = false;
  int reports = 0;
};

// Starts the log ("---- Glimra <version> started ...") and the watchdog once per process; Stop ends the watchdog
// and logs "---- Glimra quit". Heartbeat is called on every idle tick of the UI thread.
void StartDiagnostics(const char* version, const char* buildDateTime);
void StopDiagnostics();
void DiagnosticsHeartbeat();
