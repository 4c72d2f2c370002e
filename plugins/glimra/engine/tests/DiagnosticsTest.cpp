// The program's diagnostics: log rotation, the watchdog's decisions on a driven clock, hang reports with every
// thread's state, and the crash handler in a child process. The plug-in builds install none of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AnalysisState.h"
#include "AudioStatus.h"
#include "Diagnostics.h"
#include "RemoteDisplayServer.h"
#include "SpectrumAnalyzer.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Runs the diagnostics against a temporary folder and checks them by the files they leave there.
// The fixture points the process-wide AppLog at a log in that folder, and the tests read the log
// or the reports back through its helpers. The watchdog and the audio status take their times as
// arguments, so minutes pass without waiting; the hang report, thread names and crash handler use
// real threads and a real child process. Tests that change other process-wide state, such as the
// host provider or an environment variable, put it back before they end.
class DiagnosticsFolder : public ::testing::Test {
protected:
  void SetUp() override
  {
    AppLog::SetPath(log);
  }
  // The log path outlives the test, while the folder goes with the fixture right after this, so
  // the path must be replaced first.
  void TearDown() override { AppLog::SetPath(""); }
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The texts of the log's lines, without their time stamps.
  std::vector<std::string> Lines() const
  {
    std::vector<std::string> out;
    std::ifstream in(log);
    // The time stamp has 19 characters and two spaces follow it, so the text starts at 21. A line
    // no longer than that is returned whole.
    for (std::string line; std::getline(in, line);) out.push_back(line.size() > 21 ? line.substr(21) : line);
    return out;
  }
  // Directory order is unspecified, so the paths are sorted. The tests rely on this when they take
  // a report's files by index: they share a stem, and the extension decides which comes first.
  std::vector<fs::path> Files(const std::string& prefix) const
  {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(root))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Must stay ahead of root and log: members are initialised in the order of declaration, and both
  // are built from the folder's path.
  kelvara::test::TempFolder folder{"glimra-diag"};
  const std::string root = folder.Path();
  const std::string log = root + "/Glimra.log";
};

TEST_F(DiagnosticsFolder, LogLinesAndRotation)
{
  AppLog::Printf("audio running: %s, inputs %u/%u, %.0f Hz", "Card", 1u, 2u, 48000.0);
  const std::string first = Read(log);
  // Stamp, two spaces, the 41 characters of the message and the line end: 63 in all.
  ASSERT_EQ(first.size(), 19u + 2u + 41u + 1u);
  EXPECT_EQ(first[4], '-');
  EXPECT_EQ(first.substr(19), "  audio running: Card, inputs 1/2, 48000 Hz\n");

  // Exactly 1 MiB stays; one byte more moves aside before the next line, replacing an older ".1".
  std::ofstream(log, std::ios::binary | std::ios::trunc) << std::string(AppLog::kRotateBytes, 'a');
  // Both streams are temporaries that close at the end of their statement, so the bytes are on
  // disk before the next line is logged.
  std::ofstream(log + ".1") << "older";
  AppLog::WriteLine("one");
  // The size is compared before a line is written, not after, so "one" still goes into the full
  // file. It adds 19 + 2 + 3 + 1 = 25 bytes, and that puts the file over the limit for "two".
  EXPECT_EQ(fs::file_size(log), AppLog::kRotateBytes + 25);
  AppLog::WriteLine("two");
  EXPECT_EQ(fs::file_size(log + ".1"), AppLog::kRotateBytes + 25);
  EXPECT_EQ(Lines(), std::vector<std::string>{"two"});
}

TEST_F(DiagnosticsFolder, ALogThatIsNoRegularFileIsPassedOver)
{
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  // With a reader on the FIFO, opening it for writing would succeed at once: the line must still not go there.
  const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  AppLog::WriteLine("lost");
  char c;
  // Zero means that no writer has the FIFO open and -1 that nothing is there to read; either way
  // no byte arrived.
  EXPECT_LE(::read(reader, &c, 1), 0);
  ::close(reader);
  // Without one, opening it would wait for a reader.
  auto written = std::async(std::launch::async, [] { AppLog::WriteLine("lost"); });
  if (written.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Does not return from the test, because the writer still has to be released below; otherwise
    // get() would wait for good.
    ADD_FAILURE() << "the log waits for a reader of the FIFO";
    ::close(::open(log.c_str(), O_RDONLY));  // lets it go on
  }
  written.get();
  // Once the FIFO is gone the same path must work again, so passing over one line may not turn the
  // log off.
  fs::remove(log);
  AppLog::WriteLine("kept");
  EXPECT_EQ(Lines(), std::vector<std::string>{"kept"});
}

