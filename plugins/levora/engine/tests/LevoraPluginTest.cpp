// The plug-in class driven in-process through the kit's interface: identity, the state chunk, the Master role,
// learning and gain staging with audio, detection from track names, the mailbox and the undo history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Rig.h"
#include "TrackNames.h"

namespace {

using namespace levora;
using namespace levora::test;

// Builds a state by hand in the chunk's layout: the parameters as doubles, a 32-bit text length,
// then the text. The default length of -2 stands for the real size of the text; another value is
// written as it is, so the length can disagree with the text.
iplug::IByteChunk MakeChunk(std::vector<double> params, const std::string& text, int32_t length = -2)
{
  iplug::IByteChunk c;
  for (double& p : params) c.Put(&p);
  int32_t n = length == -2 ? int32_t(text.size()) : length;
  c.Put(&n);
  c.PutBytes(text.data(), int(text.size()));
  return c;
}

// The first "count" defaults of the table. A count below the table size gives the shorter layouts;
// a larger one would read past the table.
std::vector<double> Defaults(int count)
{
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(kParamTable[i].defaultValue);
  return v;
}

// The text length sits behind 20 doubles of 8 bytes, at byte 160, and the text at 164. These
// offsets have to move when a parameter is added. The length is copied out with memcpy, as the
// bytes need not be aligned for an int.
std::string TextOf(const Levora& plug)
{
  iplug::IByteChunk c;
  EXPECT_TRUE(plug.SerializeState(c));
  int32_t n = 0;
  std::memcpy(&n, c.GetData() + 160, 4);
  return std::string(reinterpret_cast<const char*>(c.GetData()) + 164, size_t(n));
}

// Gives the live slot in the shared registry, not a copy, so a test can set measurements directly
// and see what the engine publishes.
InstanceSlot& SlotOf(Levora& plug) { return plug.Engine().Reg().slots[plug.Engine().Slot()]; }

TEST(LevoraPlugin, IdentityParametersAndSizes)
{
  Rig rig;
  Levora& p = rig.Add("");
  const iplug::Config& c = p.GetConfig();
  EXPECT_EQ(c.pluginName, "KV Levora");
  EXPECT_EQ(c.mfrName, "Kelvara Audio");
  EXPECT_EQ(iplug::VersionText(c.vendorVersion), "1.0.4");
  EXPECT_EQ(c.uniqueID, iplug::FourCC("Lvra"));
  EXPECT_EQ(c.channelIO, "1-1 2-2");
  EXPECT_EQ(c.vst3Category, "Fx|Dynamics");
  EXPECT_TRUE(c.hostBypass);
  EXPECT_EQ(p.GetLatency(), 0);
  EXPECT_EQ(p.GetEditorWidth(), 380);
  EXPECT_EQ(p.GetEditorHeight(), 724);
  ASSERT_EQ(p.NParams(), 20);
  for (int i = 0; i < 20; ++i) {
    const iplug::IParam& q = *p.GetParam(i);
    EXPECT_STREQ(q.GetName(), kParamTable[i].name);
    EXPECT_DOUBLE_EQ(q.Value(), double(kParamTable[i].defaultValue)) << i;
  }
  // In the order of the parameter table; a parameter inserted in the middle shifts the flags
  // behind it.
  const bool automatable[20] = {false, true, true, true, true, false, true, false, true, true,
                                false, true, true, false, true, true, true, true, true, true};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(p.GetParam(i)->GetCanAutomate(), automatable[i]) << i;
  // Steps are one fewer than values: 0 for no source and 1 to 42 make 43 values.
  EXPECT_EQ(p.GetParam(kSource)->GetStepCount(), 42);
  EXPECT_EQ(p.GetParam(kMuteGroup)->GetStepCount(), 16);
  EXPECT_EQ(p.GetParam(kSource)->GetDisplay(39.0, false), "Kick In");
  EXPECT_EQ(p.GetParam(kMuteGroup)->GetDisplay(0.0, false), "Off");
  EXPECT_EQ(p.GetParam(kMuteGroup)->GetDisplay(16.0, false), "16");
  EXPECT_EQ(p.PluginApiName(), "VST3");
}

TEST(LevoraPlugin, DefaultTextState)
{
  Rig rig;
  Levora& p = rig.Add("");
  const std::string text = TextOf(p);
  EXPECT_EQ(text.substr(0, 6), "lvr 1\n");
  // The line breaks on both sides make these whole-line matches, so "masterW 7600" would not pass
  // for "masterW 760".
  for (const char* line : {"\nmasterW 760\n", "\nmasterH 844\n", "\nscopeAll 1\n", "\nappliedGainDb 0\n",
                           "\nhasAppliedGain 0\n", "\npinkTrimDb 0\n", "\ninstanceName Instance "})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // Values never measured and settings still at their defaults are not written, so a reader has to
  // take a missing key as the default.
  for (const char* key : {"measuredLufs", "measuredPeakDb", "uiScale", "trackTab", "phase", "eqMode", "eqBand"})
    EXPECT_EQ(text.find(std::string("\n") + key + " "), std::string::npos) << key;
}

TEST(LevoraPlugin, OlderAndForeignChunks)
{
  Rig rig;
  Levora& p = rig.Add("");
  std::vector<double> v = Defaults(18);
  v[kTargetLufs] = -22.5;
  // The last of the 18 values lies directly before kSolo. Read with a wrong count or offset, it
  // would switch solo on, which the check on kSolo would show.
  v[kSolo - 1] = 1;  // parameter 17 (tint) 1 %
  ASSERT_GT(p.UnserializeState(MakeChunk(v, "lvr 1\nmeasuredLufs -23.25\n"), 0), 0);
  EXPECT_EQ(p.GetParamValue(kTargetLufs), -22.5);
  EXPECT_EQ(p.GetParamValue(kSolo), 0.0);
  EXPECT_EQ(p.GetParamValue(kLufsMatchOriginal), 1.0);
  EXPECT_EQ(SlotOf(p).measuredLufs.load(), -23.25f);

  // A text without the tag: the parameters alone, the text state untouched.
  std::vector<double> twenty = Defaults(20);
  twenty[kPeakCeiling] = -3.0;
  ASSERT_GE(p.UnserializeState(MakeChunk(twenty, "xyz 1\nmeasuredLufs -10\n"), 0), 0);
  EXPECT_EQ(p.GetParamValue(kPeakCeiling), -3.0);
  EXPECT_EQ(SlotOf(p).measuredLufs.load(), -23.25f);

  // Thirteen parameters: the rest take their defaults.
  std::vector<double> thirteen = Defaults(13);
  thirteen[kLevelPlane] = 2.5;
  ASSERT_GT(p.UnserializeState(MakeChunk(thirteen, "lvr 1\n"), 0), 0);
  EXPECT_EQ(p.GetParamValue(kLevelPlane), 2.5);
  EXPECT_EQ(p.GetParamValue(kTargetPeak), -20.0);
}

TEST(LevoraPlugin, DamagedChunksNeverCrashOrHalfLoad)
{
  Rig rig;
  Levora& p = rig.Add("");
  std::vector<double> v = Defaults(20);
  v[kLevelPlane] = 4.0;
  iplug::IByteChunk good = MakeChunk(v, "lvr 1\nmeasuredLufs -18\n");
  // Cut anywhere: refused, or read as an older layout; never a crash.
  for (int cut = 0; cut < good.Size(); cut += 7) {
    iplug::IByteChunk c;
    c.PutBytes(good.GetData(), cut);
    p.UnserializeState(c, 0);
  }
  // A negative length tries the next count (a 13-parameter chunk whose 14th double starts with those bytes).
  std::vector<double> thirteen = Defaults(13);
  iplug::IByteChunk c13 = MakeChunk(thirteen, "lvr 1\nmeasuredLufs -17\n");
  iplug::IByteChunk negative;
  negative.PutBytes(c13.GetData(), c13.Size());
  // The 13-parameter chunk is 104 + 4 + 23 = 131 bytes long, and the 80 bytes of 0xff reach up to
  // 211. A reader expecting 20 parameters finds the length at byte 160, one expecting 18 at byte
  // 144; both read -1 and have to go on to the smaller count, whose length at byte 104 is right.
  for (int i = 0; i < 10; ++i) negative.PutBytes("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
  EXPECT_GT(p.UnserializeState(negative, 0), 0);
  EXPECT_EQ(SlotOf(p).measuredLufs.load(), -17.0f);
  // Non-finite parameter values take their defaults.
  std::vector<double> nan = Defaults(20);
  nan[kLevelPlane] = NAN;
  // Unlike NaN this value is finite, so it is clamped to the upper limit of 16 instead of taking
  // the default.
  nan[kMuteGroup] = 1e300;
  ASSERT_GT(p.UnserializeState(MakeChunk(nan, "lvr 1\n"), 0), 0);
  EXPECT_EQ(p.GetParamValue(kLevelPlane), 0.0);
  EXPECT_EQ(p.GetParamValue(kMuteGroup), 16.0);
}

TEST(LevoraPlugin, RestoredPhaseModeIsTheLatencyAtTheNextActivation)
{
  // Hosts load a project's states before activating; the latency they read then has to be the restored mode's.
  Rig rig;
  Levora& p = rig.Add("");
  const struct {
    const char* text;
    int latency;
  } cases[] = {{"lvr 1\neqMode 2\n", 3072}, {"lvr 1\neqMode 1\n", 31}, {"lvr 1\n", 0}};
  for (const auto& c : cases) {
    // No idle tick runs between loading and asking, so loading itself has to set the latency. The
    // last case also shows that a text without eqMode goes back to mode 0 rather than keeping the
    // mode loaded before.
    ASSERT_GT(p.UnserializeState(MakeChunk(Defaults(20), c.text), 0), 0);
    EXPECT_EQ(p.GetLatency(), c.latency) << c.text;
  }
}

TEST(LevoraPlugin, TextStateReadsWithItsLimits)
{
  Rig rig;
  Levora& p = rig.Add("");
  Engine& e = p.Engine();
  // One text with a value beyond nearly every limit. The phase line holds enabled, spectral,
  // polarity, delay and band count, then a frequency and a Q per band, so its 9000 samples are cut
  // to 8184 and its second band is 3400 Hz.
  e.ReadStateText(
      "lvr 1\nmasterW 500\nuiScale 3\ntrackTab 7\neqMode -1\nbandsDb -20.5 - -30\nphase 1 0 1 9000 2 1200 0.7 3400 "
      "1.2\nappliedGainDb 99\npinkTrimDb -1e9\nmeasuredPeakDb nan\nmasterH 1e300\nautoRole -1e300\n"
      "eqBand 3 0 1 1000 nope\neqBand 9 0 1 1000 3 1 1 -3 1 -40 1 15 1 150 0 x\n");
  EXPECT_EQ(e.masterWidth, 760);
  EXPECT_EQ(e.uiScale, 2.0f);
  EXPECT_EQ(e.trackTab, 2);
  EXPECT_EQ(e.EqState().mode, 0);
  const InstanceSlot& s = SlotOf(p);
  EXPECT_EQ(s.bandsDb[0].load(), -20.5f);
  // A lone "-" stands for a band without a level, and bands missing at the end of the line are
  // read the same way.
  EXPECT_TRUE(std::isinf(s.bandsDb[1].load()));
  EXPECT_EQ(s.bandsDb[2].load(), -30.0f);
  EXPECT_TRUE(std::isinf(s.bandsDb[3].load()));
  const PhaseSetup& ph = e.CurrentPhaseSetup();
  EXPECT_TRUE(ph.enabled);
  EXPECT_TRUE(ph.invertPolarity);
  EXPECT_FALSE(ph.spectralEnabled);
  EXPECT_EQ(ph.delaySamples, 8184.0f);
  EXPECT_EQ(ph.bandCount, 2);
  EXPECT_EQ(ph.bands[1].frequency, 3400.0f);
  EXPECT_EQ(s.appliedGainDb.load(), 40.0f);
  EXPECT_EQ(s.pinkTrimDb.load(), -100.0f);
  EXPECT_TRUE(std::isinf(s.measuredPeakDb.load()));
  // 1e300 does not fit an integer, so it has to be limited before the conversion; the height must
  // stay at a usable size.
  EXPECT_GE(e.masterHeight, 740);
  // Neither eqBand line is taken: one breaks off at a word where a number belongs, the other names
  // band 9 and ends in a stray word. A bad line must not leave a half-filled band in use.
  for (const eq::Band& b : e.EqState().bands) EXPECT_FALSE(b.used);

  // "phaseInfo" without "phaseTrim" carries the trims of older texts.
  e.ReadStateText("lvr 1\nphase 1 1 0 12 0\nphaseInfo 2 0 2 1.5 -0.5\nphaseSource Kick In\nphaseRef OH\n");
  EXPECT_EQ(e.CurrentPhaseSetup().trimA, 1.5f);
  EXPECT_EQ(e.CurrentPhaseSetup().trimB, -0.5f);
  const PhaseReport r = e.Reg().ReadPhaseReport(e.Slot());
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.reference, "OH");
  EXPECT_EQ(r.correctionSamples, 12.0f);
}

// A negative zero (a pink trim that came out as -0) is written as 0 and reads back as zero.
TEST(LevoraPlugin, NegativeZeroWritesAsZero)
{
  Rig rig;
  Levora& a = rig.Add("");
  SlotOf(a).pinkTrimDb = -0.0f;
  SlotOf(a).appliedGainDb = -0.0f;
  // The check has to be on the text, because -0.0f == 0.0f holds and a comparison of the values
  // would miss the sign.
  const std::string text = TextOf(a);
  for (const char* line : {"\npinkTrimDb 0\n", "\nappliedGainDb 0\n"}) EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(text.find(" -0\n"), std::string::npos) << text;

  iplug::IByteChunk chunk;
  ASSERT_TRUE(a.SerializeState(chunk));
  Levora& b = rig.Add("");
  ASSERT_EQ(b.UnserializeState(chunk, 0), chunk.Size());
  EXPECT_EQ(SlotOf(b).pinkTrimDb.load(), 0.0f);
  EXPECT_EQ(TextOf(b).find(" -0\n"), std::string::npos);
}

TEST(LevoraPlugin, StateRoundTripsExactly)
{
  Rig rig;
  Levora& a = rig.Add("");
  InstanceSlot& s = SlotOf(a);
  // Most of these values have no exact binary form, so they come back equal only if enough digits
  // are written; -1e-7 also tests a number that a fixed count of decimals would turn into zero.
  s.measuredLufs = -23.45f;
  s.measuredPeakDb = -3.3333333f;
  s.measuredPpmDb = -1e-7f;
  s.appliedGainDb = 7.123457f;
  s.hasAppliedGain = 1;
  s.pinkTrimDb = -0.1f;
  for (int k = 0; k < kNumBands; ++k) s.bandsDb[k] = -40.0f + 0.37f * float(k);
  eq::State st;
  st.mode = 1;
  st.amount = 0.3f;
  // Fields not named here keep their defaults; autoAttack is one of them and is checked as true
  // after loading.
  st.bands[2] = {.used = true, .active = false, .type = eq::kLowShelf, .frequencyHz = 123.456f, .gainDb = -4.2f,
                 .q = 2.5f, .dynamic = true, .rangeDb = -7.5f, .autoThreshold = false, .thresholdDb = -33.3f,
                 .attackMs = 3.0f, .releaseMs = 456.0f, .unmask = true};
  a.Engine().SetEqState(st);
  PhaseSetup ph;
  ph.enabled = true;
  ph.spectralEnabled = true;
  ph.delaySamples = 12.25f;
  ph.bandCount = 1;
  ph.bands[0] = {234.5f, 0.9f, 0.0f};
  ph.trimA = -1.25f;
  ph.trimB = 0.5f;
  a.Engine().SetPhaseSetup(ph);
  a.Engine().uiScale = 1.37f;
  iplug::IByteChunk chunk;
  ASSERT_TRUE(a.SerializeState(chunk));

  Levora& b = rig.Add("");
  // Equality with the size means that the reader consumed the chunk to its last byte, not just
  // that it accepted it.
  ASSERT_EQ(b.UnserializeState(chunk, 0), chunk.Size());
  const InstanceSlot& t = SlotOf(b);
  EXPECT_EQ(t.measuredLufs.load(), -23.45f);
  EXPECT_EQ(t.measuredPeakDb.load(), -3.3333333f);
  EXPECT_EQ(t.measuredPpmDb.load(), -1e-7f);
  EXPECT_EQ(t.appliedGainDb.load(), 7.123457f);
  EXPECT_EQ(t.pinkTrimDb.load(), -0.1f);
  // The band levels are written with fewer decimals than the other values, hence a tolerance here
  // where the rest must match exactly.
  for (int k = 0; k < kNumBands; ++k) EXPECT_NEAR(t.bandsDb[k].load(), s.bandsDb[k].load(), 0.005f);
  const eq::State& e = b.Engine().EqState();
  EXPECT_EQ(e.mode, 1);
  EXPECT_EQ(e.amount, 0.3f);
  const eq::Band& x = e.bands[2];
  const eq::Band& y = a.Engine().EqState().bands[2];
  EXPECT_TRUE(x.used && !x.active && x.dynamic && !x.autoThreshold && x.unmask && x.autoAttack);
  EXPECT_EQ(x.type, y.type);
  // Runs over the float fields through member pointers; a new float field of a band has to be
  // added here to be covered.
  for (auto f : {&eq::Band::frequencyHz, &eq::Band::gainDb, &eq::Band::q, &eq::Band::rangeDb, &eq::Band::thresholdDb,
                 &eq::Band::attackMs, &eq::Band::releaseMs})
    EXPECT_EQ(x.*f, y.*f);
  const PhaseSetup& q = b.Engine().CurrentPhaseSetup();
  EXPECT_TRUE(q.enabled && q.spectralEnabled && !q.invertPolarity);
  EXPECT_EQ(q.delaySamples, 12.25f);
  EXPECT_EQ(q.bandCount, 1);
  EXPECT_EQ(q.bands[0].frequency, 234.5f);
  EXPECT_EQ(q.bands[0].q, 0.9f);
  EXPECT_EQ(q.trimA, -1.25f);
  EXPECT_EQ(q.trimB, 0.5f);
  EXPECT_EQ(b.Engine().uiScale, 1.37f);
  // Loading and writing again gives the same text from masterW on; the lines ahead of it are left
  // out of this comparison. A missing key would make substr throw and fail the test.
  EXPECT_EQ(TextOf(b).substr(TextOf(b).find("masterW")), TextOf(a).substr(TextOf(a).find("masterW")));
}

// Band levels as wide as a float gets (a damaged state can hold them) write in full, and the lines after them stay.
TEST(LevoraPlugin, WidestBandLevelsWriteInFull)
{
  Rig rig;
  Levora& a = rig.Add("");
  InstanceSlot& s = SlotOf(a);
  s.bandsDb[0] = -20.5f;
  s.bandsDb[1] = -4.4e37f;
  // Written out without an exponent this takes 39 digits before the point. A line buffer that is
  // too short would show as a zero byte in the text or as a missing instanceName line.
  s.bandsDb[2] = std::numeric_limits<float>::max();
  const std::string text = TextOf(a);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_NE(text.find("\ninstanceName "), std::string::npos) << text;

  iplug::IByteChunk chunk;
  ASSERT_TRUE(a.SerializeState(chunk));
  Levora& b = rig.Add("");
  ASSERT_EQ(b.UnserializeState(chunk, 0), chunk.Size());
  // Exact in spite of the rounded decimals: -20.5 needs one decimal, and floats as large as the
  // other two are whole numbers.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(SlotOf(b).bandsDb[k].load(), s.bandsDb[k].load()) << k;
  EXPECT_EQ(TextOf(b).substr(TextOf(b).find("bandsDb")), text.substr(text.find("bandsDb")));
}

TEST(LevoraPlugin, LinearPhaseStateReportsItsLatency)
{
  Rig rig;
  Levora& p = rig.Add("");
  ASSERT_GT(p.UnserializeState(MakeChunk(Defaults(20), "lvr 1\neqMode 2\n"), 0), 0);
  rig.Idle();
  EXPECT_EQ(p.GetLatency(), 3072);
  // The host is told once, at the idle tick; repeated notices could make it rebuild its delay
  // compensation each time.
  EXPECT_EQ(rig.At(0).host.latencyChanges, 1);
}

TEST(LevoraPlugin, ChunksOfAHostBlockAndMonoIntoStereo)
{
  Rig rig;
  Levora& p = rig.Add("", {}, 2);
  p.SetChannelConnections(1, 2);
  // 1000 frames are three chunks of 256 and a rest of 232, so the short last chunk is tested too.
  // 0.25 is exact as a float, which allows the outputs to be compared with == after the conversion
  // from double and back.
  std::vector<double> in(1000, 0.25), l(1000), r(1000);
  double* ins[1] = {in.data()};
  double* outs[2] = {l.data(), r.data()};
  p.SetSampleRateAndBlockSize(kRate, 1000);
  p.ProcessBuffers(ins, 1, outs, 2, 1000);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, in);
}

