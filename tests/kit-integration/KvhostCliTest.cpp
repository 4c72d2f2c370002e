// The kvhost command as a user runs it: exit codes, the one-line errors, and the main subcommands end to end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kvhost/WavFile.h"
#include "tests/support/Picture.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace kvhost;

// What one run left behind: exitCode is -1 when the shell that ran the command did not exit
// normally, for instance when a signal ended it.
struct Result {
  int exitCode;
  std::string out, err;
};

// Reads the bytes unchanged. A file that does not exist gives an empty string, which Run relies on
// when a redirection never created its file.
std::string Slurp(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Wraps an argument in single quotes, where the shell expands nothing. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& arg)
{
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Gives each test a temporary folder of its own and runs kvhost through the shell, with its two
// output streams caught in files there.
class KvhostCli : public ::testing::Test {
protected:
  // under: a program that runs kvhost (xvfb-run and its options). Its own lines go elsewhere, so out and err are
  // kvhost's alone; err is the program's when kvhost never ran.
  Result Run(const std::vector<std::string>& args, const std::vector<std::string>& under = {}) const
  {
    const fs::path out = mDir / "stdout", err = mDir / "stderr", underErr = mDir / "under-stderr";
    // The names are the same for every run of a test, so files of the run before go first. A stale
    // stderr would also mislead the choice between err and underErr below.
    for (const fs::path& p : {out, err, underErr}) fs::remove(p);
    std::string command = Quote(KV_KVHOST);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    if (!under.empty()) {
      std::string wrapped;
      for (const std::string& u : under) wrapped += Quote(u) + " ";
      // The command, its redirections included, is quoted a second time and handed to an inner
      // shell, so those redirections apply to kvhost alone. The outer ones catch what the wrapping
      // program itself prints.
      command = wrapped + "/bin/sh -c " + Quote(command) + " >/dev/null 2>" + Quote(underErr.string());
    }
    const int status = std::system(command.c_str());
    // The inner shell creates stderr before it starts kvhost, so a missing file means that the
    // wrapper failed earlier and its own messages are the ones to show.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(fs::exists(err) ? err : underErr)};
  }

  std::string Path(const std::string& name) const { return (mDir / name).string(); }

  void Write(const std::string& name, const std::string& bytes) const
  {
    std::ofstream(mDir / name, std::ios::binary) << bytes;
  }

  kelvara::test::TempFolder mFolder{"kvhost-cli"};
  // Declared after mFolder because members are initialised in that order, and the path is taken
  // from the folder object.
  const fs::path mDir = mFolder.Path();
};

// Holds a failed run to the form "kvhost: ...": a non-zero exit, exactly one newline in stderr,
// the prefix at the very start (rfind from position 0 matches nowhere else) and `part` somewhere
// in the text.
void ExpectOneErrorLine(const Result& r, const std::string& part)
{
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.rfind("kvhost: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

TEST_F(KvhostCli, BadFilesGiveOneClearLineAndAFailingExit)
{
  Write("garbage.clap", "this is text, not a shared object\n");
  Write("garbage.vst3", "neither a bundle\n");
  Write("notes.txt", "plain text\n");
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  // The 20 bytes are 4 + 4 for RIFF and its size, 8 for "WAVEfmt " and 4 for a chunk size of 0x40:
  // 64 bytes are announced and none follow.
  Write("corrupt.wav", std::string("RIFF\x10\0\0\0WAVEfmt \x40\0\0\0", 20));
  Write("text.wav", "hello");
  // Has the name of a bundle but nothing inside, unlike garbage.vst3, which is a plain file.
  fs::create_directories(mDir / "Empty.vst3");
  // A FIFO without a writer would hold a reader that opened it as a file for ever.
  for (const char* fifo : {"fifo.clap", "fifo.wav"}) ASSERT_EQ(::mkfifo(Path(fifo).c_str(), 0600), 0);
  fs::create_directories(mDir / "folder.kvstate");

  // One command line and a piece of text that its error line has to contain.
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  const std::vector<Case> cases = {
      {{"list", Path("missing.clap")}, "no such file"},
      {{"params", Path("missing.vst3")}, "no such file"},
      {{"list", Path("garbage.clap")}, "cannot load"},
      {{"list", Path("garbage.vst3")}, "cannot load"},
      {{"list", Path("notes.txt")}, "not a plug-in"},
      {{"list", Path("Empty.vst3")}, "not a VST3 bundle"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "--in", Path("missing.wav"), "-o", Path("out.wav")}, "no such file"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "--in", Path("corrupt.wav"), "-o", Path("out.wav")}, "truncated"},
      {{"process", KV_KVHOST_FIXTURE_VST3, "--in", Path("text.wav"), "-o", Path("out.wav")}, "not a WAV file"},
      {{"state", "restore", KV_KVHOST_FIXTURE_CLAP, Path("text.wav")}, "not a kvhost state file"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "--set", "Volume=3", "-o", Path("out.wav")}, "no parameter 'Volume'"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "--frobnicate", "-o", Path("out.wav")}, "unknown option"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "--signal", "square", "-o", Path("out.wav")}, "unknown signal"},
      {{"dance"}, "unknown command"},
      {{"list", Path("fifo.clap")}, "not a plug-in file"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "--in", Path("fifo.wav"), "-o", Path("out.wav")}, "not a regular file"},
      {{"state", "restore", KV_KVHOST_FIXTURE_CLAP, Path("folder.kvstate")}, "not a regular file"},
  };
  for (const Case& c : cases) {
    // The first two arguments tell the cases apart in a failure message; "dance" comes alone,
    // hence the size check.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    ExpectOneErrorLine(Run(c.args), c.mentions);
  }
  // The process cases above share this output path, so one check after the loop shows that none of
  // them left a file.
  EXPECT_FALSE(fs::exists(mDir / "out.wav"));
}

