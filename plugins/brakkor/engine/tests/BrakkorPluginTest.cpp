// The plug-in class driven directly through the kit: parameters, settings records, insert path, latency, meters.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "Brakkor.h"
#include "DocumentModel.h"
#include "TestSignals.h"
#include "kit/ara/testing/DocumentHost.h"

namespace {

using namespace brakkor;

// Keeps every edit call in the order it arrives, so a test can check whole gestures of begin,
// value and end. Only 'P' entries carry a meaningful value; 'B' and 'E' store 0.0.
class RecordingHost : public iplug::IHostBridge {
public:
  void BeginEdit(int idx) override { log.push_back({'B', idx, 0.0}); }
  void PerformEdit(int idx, double v) override { log.push_back({'P', idx, v}); }
  void EndEdit(int idx) override { log.push_back({'E', idx, 0.0}); }
  void LatencyChanged() override { ++latencyChanges; }
  struct Entry {
    char kind;
    int index;
    double value;
  };
  std::vector<Entry> log;
  int latencyChanges = 0;
};

class BrakkorPlugin : public ::testing::Test {
protected:
  // The bridge is attached before the first Prepare, so whatever the plug-in reports from then on
  // reaches the recorder.
  void SetUp() override
  {
    plug.SetHostBridge(&host);
    Prepare(48000.0, 2, 2);
  }
  // Also called again in the middle of tests to change rate or channel layout; the reset comes
  // last, when both are already set.
  void Prepare(double rate, int inputs, int outputs)
  {
    plug.SetSampleRateAndBlockSize(rate, 512);
    plug.SetChannelConnections(inputs, outputs);
    plug.OnReset();
  }
  // Every input channel gets a copy of the same signal. The outputs start at 9.0, so a channel the
  // plug-in leaves unwritten fails the comparisons instead of passing as silence.
  std::vector<std::vector<double>> Process(const std::vector<float>& signal, int nIn, int nOut)
  {
    std::vector<std::vector<double>> in(size_t(std::max(nIn, 1)), std::vector<double>(signal.begin(), signal.end()));
    std::vector<std::vector<double>> out(size_t(nOut), std::vector<double>(signal.size(), 9.0));
    std::vector<double*> ins, outs;
    for (auto& c : in) ins.push_back(c.data());
    for (auto& c : out) outs.push_back(c.data());
    plug.ProcessBuffers(ins.data(), nIn, outs.data(), nOut, int(signal.size()));
    return out;
  }
  // Takes a value in the parameter's own unit and sends it normalised, through the host's path
  // rather than the editor's.
  void SetPlain(int idx, double v) { plug.SetParameterFromHost(idx, plug.GetParam(idx)->ToNormalized(v)); }

