/*
 * Keeps a rotating text log, writes a note and a backtrace when a fatal signal arrives, and runs a
 * watchdog thread that notices when the UI thread stops answering. StartDiagnostics sets the log
 * path, the report header and a first heartbeat before it starts the thread. From then on
 * DiagnosticsHeartbeat stores the time in an atomic, and about once a second the thread hands it
 * to HangWatch and acts on the answer. The crash handler is installed separately and uses its own
 * fixed buffers, since it may neither take a mutex nor allocate memory.
 */
#include "Diagnostics.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "SettingsFiles.h"
#include "platform/RegularFile.h"
#include "platform/UserFolders.h"

namespace {

// Held across the size check, the rename and the append, so two threads cannot rotate the log
// under each other. StartDiagnostics logs while holding gWatchMutex, so nothing may take
// gWatchMutex while holding this one.
std::mutex gLogMutex;
std::string gLogPath;

double SteadySeconds()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double WallSeconds() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// ---- Crash handler: only fixed buffers, stack buffers and system calls once it runs.
char gCrashFolder[1024];
char gCrashHeader[512];
std::atomic<bool> gCrashInstalled{false};
// Indexed by signal number, so it must stay larger than the highest entry of kCrashSignals.
struct sigaction gPrevious[32];
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void PutText(int fd, const char* s)
{
  size_t n = std::strlen(s);
  // write may take only part of the text, so the loop goes on from where it stopped. An
  // interrupted call is repeated; another failure drops the rest.
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

// Decimal or hexadecimal digits of v into buf (at least 24 bytes).
const char* Digits(char* buf, uint64_t v, unsigned base)
{
  // Digits are filled in from the end, so the returned pointer lies inside buf, not at its start.
  // A 64-bit value needs at most 20 decimal digits, and the do loop makes 0 come out as "0".
  char* p = buf + 23;
  *p = '\0';
  do {
    *--p = "0123456789abcdef"[v % base];
    v /= base;
  } while (v != 0);
  return p;
}

void AppendTo(char* dst, size_t size, const char* src)
{
  const size_t used = std::strlen(dst);
  if (used + 1 >= size) return;
  std::strncat(dst, src, size - used - 1);
}

void CrashFileName(char* out, size_t size, uint64_t seconds, const char* extension)
{
  out[0] = '\0';
  char digits[24];
  // The 40 bytes held back cover what follows the folder: 14 for "/Glimra-crash-", up to 20
  // digits, the dot, three letters of extension and the terminator make 39.
  AppendTo(out, size - 40, gCrashFolder);
  AppendTo(out, size, "/Glimra-crash-");
  AppendTo(out, size, Digits(digits, seconds, 10));
  AppendTo(out, size, ".");
  AppendTo(out, size, extension);
}

void OnCrash(int signal, siginfo_t* info, void* context)
{
  const int savedErrno = errno;
  const uint64_t seconds = uint64_t(::time(nullptr));
  char name[1200];
  char digits[24];
  CrashFileName(name, sizeof name, seconds, "txt");
  // O_EXCL refuses an existing file, so a second crash within the same second leaves the first
  // note as it was.
  int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    PutText(fd, gCrashHeader);
    PutText(fd, "signal ");
    PutText(fd, Digits(digits, uint64_t(signal), 10));
    PutText(fd, " (");
    PutText(fd, sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
    PutText(fd, ") at 0x");
    PutText(fd, Digits(digits, uint64_t(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr)), 16));
    PutText(fd, "\nthe backtrace of the crashing thread is in the .dmp file next to this one\n");
    ::close(fd);
  }
  CrashFileName(name, sizeof name, seconds, "dmp");
  fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    void* frames[64];
    // backtrace_symbols_fd writes straight to the descriptor, whereas backtrace_symbols would call
    // malloc, which may be the very place that crashed.
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
  }
  // The handler that was there before (the default one ends the process) sees the same signal.
  ::sigaction(signal, &gPrevious[signal], nullptr);
  errno = savedErrno;
  const struct sigaction& previous = gPrevious[signal];
  // A previous handler is called directly with the original arguments. For the default action the
  // signal is raised again: it is blocked while this handler runs, so it is delivered on return,
  // under the action restored above.
  if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
    previous.sa_handler(signal);
  } else {
    ::raise(signal);
  }
}

// ---- Watchdog thread.
std::atomic<double> gHeartbeat{0.0};
// Guards gWatchStop and the start and stop of the thread. gLogFolder and gReportHeader are written
// before the thread exists, which is why it may read them without the lock.
std::mutex gWatchMutex;
std::condition_variable gWatchWake;
bool gWatchStop = false;
std::thread gWatchdog;
std::string gReportHeader;
std::string gLogFolder;

