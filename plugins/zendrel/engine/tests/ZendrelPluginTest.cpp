// The plug-in class driven in-process: identity, parameters, the state chunk, and instances of one process that
// learn a group together through the hub.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Rig.h"

namespace {

using namespace zendrel;
using namespace zendrel::test;

// Drives whole Zendrel instances as a host would: it restores and saves chunks, sets parameters,
// processes blocks and runs idle ticks. State tests build exact chunks with MakeChunk and compare
// them with what SerializeState writes. Learning tests let a Rig play delayed copies of one
// source, press ALIGN on an instance and check that the tracks end in one solution. Audio blocks
// capture and correct while idle ticks deliver results, so the order of Run, RunTicks and IdleAll
// decides what a check may expect. The instances share one hub, which is why it is reset around
// each test.
constexpr const char* kDefaultText = "zd 1\nlearned 0 0 0 0 0\ninfo 0 -1 0 0 0 0 0 0 0 0 0\nrate 0\n";

// A state chunk: the four parameter doubles, the text and the editor line.
iplug::IByteChunk MakeChunk(std::vector<double> params, const std::string& text, const std::string& ui)
{
  // Four doubles take the first 32 bytes; then each string follows its 4-byte length, without a
  // terminating NUL. The damage test relies on the text length standing at offset 32.
  iplug::IByteChunk c;
  for (double& p : params) c.Put(&p);
  int32_t t = int32_t(text.size());
  c.Put(&t);
  c.PutBytes(text.data(), t);
  int32_t u = int32_t(ui.size());
  c.Put(&u);
  c.PutBytes(ui.data(), u);
  return c;
}

// Pearson correlation of the last n samples of two signals at lag 0.
double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t n)
{
  double ab = 0, aa = 0, bb = 0;
  // Both signals are indexed from the end of a, so n must not exceed its length and b must be at
  // least as long.
  for (size_t i = a.size() - n; i < a.size(); ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  // The small term keeps silence from dividing by zero and gives 0 instead. The result keeps its
  // sign, so an inverted copy comes out near -1.
  return ab / std::sqrt(aa * bb + 1e-30);
}

class ZendrelTest : public ::testing::Test {
protected:
  void SetUp() override { ResetHub(); }
  void TearDown() override { ResetHub(); }
  // The hub lives as long as the process: words a test leaves behind must not reach the next one.
  static void ResetHub()
  {
    // The hub is reached through an instance, so a short-lived one is built here. It gives its
    // slot back on return and takes none from the test's own instances.
    Zendrel probe{iplug::InstanceInfo{}};
    PhaseHub& hub = *probe.Client().hub;
    hub.SetFocusGroup("");
    hub.referenceRequest = -1;
    hub.delaysInSamples = false;
  }
  static PhaseHub& Hub(Zendrel& z) { return *z.Client().hub; }
};

TEST_F(ZendrelTest, IdentityAndParameters)
{
  Zendrel z{iplug::InstanceInfo{}};
  // Hosts find a plug-in in saved projects by its IDs, so changing them would leave those projects
  // without it.
  const iplug::Config& c = z.GetConfig();
  EXPECT_EQ(c.pluginName, "KV Zendrel");
  EXPECT_EQ(c.mfrName, "Kelvara Audio");
  EXPECT_EQ(iplug::VersionText(c.vendorVersion), "1.0.3");
  EXPECT_EQ(c.uniqueID, iplug::FourCC("Zndr"));
  EXPECT_EQ(c.mfrID, iplug::FourCC("Kelv"));
  EXPECT_EQ(c.channelIO, "1-1 2-2");
  EXPECT_TRUE(c.stateChunks);
  EXPECT_EQ(z.GetLatency(), 0);

  struct Row {
    const char* name;
    iplug::IParam::EParamType type;
    double def, min, max, step;
    const char* label;
  };
  // Rows stand in parameter index order, which is also the order of the doubles in the chunk.
  // Moving a parameter would make old chunks load values into the wrong one.
  const Row rows[] = {{"Align", iplug::IParam::kTypeBool, 1, 0, 1, 1, ""},
                      {"Spectral", iplug::IParam::kTypeBool, 1, 0, 1, 1, ""},
                      {"Polarity Flip", iplug::IParam::kTypeBool, 0, 0, 1, 1, ""},
                      {"Delay Trim", iplug::IParam::kTypeDouble, 0, 0, 5, 0.01, "ms"}};
  ASSERT_EQ(z.NParams(), 4);
  for (int i = 0; i < 4; ++i) {
    const iplug::IParam& p = *z.GetParam(i);
    EXPECT_STREQ(p.GetName(), rows[i].name);
    EXPECT_EQ(p.Type(), rows[i].type);
    EXPECT_EQ(p.GetDefault(), rows[i].def);
    EXPECT_EQ(p.GetMin(), rows[i].min);
    EXPECT_EQ(p.GetMax(), rows[i].max);
    EXPECT_DOUBLE_EQ(p.GetStep(), rows[i].step);
    EXPECT_STREQ(p.GetLabel(), rows[i].label);
    EXPECT_TRUE(p.GetCanAutomate());
  }
  EXPECT_EQ(z.GetParam(0)->GetDisplay(), "On");
  EXPECT_EQ(z.GetParam(2)->GetDisplay(), "Off");
}

TEST_F(ZendrelTest, DefaultChunkByteForByte)
{
  Zendrel z{iplug::InstanceInfo{}};
  iplug::IByteChunk chunk;
  ASSERT_TRUE(z.SerializeState(chunk));
  EXPECT_TRUE(chunk == MakeChunk({1, 1, 0, 0}, kDefaultText, "ui 1.300 0"));
  // 32 bytes of parameters, 4 + 58 for the text and 4 + 10 for the editor line make 108.
  EXPECT_EQ(chunk.Size(), 108);
}

TEST_F(ZendrelTest, StateRoundTripsIntoAFreshInstance)
{
  // The value 0.699999988 is the float nearest 0.7 written with nine significant digits, enough to
  // read back the same bits. Shorter output would break the byte comparison below.
  const std::string text = "zd 1\nlearned 1 1 0 37.5 2 1000 0.699999988 2500 0.5\n"
                           "info 1 0 3 0 -12.5 37.5 0 2 2 1 100001\nrate 44100\n";
  auto z = std::make_unique<Zendrel>(iplug::InstanceInfo{});
  ASSERT_TRUE(z->SetStateChunk(MakeChunk({0, 1, 1, 2.5}, text, "ui 1.750 1")));
  EXPECT_TRUE(Hub(*z).delaysInSamples.load());
  EXPECT_FLOAT_EQ(z->UiScale(), 1.75f);
  EXPECT_FALSE(z->Client().align);
  EXPECT_TRUE(z->Client().polarityFlip);
  EXPECT_FLOAT_EQ(z->Client().delayTrimMs, 2.5f);
  EXPECT_EQ(z->Client().status.solutionId, 100001);
  // Restoring also publishes the status in the hub, where other instances can read it.
  EXPECT_EQ(Hub(*z).ReadStatus(z->Client().slot).solutionId, 100001);

  iplug::IByteChunk saved;
  ASSERT_TRUE(z->SerializeState(saved));
  EXPECT_TRUE(saved == MakeChunk({0, 1, 1, 2.5}, text, "ui 1.750 1"));
  z.reset();
  Zendrel fresh{iplug::InstanceInfo{}};
  ASSERT_TRUE(fresh.SetStateChunk(saved));
  iplug::IByteChunk again;
  fresh.SerializeState(again);
  EXPECT_TRUE(again == saved);
  EXPECT_DOUBLE_EQ(fresh.Client().learnedSampleRate, 44100.0);
}

TEST_F(ZendrelTest, ChunkReadingRules)
{
  struct Case {
    const char* what;
    std::string text, ui;
    bool learnedEnabled;
    float delay;
    int bandCount;
    float scale;
    bool samples;
  };
  // 1.3 is the default scale, expected wherever the editor line is missing or its scale is
  // refused. With a first word other than zd even the editor line goes unread, so neither scale
  // 1.000 nor unit 1 applies. A band count of 99 comes out as 4 and -3 as 0. The NUL case passes
  // its length, 33, because a string built from the bare literal would end at the NUL and never
  // carry the nine characters behind it.
  const Case cases[] = {
      {"zd 2 reads like zd 1", "zd 2\nlearned 1 0 0 8 0\n", "ui 1.000 0", true, 8, 0, 1.0f, false},
      {"another word is ignored", "zz 1\nlearned 1 0 0 8 0\n", "ui 1.000 1", false, 0, 0, 1.3f, false},
      {"scale out of range keeps the scale, unit applies", kDefaultText, "ui 3.000 1", false, 0, 0, 1.3f, true},
      {"smallest scale", kDefaultText, "ui 0.800 0", false, 0, 0, 0.8f, false},
      {"band count clamped", "zd 1\nlearned 1 1 0 4 99 100 1 200 2 300 3 400 4 500 5\n", "", true, 4, 4, 1.3f, false},
      {"negative band count", "zd 1\nlearned 1 1 0 4 -3\n", "", true, 4, 0, 1.3f, false},
      {"non-finite numbers are absent", "zd 1\nlearned 1 0 0 nan 1 inf 0.5\ninfo 1 0 2 0 inf -nan\nrate inf\n",
       "ui nan 1", true, 0, 1, 1.3f, false},
      {"text up to its first NUL", std::string("zd 1\nlearned 1 0 0 6 0\n\0learned 0", 33), "", true, 6, 0, 1.3f,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The delay unit lives in the hub, so without this a case that sets it would leak into the
    // next.
    ResetHub();
    Zendrel z{iplug::InstanceInfo{}};
    ASSERT_TRUE(z.SetStateChunk(MakeChunk({1, 1, 0, 0}, c.text, c.ui)));
    EXPECT_EQ(z.Client().learned.enabled, c.learnedEnabled);
    EXPECT_FLOAT_EQ(z.Client().learned.delaySamples, c.delay);
    EXPECT_EQ(z.Client().learned.bandCount, c.bandCount);
    EXPECT_FLOAT_EQ(z.UiScale(), c.scale);
    // What a host window opens the editor at: the layout's units at that scale.
    EXPECT_FLOAT_EQ(z.GetEditorScale(), c.scale);
    EXPECT_EQ(z.GetEditorWidth(), Zendrel::kBaseWidth);
    EXPECT_EQ(z.GetEditorHeight(), Zendrel::kBaseHeight);
    EXPECT_EQ(Hub(z).delaysInSamples.load(), c.samples);
    EXPECT_TRUE(std::isfinite(z.Client().effective.delaySamples));
    EXPECT_TRUE(std::isfinite(z.Client().status.relativeDelay));
  }
}

// A learned delay is scaled to the playing rate only from a rate a host could have run at.
TEST_F(ZendrelTest, ImplausibleStoredRatesCountAsAbsent)
{
  struct Case {
    const char* rate;
    double kept;
    float delayAt48k;
  };
  // Rates from 8000 to 768000 are kept, both ends included, and scale the delay by 48000 / rate:
  // 100 samples become 600 at 8000 and 6.25 at 768000. A rate outside is stored as 0 and the delay
  // stays 100.
  const Case cases[] = {
      {"1e-300", 0, 100.0f}, {"1", 0, 100.0f},     {"-44100", 0, 100.0f},        {"1e300", 0, 100.0f},
      {"7999", 0, 100.0f},   {"8000", 8000, 600.0f}, {"44100", 44100, 4800000.0f / 44100.0f},
      {"768000", 768000, 6.25f}, {"768001", 0, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Zendrel z{iplug::InstanceInfo{}};
    ASSERT_TRUE(z.SetStateChunk(
        MakeChunk({1, 1, 0, 0}, std::string("zd 1\nlearned 1 0 0 100 0\nrate ") + c.rate + "\n", "ui 1.300 0")));
    EXPECT_DOUBLE_EQ(z.Client().learnedSampleRate, c.kept);
    EXPECT_NEAR(z.Client().effective.delaySamples, c.delayAt48k, 1e-3f);
  }
}

TEST_F(ZendrelTest, DamagedChunksFailCleanly)
{
  Zendrel z{iplug::InstanceInfo{}};
  const iplug::IByteChunk good = MakeChunk({1, 0, 1, 3}, "zd 1\nlearned 1 0 1 24 0\n", "ui 1.000 0");
  // Cut anywhere: a cut inside the parameter block is refused, a cut later keeps what was whole.
  for (int cut = 0; cut < good.Size(); ++cut) {
    iplug::IByteChunk part;
    part.PutBytes(good.GetData(), cut);
    const bool accepted = z.SetStateChunk(part);
    // The block is 4 * 8 = 32 bytes: a cut at 31 is refused, a cut at 32 passes with all four
    // parameters and neither text nor editor line.
    EXPECT_EQ(accepted, cut >= 32) << cut;
  }
  // Lengths that lie, NaN and infinite parameters, and garbage.
  std::vector<iplug::IByteChunk> bad;
  {
    iplug::IByteChunk c = MakeChunk({1, 1, 0, 0}, kDefaultText, "ui 1.300 0");
    // Neither length matches the bytes that follow. Adding the first to a read position could
    // overflow, and adding the second would step backwards.
    int32_t huge = std::numeric_limits<int32_t>::max();
    std::memcpy(c.GetData() + 32, &huge, 4);
    bad.push_back(c);
    int32_t negative = -5;
    std::memcpy(c.GetData() + 32, &negative, 4);
    bad.push_back(c);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  bad.push_back(MakeChunk({nan, inf, -inf, nan}, kDefaultText, "ui 1.300 0"));
  bad.push_back(MakeChunk({1, 1, 0, inf}, "zd 1\nlearned 1 1 1 1e30 4 nan nan inf inf 1e-45 0 -1 -1\n", "ui inf 0"));
  std::mt19937 rng(5);
  // Lengths run from 0 to 299, so some chunks end inside the parameter block and others reach into
  // the strings. The fixed seed repeats the same bytes on each run.
  for (int i = 0; i < 200; ++i) {
    iplug::IByteChunk c;
    const int n = int(rng() % 300);
    for (int k = 0; k < n; ++k) {
      const uint8_t b = uint8_t(rng());
      c.PutBytes(&b, 1);
    }
    bad.push_back(c);
  }
  // One instance takes all the chunks in turn, so each meets what the last one left. The return
  // value is not checked, because random bytes may be long enough to be accepted; what counts is
  // that values stay finite and in range and that saving still works.
  for (const iplug::IByteChunk& c : bad) {
    z.SetStateChunk(c);
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(std::isfinite(z.GetParam(p)->Value()));
    EXPECT_GE(z.Client().effective.delaySamples, 0.0f);
    EXPECT_LE(z.Client().effective.delaySamples, float(TrackClient::kMaxTotalDelay));
    iplug::IByteChunk out;
    EXPECT_TRUE(z.SerializeState(out));
  }
}

// No idle tick runs here: a host that offers none must still hear its parameters.
TEST_F(ZendrelTest, HostAutomationIsHeardInTheBlockThatCarriesIt)
{
  Rig rig;
  Zendrel& z = rig.Add("Kick", std::vector<float>(kIdleFrames, 0.5f));
  z.SetParameterFromHost(Zendrel::kPolarityFlip, 1.0);
  // This run and the next are 480 frames each, 960 together and below the 1584 that make an idle
  // tick due. Only the audio block itself can have applied the parameter.
  rig.Run(0.01);
  // Set before the first block: inverted from the first sample, no fade from the old setting.
  for (float v : rig.At(0).output) ASSERT_FLOAT_EQ(v, -0.5f);

  // While playing, the change starts its crossfade in the block that carries it.
  z.SetParameterFromHost(Zendrel::kDelayTrim, 1.0);
  rig.Run(0.01);
  EXPECT_TRUE(z.Client().corrector.settings.invertPolarity);
  EXPECT_FLOAT_EQ(z.Client().corrector.settings.delaySamples, 240.0f);  // 5 ms at 48 kHz
  // The crossfade of 50 ms, 2400 samples, outlasts the 480 frames of this run.
  EXPECT_GT(z.Client().corrector.fadeRemaining, 0);
  // The editor's copy follows on the idle tick.
  EXPECT_FALSE(z.Client().effective.delaySamples > 0.0f);
  // The audio side keeps its settings in the corrector and leaves the effective ones to the main
  // thread, which rebuilds them in this tick.
  rig.IdleAll();
  EXPECT_FLOAT_EQ(z.Client().effective.delaySamples, 240.0f);
}

// A restored correction plays from the first processed block, whether the host restores before or after it
// activates, and is what the next save holds.
TEST_F(ZendrelTest, RestoredStateHoldsFromTheFirstBlock)
{
  const iplug::IByteChunk learned = MakeChunk({1, 1, 0, 0}, "zd 1\nlearned 1 0 1 24 0\nrate 48000\n", "ui 1.300 0");
  for (bool resetAfterRestore : {true, false}) {
    SCOPED_TRACE(resetAfterRestore);
    // The input loops, but its 1584 samples are longer than the 480 rendered, so the impulse is
    // heard once.
    std::vector<float> impulse(kIdleFrames, 0.0f);
    impulse[10] = 1.0f;
    Rig rig;
    Zendrel& z = rig.Add("Kick", impulse);
    ASSERT_TRUE(z.SetStateChunk(learned));
    if (resetAfterRestore) z.OnReset();
    rig.Run(0.01);
    const std::vector<float>& out = rig.At(0).output;
    // The impulse at 10 is delayed by 24 to 34 and inverted. A fade from the uncorrected signal
    // would leave a trace at 10, so the comparison covers each sample.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], i == 34 ? -1.0f : 0.0f) << i;
    iplug::IByteChunk saved;
    ASSERT_TRUE(z.SerializeState(saved));
    const std::string bytes(reinterpret_cast<const char*>(saved.GetData()), size_t(saved.Size()));
    EXPECT_NE(bytes.find("\nlearned 1 0 1 24 0\n"), std::string::npos);
  }
}

// The session owner posts every track's result into its mailbox; a host that saves before that track's idle tick
// (or runs none) still gets the result in the track's state.
TEST_F(ZendrelTest, ResultFromTheSessionOwnerIsInTheNextSave)
{
  Zendrel z{iplug::InstanceInfo{}};
  PhaseHub& hub = Hub(z);
  const size_t slot = size_t(z.Client().slot);
  {
    // The mailbox is shared between instances, so it is filled under the hub's lock, as a session
    // owner would have to do.
    std::lock_guard<std::mutex> guard(hub.lock);
    ResultMailbox& box = hub.results[slot];
    box.pending = true;
    box.settings.enabled = true;
    box.settings.invertPolarity = true;
    box.settings.delaySamples = 83.0f;
    box.status.state = 1;
    box.status.solutionId = 7;
  }
  iplug::IByteChunk saved;
  ASSERT_TRUE(z.SerializeState(saved));
  const std::string bytes(reinterpret_cast<const char*>(saved.GetData()), size_t(saved.Size()));
  // No idle tick has run, so saving itself must have emptied the mailbox before it wrote the text.
  EXPECT_NE(bytes.find("\nlearned 1 0 1 83 0\n"), std::string::npos);
  EXPECT_FALSE(hub.results[slot].pending);
  EXPECT_EQ(hub.ReadStatus(int(slot)).solutionId, 7);
}

TEST_F(ZendrelTest, CommandWordsSwitchParametersThroughTheHost)
{
  Rig rig;
  Zendrel& z = rig.Add("Kick");
  TrackSlot& slot = Hub(z).slots[size_t(z.Client().slot)];
  // A command word holds the wanted value, 0 or 1, and -1 when there is none. The idle tick must
  // put it back to -1, or the command would run again on the next tick.
  slot.alignCommand = 0;
  slot.spectralCommand = 1;  // equal to the current value: consumed without a gesture
  rig.IdleAll();
  // Hosts expect a change between a begin and an end to record it as one gesture. Only parameter 0
  // appears, as the spectral command changed nothing.
  EXPECT_EQ(rig.At(0).host.calls, (std::vector<std::string>{"begin 0", "set 0", "end 0"}));
  EXPECT_FALSE(z.GetParam(Zendrel::kAlign)->Bool());
  EXPECT_FALSE(slot.alignState.load());
  EXPECT_EQ(slot.alignCommand.load(), -1);
  EXPECT_EQ(slot.spectralCommand.load(), -1);
}

TEST_F(ZendrelTest, NameAndColourFromTheHost)
{
  Rig rig;
  Zendrel& z = rig.Add("");
  rig.IdleAll();
  EXPECT_EQ(Hub(z).TrackName(z.Client().slot), "Track " + std::to_string(z.Client().slot + 1));
  iplug::TrackInfo black;
  black.name = "Snare Top";
  black.hasColor = true;
  z.SetTrackInfo(black);
  Zendrel& other = rig.Add("OH L");
  iplug::TrackInfo red;
  red.name = "OH L";
  red.hasColor = true;
  red.r = 0xC0;
  red.b = 0x10;
  other.SetTrackInfo(red);
  rig.IdleAll();
  EXPECT_EQ(z.TrackColour(), 0u);
  // The top byte 01 marks a colour as set, and C0, 00 and 10 are red, green and blue. Black comes
  // out as plain 0, without the mark.
  EXPECT_EQ(other.TrackColour(), 0x01C00010u);
  EXPECT_EQ(Hub(other).TrackName(other.Client().slot), "OH L");
}

TEST_F(ZendrelTest, ChannelLayoutsAndTheSixtyFifthInstance)
{
  Rig rig;
  rig.Add("Mono", MakeSource(4096), 1);
  // A learned correction that delays by 24 samples and inverts, on every instance.
  const iplug::IByteChunk learned = MakeChunk({1, 1, 0, 0}, "zd 1\nlearned 1 0 1 24 0\n", "ui 1.300 0");
  // Together with the first this makes 65 instances for 64 slots, so the one at index 64 goes
  // without.
  for (int i = 1; i < 65; ++i) rig.Add("T", MakeSource(4096), 1);
  Zendrel& last = rig.Plug(64);
  EXPECT_EQ(last.Client().slot, -1);
  EXPECT_EQ(rig.Plug(63).Client().slot, 63);
  // Without a slot an instance can neither capture nor start a session.
  last.Client().PressAlign();
  EXPECT_EQ(Hub(last).activeSessions.load(), 0);
  EXPECT_EQ(last.Client().session, nullptr);
  ASSERT_TRUE(last.SetStateChunk(learned));
  ASSERT_TRUE(rig.Plug(1).SetStateChunk(learned));
  rig.Play();
  rig.Run(0.2);
  const std::vector<float>& in = rig.At(64).input;
  // The instance without a slot holds the same learned state but must pass its input bit for bit,
  // hence the exact comparison. The index wraps because 9600 frames are rendered from 4096
  // samples.
  for (size_t i = 0; i < rig.At(64).output.size(); ++i) ASSERT_EQ(rig.At(64).output[i], in[i % in.size()]) << i;
  // With a slot the same state moves and inverts the audio after the fade.
  const std::vector<float>& out1 = rig.At(1).output;
  // Sample 4800 lies well past the 2400-sample fade. MakeSource uses the same seed for each
  // instance, so the input of instance 64 also stands for that of instance 1.
  for (size_t i = 4800; i < out1.size(); ++i) ASSERT_NEAR(out1[i], -in[(i - 24) % in.size()], 1e-5f) << i;

  // A freed slot is taken again with its default name.
  const int freed = rig.Plug(10).Client().slot;
  rig.Remove(10);
  Zendrel& again = rig.Add("");
  EXPECT_EQ(again.Client().slot, freed);
  EXPECT_EQ(Hub(again).TrackName(freed), "Track " + std::to_string(freed + 1));
}

TEST_F(ZendrelTest, MonoInputFeedsBothOutputs)
{
  Zendrel z{iplug::InstanceInfo{}};
  z.SetSampleRateAndBlockSize(kRate, 1000);
  z.SetChannelConnections(1, 2);
  z.OnReset();
  // The outputs start at 9.0, a value the sine never reaches, so a channel left unwritten would
  // show.
  std::vector<double> in(1000), l(1000, 9.0), r(1000, 9.0);
  for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01 * double(i));
  double* ins[1] = {in.data()};
  double* outs[2] = {l.data(), r.data()};
  z.ProcessBuffers(ins, 1, outs, 2, 1000);
  for (size_t i = 0; i < in.size(); ++i) {
    // The samples pass through the engine as float, so the expected value is the input rounded to
    // float and not the original double.
    EXPECT_DOUBLE_EQ(l[i], double(float(in[i])));
    EXPECT_DOUBLE_EQ(r[i], double(float(in[i])));
  }
}

// Four tracks of one source: as it is, 12 and 37.5 samples late, and inverted.
class Learning : public ZendrelTest {
protected:
  void AddFour(Rig& rig)
  {
    // Runs longer than these four seconds loop the source. Mic C is the latest, so lining up with
    // it means delays of 37.5 for A and D and 25.5 for B, with D inverted back.
    const std::vector<float> s = MakeSource(int64_t(kRate * 4));
    rig.Add("Mic A", s);
    rig.Add("Mic B", Delayed(s, 12.0, 0.9f));
    rig.Add("Mic C", Delayed(s, 37.5, 0.8f));
    rig.Add("Mic D", Delayed(s, 0.0, -0.7f));
  }
  void ExpectAligned(Rig& rig)
  {
    rig.ClearOutput();
    // 0.6 s are 28800 frames, of which the last 19200 are compared, so the first 0.2 s may still
    // settle. A track left inverted would give a negative correlation and fail.
    rig.Run(0.6);
    for (size_t k = 1; k < rig.Size(); ++k)
      EXPECT_GT(Correlation(rig.At(0).output, rig.At(k).output, 19200), 0.97) << k;
  }
  static void ExpectOneSolution(Rig& rig)
  {
    const int32_t id = rig.Plug(0).Client().status.solutionId;
    // An id of 0 stands for no solution. Without this check, tracks that were never solved would
    // agree on 0 and pass the comparison below.
    EXPECT_NE(id, 0);
    for (size_t k = 0; k < rig.Size(); ++k) {
      EXPECT_EQ(rig.Plug(k).Client().status.solutionId, id) << k;
      EXPECT_EQ(rig.Plug(k).Client().status.state, 1) << k;
    }
  }
};

TEST_F(Learning, PressAlignListenAndPressAgain)
{
  Rig rig;
  AddFour(rig);
  rig.Play();
  rig.Run(0.3);
  // A and C are 37.5 samples apart, and for noise even such a small offset destroys the
  // correlation. This shows that the later agreement comes from the correction.
  EXPECT_LT(Correlation(rig.At(0).output, rig.At(2).output, 9600), 0.5);
  rig.Plug(0).Client().PressAlign();
  PhaseHub& hub = Hub(rig.Plug(0));
  EXPECT_EQ(hub.participantCount.load(), 4);
  EXPECT_EQ(hub.activeSessions.load(), 1);
  // Eleven seconds are enough for a solution, while the nine in TooLittleHeardIsDiscarded are not.
  rig.Run(11.0);
  EXPECT_GE(hub.secondsAnalysed.load(), 10.0f);
  rig.Plug(3).Client().PressAlign();  // any instance's ALIGN stops the running session
  // Instances idle one after another, so a result posted during a round may reach a track already
  // visited only in the next one. Two rounds cover either order.
  rig.RunTicks(2);
  EXPECT_EQ(hub.sessionOwnerSlot.load(), -1);
  EXPECT_EQ(hub.activeSessions.load(), 0);
  EXPECT_EQ(hub.solutionOwnerSlot.load(), rig.Plug(0).Client().slot);
  ExpectOneSolution(rig);
  rig.Run(0.1);  // the 50 ms crossfade
  ExpectAligned(rig);

  // Another master: the solution owner solves again and keeps the solutionId.
  const int32_t id = rig.Plug(0).Client().status.solutionId;
  // Picks a track that is not yet the reference, so that the change of master is a real one.
  size_t other = 0;
  while (rig.Plug(other).Client().status.isReference) ++other;
  rig.Plug(1).Client().SetMaster(rig.Plug(other).Client().slot);
  rig.RunTicks(2);
  EXPECT_TRUE(rig.Plug(other).Client().status.isReference);
  EXPECT_EQ(rig.Plug(other).Client().status.relativeDelay, 0.0f);
  for (size_t k = 0; k < rig.Size(); ++k) {
    EXPECT_EQ(rig.Plug(k).Client().status.solutionId, id);
    EXPECT_EQ(rig.Plug(k).Client().status.isReference, k == other);
  }
  rig.Run(0.1);
  ExpectAligned(rig);
}

TEST_F(Learning, TooLittleHeardIsDiscarded)
{
  Rig rig;
  AddFour(rig);
  rig.Play();
  rig.Plug(1).Client().PressAlign();
  rig.Run(9.0);
  rig.Plug(1).Client().PressAlign();
  rig.RunTicks(2);
  PhaseHub& hub = Hub(rig.Plug(0));
  EXPECT_EQ(hub.sessionOwnerSlot.load(), -1);
  EXPECT_EQ(hub.activeSessions.load(), 0);
  EXPECT_EQ(rig.Plug(1).Client().session, nullptr);
  // The statuses keep id 0, so a discarded session leaves no partial solution on the tracks.
  for (size_t k = 0; k < rig.Size(); ++k) EXPECT_EQ(rig.Plug(k).Client().status.solutionId, 0);
}

TEST_F(Learning, StopSolvesFiveIdlePassesLater)
{
  Rig rig;
  AddFour(rig);
  rig.Play();
  rig.Plug(0).Client().PressAlign();
  rig.Run(11.0);
  rig.Stop();
  PhaseHub& hub = Hub(rig.Plug(0));
  // The limit of 20 rounds keeps the loop from hanging when no solve ever happens; the check for
  // exactly 5 then fails instead.
  int ticks = 0;
  while (hub.sessionOwnerSlot.load() >= 0 && ticks < 20) {
    rig.RunTicks(1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 5);
  // One more round lets tracks that idled before the solve pick up their results.
  rig.RunTicks(1);
  ExpectOneSolution(rig);
}

TEST_F(Learning, JumpRestartsTheRings)
{
  Rig rig;
  AddFour(rig);
  rig.Play();
  rig.Jump(96000);
  rig.Plug(0).Client().PressAlign();
  rig.Run(0.5);
  TrackSlot& slot = Hub(rig.Plug(2)).slots[size_t(rig.Plug(2).Client().slot)];
  EXPECT_EQ(slot.ringStart.load(), 96000);
  // The end of the ring is exclusive and so equals the transport position after the run, 96000 +
  // 24000 = 120000.
  EXPECT_EQ(slot.ringEnd.load(), rig.Position());
  rig.Jump(0);
  rig.Run(0.5);
  EXPECT_EQ(slot.ringStart.load(), 0);
  EXPECT_EQ(slot.ringEnd.load(), rig.Position());
  // Stopped or at a position the host cannot give, nothing is captured.
  const int64_t end = slot.ringEnd.load();
  rig.Stop();
  rig.Run(0.1);
  EXPECT_FALSE(slot.playing.load());
  EXPECT_EQ(slot.ringEnd.load(), end);
  iplug::ITimeInfo t;
  t.mTransportIsRunning = true;
  // A NaN position must be caught before it is turned into an integer, since C++ leaves that
  // conversion undefined.
  t.mSamplePos = std::numeric_limits<double>::quiet_NaN();
  rig.Plug(2).SetTimeInfo(t);
  std::vector<double> buf(256);
  double* io[1] = {buf.data()};
  rig.Plug(2).ProcessBuffers(io, 1, io, 1, 256);
  EXPECT_EQ(slot.ringEnd.load(), end);
}

TEST_F(Learning, SessionTakesTheFirstSixteenOrTheFocusedGroup)
{
  for (bool focus : {false, true}) {
    SCOPED_TRACE(focus);
    ResetHub();
    Rig rig;
    // Indices 3, 10 and 17 get the kick name. 17 lies beyond the first sixteen, so a focused
    // session that only filtered those sixteen would miss it.
    for (int i = 0; i < 20; ++i) rig.Add(i % 7 == 3 ? "Kick In" : "Mic " + std::to_string(i));
    rig.IdleAll();
    if (focus) rig.Plug(0).Client().ToggleFocusGroup("kick");
    rig.Plug(0).Client().PressAlign();
    const LearningSession& s = *rig.Plug(0).Client().session;
    std::vector<int32_t> expected;
    for (size_t i = 0; i < 20; ++i)
      if (focus ? i % 7 == 3 : i < 16) expected.push_back(rig.Plug(i).Client().slot);
    EXPECT_EQ(s.slots, expected);
    EXPECT_EQ(Hub(rig.Plug(0)).participantCount.load(), int(expected.size()));
    // The toggle clears the group when it is already focused and sets it otherwise. The unfocused
    // round therefore leaves kick set, and the reset at the start of the next round removes it.
    rig.Plug(0).Client().ToggleFocusGroup("kick");
    if (focus) {
      EXPECT_EQ(Hub(rig.Plug(0)).FocusGroup(), "");
    }
  }
}

TEST_F(Learning, RemovingTheOwnerStopsCapture)
{
  Rig rig;
  AddFour(rig);
  rig.Play();
  rig.Plug(0).Client().PressAlign();
  rig.Run(0.5);
  PhaseHub& hub = Hub(rig.Plug(1));
  rig.Remove(0);
  // The owner has to end its session as it is destroyed. A count left at 1 would keep the other
  // tracks capturing, and an owner slot left behind would belong to no instance.
  EXPECT_EQ(hub.activeSessions.load(), 0);
  EXPECT_EQ(hub.sessionOwnerSlot.load(), -1);
  // After the removal index 0 is the track that was at index 1.
  TrackSlot& slot = hub.slots[size_t(rig.Plug(0).Client().slot)];
  const int64_t end = slot.ringEnd.load();
  rig.Run(0.2);
  EXPECT_EQ(slot.ringEnd.load(), end);
  // Any other instance can start a new session.
  rig.Plug(1).Client().PressAlign();
  EXPECT_EQ(hub.sessionOwnerSlot.load(), rig.Plug(1).Client().slot);
}

TEST_F(Learning, SetMasterThroughEditMailboxes)
{
  for (bool inverted : {false, true}) {
    SCOPED_TRACE(inverted);
    ResetHub();
    Rig rig;
    // Offsets are relative to track 0, the stored reference. Making track 1 the master subtracts
    // its 5 from each: 0 - 5 = -5, 5 - 5 = 0 and 12 - 5 = 7.
    const float offsets[] = {0.0f, 5.0f, 12.0f};
    for (int i = 0; i < 3; ++i) {
      Zendrel& z = rig.Add("Mic");
      const bool inv = inverted && i == 1;
      const std::string text = "zd 1\nlearned 1 0 " + std::string(inv ? "1" : "0") + " 3 0\ninfo 1 0 3 " +
                               (i == 0 ? "1 " : "0 ") + std::to_string(offsets[i]) + " 3 " + (inv ? "1" : "0") +
                               " 1 0 0 4242\nrate 48000\n";
      ASSERT_TRUE(z.SetStateChunk(MakeChunk({1, 1, 0, 0}, text, "ui 1.300 0")));
    }
    // The group came from saved states, so no instance holds a session to solve again. The change
    // of master has to travel as edits to the stored values.
    ASSERT_LT(Hub(rig.Plug(0)).solutionOwnerSlot.load(), 0);
    rig.Plug(2).Client().SetMaster(rig.Plug(1).Client().slot);
    rig.IdleAll();
    const float expected[] = {-5.0f, 0.0f, 7.0f};
    for (size_t k = 0; k < 3; ++k) {
      const TrackStatus& st = rig.Plug(k).Client().status;
      EXPECT_FLOAT_EQ(st.relativeDelay, expected[k]);
      EXPECT_EQ(st.isReference, k == 1);
      // The master must not be inverted, so an inversion on track 1 moves to the others: the flags
      // 0, 1, 0 become 1, 0, 1, which keeps the tracks' polarities relative to each other.
      EXPECT_EQ(st.invertPolarity, inverted && k != 1);
      EXPECT_EQ(rig.Plug(k).Client().learned.invertPolarity, inverted && k != 1);
      // The edits touch polarity and status only. The learned delays already line the tracks up,
      // whichever of them is the master.
      EXPECT_FLOAT_EQ(rig.Plug(k).Client().learned.delaySamples, 3.0f);
      EXPECT_EQ(st.solutionId, 4242);
    }
    // On the master itself, or on a track that is not linked, nothing happens.
    rig.Plug(0).Client().SetMaster(rig.Plug(1).Client().slot);
    rig.Plug(0).Client().SetMaster(70);
    rig.IdleAll();
    EXPECT_FLOAT_EQ(rig.Plug(0).Client().status.relativeDelay, -5.0f);
  }
}

// Every instance on its own audio thread while the main thread runs the idle ticks.
TEST_F(Learning, AudioThreadsBesideTheIdleThread)
{
  // The Rig starts its threads in the first Run and sizes its barrier by the instances present
  // then, so all tracks must be added before.
  Rig rig(true);
  AddFour(rig);
  rig.Play();
  rig.Plug(0).Client().PressAlign();
  rig.Run(11.0);
  EXPECT_GE(Hub(rig.Plug(0)).secondsAnalysed.load(), 10.0f);
  // Between runs the audio threads wait at the barrier, so this press does not overlap a block.
  rig.Plug(0).Client().PressAlign();
  // Run is used because RunTicks would process the audio on this thread. 0.3 s are 14400 frames,
  // about nine idle ticks, enough to solve and deliver.
  rig.Run(0.3);
  ExpectOneSolution(rig);
}

}  // namespace