TEST(LevoraSession, TrackNamesChooseSources)
{
  Rig rig;
  const struct {
    const char* name;
    int source;
  } cases[] = {{"Kick In", 39}, {"Bass Drum", 2}, {"Lead Vox Dbl", 18}};
  for (const auto& c : cases) rig.Add(c.name);
  rig.Idle(11);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.Plug(i).GetParamValue(kSource), cases[i].source) << cases[i].name;
    EXPECT_TRUE(rig.Plug(i).Engine().AutoRole());
    EXPECT_EQ(rig.Plug(i).Engine().Reg().InstanceName(rig.Plug(i).Engine().Slot()), cases[i].name);
  }
  // The source brings its measuring mode and targets along: Kick In is staged by peak, so
  // detection has to set kPeakMode as well.
  EXPECT_EQ(rig.Plug(0).GetParamValue(kPeakMode), 1.0);
  EXPECT_EQ(rig.Plug(0).GetParamValue(kTargetLufs), -30.0);
  // A source the user chose stays after a rename.
  rig.Plug(2).Engine().SetSource(19);
  Rig::Rename(rig.Plug(2), "Kick");
  rig.Idle(11);
  EXPECT_EQ(rig.Plug(2).GetParamValue(kSource), 19.0);
  // Names that would break the text state's lines become blanks.
  Rig::Rename(rig.Plug(2), std::string("BV\nharm\r1\0x", 11));
  rig.Idle(11);
  EXPECT_EQ(rig.Plug(2).Engine().Reg().InstanceName(rig.Plug(2).Engine().Slot()), std::string("BV harm 1 x"));
}

