// The session file kvhost plays: what a file sets, the mistakes it reports by line, and a whole run of the command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/hosting/HostError.h"
#include "kvhost/Cli.h"
#include "kvhost/SessionFile.h"
#include "kvhost/WavFile.h"

namespace {

using namespace kvhost;
namespace fs = std::filesystem;

TEST(SessionFile, ReadsSettingsTransportTracksAndBus)
{
  // Set before parsing, because the bus path starts with ~/ and is expected to expand to this
  // home.
  setenv("HOME", "/home/tester", 1);
  // The second argument is the folder that relative paths are resolved against; the third is the
  // name that error messages would carry.
  const SessionFile f = ParseSessionFile(R"(# a comment
rate 44100
block 128
frames 1000
tempo 96
position 44100
metre 3 4
stopped
double
start 100
jump 200 0
save-state out.kvsession
track "Lead Vox" /abs/One.clap   # trailing comment
  colour #FF8800
  id com.x.one
  signal sine:440:-6
  set "Stereo width=150@500"
  set-norm 2=0.5
  out lead.wav
track Two ~Two.vst3
  from "Lead Vox"
bus Sum ~/.clap/Sum.clap
)",
                                         "/sessions", "s.txt");
  const SessionSpec& s = f.spec;
  EXPECT_EQ(s.sampleRate, 44100.0);
  EXPECT_EQ(s.blockSize, 128);
  EXPECT_EQ(s.frames, 1000);
  EXPECT_EQ(s.tempo, 96.0);
  EXPECT_EQ(s.position, 44100);
  EXPECT_EQ(s.numerator, 3);
  EXPECT_FALSE(s.playing);
  EXPECT_TRUE(s.doublePrecision);
  // Only `start` and `jump` become events. `stopped` and `position` describe how the session
  // begins and are checked as fields of the spec.
  ASSERT_EQ(s.transport.size(), 2u);
  EXPECT_EQ(s.transport[1].kind, TransportEvent::Jump);
  EXPECT_EQ(s.transport[1].frame, 200);
  EXPECT_EQ(f.saveStatePath, "/sessions/out.kvsession");
  ASSERT_EQ(s.tracks.size(), 2u);
  const TrackSpec& lead = s.tracks[0];
  EXPECT_EQ(lead.name, "Lead Vox");
  EXPECT_EQ(lead.plugin, "/abs/One.clap");
  EXPECT_EQ(lead.colour, 0xFF8800u);
  EXPECT_EQ(lead.id, "com.x.one");
  // The signal is already rendered by the parser, at the session's length: `frames 1000` gives
  // 1000 frames of sine.
  EXPECT_EQ(lead.input.NumFrames(), 1000);
  ASSERT_EQ(lead.changes.size(), 2u);
  // "Stereo width=150@500" splits into the name, which may hold spaces, the value after = and the
  // frame after @.
  EXPECT_EQ(lead.changes[0].param, "Stereo width");
  EXPECT_EQ(lead.changes[0].value, 150.0);
  EXPECT_EQ(lead.changes[0].frame, 500);
  EXPECT_TRUE(lead.changes[1].normalized);
  // Only ~/ stands for the home. Here the tilde is part of a file name, so the path is relative to
  // the session's folder.
  EXPECT_EQ(s.tracks[1].plugin, "/sessions/~Two.vst3");
  // `from` names a track, but the spec stores its index, and "Lead Vox" is track 0.
  EXPECT_EQ(s.tracks[1].source, 0);
  ASSERT_TRUE(s.bus.has_value());
  EXPECT_EQ(s.bus->name, "Sum");
  EXPECT_EQ(s.bus->plugin, "/home/tester/.clap/Sum.clap") << "as the shell expands it";
  // One entry for each track in order, then one for the bus; an empty string marks an instance
  // without an `out` line.
  EXPECT_EQ(f.outputs, (std::vector<std::string>{"/sessions/lead.wav", "", ""}));
}