// Nothing is rendered for an output that cannot be written: the one line names the path and the reason.
TEST_F(KvhostCli, UnwritableOutputsFailBeforeAnyWork)
{
  // Neither track names an output of its own, so the folder given with -o is what the session
  // cases below test.
  Write("two.kvsession", std::string("track One ") + KV_KVHOST_FIXTURE_CLAP + "\n  signal noise\ntrack Two " +
                           KV_KVHOST_FIXTURE_CLAP + "\n");
  // Here the bad path stands in the session file itself, and the command line gives no output.
  Write("out-missing.kvsession", std::string("track One ") + KV_KVHOST_FIXTURE_CLAP + "\n  out gone/one.wav\n");
  Write("plain", "a file, not a folder");
  fs::create_directories(mDir / "folder.wav");
  // The folder "gone" is never created in this test.
  const std::string missing = Path("gone") + "/out.wav";
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  // In the --save-state case out.wav itself could be written and only the state's path is bad. The
  // check after the loop then shows that the second output is looked at before the first is
  // rendered.
  const std::vector<Case> cases = {
      {{"process", KV_KVHOST_FIXTURE_CLAP, "-o", missing}, missing + ": cannot write: no such folder"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "-o", Path("folder.wav")}, "folder.wav: cannot write: it is a folder"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "-o", Path("plain") + "/out.wav"}, "plain is not a folder"},
      {{"process", KV_KVHOST_FIXTURE_CLAP, "-o", Path("out.wav"), "--save-state", missing}, "no such folder"},
      {{"state", "save", KV_KVHOST_FIXTURE_CLAP, missing}, missing + ": cannot write: no such folder"},
      {{"session", Path("two.kvsession"), "-o", Path("gone")}, Path("gone") + ": cannot write there: no such folder"},
      {{"session", Path("two.kvsession"), "-o", Path("plain")}, "plain: cannot write there: not a folder"},
      {{"session", Path("out-missing.kvsession")}, "one.wav: cannot write: no such folder"},
      {{"editor", KV_KVHOST_FIXTURE_CLAP, "--shot", missing}, missing + ": cannot write: no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const Result r = Run(c.args);
    ExpectOneErrorLine(r, c.mentions);
    EXPECT_EQ(r.out, "") << "nothing was rendered or shown";
  }
  EXPECT_FALSE(fs::exists(mDir / "out.wav"));
}