// A host that runs no idle tick while the editors are closed: the states it saves hold what each instance knows
// (its source from the track name, the name, the Master), and after a reload learning and staging move every track.
TEST(LevoraSession, WithoutIdleTicksSavedStatesHoldSourceNameAndMaster)
{
  const std::string names[] = {"Kick In", "Snare Top", "Bass DI", "Lead Vocals", "Master Bus"};
  std::vector<iplug::IByteChunk> states;
  {
    Rig rig;
    rig.Play();
    for (const std::string& n : names) rig.Add(n, Sine(1000.0, -30.0, 1.0));
    // Audio runs but Idle is not called, so name, source and Master role have to be brought up to
    // date by the act of saving.
    for (size_t i = 0; i < 5; ++i) rig.Render(rig.At(i), 4800);
    for (size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(names[i]);
      states.emplace_back();
      ASSERT_TRUE(rig.Plug(i).SerializeState(states.back()));
      const int source = ClassifyTrackName(names[i]);
      // Stops the test when a name is not recognised, since the comparison below would otherwise
      // hold it against a source of -1.
      ASSERT_GT(source, 0);
      EXPECT_EQ(rig.Plug(i).GetParamValue(kSource), source);
      EXPECT_EQ(rig.Plug(i).GetParamValue(kMasterMode), i == 4 ? 1.0 : 0.0);
      EXPECT_NE(TextOf(rig.Plug(i)).find("\ninstanceName " + names[i] + "\n"), std::string::npos);
    }
    EXPECT_EQ(rig.Plug(4).Engine().Reg().masterSlot.load(), rig.Plug(4).Engine().Slot());
  }

  // Reloaded before the host tells any name: learn all, then stage all as the Master's editor does.
  Rig rig;
  for (size_t i = 0; i < 5; ++i) {
    Levora& p = rig.Add("", Sine(1000.0, -30.0, 1.0));
    ASSERT_TRUE(p.SetStateChunk(states[i]));
  }
  Registry& reg = rig.Plug(0).Engine().Reg();
  // Still without an idle tick: loading the fifth state is enough to claim the Master slot again.
  EXPECT_EQ(reg.masterSlot.load(), rig.Plug(4).Engine().Slot());
  // -1 addresses all instances, here and in the two calls that finish the learn and apply the
  // gains.
  reg.RequestLearn(-1);
  rig.Play();
  for (size_t i = 0; i < 5; ++i) rig.Render(rig.At(i), 3 * 48000);
  reg.FinishLearn(-1);
  reg.ApplyGainStaging(-1);
  rig.ClearOutput();
  // The fifth track is the Master and is left out of the checks on staging.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    const InstanceSlot& s = SlotOf(rig.Plug(i));
    EXPECT_NEAR(s.measuredLufs.load(), -30.0f, 0.1f);
    ASSERT_EQ(s.hasAppliedGain.load(), 1);
    // A gain near zero would let the output check pass even if staging had done nothing, so it has
    // to be more than 1 dB.
    EXPECT_GT(std::fabs(s.appliedGainDb.load()), 1.0f);
    rig.Render(rig.At(i), 4800);
    EXPECT_NEAR(TailRmsDb(rig.At(i).output, 2400), -30.0 + s.appliedGainDb.load(), 0.05);
  }
}