TEST_F(DiagnosticsFolder, WatchdogDecisions)
{
  // Start values of the two clocks, steady and wall. They differ by 1000 so that mixing them up
  // would show.
  HangWatch watch(0.0, 1000.0);
  double t = 0.0, heartbeat = 0.0;
  int reports = 0;
  // Plays one second of watchdog time together with the main thread's part: when Round asks for a
  // wake, the heartbeat is renewed. The wall clock is computed from t anew each time, so a jump
  // lasts only if later rounds pass the same value. That is why the calls below keep passing 600;
  // leaving it out would set the wall clock back.
  auto round = [&](double wallJump = 0.0) {
    t += 1.0;
    const HangWatch::Action a = watch.Round(t, 1000.0 + t + wallJump, heartbeat);
    if (a.wake) heartbeat = t;
    reports += a.writeReport;
  };
  // Asleep for ten minutes: the wall clock jumps, no hang.
  round(600.0);
  EXPECT_FALSE(watch.Hung());
  // Six hangs of 40 s: five reports, the sixth only logged.
  for (int hang = 0; hang < 6; ++hang) {
    heartbeat = t;
    // The heartbeat stands still while t moves on, so the hang is noted in the sixteenth round,
    // when 16 s have passed. The other rounds of the same hang must not log it again.
    for (int s = 0; s < 40; ++s) round(600.0);
    // A fresh heartbeat ends the hang, and the next round logs that the thread answers.
    heartbeat = t;
    round(600.0);
    EXPECT_FALSE(watch.Hung());
  }
  EXPECT_EQ(reports, 5);
  // The hangs end at t = 1 + 6 * 41 = 247. The remaining rounds carry a healthy main thread to 600
  // s, where the status line is due.
  while (t < 600.0) {
    heartbeat = t;
    round(600.0);
  }
  std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  // One second of the round plus the jump of 600.
  EXPECT_EQ(lines[0], "app was stopped for 601 s (computer asleep?)");
  int hangs = 0, again = 0;
  for (const std::string& l : lines) {
    if (l.rfind("main thread not answering for 16 s", 0) == 0) {
      // At this point hangs is the number of earlier ones, so 0 to 4 announce a report and the
      // sixth does not.
      EXPECT_EQ(l, hangs < 5 ? "main thread not answering for 16 s, writing a hang report"
                             : "main thread not answering for 16 s");
      ++hangs;
    }
    again += l == "main thread answering again";
  }
  EXPECT_EQ(hangs, 6);
  EXPECT_EQ(again, 6);
  // The status line every ten minutes.
  bool status = false;
  for (const std::string& l : lines) status |= l.rfind("running for 10 min, memory ", 0) == 0;
  EXPECT_TRUE(status);
}

TEST_F(DiagnosticsFolder, HangReportListsEveryThread)
{
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // A thread asleep in a read that nothing answers, so the report has a state S to show.
  std::thread blocked([&] {
    char c;
    (void)!::read(fds[0], &c, 1);
  });
  // Until the thread has gone to sleep in its read, the report shows it running: write it again.
  std::string dump;
  std::vector<fs::path> files;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    // Removes the files of the previous try, so that the count below is two each time.
    for (const fs::path& f : Files("Glimra-hang-")) fs::remove(f);
    WriteHangReport(root, ReportHeader("1.11", "Dec 17 2026 12:00:00"), 16.4);
    files = Files("Glimra-hang-");
    ASSERT_EQ(files.size(), 2u);
    dump = Read(files[0].string());
  } while (dump.find(" state S") == std::string::npos && std::chrono::steady_clock::now() < end);
  (void)!::write(fds[1], "x", 1);
  // The byte written just before lets the read return; without it the join would not end.
  blocked.join();
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(files[0].extension(), ".dmp");
  EXPECT_EQ(Read(files[1].string()),
            "KV Glimra 1.11 (Dec 17 2026 12:00:00), standalone app, Linux x86_64\n"
            "Please send this file to support@kelvara-audio.example so that we can find the cause.\n\n"
            "The app has not answered for 16 s. The state of every thread is in the .dmp file next to this one.\n");
  size_t threads = 0;
  // After the first match only a "thread " at the start of a line counts, so the word inside an
  // entry is not taken for another thread.
  for (size_t at = dump.find("thread "); at != std::string::npos; at = dump.find("\nthread ", at + 1)) ++threads;
  EXPECT_GE(threads, 2u);
  EXPECT_NE(dump.find(" state S"), std::string::npos) << dump;
  // The thread that writes the report is at work while the states are gathered, so one must be
  // running.
  EXPECT_NE(dump.find(" state R"), std::string::npos) << dump;
}