#ifdef KV_ORBESTIN_VST3
// Orbestin's 900 x 522 editor on a 640 x 400 screen is pictured whole, from its own content, as on a screen that holds
// it; a server that keeps no content of a window past the screen's edge gives one clear line, not an X error.
TEST_F(KvhostCli, AnEditorLargerThanTheScreenIsPicturedWhole)
{
  // The editor's GL libraries keep allocations past their unloading: not ours to free.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set in the environment are kept, with leak detection switched off after them;
  // env hands the result to the wrapped run.
  const std::string noLeakCheck = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
  // Takes one picture on a virtual X server of its own: -a picks a free display number, and -s
  // passes the server's options as a single argument.
  const auto shot = [&](const std::string& server, const std::string& png) {
    return Run({"editor", KV_ORBESTIN_VST3, "--shot", Path(png)},
               {"/usr/bin/env", noLeakCheck, "/usr/bin/xvfb-run", "-a", "-s", server + " -nolisten tcp"});
  };
  const Result large = shot("-screen 0 1280x1024x24", "large-screen.png");
  ASSERT_EQ(large.exitCode, 0) << large.err;
  // At 640 x 400 the 900 x 522 editor has 260 columns and 122 rows beyond the screen's edge.
  const Result small = shot("-screen 0 640x400x24", "small-screen.png");
  ASSERT_EQ(small.exitCode, 0) << small.err;
  const kelvara::test::Picture a = kelvara::test::LoadPicture(Path("large-screen.png"));
  const kelvara::test::Picture b = kelvara::test::LoadPicture(Path("small-screen.png"));
  ASSERT_EQ(a.width, 900);
  ASSERT_EQ(a.height, 522);
  // The sizes have to agree before a comparison pixel by pixel means anything, so these stop the
  // test.
  ASSERT_EQ(b.width, a.width);
  ASSERT_EQ(b.height, a.height);
  EXPECT_LE(kelvara::test::WorstChannelDifference(a, b), 1);

  // The same small screen, but with the server's Composite extension off: now the run has to fail
  // and leave no picture.
  const Result lost = shot("-screen 0 640x400x24 -extension Composite", "lost.png");
  ExpectOneErrorLine(lost, Path("lost.png") + ": cannot take the picture: the window reaches past the screen's edge");
  EXPECT_FALSE(fs::exists(mDir / "lost.png"));
}
#endif