// A restored gain and phase correction hold from the first block after activation; the host's bypass switch is
// heard in the block that carries it.
TEST(LevoraSession, RestoredGainAndPhaseHoldFromTheFirstBlock)
{
  Rig rig;
  std::vector<float> impulse(4800, 0.0f);
  impulse[10] = 1.0f;
  Levora& p = rig.Add("", impulse);
  // The phase line switches the correction on with inverted polarity and a delay of 24 samples,
  // without spectral bands.
  const std::string text = "lvr 1\nappliedGainDb -6\nhasAppliedGain 1\nphase 1 0 1 24 0\n";
  ASSERT_TRUE(p.SetStateChunk(MakeChunk(Defaults(20), text)));
  rig.Render(rig.At(0), 512);
  const float gain = std::pow(10.0f, -6.0f / 20.0f);
  const std::vector<float>& out = rig.At(0).output;
  // The impulse at 10 comes out at 10 + 24 = 34, inverted and at -6 dB, about -0.501. Checking
  // each sample also rules out a fade-in from unity gain or a jump in the delay.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], i == 34 ? -gain : 0.0f, 1e-6f) << i;

  // No idle tick follows; the switch has to reach the slot through the next rendered block.
  p.SetHostBypassFromHost(true);
  rig.Render(rig.At(0), 512);
  EXPECT_EQ(SlotOf(p).hostInactive.load(), 1);
  EXPECT_EQ(p.Engine().DisplayGainDb(), 0.0f);
}

