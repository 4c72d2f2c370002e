// Sessions: several instances in one process with one transport, a sum bus, timers by rendered time and the whole
// session's state, on fixture plug-ins and on the products in both formats.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "FerrowinLinkName.h"
#include "kit/hosting/Session.h"
#include "kvhost/TestFormat.h"
#include "kvhost/TestSignal.h"

namespace {

using namespace kvhost;

// The names become the suffixes of the parameterized tests, so they must be unique and may hold
// only letters, digits and underscores.
std::vector<Format> Both(const char* vst3, const char* clap)
{
  return {{"VST3", vst3}, {"CLAP", clap}};
}

AudioBuffer Noise(double dbfs, int channels, int64_t frames)
{
  SignalSpec spec;
  spec.kind = SignalSpec::Kind::Noise;
  spec.levelDbfs = dbfs;
  return MakeSignal(spec, channels, frames, 48000.0);
}

// The kind is left at the default of SignalSpec, so this helper relies on that default being the
// sine.
AudioBuffer Sine(double hz, double dbfs, int64_t frames)
{
  SignalSpec spec;
  spec.frequency = hz;
  spec.levelDbfs = dbfs;
  return MakeSignal(spec, 2, frames, 48000.0);
}

// Broken host rules arrive as recorded messages and not as errors, so a session can be ok() and
// still fail here.
void ExpectHostRulesKept(const TrackResult& t)
{
  for (const std::string& m : t.record.messages) EXPECT_EQ(m.find("host rule broken"), std::string::npos) << t.name << ": " << m;
}

// ---- Transport -----------------------------------------------------------------------------------------------------

class SessionTransport : public ::testing::TestWithParam<Format> {};

TEST_P(SessionTransport, StopStartAndJumpLandOnTheirFrames)
{
  SessionSpec spec;
  // For example, the stop at frame 1100 lies 76 frames into the block that starts at 1024.
  spec.blockSize = 256;  // events fall inside blocks: the session splits them
  spec.frames = 4000;
  spec.position = 1000;
  // The first number of each event counts rendered frames from 0, whatever the timeline does. The
  // jump alone has a second one, the timeline position to go to.
  spec.transport = {{TransportEvent::Stop, 1100}, {TransportEvent::Start, 1700}, {TransportEvent::Jump, 2500, 96000}};
  // Two instances of one file: both hear the same transport.
  spec.tracks = {{.name = "A", .plugin = GetParam().path, .changes = {{"Level", 0.5, 3000}}},
                 {.name = "B", .plugin = GetParam().path}};
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();

  struct Expect {
    int64_t from, to;  // frames [from, to)
    float playing;     // Level while playing, 0 while stopped
    int64_t position;  // timeline position at `from`
    bool moving;
  };
  // The position at the start of each row follows from the row before: 1000 + 1100 frames gives
  // 2100, which holds for the 600 stopped frames. Playing on would reach 2900 at frame 2500, but
  // the jump sets 96000, and 500 frames later it is 96500.
  const Expect rows[] = {
      {0, 1100, 1.0f, 1000, true},       // plays from the start position
      {1100, 1700, 0.0f, 2100, false},   // stopped: the position stands still
      {1700, 2500, 1.0f, 2100, true},    // plays on from where it stopped
      {2500, 3000, 1.0f, 96000, true},   // the jump
      {3000, 4000, 0.5f, 96500, true},   // the parameter change at its frame
  };
  const AudioBuffer& a = result.tracks[0].output;
  for (const Expect& row : rows) {
    SCOPED_TRACE(row.from);
    for (int64_t f = row.from; f < row.to; ++f) {
      const int64_t position = row.position + (row.moving ? f - row.from : 0);
      // The fixture writes its Level to channel 0 while playing and the timeline position to
      // channel 1, so the output shows what the plug-in was told at each frame.
      ASSERT_EQ(a.channels[0][size_t(f)], row.playing) << "frame " << f;
      // Exact comparison works because a float holds every whole number up to 2^24, and the
      // largest position here is 97499.
      ASSERT_EQ(a.channels[1][size_t(f)], float(position)) << "frame " << f;
      // B has no parameter change, so the two are compared only up to frame 3000, where A's Level
      // changes.
      if (f < 3000) {
        ASSERT_EQ(result.tracks[1].output.channels[1][size_t(f)], a.channels[1][size_t(f)]);
      }
    }
  }
  for (const TrackResult& t : result.tracks) ExpectHostRulesKept(t);
}

INSTANTIATE_TEST_SUITE_P(Formats, SessionTransport,
                         ::testing::ValuesIn(Both(KV_KVHOST_TRANSPORT_FIXTURE_VST3, KV_KVHOST_TRANSPORT_FIXTURE_CLAP)),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Failures stay per track ---------------------------------------------------------------------------------------

TEST(Session, AFailingTrackReportsItsTextAndTheOthersCarryOn)
{
  const std::string notAPlugin = std::string(KV_BINARY_DIR) + "/kvhost-session-not-a-plugin.clap";
  std::ofstream(notAPlugin) << "garbage";
  SessionSpec spec;
  spec.frames = 2048;
  // The failures come from different steps: a path that doesn't exist, a file that can't be
  // loaded, a parameter that can't be found and a change past the end. With 2048 frames the last
  // valid frame is 2047, so 2048 is the first one refused.
  spec.tracks = {{.name = "missing", .plugin = "/nonexistent/Nothing.clap"},
                 {.name = "garbage", .plugin = notAPlugin},
                 {.name = "bad change", .plugin = KV_KVHOST_TRANSPORT_FIXTURE_CLAP, .changes = {{"Nope", 1.0, 0}}},
                 {.name = "late change", .plugin = KV_KVHOST_TRANSPORT_FIXTURE_CLAP, .changes = {{"Level", 1.0, 2048}}},
                 {.name = "good", .plugin = KV_KVHOST_TRANSPORT_FIXTURE_VST3}};
  const SessionResult result = RunSession(spec);
  // The file has to stay until RunSession is done, since the tracks are loaded in there.
  std::remove(notAPlugin.c_str());
  // Failed tracks keep their place in the results, so an index means the same track in the spec
  // and in the result.
  ASSERT_EQ(result.tracks.size(), 5u);
  const char* expected[] = {"no such file", "cannot load", "no parameter 'Nope'", "lies outside the render", ""};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(result.tracks[i].name);
    // An empty expected text stands for a track that must succeed.
    if (*expected[i])
      EXPECT_NE(result.tracks[i].error.find(expected[i]), std::string::npos) << result.tracks[i].error;
    else
      EXPECT_TRUE(result.tracks[i].ok()) << result.tracks[i].error;
  }
  EXPECT_FALSE(result.ok());
  // The position starts at 0 and moves by one each frame, so the last of 2048 frames reads 2047.
  EXPECT_EQ(result.tracks[4].output.channels[1][2047], 2047.0f);  // the good track rendered to the end
}

TEST(Session, PlugInsThatBreakTheirPromisesFailAloneWithAClearText)
{
  struct Case {
    const char* id;
    const char* error;  // empty: plays
  };
  // The order matters: the checks after the loop use index 4 for the plug-in that fails while
  // processing and index 5 for the good one.
  const Case cases[] = {{"kv.misbehaving.refuses-activation", "failed to activate"},
                        {"kv.misbehaving.huge-latency", "reports a latency of"},
                        {"kv.misbehaving.no-name", "reports no usable name"},
                        {"kv.misbehaving.no-output", "0 output channels"},
                        {"kv.misbehaving.fails-processing", "process failed"},
                        {"kv.misbehaving.good", ""}};
  SessionSpec spec;
  spec.frames = 4096;
  for (const Case& c : cases)
    spec.tracks.push_back({.name = c.id, .plugin = KV_MISBEHAVING_CLAP, .id = c.id, .input = Noise(-6.0, 2, 4096)});
  const SessionResult result = RunSession(spec);
  // Checked with ASSERT because the loop below indexes the results by case.
  ASSERT_EQ(result.tracks.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].id);
    const TrackResult& t = result.tracks[i];
    if (*cases[i].error)
      EXPECT_NE(t.error.find(cases[i].error), std::string::npos) << t.error;
    else
      EXPECT_TRUE(t.ok()) << t.error;
  }
  // The good one played to the end; the one that failed while processing kept what it made and went silent.
  EXPECT_EQ(result.tracks[5].output.channels[0][4095], spec.tracks[5].input.channels[0][4095]);
  // Frame 100 comes before the failure and still carries the input; the last frame comes after it
  // and is silent.
  EXPECT_EQ(result.tracks[4].output.channels[0][100], spec.tracks[4].input.channels[0][100]);
  EXPECT_EQ(result.tracks[4].output.channels[0][4095], 0.0f);
}