  // Declared before the plug-in, which holds a pointer to it: members are destroyed in reverse
  // order, so the recorder is still there while the plug-in goes away.
  RecordingHost host;
  // A bound document outlives the instance, as hosts unbind before they destroy documents.
  std::optional<kvara::testhost::DocumentHost> document;
  Brakkor plug{iplug::InstanceInfo{}};
};

TEST_F(BrakkorPlugin, IdentityAndParameterTable)
{
  const iplug::Config& c = plug.GetConfig();
  EXPECT_EQ(c.pluginName, "KV Brakkor");
  EXPECT_EQ(c.mfrName, "Kelvara Audio");
  EXPECT_EQ(c.vendorVersion, iplug::PackVersion(1, 0, 2));
  EXPECT_EQ(c.uniqueID, iplug::FourCC("Brkr"));
  EXPECT_EQ(c.mfrID, iplug::FourCC("Kelv"));
  EXPECT_EQ(c.channelIO, "1-1 2-2");
  EXPECT_EQ(c.vst3Category, "Fx|Dynamics");
  // An assertion, not an expectation, because the loop below asks for indices 0 to 15.
  ASSERT_EQ(plug.NParams(), 16);

  struct Row {
    const char* name;
    double min, max, def;
    const char* unit;
  };
  // The rows stand in parameter index order, so moving a parameter in the plug-in means moving its
  // row here. Levelling is in percent, while the settings record holds it as a fraction.
  const Row rows[] = {{"Sensitivity", 2, 12, 6, "dB"},       {"Bleed Detection", 3, 20, 9, "dB"},
                      {"Target", -30, 0, -12, "dB"},         {"Levelling", -100, 100, 50, "%"},
                      {"Max Boost", 0, 18, 6, "dB"},         {"Max Cut", 0, 24, 12, "dB"},
                      {"Threshold Range", 6, 36, 18, "dB"},  {"Fade", 0.2, 5, 1, "ms"},
                      {"Output", -12, 12, 0, "dB"},          {"Hold", 0, 500, 500, "ms"},
                      {"Recovery", 10, 500, 100, "ms"},      {"Retrigger", 5, 150, 30, "ms"},
                      {"Focus", 0, 4, 2, ""},                {"Measure", 0, 1, 0, ""},
                      {"Bypass", 0, 1, 0, ""},               {"Ceiling Range", 0.5, 30, 6, "dB"}};
  for (int i = 0; i < 16; ++i) {
    const iplug::IParam* p = plug.GetParam(i);
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(p->GetName(), rows[i].name);
    EXPECT_NEAR(p->GetMin(), rows[i].min, 1e-9);
    EXPECT_NEAR(p->GetMax(), rows[i].max, 1e-9);
    EXPECT_NEAR(p->GetDefault(), rows[i].def, 1e-9);
    EXPECT_STREQ(p->GetLabel(), rows[i].unit);
  }
}

TEST_F(BrakkorPlugin, DefaultParametersGiveTheDefaultRecords)
{
  const GroupLevelSettings l = plug.ReadLevelSettings(), dl;
  const GroupDetectionSettings d = plug.ReadDetectionSettings(), dd;
  EXPECT_TRUE(l == dl);
  EXPECT_TRUE(d == dd);
}

TEST_F(BrakkorPlugin, ParametersMapToTheRecords)
{
  SetPlain(kLevelling, -35);
  SetPlain(kMeasure, 1);
  SetPlain(kBypass, 1);
  SetPlain(kFocus, 4);
  SetPlain(kCeilingRange, 12.5);
  const GroupLevelSettings l = plug.ReadLevelSettings();
  // Percent becomes a fraction on the way to the record: -35 / 100 = -0.35.
  EXPECT_FLOAT_EQ(l.levelling, -0.35f);
  EXPECT_EQ(l.measure, 1);
  EXPECT_TRUE(l.bypass);
  EXPECT_FLOAT_EQ(l.ceilingRange, 12.5f);
  EXPECT_EQ(plug.ReadDetectionSettings().focus, 4);
}

TEST_F(BrakkorPlugin, LatencyIsTheLookAhead)
{
  // 1248 samples at 48000 Hz are 26 ms. The same time at 44100 Hz is 1146.6 samples, of which the
  // whole part is expected below.
  EXPECT_EQ(plug.GetLatency(), 1248);
  Prepare(44100.0, 1, 1);
  EXPECT_EQ(plug.GetLatency(), 1146);
  EXPECT_GE(host.latencyChanges, 1);
}

TEST_F(BrakkorPlugin, OneInputFeedsBothOutputsAndNoInputGivesSilence)
{
  Prepare(48000.0, 1, 2);
  std::vector<float> signal(2048);
  // A small repeating ramp, so that a delay wrong by one sample changes the value by at least
  // 0.001, far above the tolerance.
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = 0.001f * float(i % 7);
  auto out = Process(signal, 1, 2);
  // Starts at the latency: earlier outputs have no matching input, and the unsigned index i - 1248
  // would wrap round.
  for (size_t i = 1248; i < signal.size(); ++i) {
    ASSERT_NEAR(out[0][i], signal[i - 1248], 1e-7) << i;
    ASSERT_EQ(out[1][i], out[0][i]) << i;
  }
  Prepare(48000.0, 0, 2);
  out = Process(signal, 0, 2);
  for (const auto& channel : out)
    for (double v : channel) ASSERT_EQ(v, 0.0);
}

TEST_F(BrakkorPlugin, EditorValuesWithinAMillionthSendNothing)
{
  // This is 0.0000005 away from the default of -12, under the limit of a millionth, so not even an
  // empty gesture may be logged.
  plug.SetParameterFromEditor(kTarget, -12.0000005);
  EXPECT_TRUE(host.log.empty());
  plug.GetRealtimeLink().SetLevelSettings(GroupLevelSettings{});  // all defaults: nothing moves
  EXPECT_TRUE(host.log.empty());

  GroupLevelSettings changed;
  changed.target = -20.0f;
  changed.levelling = 0.8f;
  plug.GetRealtimeLink().SetLevelSettings(changed);
  // Only the fields that differ are sent, in parameter order here: target fills entries 0 to 2 and
  // levelling entries 3 to 5.
  ASSERT_EQ(host.log.size(), 6u);  // two gestures of begin, value, end
  EXPECT_EQ(host.log[0].kind, 'B');
  EXPECT_EQ(host.log[0].index, kTarget);
  EXPECT_EQ(host.log[3].index, kLevelling);
  EXPECT_NEAR(plug.GetParam(kLevelling)->Value(), 80.0, 1e-4);

  GroupDetectionSettings detection;
  detection.focus = 1;
  detection.floor = -20.0f;  // has no parameter
  host.log.clear();
  plug.GetRealtimeLink().SetDetectionSettings(detection);
  ASSERT_EQ(host.log.size(), 3u);
  EXPECT_EQ(plug.ReadDetectionSettings().focus, 1);
  // The record is read back from the parameters, so the floor of -20 sent above leaves no trace
  // and the default shows.
  EXPECT_EQ(plug.ReadDetectionSettings().floor, -50.0f);
}

TEST_F(BrakkorPlugin, LevelsAHitThroughTheParameters)
{
  SetPlain(kLevelling, 100);
  // A hit at 0.8 is about -1.9 dB, so full levelling to the default target of -12 would cut about
  // 10 dB. The limit of 4 dB therefore decides the gain.
  SetPlain(kMaxCut, 4);
  Prepare(48000.0, 1, 1);
  const auto signal = test::Bursts(12000, {{2400, 0.8f}});
  const auto out = Process(signal, 1, 1);
  ASSERT_EQ(plug.GetLiveEngine().MarkerCount(), 1);
  EXPECT_NEAR(plug.GetLiveEngine().Marker(0).gainDb, -4.0f, 1e-5);
  const size_t probe = size_t(plug.GetLiveEngine().Marker(0).position) + 20;
  // The output lags the input by 1248 samples, hence the shifted index. The factor is the 4 dB cut
  // as a linear gain: 10^(-4/20) = 10^(-0.2), about 0.631.
  EXPECT_NEAR(out[0][probe], signal[probe - 1248] * std::pow(10.0, -0.2), 1e-6);
}

TEST(BrakkorMeter, FallsOneDbPerCallAndLatchesClips)
{
  struct Step {
    float peak;
    float db;
    bool clip, changed;
  };
  // The level and the clip flag carry over from row to row, so the order matters: 0.5 gives about
  // -6.02 dB, silence then -7.02, full scale jumps to 0 and sets the flag, and it stays set while
  // the level falls.
  const Step steps[] = {{0.5f, 20.0f * std::log10(0.5f), false, true},
                        {0.0f, 20.0f * std::log10(0.5f) - 1.0f, false, true},
                        {1.0f, 0.0f, true, true},
                        {0.0f, -1.0f, true, true},
                        {0.0f, -2.0f, true, true}};
  float db = -120.0f;
  bool clip = false;
  for (const Step& s : steps) {
    // Cleared for each call, so a true left by the previous step cannot satisfy the check.
    bool changed = false;
    Brakkor::UpdateMeter(changed, db, clip, s.peak);
    EXPECT_NEAR(db, s.db, 1e-5);
    EXPECT_EQ(clip, s.clip);
    EXPECT_EQ(changed, s.changed);
  }
  bool changed = false;
  float quiet = -120.0f;
  Brakkor::UpdateMeter(changed, quiet, clip, 0.0f);
  // The clip flag is still set from the loop, so a latched clip alone does not count as a change.
  EXPECT_FALSE(changed);
  EXPECT_EQ(quiet, -120.0f);

  // Falling on below the meter's floor goes on, but shows nothing new: no redraw.
  float falling = -47.5f;
  changed = false;
  Brakkor::UpdateMeter(changed, falling, clip, 0.0f);
  EXPECT_TRUE(changed) << "the last step down to the floor shows";
  EXPECT_FLOAT_EQ(falling, -48.5f);
  changed = false;
  Brakkor::UpdateMeter(changed, falling, clip, 0.0f);
  EXPECT_FALSE(changed);
  EXPECT_FLOAT_EQ(falling, -49.5f);
}

}  // namespace