TEST(LevoraSession, LearnsASineAndEndsFiveSecondsAfterStop)
{
  Rig rig;
  Levora& p = rig.Add("", Sine(1000.0, -20.0, 1.0));
  Registry& reg = p.Engine().Reg();
  reg.RequestLearn(p.Engine().Slot());
  rig.Play();
  rig.Run(10.0);
  InstanceSlot& s = SlotOf(p);
  // Ten seconds hold 97 windows of 0.4 s that start 0.1 s apart, which matches 9.7 s and not the
  // full 10.
  EXPECT_DOUBLE_EQ(s.meter.MeasuredSeconds(), 9.7);
  EXPECT_NEAR(s.meter.IntegratedLufs(), -19.99, 0.05);
  rig.Stop();
  // 4.9 s after the stop the learn still runs, and the next 0.2 s carry it past five seconds. The
  // wait keeps a short stop of the transport from ending a learn.
  rig.Run(4.9);
  EXPECT_EQ(s.learning.load(), 1);
  rig.Run(0.2);
  EXPECT_EQ(s.learning.load(), 0);
  EXPECT_NEAR(s.measuredLufs.load(), -19.99f, 0.05f);
  // The peak of a sine lies 3.01 dB above its RMS level: -20 + 3.01 = -16.99 dB.
  EXPECT_NEAR(s.measuredPeakDb.load(), -16.99f, 0.01f);
}