// Faults of the session as a whole land in result.error, unlike those of one instance, which stay
// in its TrackResult.
TEST(Session, AnInvalidSessionIsAnErrorNotACrash)
{
  struct Case {
    const char* what;
    SessionSpec spec;
  };
  // Ten frames are numbered 0 to 9, so a stop at frame 10 is the first that lies outside.
  Case cases[] = {{"block size", {.blockSize = 0}},
                  {"nothing to render", {.frames = 0}},
                  {"sample rate", {.sampleRate = 10.0}},
                  {"outside the render", {.frames = 10, .transport = {{TransportEvent::Stop, 10}}}}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SessionResult result = RunSession(c.spec);
    EXPECT_NE(result.error.find(c.what), std::string::npos) << result.error;
  }
}

// ---- Timers and state ----------------------------------------------------------------------------------------------

class SessionHost : public ::testing::TestWithParam<Format> {};

// The kit fixture raises "Idle seen" through an edit from its idle tick, which the host runs every 33 ms of audio.
TEST_P(SessionHost, TimersFollowTheRenderedAudio)
{
  SessionSpec spec;
  spec.frames = 48000;
  spec.tracks = {{.name = "T", .plugin = GetParam().path}};
  // Built by hand and not through RunSession, so that the parameters can be read between two calls
  // of Render.
  Session session(spec);
  ASSERT_TRUE(session.TrackError(0).empty()) << session.TrackError(0);
  const int idleSeen = session.Plugin(0)->FindParam("Idle seen").value;
  // 1500 frames at 48 kHz are 31.25 ms, and 33 ms are 1584 frames. The next call brings the total
  // to 1700 frames, about 35.4 ms, so exactly one tick falls between the two checks.
  session.Render(1500);  // 31 ms: no tick yet however long the render took
  EXPECT_EQ(session.Plugin(0)->Params()[size_t(idleSeen)].value, 0.0);
  session.Render(200);  // past 33 ms
  EXPECT_EQ(session.Plugin(0)->Params()[size_t(idleSeen)].value, 1.0);
  const SessionResult result = session.Finish();
  ASSERT_TRUE(result.ok()) << result.Errors();
  ExpectHostRulesKept(result.tracks[0]);
}