// An audio host whose answers are plain fields, so a test can change the device, the error or the
// running state between two calls. A selection is only recorded. Inputs are counted from 1, and
// first = 1 appears in the log as "inputs 1/2".
struct FakeHost final : AudioHostAccess {
  bool running = true;
  double rate = 48000.0;
  std::string device = "Card", error;
  int first = 1, driver = 1;
  std::string selected;
  int selectedChannel = 0;
  bool Running() const override { return running; }
  double StreamRate() const override { return rate; }
  std::string InputDevice() const override { return device; }
  int FirstInput() const override { return first; }
  int DriverType() const override { return driver; }
  std::string LastError() const override { return error; }
  std::vector<std::string> InputDeviceNames() const override { return {"Card", "Other"}; }
  int InputChannelCount(const std::string& name) const override { return name == "Card" ? 8 : 0; }
  bool SelectInputDevice(const std::string& name, int channel) override
  {
    selected = name;
    selectedChannel = channel;
    return true;
  }
  bool SetDriverType(int) override { return true; }
};

// The provider is a plain function pointer and cannot capture anything, so the test's host reaches
// it through this global.
FakeHost* gFake = nullptr;
AudioHostAccess* FakeProvider() { return gFake; }

TEST_F(DiagnosticsFolder, AudioStatusLinesAndArrivalRate)
{
  FakeHost host;
  AudioStatusLog status;
  // Frames arrive at 44.1 kHz while the stream claims 48 kHz: reported once, after two measurements of 4 s.
  double t = 0.0;
  uint64_t frames = 0;
  // Each step adds 176400 frames in 4 s, which is 44100 per second. The first call has nothing to
  // compare with and only sets the starting point.
  for (int i = 0; i < 5; ++i, t += 4.0, frames += 4 * 44100) status.Log(host, frames, t);
  EXPECT_EQ(status.ConfirmedRate(), 44100.0);
  // The first of these calls still measures the last 44.1 kHz stretch, because the frames were
  // added at the end of the loop above. Only the second sees 192000 frames in 4 s, so one
  // measurement at the stream's rate is enough to clear the confirmed rate.
  for (int i = 0; i < 2; ++i, t += 4.0, frames += 4 * 48000) status.Log(host, frames, t);
  EXPECT_EQ(status.ConfirmedRate(), 0.0);
  host.running = false;
  host.device = "";
  host.error = "Device busy";
  status.Log(host, frames, t);
  // Nothing has changed since the call before, so no line is written; the cleared error below is a
  // change and gives one.
  status.Log(host, frames, t + 1);
  host.error = "";
  status.Log(host, frames, t + 2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"audio running: Card, inputs 1/2, 48000 Hz",
                                               "samples arrive at 44100 Hz, the stream runs at 48000 Hz",
                                               "samples arrive at the stream rate again",
                                               "audio not running: no input, Device busy",
                                               "audio not running: no input"}));
}

TEST_F(DiagnosticsFolder, ProgramAudioPageThroughTheHost)
{
  std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  AudioHostStatus status;
  // The second argument asks for the device list. The driver names come back even without a host.
  plug->CollectAudioStatus(status, true);
  EXPECT_FALSE(status.hasHost);
  EXPECT_EQ(status.driverNames, (std::vector<std::string>{"PULSEAUDIO", "JACK", "ALSA"}));
  plug->SelectAudioInput("Card", 0);  // no host: nothing happens
  EXPECT_TRUE(Lines().empty());

  FakeHost host;
  gFake = &host;
  SetAudioHostProvider(&FakeProvider);
  plug->CollectAudioStatus(status, false);
  EXPECT_TRUE(status.hasHost);
  // Without the request the device names and the channel count stay empty, although the host could
  // supply them.
  EXPECT_TRUE(status.inputDeviceNames.empty());
  EXPECT_EQ(status.inputChannelCount, 0);
  plug->CollectAudioStatus(status, true);
  EXPECT_EQ(status.inputDeviceNames.size(), 2u);
  EXPECT_EQ(status.inputChannelCount, 8);
  EXPECT_EQ(status.driverIndex, 1);
  EXPECT_FALSE(status.isAsio);
  plug->SelectAudioInput("Other", 0);
  EXPECT_EQ(host.selected, "Other");
  // The page's 0 becomes the host's 1, since the host counts inputs from 1.
  EXPECT_EQ(host.selectedChannel, 1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"input chosen: Other, inputs 1/2"});
  // The provider must go before the host, which is a local of this test and would leave it a
  // dangling pointer.
  SetAudioHostProvider(nullptr);
  gFake = nullptr;
}