TEST(LevoraSession, StagedLeadVocalPlaysAtItsGain)
{
  Rig rig;
  Levora& p = rig.Add("", Sine(1000.0, -20.0, 1.0));
  p.Engine().SetSource(17);
  InstanceSlot& s = SlotOf(p);
  s.measuredLufs = -30.0f;
  Registry& reg = p.Engine().Reg();
  reg.ApplyGainStaging(p.Engine().Slot());
  // The target of source 17 is -21 LUFS, so a track measured at -30 gets 9 dB.
  EXPECT_FLOAT_EQ(s.appliedGainDb.load(), 9.0f);
  s.measuredPeakDb = -5.0f;
  reg.ApplyGainStaging(-1);
  // With a measured peak of -5 dB, 9 dB would lift it to +4, above the default ceiling of -1. The
  // gain stops at -1 - (-5) = 4 dB, and the slot notes that the ceiling was the limit.
  EXPECT_FLOAT_EQ(s.appliedGainDb.load(), 4.0f);
  EXPECT_EQ(s.ceilingLimited.load(), 1);
  rig.Run(0.5);
  EXPECT_NEAR(TailRmsDb(rig.At(0).output, 4800), -16.0, 0.01);
  EXPECT_FLOAT_EQ(p.Engine().DisplayGainDb(), 4.0f);
}

TEST(LevoraSession, MailboxRequests)
{
  Rig rig;
  Levora& p = rig.Add("");
  Registry& reg = p.Engine().Reg();
  const int slot = p.Engine().Slot();
  // Peak mode is switched on first so that the check below proves that the new source sets it back
  // to 0.
  p.SetParameterFromEditor(kPeakMode, 1.0f);
  // A stepped parameter is rounded to the nearest step, 17.4 to 17.
  reg.RequestParam(slot, kSource, 17.4f);
  rig.Idle();
  EXPECT_EQ(p.GetParamValue(kSource), 17.0);
  EXPECT_EQ(p.GetParamValue(kTargetLufs), -21.0);
  EXPECT_EQ(p.GetParamValue(kTargetPeak), -10.0);
  EXPECT_EQ(p.GetParamValue(kPeakMode), 0.0);

  // A request from another instance can take the Master role away but not give it; switching it on
  // works through the instance's own editor.
  reg.RequestParam(slot, kMasterMode, 1.0f);
  rig.Idle();
  EXPECT_EQ(p.GetParamValue(kMasterMode), 0.0);
  p.SetParameterFromEditor(kMasterMode, 1.0f);
  rig.Idle();
  reg.RequestParam(slot, kMasterMode, 0.0f);
  rig.Idle();
  EXPECT_EQ(p.GetParamValue(kMasterMode), 0.0);

  // Out of range is clamped, not a number is dropped, indexes past the table are ignored.
  reg.RequestParam(slot, kLevelPlane, 99.0f);
  reg.RequestParam(slot, kPeakCeiling, NAN);
  reg.RequestParam(slot, 25, 1.0f);
  // The value is stored before the flag, so that whoever sees the flag set finds the value already
  // there. The request is a fraction and the parameter a percentage: 0.424 becomes 42.
  SlotOf(p).pinkMixRequestValue = 0.424f;
  SlotOf(p).pinkMixRequest = 1;
  rig.Idle();
  EXPECT_EQ(p.GetParamValue(kLevelPlane), 15.0);
  EXPECT_EQ(p.GetParamValue(kPeakCeiling), -1.0);
  EXPECT_EQ(p.GetParamValue(kPinkMix), 42.0);
}