void HangWatchdog()
{
  ::pthread_setname_np(::pthread_self(), "GlimraWatchdog");
  HangWatch watch(SteadySeconds(), WallSeconds());
  std::unique_lock<std::mutex> lock(gWatchMutex);
  while (!gWatchStop) {
    gWatchWake.wait_for(lock, std::chrono::seconds(1), [] { return gWatchStop; });
    if (gWatchStop) break;
    // The round runs unlocked because logging and a hang report do file work, and StopDiagnostics
    // needs the mutex meanwhile to set its flag.
    lock.unlock();
    const double now = SteadySeconds();
    const HangWatch::Action action = watch.Round(now, WallSeconds(), gHeartbeat.load());
    if (action.wake) gHeartbeat.store(now);
    if (action.writeReport) WriteHangReport(gLogFolder, gReportHeader, now - gHeartbeat.load());
    lock.lock();
  }
}

std::string ReadSmallFile(const std::string& path)
{
  std::string s;
  kv::platform::ReadRegularFile(path, s, 65536);
  return s;
}

// The file for writing (appended to, or emptied), created when missing; nullptr at once when something other than a
// regular file stands there: a FIFO in the user's folder would hold the writer until somebody reads it.
FILE* OpenRegularFileForWriting(const std::string& path, bool append)
{
  // Without waiting: a FIFO with no reader fails at once, one with a reader is refused below.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0),
                        0644);
  if (fd < 0) return nullptr;
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  // The file is emptied here, after the type check, instead of with O_TRUNC at the open.
  // O_NONBLOCK served only the open and is cleared for the writes.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (!append && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  // fdopen does not truncate, even with "w". On success the FILE owns the descriptor and fclose
  // closes both.
  FILE* f = ::fdopen(fd, append ? "a" : "w");
  if (!f) ::close(fd);
  return f;
}

}  // namespace

std::string CrashReportsFolderPath()
{
  const std::string folder = GlimraSettingsFolder();
  return folder.empty() ? std::string() : folder + "/Crash Reports";
}

std::string LocalTimeText(bool forFileName)
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return {};
  char text[64];
  const size_t n = std::strftime(text, sizeof text, forFileName ? "%Y-%m-%d_%H-%M-%S" : "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

double ProcessMemoryMB()
{
  // Second field of statm: resident pages.
  unsigned long size = 0, resident = 0;
  if (std::sscanf(ReadSmallFile("/proc/self/statm").c_str(), "%lu %lu", &size, &resident) != 2) return 0.0;
  // With 4096-byte pages, 25600 resident pages give 100 MB.
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void AppLog::SetPath(const std::string& path)
{
  std::lock_guard<std::mutex> lock(gLogMutex);
  gLogPath = path;
}

void AppLog::WriteLine(const std::string& text)
{
  std::lock_guard<std::mutex> lock(gLogMutex);
  if (gLogPath.empty()) return;
  // The size is tested before the line is added, so the log can pass the limit by one line. The
  // rename replaces an older ".1", which leaves at most two files.
  struct stat st {};
  if (::stat(gLogPath.c_str(), &st) == 0 && uint64_t(st.st_size) > kRotateBytes)
    std::rename(gLogPath.c_str(), (gLogPath + ".1").c_str());
  // Opening and closing for each line leaves nothing in a stdio buffer that a later crash could
  // lose.
  if (FILE* f = OpenRegularFileForWriting(gLogPath, true)) {
    std::fprintf(f, "%s  %s\n", LocalTimeText(false).c_str(), text.c_str());
    std::fclose(f);
  }
}

void AppLog::Printf(const char* format, ...)
{
  // Longer messages are cut to 1023 characters.
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  WriteLine(buffer);
}

std::string ReportHeader(const char* version, const char* buildDateTime)
{
  return std::string("KV Glimra ") + version + " (" + buildDateTime +
         "), standalone app, Linux x86_64\n"
         "Please send this file to support@kelvara-audio.example so that we can find the cause.\n\n";
}

bool InstallCrashHandler(const std::string& folder, const std::string& header)
{
  if (folder.empty() || folder.size() >= sizeof gCrashFolder) return false;
  // Later calls return true but keep the folder and header of the first one.
  if (gCrashInstalled.exchange(true)) return true;
  std::snprintf(gCrashFolder, sizeof gCrashFolder, "%s", folder.c_str());
  std::snprintf(gCrashHeader, sizeof gCrashHeader, "%s", header.c_str());
  // backtrace loads its unwinder on first use; that must not happen inside the handler.
  void* warm[1];
  ::backtrace(warm, 1);
  // A crash from a stack overflow needs a stack of its own.
  static char alternate[64 * 1024];
  // The alternate stack applies only to the thread that makes this call, and the buffer is static
  // because it must outlive the function.
  stack_t ss{};
  ss.ss_sp = alternate;
  ss.ss_size = sizeof alternate;
  ::sigaltstack(&ss, nullptr);
  for (const int sig : kCrashSignals) {
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, &gPrevious[sig]);
  }
  return true;
}

void WriteHangReport(const std::string& folder, const std::string& header, double seconds)
{
  if (folder.empty()) return;
  // The time is taken once so that both files carry the same name.
  const std::string base = folder + "/Glimra-hang-" + LocalTimeText(true);
  if (FILE* f = OpenRegularFileForWriting(base + ".txt", false)) {
    std::fprintf(f, "%sThe app has not answered for %.0f s. The state of every thread is in the .dmp file next to "
                    "this one.\n", header.c_str(), seconds);
    std::fclose(f);
  }
  FILE* dump = OpenRegularFileForWriting(base + ".dmp", false);
  if (!dump) return;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      const std::string task = std::string("/proc/self/task/") + entry->d_name;
      std::string name = ReadSmallFile(task + "/comm");
      while (!name.empty() && name.back() == '\n') name.pop_back();
      // "pid (comm) state ...": the state follows the last ')'.
      const std::string stat = ReadSmallFile(task + "/stat");
      // A thread name may itself hold ')', so the search runs from the end: in "71 (a) b) S 1" the
      // last ')' plus two lands on S.
      const size_t close = stat.rfind(')');
      const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
      std::string wchan = ReadSmallFile(task + "/wchan");
      std::fprintf(dump, "thread %s \"%s\" state %c wchan %s\n", entry->d_name, name.c_str(), state,
                   wchan.empty() ? "?" : wchan.c_str());
      const std::string stack = ReadSmallFile(task + "/stack");
      if (!stack.empty()) std::fprintf(dump, "%s", stack.c_str());
    }
    ::closedir(tasks);
  }
  std::fclose(dump);
}