TEST_P(SessionHost, TheWholeSessionsStateRestores)
{
  SessionSpec spec;
  spec.frames = 4800;
  // Three different gains, so a state restored to the wrong instance would show.
  spec.tracks = {{.name = "One", .plugin = GetParam().path, .changes = {{"Gain", 6.0, 0}}},
                 {.name = "Two", .plugin = GetParam().path, .changes = {{"Gain", -12.0, 0}}}};
  spec.bus = TrackSpec{.name = "Bus", .plugin = GetParam().path, .changes = {{"Gain", 3.0, 0}}};
  const SessionResult first = RunSession(spec);
  ASSERT_TRUE(first.ok()) << first.Errors();

  SessionSpec again = spec;
  // Without this the changes could set the same gains again, and the test would pass even if the
  // state were ignored.
  for (TrackSpec& t : again.tracks) t.changes.clear();
  again.bus->changes.clear();
  // The state is part of the spec, so it is loaded while the session is set up. The gains are read
  // below without a single frame rendered.
  again.state = first.state;
  Session session(again);
  ASSERT_TRUE(session.Error().empty()) << session.Error();
  // Plugin() counts the tracks first and then the bus, so index 2 is the bus with its 3 dB.
  const double gains[] = {6.0, -12.0, 3.0};
  for (int i = 0; i < 3; ++i) {
    HostedPlugin* p = session.Plugin(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Params()[size_t(p->FindParam("Gain").value)].value, gains[i]) << i;
  }

  // A cut, padded, foreign or mismatched blob is refused whole and leaves every instance as it was.
  std::vector<uint8_t> cut(first.state.begin(), first.state.end() - 3), padded = first.state, foreign = first.state;
  // A single extra byte at the end must be enough for a refusal: the blob has to be used up
  // exactly.
  padded.push_back(0);
  foreign[0] = 'X';
  // This state is well formed but comes from a session with one instance, while the sessions below
  // have three. It tests the count and not the format; 16 frames are enough because only the state
  // is used.
  const SessionResult fewer = RunSession({.tracks = {spec.tracks[0]}, .frames = 16});
  const std::pair<std::vector<uint8_t>, const char*> bad[] = {{cut, "damaged"},          {padded, "damaged"},
                                                              {foreign, "not a session"}, {fewer.state, "holds 1"},
                                                              {{}, "not a session"}};
  for (const auto& [bytes, text] : bad) {
    SCOPED_TRACE(text);
    // A new session for each blob, so no case builds on the one before. It is never rendered, so
    // the changes at frame 0 in `spec` have not taken effect and Gain must still read 0 after the
    // refused load.
    Session s(spec);
    EXPECT_NE(s.LoadState(bytes).find(text), std::string::npos);
    EXPECT_EQ(s.Plugin(0)->Params()[size_t(s.Plugin(0)->FindParam("Gain").value)].value, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SessionHost, ::testing::ValuesIn(Both(KV_KVHOST_FIXTURE_VST3, KV_KVHOST_FIXTURE_CLAP)),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The products --------------------------------------------------------------------------------------------------

#if defined(KV_STILTOR_VST3) && defined(KV_ORBESTIN_VST3) && defined(KV_ORBESTIN_CLAP)
// The bus is the kit fixture at 0 dB, so its output is the sum it was fed.
TEST(SessionProducts, TheBusOutputIsTheSumOfTheTracks)
{
  const int64_t frames = 24000;
  SessionSpec spec;
  spec.frames = frames;
  spec.tracks = {{.name = "Stiltor VST3", .plugin = KV_STILTOR_VST3, .input = Sine(220.0, -12.0, frames),
                  .changes = {{"Left delay", 120.0, 0}}},
                 {.name = "Orbestin VST3", .plugin = KV_ORBESTIN_VST3, .input = Noise(-18.0, 2, frames),
                  .changes = {{"Stereo width", 150.0, 6000}}},
                 {.name = "Orbestin CLAP", .plugin = KV_ORBESTIN_CLAP, .input = Sine(1000.0, -6.0, frames)}};
#ifdef KV_STILTOR_CLAP
  // This track gets a mono input where the others get stereo, yet its output is read on both
  // channels below.
  spec.tracks.push_back({.name = "Stiltor CLAP", .plugin = KV_STILTOR_CLAP, .input = Noise(-24.0, 1, frames)});
#endif
  spec.bus = TrackSpec{.name = "Bus", .plugin = KV_KVHOST_FIXTURE_CLAP};
  const SessionResult result = RunSession(spec);
  ASSERT_TRUE(result.ok()) << result.Errors();
  double largest = 0.0, energy = 0.0;
  for (int c = 0; c < 2; ++c)
    for (int64_t f = 0; f < frames; ++f) {
      double sum = 0.0;
      // Summed in double, so the comparison adds hardly any rounding of its own; the limit of 1e-6
      // leaves room for the float samples of the bus.
      for (const TrackResult& t : result.tracks) sum += t.output.channels[size_t(c)][size_t(f)];
      largest = std::max(largest, std::abs(double(result.bus->output.channels[size_t(c)][size_t(f)]) - sum));
      energy += sum * sum;
    }
  EXPECT_LT(largest, 1e-6);
  // Silent tracks and a silent bus would also agree perfectly, so the energy shows that there was
  // something to sum.
  EXPECT_GT(energy, 1.0);  // the tracks really played
  for (const TrackResult& t : result.tracks) ExpectHostRulesKept(t);
}
#endif

#if defined(KV_FERROWIN_VST3) || defined(KV_FERROWIN_CLAP)
::testing::Environment* const gFerrowinLink =
    ::testing::AddGlobalTestEnvironment(new FerrowinLinkName("kvhost-session"));

// The mean runs over the samples of all channels together. A constant 0.5 gives 10 * log10(0.25),
// about -6 dB, and silence gives minus infinity. `from` must lie before the end of the buffer:
// with no samples the division is 0 / 0.
double MeanSquareDb(const AudioBuffer& b, int64_t from)
{
  double sum = 0.0;
  int64_t n = 0;
  for (const auto& channel : b.channels)
    for (size_t i = size_t(from); i < channel.size(); ++i, ++n) sum += double(channel[i]) * channel[i];
  return 10.0 * std::log10(sum / double(n));
}

class SessionFerrowin : public ::testing::TestWithParam<Format> {};

// Send, a gain plug-in 18 dB down, receive: the receiver brings the chain back to the sender's level, within its
// Range, and two runs agree to the sample.
TEST_P(SessionFerrowin, SendGainReceivePairAndMatchRepeatably)
{
  const int64_t frames = 48000 * 6;
  SessionSpec spec;
  spec.frames = frames;
  // `source` is the index of an earlier track, so the audio runs 0 to 1 to 2. The first and last
  // instance differ in Mode and share Link channel 3, which is what pairs them. The gain between
  // them is the VST3 fixture in both variants of the test.
  spec.tracks = {{.name = "Bass", .plugin = GetParam().path, .input = Noise(-12.0, 2, frames),
                  .changes = {{"Mode", 0.0, 0}, {"Link channel", 3.0, 0}}},
                 {.name = "Gain", .plugin = KV_KVHOST_FIXTURE_VST3, .source = 0, .changes = {{"Gain", -18.0, 0}}},
                 {.name = "Bass out", .plugin = GetParam().path, .source = 1,
                  .changes = {{"Mode", 1.0, 0}, {"Link channel", 3.0, 0}}}};
  const SessionResult first = RunSession(spec);
  ASSERT_TRUE(first.ok()) << first.Errors();
  // Only the last two of the six seconds are measured, from frame 192000 on, which leaves the
  // receiver four seconds to settle.
  const int64_t settled = frames - 48000 * 2;
  const double sent = MeanSquareDb(first.tracks[0].output, settled);
  const double chain = MeanSquareDb(first.tracks[1].output, settled);
  const double received = MeanSquareDb(first.tracks[2].output, settled);
  // Checks the gain plug-in first: if the chain were not really 18 dB down, a receiver that did
  // nothing could pass the next check.
  EXPECT_NEAR(chain, sent - 18.0, 0.5);
  EXPECT_NEAR(received, sent, 1.0) << "chain " << chain;
  for (const TrackResult& t : first.tracks) ExpectHostRulesKept(t);

  const SessionResult second = RunSession(spec);
  ASSERT_TRUE(second.ok()) << second.Errors();
  // Both runs use the same spec and so the same input samples. The difference must be exactly
  // zero, without a tolerance.
  const BufferDifference d = LargestDifference(first.tracks[2].output, second.tracks[2].output);
  EXPECT_EQ(d.largest, 0.0) << "at frame " << d.frame;
}

// A build may hold just one of the formats. The #if around this block asks for at least one, so
// the list is never empty.
std::vector<Format> FerrowinFormats()
{
  std::vector<Format> f;
#ifdef KV_FERROWIN_VST3
  f.push_back({"VST3", KV_FERROWIN_VST3});
#endif
#ifdef KV_FERROWIN_CLAP
  f.push_back({"CLAP", KV_FERROWIN_CLAP});
#endif
  return f;
}
INSTANTIATE_TEST_SUITE_P(Formats, SessionFerrowin, ::testing::ValuesIn(FerrowinFormats()),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