TEST(SessionFile, MistakesNameTheirLine)
{
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "s.txt: no track"},
      {"rate fast\ntrack a a.clap", "s.txt:1: bad number 'fast'"},
      {"seconds 0\ntrack a a.clap", "s.txt:1: a session lasts"},
      {"jump 10\ntrack a a.clap", "s.txt:1: 'jump' takes a frame and a timeline position"},
      {"stop -5\ntrack a a.clap", "s.txt:1: bad frame"},
      {"colour #fff\ntrack a a.clap", "s.txt:1: 'colour' belongs to a track"},
      {"track a a.clap\n  colour #ffg000", "s.txt:2: a colour is six hex digits"},
      {"track a a.clap\n  set Gain", "s.txt:2: 'set' takes NAME=VALUE"},
      {"track a a.clap\n  set Gain=1@x", "s.txt:2: bad frame"},
      {"track a a.clap\n  tempo 100", "s.txt:2: unknown line 'tempo' in a track"},
      {"track \"a a.clap", "s.txt:1: a quote is not closed"},
      {"track a a.clap\n  from b", "s.txt:1: no earlier track named \"b\""},
      {"track a a.clap\nbus b b.clap\n  signal noise", "s.txt:3: the bus takes the sum"},
      {"track a a.clap\nbus b b.clap\nbus c c.clap", "s.txt:3: a session has one bus"},
      {"track a a.clap\n  in missing.wav", "s.txt:2: /nowhere/missing.wav"},
      {"bogus\ntrack a a.clap", "s.txt:1: unknown line 'bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseSessionFile(c.text, "/nowhere", "s.txt");
      ADD_FAILURE() << "accepted";
    } catch (const HostError& e) {
      // rfind with position 0 matches only at the start, so the line number must lead the message
      // while the rest of the text may go on after the expected part.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(SessionFile, TheCommandPlaysASessionAndWritesEveryOutput)
{
  // The process id keeps runs of this test at the same time out of each other's folder.
  const fs::path dir = fs::path(KV_BINARY_DIR) / ("kvhost-session-cli." + std::to_string(getpid()));
  fs::create_directories(dir);
  // The third track names a file that is never made, so one instance fails while two play. The
  // temporary stream closes here, before the command reads the file.
  std::ofstream(dir / "s.txt") << "frames 4800\nstop 2400\nsave-state all.kvsession\n"
                               << "track One \"" << KV_KVHOST_TRANSPORT_FIXTURE_CLAP << "\"\n"
                               << "track Two \"" << KV_KVHOST_TRANSPORT_FIXTURE_VST3 << "\"\n  set Level=0.5\n"
                               << "track Broken " << "\"" << (dir / "nothing.clap").string() << "\"\n";
  std::ostringstream out, err;
  const int code = RunCli({"session", (dir / "s.txt").string(), "-o", dir.string()}, out, err);
  // One failed instance is enough for exit code 1, even though the other outputs are still
  // written.
  EXPECT_EQ(code, 1) << err.str();
  EXPECT_NE(out.str().find("failed: "), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("1 of 3 instances failed"), std::string::npos) << err.str();
  const AudioBuffer two = ReadWav((dir / "Two.wav").string());
  ASSERT_EQ(two.NumFrames(), 4800);
  // `set Level=0.5` has no @frame and must hold from the first frame. The stop at 2400 silences
  // exactly that frame, not the next block.
  EXPECT_EQ(two.channels[0][0], 0.5f);
  EXPECT_EQ(two.channels[0][2400], 0.0f);  // stopped
  EXPECT_TRUE(fs::exists(dir / "One.wav"));
  EXPECT_FALSE(fs::exists(dir / "Broken.wav"));
  EXPECT_GT(fs::file_size(dir / "all.kvsession"), 8u);
  fs::remove_all(dir);
}

}  // namespace