TEST(LevoraSession, MasterBusTrackBecomesMasterAndASecondMasterGivesUp)
{
  Rig rig;
  Levora& master = rig.Add("Master Bus", Sine(1000.0, -20.0, 1.0));
  Levora& gtr = rig.Add("Gtr", Sine(1000.0, -20.0, 1.0));
  Levora& bus = rig.Add("Drum Bus", Sine(1000.0, -20.0, 1.0));
  rig.Idle(12);
  Registry& reg = master.Engine().Reg();
  EXPECT_EQ(master.GetParamValue(kMasterMode), 1.0);
  EXPECT_EQ(reg.masterSlot.load(), master.Engine().Slot());

  master.SetParameterFromEditor(kDca, -6.0f);
  rig.Run(0.5);
  // The Master's DCA of -6 dB reaches the guitar, -20 to -26 dB, but neither the Drum Bus nor the
  // Master itself; tracks playing through those would otherwise be turned down twice.
  EXPECT_NEAR(TailRmsDb(rig.At(1).output, 4800), -26.0, 0.01);
  EXPECT_NEAR(TailRmsDb(rig.At(2).output, 4800), -20.0, 0.01);
  EXPECT_NEAR(TailRmsDb(rig.At(0).output, 4800), -20.0, 0.01);

  gtr.SetParameterFromEditor(kMasterMode, 1.0f);
  rig.Idle();
  // The role stays with its holder: the later claim is taken back at the idle tick, and the
  // claimant's parameter is reset so that its editor does not show a role it lacks.
  EXPECT_EQ(gtr.GetParamValue(kMasterMode), 0.0);
  EXPECT_EQ(reg.masterSlot.load(), master.Engine().Slot());
  (void)bus;
}

TEST(LevoraSession, SoloSilencesOthersButNotReturns)
{
  Rig rig;
  Levora& vox = rig.Add("Vocals", Sine(1000.0, -20.0, 1.0));
  rig.Add("Gtr", Sine(1000.0, -20.0, 1.0));
  rig.Add("Reverb / Delay Return", Sine(1000.0, -20.0, 1.0));
  rig.Idle(11);
  vox.SetParameterFromEditor(kSolo, 1.0f);
  rig.Run(0.5);
  EXPECT_NEAR(TailRmsDb(rig.At(0).output, 4800), -20.0, 0.01);
  EXPECT_LT(TailRmsDb(rig.At(1).output, 4800), -200.0);
  // The return stays audible, so a soloed track keeps its reverb and delay.
  EXPECT_NEAR(TailRmsDb(rig.At(2).output, 4800), -20.0, 0.01);
}

TEST(LevoraSession, MuteFadesOverFiftyMilliseconds)
{
  Rig rig;
  // With a constant input of 1 the output samples are the gain itself.
  Levora& p = rig.Add("", std::vector<float>(48000, 1.0f));
  rig.Run(0.1);
  rig.ClearOutput();
  p.SetParameterFromEditor(kMute, 1.0f);
  rig.Run(0.1);
  const std::vector<float>& out = rig.At(0).output;
  // 50 ms at 48 kHz are 2400 samples, so a linear ramp is at one half after 1200.
  EXPECT_NEAR(out[1200], 0.5f, 0.01f);
  // The chunk that ends the ramp spreads its rest over its 256 frames.
  EXPECT_EQ(out[2560], 0.0f);
  EXPECT_EQ(p.Engine().DisplayGainDb(), -100.0f);
}

TEST(LevoraSession, HostBypassAndParameterStayEqual)
{
  Rig rig;
  Levora& p = rig.Add("");
  p.SetHostBypassFromHost(true);
  // The two sides are matched at the idle tick, so each change needs one before the other side can
  // be checked.
  rig.Idle();
  EXPECT_EQ(p.GetParamValue(kBypass), 1.0);
  EXPECT_EQ(SlotOf(p).hostInactive.load(), 1);
  p.SetHostBypassFromHost(false);
  rig.Idle();
  EXPECT_EQ(p.GetParamValue(kBypass), 0.0);
  p.SetParameterFromEditor(kBypass, 1.0f);
  rig.Idle();
  EXPECT_TRUE(p.GetHostBypass());
  // A deactivated instance counts as bypassed by the host.
  p.SetParameterFromEditor(kBypass, 0.0f);
  rig.Idle();
  p.OnActivate(false);
  rig.Idle();
  EXPECT_EQ(SlotOf(p).hostInactive.load(), 1);
  p.OnActivate(true);
  rig.Idle();
  EXPECT_EQ(SlotOf(p).hostInactive.load(), 0);
}

TEST(LevoraSession, FaderMoveOfTwoSecondsIsOneUndoStep)
{
  Rig rig;
  Levora& p = rig.Add("");
  // The first snapshot becomes the baseline; without it the start of the drag would be taken as
  // the initial state and leave nothing to undo.
  rig.Idle(2);
  // An idle tick is 0.1 s, so the drag lasts 2 s and changes the value between any two snapshots.
  for (int i = 1; i <= 20; ++i) {
    p.SetParameterFromEditor(kLevelPlane, 0.1f * float(i));
    rig.Idle();
  }
  rig.Idle(5);
  // Five ticks at rest are still short of the 0.6 s; the two that follow pass it and commit the
  // whole drag as one step.
  EXPECT_EQ(SlotOf(p).undoCount.load(), 0);
  rig.Idle(2);
  EXPECT_EQ(SlotOf(p).undoCount.load(), 1);
  EXPECT_TRUE(p.Engine().Undo());
  EXPECT_EQ(p.GetParamValue(kLevelPlane), 0.0);
  EXPECT_EQ(SlotOf(p).redoCount.load(), 1);
  EXPECT_TRUE(p.Engine().Redo());
  EXPECT_NEAR(p.GetParamValue(kLevelPlane), 2.0, 1e-6);

  // A posted request of +3 stops when the stack runs empty.
  SlotOf(p).undoRequest = 3;
  rig.Idle();
  EXPECT_EQ(p.GetParamValue(kLevelPlane), 0.0);
  EXPECT_EQ(SlotOf(p).undoCount.load(), 0);
  EXPECT_EQ(SlotOf(p).redoCount.load(), 1);
}