HangWatch::HangWatch(double steadyNow, double wallNow)
    : start(steadyNow), lastStatus(steadyNow), lastSteady(steadyNow), lastWall(wallNow)
{
}

HangWatch::Action HangWatch::Round(double now, double wall, double heartbeat)
{
  Action action;
  // The steady clock stands still while a Linux machine sleeps, but the wall clock moves on: after
  // an hour asleep they show about 3601 s and 1 s, and the larger counts. If the wall clock is set
  // back, the steady difference wins.
  const double gap = std::max(wall - lastWall, now - lastSteady);
  lastSteady = now;
  lastWall = wall;
  if (gap > 5.0) {
    AppLog::Printf("app was stopped for %d s (computer asleep?)", int(gap));
    action.wake = true;
    // Only the local copy changes here, so that this round sees an age of 0; the caller stores the
    // new heartbeat when wake is set.
    heartbeat = now;
  }
  const double age = now - heartbeat;
  // Two limits keep one hang from being reported repeatedly: an age of 16 s sets hung, later
  // rounds stay quiet, and only an age below 2 s clears it.
  if (hung) {
    if (age < 2.0) {
      AppLog::WriteLine("main thread answering again");
      hung = false;
    }
  } else if (age > 15.0) {
    hung = true;
    // After five reports further hangs are still logged, but no more files are written.
    const bool report = reports < 5;
    AppLog::Printf("main thread not answering for %d s%s", int(age), report ? ", writing a hang report" : "");
    if (report) {
      ++reports;
      action.writeReport = true;
    }
  }
  if (now - lastStatus >= 600.0) {
    AppLog::Printf("running for %d min, memory %.0f MB", int((now - start) / 60.0), ProcessMemoryMB());
    lastStatus = now;
  }
  return action;
}

void StartDiagnostics(const char* version, const char* buildDateTime)
{
  std::lock_guard<std::mutex> lock(gWatchMutex);
  if (gWatchdog.joinable()) return;
  gLogFolder = CrashReportsFolderPath();
  if (!gLogFolder.empty()) {
    kv::platform::CreateFolders(gLogFolder);
    AppLog::SetPath(gLogFolder + "/Glimra.log");
  }
  gReportHeader = ReportHeader(version, buildDateTime);
  AppLog::Printf("---- Glimra %s started, Linux x86_64, memory %.0f MB", version, ProcessMemoryMB());
  // Must come before the thread starts: the initial 0.0 could look like a heartbeat far older than
  // 15 s and count as a hang in the first round.
  gHeartbeat.store(SteadySeconds());
  gWatchStop = false;
  gWatchdog = std::thread(HangWatchdog);
}

void StopDiagnostics()
{
  {
    std::lock_guard<std::mutex> lock(gWatchMutex);
    if (!gWatchdog.joinable()) return;
    // Set under the mutex so the watchdog cannot miss it between testing the flag and going to
    // sleep. The lock must be released before the join, because the thread takes it again after
    // each round.
    gWatchStop = true;
  }
  gWatchWake.notify_all();
  gWatchdog.join();
  AppLog::WriteLine("---- Glimra quit");
}

void DiagnosticsHeartbeat() { gHeartbeat.store(SteadySeconds()); }