TEST_F(KvhostCli, ListNamesEachFormat)
{
  const Result r = Run({"list", KV_KVHOST_FIXTURE_VST3, KV_KVHOST_FIXTURE_CLAP});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("format   VST3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("format   CLAP"), std::string::npos);
  EXPECT_NE(r.out.find("id       com.kelvara-audio.kvhost-fixture"), std::string::npos);
  EXPECT_NE(r.out.find("version  1.2.3"), std::string::npos);
  // The space after the 4 keeps a count such as 40 from matching.
  EXPECT_NE(r.out.find("params   4 "), std::string::npos);
}

TEST_F(KvhostCli, ProcessWritesAFloatWavWithTheGainApplied)
{
  for (const char* plugin : {KV_KVHOST_FIXTURE_VST3, KV_KVHOST_FIXTURE_CLAP}) {
    SCOPED_TRACE(plugin);
    // Half a second at 44100 Hz is 22050 frames, or 172 blocks of 128 and 34 frames more, so the
    // length check also covers a last block that is not full. The second plug-in writes over the
    // first one's out.wav.
    const Result r = Run({"process", plugin, "--signal", "sine:1000:-6", "--seconds", "0.5", "--rate", "44100",
                          "--block", "128", "--set", "Gain=-6", "-o", Path("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const AudioBuffer out = ReadWav(Path("out.wav"));
    EXPECT_EQ(out.sampleRate, 44100.0);
    EXPECT_EQ(out.NumChannels(), 2);
    EXPECT_EQ(out.NumFrames(), 22050);
    // Peak -6 dB, gain -6 dB and the sine's 3.01 dB give about -15.01 dBFS.
    EXPECT_NEAR(RmsDbfs(out), -6.0 - 6.0 - 3.01, 0.05);  // a sine's RMS lies 3 dB under its peak
  }
}

TEST_F(KvhostCli, StateSavedByOneRunIsRestoredByAnother)
{
  ASSERT_EQ(Run({"state", "save", KV_KVHOST_FIXTURE_CLAP, Path("s.kvstate"), "--set", "Gain=9"}).exitCode, 0);
  // No --set this time: the value has to come out of the state file.
  const Result r = Run({"state", "restore", KV_KVHOST_FIXTURE_CLAP, Path("s.kvstate")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Gain"), std::string::npos);
  // The spaces on both sides keep a 9 within a longer number from matching.
  EXPECT_NE(r.out.find(" 9 "), std::string::npos) << r.out;
  // A VST3 instance refuses the CLAP state.
  ExpectOneErrorLine(Run({"state", "restore", KV_KVHOST_FIXTURE_VST3, Path("s.kvstate")}), "belongs to");
}

TEST_F(KvhostCli, CompareFindsBothFormatsIdentical)
{
  const Result r = Run({"compare", KV_KVHOST_FIXTURE_VST3, KV_KVHOST_FIXTURE_CLAP, "--signal", "noise", "--set", "Gain=-5@999"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("identical: 48000 frames, 2 channels", 0), 0u) << r.out;
  // A single plug-in leaves nothing to compare with and is refused.
  ExpectOneErrorLine(Run({"compare", KV_KVHOST_FIXTURE_CLAP}), "two plug-in files");
}

TEST_F(KvhostCli, LatencyReportsTheValueSet)
{
  // The fixture's latency is set through a parameter, and the report has to show that same number.
  const Result r = Run({"latency", KV_KVHOST_FIXTURE_VST3, "--set", "Latency=77"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("latency  77 samples"), std::string::npos) << r.out;
}

TEST_F(KvhostCli, DemoPrintsOneRowPerPluginAndFormat)
{
  const Result r = Run({"demo", KV_FIXTURE_DIR});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  int rows = 0;
  for (std::string line; std::getline(lines, line);) {
    // Headings and other lines are passed over; the two rows expected are the VST3 and the CLAP
    // build of the fixture.
    if (line.rfind("KvHostFixture", 0) != 0) continue;
    ++rows;
    EXPECT_NE(line.find("1.2.3"), std::string::npos) << line;
    EXPECT_NE(line.find("   4 "), std::string::npos) << line;  // parameters
    EXPECT_NE(line.find("-21.0"), std::string::npos) << line;  // -18 dBFS peak sine: -21 dBFS RMS at unity gain
  }
  EXPECT_EQ(rows, 2) << r.out;
}

TEST_F(KvhostCli, DemoOutlivesAPluginThatCrashes)
{
  // The crashing folder comes first, so the fixture's rows appear only if the demo goes on after
  // the crash.
  const Result r = Run({"demo", KV_CRASHING_DIR, KV_FIXTURE_DIR});
  // Exactly 1 is kvhost's own exit: had the abort ended kvhost itself, Run would give -1 or the
  // shell's 134.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Crashing.clap: the plug-in crashed"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Crashing.clap"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("failed"), std::string::npos);
  EXPECT_NE(r.out.find("KvHostFixture  VST3"), std::string::npos) << r.out;  // the others still played
}

}  // namespace