TEST(LevoraSession, UndoKeepsTheViewSettings)
{
  Rig rig;
  Levora& p = rig.Add("");
  rig.Idle(2);
  p.SetParameterFromEditor(kTargetLufs, -20.0f);
  // Tab and scale change together with the target, so the step is made while they move, and
  // undoing it must still leave them alone.
  p.Engine().trackTab = 2;
  p.Engine().uiScale = 1.5f;
  rig.Idle(8);
  EXPECT_TRUE(p.Engine().Undo());
  EXPECT_EQ(p.GetParamValue(kTargetLufs), -30.0);
  EXPECT_EQ(p.Engine().trackTab, 2);
  EXPECT_EQ(p.Engine().uiScale, 1.5f);
}

// Kick In and Kick Out, the outer microphone 12 samples later: the learn delays the inner one to match.
TEST(LevoraSession, PhaseLearnAlignsAMemberTwelveSamplesLate)
{
  // A fixed seed keeps the noise the same from run to run.
  std::mt19937 rng(3);
  std::normal_distribution<float> dist(0.0f, 0.1f);
  std::vector<float> inner(150000), outer(150000);
  for (float& x : inner) x = dist(rng);
  // Reads the inner signal 12 samples earlier. The size is added before subtracting so that the
  // unsigned index does not wrap below zero, and the modulo lets the end run into the start when
  // the signal repeats. The factor of 0.7 shows that a level difference does not disturb the
  // alignment.
  for (size_t i = 0; i < outer.size(); ++i) outer[i] = 0.7f * inner[(i + outer.size() - 12) % outer.size()];
  Rig rig;
  Levora& in = rig.Add("Kick In", inner);
  Levora& out = rig.Add("Kick Out", outer);
  rig.Idle(11);
  Engine& e = in.Engine();
  ASSERT_EQ(in.GetParamValue(kSource), 39.0);
  ASSERT_EQ(out.GetParamValue(kSource), 40.0);
  ASSERT_TRUE(e.RunPhaseLearn(out.Engine().Slot()));
  EXPECT_EQ(e.Reg().runningPhaseLearns.load(), 1);
  EXPECT_EQ(e.Reg().ReadPhaseReport(out.Engine().Slot()).status, 2);
  rig.Play();
  // Bounded at 400 rounds of 0.1 s, so a learn that does not finish fails the check below instead
  // of hanging the test.
  for (int t = 0; t < 400 && e.PhaseLearnRunning(); ++t) rig.Run(0.1);
  ASSERT_FALSE(e.PhaseLearnRunning());
  EXPECT_EQ(e.Reg().runningPhaseLearns.load(), 0);
  rig.Idle();  // the member takes its pending setup
  // A signal can be delayed but not moved ahead, so the earlier microphone gets the 12 samples and
  // the later one stays at 0.
  EXPECT_NEAR(e.CurrentPhaseSetup().delaySamples, 12.0f, 0.1f);
  EXPECT_NEAR(out.Engine().CurrentPhaseSetup().delaySamples, 0.0f, 1e-6f);
  EXPECT_FALSE(e.CurrentPhaseSetup().enabled);  // the user switches the group on
  for (Levora* p : {&in, &out}) {
    const PhaseReport r = e.Reg().ReadPhaseReport(p->Engine().Slot());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.quality, 2);
    EXPECT_EQ(r.why, "");
    EXPECT_EQ(r.source, "Kick");
    EXPECT_EQ(r.reference, "Kick In");
  }
  // Switched on for the group, the inner microphone plays 12 samples later.
  e.ApplyPhaseSetupToGroup(e.Slot(), 0, true);
  rig.Idle();
  EXPECT_TRUE(e.CurrentPhaseSetup().enabled);
  EXPECT_TRUE(out.Engine().CurrentPhaseSetup().enabled);
}

TEST(LevoraSession, AbandonedPhaseLearnRestoresTheReports)
{
  Rig rig;
  Levora& a = rig.Add("Snare Top");
  Levora& b = rig.Add("Snare Bottom");
  rig.Idle(11);
  Engine& e = a.Engine();
  ASSERT_TRUE(e.RunPhaseLearn(b.Engine().Slot()));
  // Giving up must undo what the start did: the reports go back to status 0, and the count of
  // running learns returns to zero, or other instances would go on seeing a learn in progress.
  e.CommitPhaseReports(false);
  EXPECT_EQ(e.Reg().ReadPhaseReport(b.Engine().Slot()).status, 0);
  EXPECT_EQ(e.Reg().runningPhaseLearns.load(), 0);
  // A member that leaves ends the run the same way.
  ASSERT_TRUE(e.RunPhaseLearn(a.Engine().Slot()));
  // Takes out the Snare Bottom while the learn runs. The remaining instance notices it at its next
  // idle tick and cleans up, even though no one called CommitPhaseReports.
  rig.Remove(1);
  rig.Idle();
  EXPECT_FALSE(e.PhaseLearnRunning());
  EXPECT_EQ(e.Reg().runningPhaseLearns.load(), 0);
  EXPECT_EQ(e.Reg().ReadPhaseReport(e.Slot()).status, 0);
}

}  // namespace