// Each thread the program starts says whose it is and what it does, for a hang report, top or a debugger.
TEST_F(DiagnosticsFolder, EveryThreadOfTheProgramIsNamed)
{
  const char* given = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  const std::string before = given ? given : "";
  // Points the configuration folder at the temporary one, so that the user's own stays out of the
  // test.
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  const auto names = [] {
    std::vector<std::string> out;
    // Linux lists each thread of the process as a folder here, with its name in comm. The kernel
    // ends the name with a line feed and keeps at most 15 characters, which the names looked for
    // below respect.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
      std::string name = Read(task.path().string() + "/comm");
      while (!name.empty() && name.back() == '\n') name.pop_back();
      out.push_back(name);
    }
    return out;
  };
  const auto named = [&](const std::string& name) {
    const std::vector<std::string> all = names();
    return std::find(all.begin(), all.end(), name) != all.end();
  };
  StartDiagnostics("1.0", "today");
  AnalysisState analysis;
  RemoteDisplayServer server("", [] { return std::string(); });
  // A port from 20000 to 39999 taken from the process id, so that test programs running at the
  // same time seldom collide.
  ASSERT_TRUE(server.Start(20000 + int(::getpid() % 20000), 64));
  // Each names itself as it starts.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const char* name : {"GlimraWatchdog", "GlimraAnalysis", "GlimraRemote"}) {
    while (!named(name) && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    // Looks again after the wait, so a thread that never appears fails under its own name instead
    // of hanging the test.
    EXPECT_TRUE(named(name)) << name;
  }
  server.Stop();
  StopDiagnostics();
  if (given)
    setenv("XDG_CONFIG_HOME", before.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Diagnostics, PluginBuildsLeaveSignalsAlone)
{
  // The struct keyword is needed because a function of the same name hides the type.
  struct sigaction before {}, after {};
  ::sigaction(SIGSEGV, nullptr, &before);
  {
    // The inner scope makes the plug-in go away again before the handler is read a second time, so
    // creating and destroying it are both covered.
    std::unique_ptr<SpectrumAnalyzer> plug(static_cast<SpectrumAnalyzer*>(iplug::MakePlug({})));
  }
  ::sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(reinterpret_cast<void*>(before.sa_sigaction), reinterpret_cast<void*>(after.sa_sigaction));
}

TEST_F(DiagnosticsFolder, CrashWritesNoteAndBacktrace)
{
  // A folder path too long for the handler is refused when it is installed, not at the time of a
  // crash.
  EXPECT_FALSE(InstallCrashHandler(std::string(1024, 'x'), "header\n"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGSEGV, SIG_DFL);  // a sanitizer's own handler would only add its report
    // Installed in the child only, so the test program itself keeps its handlers.
    InstallCrashHandler(root, "KV Glimra test header\n\n");
    ::raise(SIGSEGV);
    ::_exit(0);
  }
  int status = 0;
  // Waiting for the child to end also makes sure that its files are complete before they are read.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Handed on to the handler from before: the default action ends the child.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
  const std::vector<fs::path> files = Files("Glimra-crash-");
  // One crash gives two files with the same stem: sorted, the backtrace comes first and the note
  // second.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].stem(), files[1].stem());
  // rfind from position 0 tests for a prefix: the header comes unchanged, then the signal line,
  // whose address varies.
  EXPECT_EQ(Read(files[1].string()).rfind("KV Glimra test header\n\nsignal 11 (SEGV) at 0x", 0), 0u);
  // The test program's own name must appear among the frames.
  EXPECT_NE(Read(files[0].string()).find("glimra_diagnostics_tests"), std::string::npos);
}

}  // namespace