namespace {

using namespace brakkor;
using kvara::testhost::DocumentHost;
using kvara::testhost::HostTrack;

TEST_F(BrakkorPlugin, BoundWithTheRendererRoleItPlaysItsRegions)
{
  // This local name hides the fixture's edit recorder for the rest of the test.
  DocumentHost& host = document.emplace(BrakkorFactory());
  std::vector<HostTrack> tracks = {{"Snare Top", "", "top", 48000.0, {test::Bursts(48000, {{4800, 0.9f}, {24000, 0.3f}})}}};
  host.AddTracks(tracks);
  auto& doc = static_cast<BrakkorDocumentController&>(host.Controller());
  // The expected output is built from the gain envelope, so the analysis has to be finished before
  // anything is rendered or compared.
  doc.WaitForAnalyses();

  const kvara::PlugInInstance* instance =
      plug.BindToAraDocument(&doc, kvara::kPlaybackRendererRole | kvara::kEditorViewRole, kvara::kPlaybackRendererRole);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(plug.GetLatency(), 0);
  EXPECT_EQ(plug.BindToAraDocument(&doc, 1, 1), nullptr);  // once only
  doc.AddPlaybackRegionToRenderer(instance->playbackRenderer, host.Track(0).region);
  plug.OnReset();
  // A reset must not bring back the look-ahead latency of the insert path.
  EXPECT_EQ(plug.GetLatency(), 0);

  iplug::ITimeInfo time;
  // The block covers samples 4608 to 5119 and so takes in the hit at 4800, with 192 samples before
  // it.
  time.mSamplePos = 4608;
  time.mTransportIsRunning = true;
  plug.SetTimeInfo(time);
  // The input is silent, so whatever sounds must come from the region and not from the insert
  // path.
  const std::vector<float> silence(512, 0.0f);
  const auto out = Process(silence, 2, 2);
  const auto envelope = LoadEnvelope(*static_cast<BrakkorAudioSource*>(host.Track(0).source)->group.load());
  const std::vector<float>& samples = static_cast<BrakkorAudioSource*>(host.Track(0).source)->samples;
  for (size_t k = 0; k < 512; ++k) {
    // Song position and source sample coincide here, so the same index serves the envelope and the
    // clip. The mono clip must reach both outputs alike.
    ASSERT_NEAR(out[0][k], envelope->ValueAt(4608 + int64_t(k)) * samples[4608 + k], 1e-6) << k;
    ASSERT_EQ(out[1][k], out[0][k]);
  }
  EXPECT_NEAR(doc.playheadSeconds.load(), 4608.0 / 48000.0, 1e-12);
  EXPECT_TRUE(doc.transportPlaying.load());

  // Status line: blocks per second from the renderer's counter, at most twice a second.
  EXPECT_TRUE(plug.RefreshStatusText(100.0));
  // The escapes are the UTF-8 bytes of a middle dot. Keep the space after them: a hex digit
  // directly behind would be read as part of the escape.
  EXPECT_EQ(plug.StatusText(), "ARA RENDERER \xC2\xB7 1/1 REGIONS \xC2\xB7 0 BLOCKS/S \xC2\xB7 1 RENDERERS");
  for (int i = 0; i < 3; ++i) Process(silence, 2, 2);
  // Only 0.2 s after the last update, so it is refused and the count goes on. At 101.0 a full
  // second has passed since 100.0, and three blocks give 3 per second.
  EXPECT_FALSE(plug.RefreshStatusText(100.2));
  EXPECT_TRUE(plug.RefreshStatusText(101.0));
  EXPECT_EQ(plug.StatusText(), "ARA RENDERER \xC2\xB7 1/1 REGIONS \xC2\xB7 3 BLOCKS/S \xC2\xB7 1 RENDERERS");
}

TEST_F(BrakkorPlugin, StatusLineOfAnInsertAndOfAnEditorOnlyBinding)
{
  // False although the text is right: the insert line already stands, so there is nothing new to
  // show.
  EXPECT_FALSE(plug.RefreshStatusText(5.0));
  EXPECT_EQ(plug.StatusText(), "INSERT MODE (NO ARA): LIVE INPUT, PARAMETERS");
  DocumentHost& host = document.emplace(BrakkorFactory());
  ASSERT_NE(plug.BindToAraDocument(&host.Controller(), kvara::kEditorViewRole, kvara::kEditorViewRole), nullptr);
  EXPECT_TRUE(plug.RefreshStatusText(6.0));
  EXPECT_EQ(plug.StatusText(), "ARA EDITOR ONLY (NO RENDERER HERE) \xC2\xB7 0 RENDERERS \xC2\xB7 0 BLOCKS/S");
  // With the editor role alone the latency also stays at zero through a new reset.
  Prepare(48000.0, 2, 2);
  EXPECT_EQ(plug.GetLatency(), 0);
}

}  // namespace
