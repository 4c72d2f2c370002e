// Drives the probe plug-in's .clap through the raw CLAP ABI, as a host would.
#include <clap/ext/audio-ports.h>
#include <clap/ext/state.h>
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeClapHost.h"
#include "kit/core/DenormalMode.h"
#include "tests/support/ThreadNames.h"

namespace {

using kvtest::FakeHost;
using kvtest::InputEvents;
using kvtest::MemoryStream;
using kvtest::OutputEvents;
namespace abi = iplug::clapabi;

// Repeats the order of the probe's own Params enum, because a parameter's CLAP id is its index
// there. A parameter added or moved in the probe must be changed here too.
enum ProbeParam : clap_id { kGain, kMode, kFixed, kLatency, kTail, kNudge, kFail };
constexpr char kProbeId[] = "com.kelvara-audio.kit-probe";

template <typename T>
using Channels = std::vector<std::vector<T>>;

class ClapWrapperTest : public ::testing::Test {
protected:
  // The module is loaded once and shared by the tests of this fixture, while each test gets its
  // own host and its own instances. KV_PROBE_CLAP has to be a string literal, as the nm command
  // below is joined to it at compile time.
  static void SetUpTestSuite() { sModule = new kvtest::ClapModule(KV_PROBE_CLAP); }
  static void TearDownTestSuite() { delete sModule; }

  void SetUp() override { ASSERT_NE(sModule->Factory(), nullptr) << dlerror(); }
  // Destroys what the test left alive, also after a failed ASSERT. The fixture's host still exists
  // at this point, so an instance can call back into it while it goes away.
  void TearDown() override
  {
    for (const clap_plugin_t* p : mPlugins) p->destroy(p);
  }

  // Uses EXPECT and a null return because ASSERT works only in functions returning void. The
  // instance is listed before init runs, so that one whose init fails is destroyed as well.
  const clap_plugin_t* Create()
  {
    const clap_plugin_t* p = sModule->Factory()->create_plugin(sModule->Factory(), &host.host, kProbeId);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    mPlugins.push_back(p);
    EXPECT_TRUE(p->init(p));
    return p;
  }

  void Destroy(const clap_plugin_t* p)
  {
    // Taken off the list first, or TearDown would destroy it a second time. The pointer must come
    // from Create and still be listed, since erasing the end iterator is undefined.
    mPlugins.erase(std::find(mPlugins.begin(), mPlugins.end(), p));
    p->destroy(p);
  }

  template <typename T>
  static const T* Ext(const clap_plugin_t* p, const char* id)
  {
    return static_cast<const T*>(p->get_extension(p, id));
  }

  static double Value(const clap_plugin_t* p, clap_id id)
  {
    // NaN equals nothing, so a get_value that succeeds without writing a value fails the caller's
    // comparison.
    double value = NAN;
    EXPECT_TRUE(Ext<clap_plugin_params_t>(p, CLAP_EXT_PARAMS)->get_value(p, id, &value));
    return value;
  }

  // Hands events to the plug-in without any audio. Callers that don't care what the plug-in sends
  // back leave out null, and the events land in a local list.
  static void Flush(const clap_plugin_t* p, const InputEvents& in, OutputEvents* out = nullptr)
  {
    OutputEvents ignored;
    Ext<clap_plugin_params_t>(p, CLAP_EXT_PARAMS)->flush(p, in.List(), (out ? out : &ignored)->List());
  }

  // Sets a parameter the way a host does, with a value event at time 0 through flush. The value is
  // plain, in the parameter's own range, not normalized.
  static void Set(const clap_plugin_t* p, clap_id id, double value)
  {
    InputEvents in;
    Flush(p, in.Param(0, id, value));
  }

  static uint32_t Latency(const clap_plugin_t* p) { return Ext<clap_plugin_latency_t>(p, CLAP_EXT_LATENCY)->get(p); }

  static std::vector<uint8_t> Save(const clap_plugin_t* p)
  {
    MemoryStream stream;
    EXPECT_TRUE(Ext<clap_plugin_state_t>(p, CLAP_EXT_STATE)->save(p, stream.Out()));
    return stream.bytes;
  }

  static bool Load(const clap_plugin_t* p, MemoryStream& stream)
  {
    return Ext<clap_plugin_state_t>(p, CLAP_EXT_STATE)->load(p, stream.In());
  }

  // One field of the report line that ends the probe's state.
  static std::string Report(const clap_plugin_t* p, const std::string& key)
  {
    // Each call makes a full save, so it needs the host to accept the caller as the main thread.
    // The first "key=" in the bytes wins and the value runs up to the next semicolon: "idle" finds
    // "idle=2;" and returns "2".
    const std::vector<uint8_t> bytes = Save(p);
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(key + "=");
    if (at == std::string::npos) return "<missing>";
    const size_t from = at + key.size() + 1;
    return text.substr(from, text.find(';', from) - from);
  }

  // Runs one block through one input and one output port of equal width and returns the output.
  // The block length is that of the first channel, and the returned status must equal expected, so
  // tests of failures have to pass theirs.
  template <typename T>
  static Channels<T> Process(const clap_plugin_t* p, const Channels<T>& input, const InputEvents& events,
                             OutputEvents* out = nullptr, const clap_event_transport_t* transport = nullptr,
                             clap_process_status expected = CLAP_PROCESS_CONTINUE)
  {
    Channels<T> in = input;
    // Filled with -99, so a sample the plug-in leaves unwritten can't pass for silence or for
    // signal.
    Channels<T> output(in.size(), std::vector<T>(in.empty() ? 0 : in[0].size(), T(-99)));
    // These pointers refer into in and output, which must not be resized before process has
    // returned.
    std::vector<T*> inPtrs, outPtrs;
    for (auto& c : in) inPtrs.push_back(c.data());
    for (auto& c : output) outPtrs.push_back(c.data());
    clap_audio_buffer_t inBuffer{}, outBuffer{};
    // The sample type picks the buffer member to fill; the other one stays null from the empty
    // initializer, and that tells the plug-in which format it is given.
    if constexpr (std::is_same_v<T, float>) {
      inBuffer.data32 = inPtrs.data();
      outBuffer.data32 = outPtrs.data();
    } else {
      inBuffer.data64 = inPtrs.data();
      outBuffer.data64 = outPtrs.data();
    }
    inBuffer.channel_count = outBuffer.channel_count = uint32_t(in.size());
    OutputEvents ignored;
    clap_process_t process{};
    // In CLAP, -1 says that the host has no steady time to offer.
    process.steady_time = -1;
    process.frames_count = in.empty() ? 0 : uint32_t(in[0].size());
    process.transport = transport;
    process.audio_inputs = &inBuffer;
    process.audio_outputs = &outBuffer;
    process.audio_inputs_count = process.audio_outputs_count = 1;
    process.in_events = events.List();
    process.out_events = (out ? out : &ignored)->List();
    EXPECT_EQ(p->process(p, &process), expected);
    return output;
  }

  // With an input of 1.0 everywhere, each output sample of the probe is the gain that applied to
  // it.
  static Channels<float> Ones(int channels, int frames)
  {
    return Channels<float>(size_t(channels), std::vector<float>(size_t(frames), 1.0f));
  }

  FakeHost host;
  static kvtest::ClapModule* sModule;

private:
  std::vector<const clap_plugin_t*> mPlugins;
};

kvtest::ClapModule* ClapWrapperTest::sModule = nullptr;

// ---- Module, factory, descriptor --------------------------------------------------------------------------------------

TEST(ClapModuleExports, OnlyTheEntryPointIsVisible)
{
  // Lists the dynamic symbols the built module defines. A helper or library symbol that leaks out
  // would show up as an extra name.
  FILE* nm = popen("nm -D --defined-only '" KV_PROBE_CLAP "'", "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    std::string text(line);
    // The line end goes first, so that the text after the last space is the bare symbol name:
    // "0000000000004010 D clap_entry" yields "clap_entry".
    text.erase(text.find_last_not_of("\r\n") + 1);
    names.insert(text.substr(text.find_last_of(' ') + 1));
  }
  // A failed nm run is caught by its exit status and is not mistaken for a module that exports
  // nothing.
  ASSERT_EQ(pclose(nm), 0);
  EXPECT_EQ(names, std::set<std::string>{"clap_entry"});
}

TEST_F(ClapWrapperTest, DescriptorComesFromTheConfiguration)
{
  const clap_plugin_factory_t* factory = sModule->Factory();
  ASSERT_EQ(factory->get_plugin_count(factory), 1u);
  // With one plug-in in the factory, index 1 is the first one out of range.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
  const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, kProbeId);  // no clapID in the configuration: derived from maker and name
  EXPECT_STREQ(d->name, "Kit Probe");
  EXPECT_STREQ(d->vendor, "Kelvara Audio");
  EXPECT_STREQ(d->version, "1.2.3");
  EXPECT_STREQ(d->description, "Drives the CLAP wrapper in tests");
  ASSERT_NE(d->features, nullptr);
  std::vector<std::string> features;
  // The features have no count; a null pointer ends them.
  for (const char* const* f = d->features; *f; ++f) features.emplace_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "utility"}));
  EXPECT_EQ(sModule->Entry()->get_factory("clap.something-else"), nullptr);
}

TEST_F(ClapWrapperTest, CreateRefusesWrongIdsAndOldHosts)
{
  const clap_plugin_factory_t* factory = sModule->Factory();
  EXPECT_EQ(factory->create_plugin(factory, &host.host, "com.kelvara-audio.other"), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, &host.host, nullptr), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, nullptr, kProbeId), nullptr);
  // CLAP versions below 1.0 are not compatible with the released ABI. The change stays within this
  // test, because the host belongs to the fixture object, which is new for each test.
  host.host.clap_version = {0, 19, 0};
  EXPECT_EQ(factory->create_plugin(factory, &host.host, kProbeId), nullptr);
}

TEST_F(ClapWrapperTest, InitRegistersAnIdleTimerThatDestroyRemoves)
{
  const clap_plugin_t* p = Create();
  ASSERT_EQ(host.timers.size(), 1u);
  // The bounds leave room for rounding around 30 ticks a second, which is one every 33 ms.
  EXPECT_GE(host.timerPeriodMs, 30u);
  EXPECT_LE(host.timerPeriodMs, 40u);

  const auto* timer = Ext<clap_plugin_timer_support_t>(p, CLAP_EXT_TIMER_SUPPORT);
  timer->on_timer(p, host.timers[0]);
  timer->on_timer(p, host.timers[0]);
  // An id the plug-in did not register must not run idle, so the report below counts two ticks for
  // three calls.
  timer->on_timer(p, host.timers[0] + 7);  // not ours
  EXPECT_EQ(Report(p, "idle"), "2");

  Destroy(p);
  // A timer left registered would have the host call into a destroyed instance.
  EXPECT_TRUE(host.timers.empty());
}

// ---- Parameters -----------------------------------------------------------------------------------------------------

TEST_F(ClapWrapperTest, ParameterInfoCarriesRangesAndFlags)
{
  const clap_plugin_t* p = Create();
  const auto* params = Ext<clap_plugin_params_t>(p, CLAP_EXT_PARAMS);
  ASSERT_EQ(params->count(p), 7u);

  struct Case {
    clap_id id;
    const char* name;
    const char* module;
    uint32_t flags;
    double min, max, def;
  };
  // Flags are compared as a whole word, so a flag too many fails like a missing one. Fixed, for
  // instance, must come without the automatable bit.
  const uint32_t automatable = CLAP_PARAM_IS_AUTOMATABLE, stepped = CLAP_PARAM_IS_STEPPED;
  const Case cases[] = {
      {kGain, "Gain", "", automatable, 0.0, 2.0, 1.0},
      {kMode, "Mode", "Shape", automatable | stepped | abi::kParamIsEnum, 0.0, 2.0, 0.0},
      {kFixed, "Fixed", "", stepped, 0.0, 10.0, 3.0},
      {kNudge, "Nudge", "", automatable | stepped, 0.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clap_param_info_t info{};
    // get_info takes an index, not an id; passing the id works because the two are the same in
    // this wrapper.
    ASSERT_TRUE(params->get_info(p, c.id, &info));
    EXPECT_EQ(info.id, c.id);
    EXPECT_STREQ(info.name, c.name);
    EXPECT_STREQ(info.module, c.module);
    EXPECT_EQ(info.flags, c.flags);
    EXPECT_EQ(info.min_value, c.min);
    EXPECT_EQ(info.max_value, c.max);
    EXPECT_EQ(info.default_value, c.def);
    // Nothing has been set yet on this instance, so the current value must be the default.
    EXPECT_EQ(Value(p, c.id), c.def);
  }
  clap_param_info_t info{};
  // Seven parameters have indices 0 to 6, so 7 is the first to be refused.
  EXPECT_FALSE(params->get_info(p, 7, &info));
  double value = 0;
  EXPECT_FALSE(params->get_value(p, 7, &value));
}

TEST_F(ClapWrapperTest, ValuesAndTextsConvertThroughTheParameters)
{
  const clap_plugin_t* p = Create();
  const auto* params = Ext<clap_plugin_params_t>(p, CLAP_EXT_PARAMS);
  char text[64];
  ASSERT_TRUE(params->value_to_text(p, kMode, 1.0, text, sizeof text));
  EXPECT_STREQ(text, "Hard");
  double value = -1;
  ASSERT_TRUE(params->text_to_value(p, kMode, "Wild", &value));
  EXPECT_EQ(value, 2.0);

  // The text itself is not compared, only that it reads back to the same value. How many digits
  // are shown can change as long as that holds.
  ASSERT_TRUE(params->value_to_text(p, kGain, 1.5, text, sizeof text));
  ASSERT_TRUE(params->text_to_value(p, kGain, text, &value));
  EXPECT_NEAR(value, 1.5, 1e-9);

  // Prefilled without a terminator, so a missing one would show. Three bytes leave room for two
  // characters of "Wild" and the null.
  char tiny[3] = {'x', 'x', 'x'};
  ASSERT_TRUE(params->value_to_text(p, kMode, 2.0, tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "Wi");  // cut to the host's buffer, always terminated

  // A refused conversion covers an unknown parameter, a buffer without room even for the
  // terminator, and a missing text.
  EXPECT_FALSE(params->value_to_text(p, 42, 1.0, text, sizeof text));
  EXPECT_FALSE(params->value_to_text(p, kGain, 1.0, text, 0));
  EXPECT_FALSE(params->text_to_value(p, 42, "1", &value));
  EXPECT_FALSE(params->text_to_value(p, kGain, nullptr, &value));
}

TEST_F(ClapWrapperTest, ParameterEventLandsOnItsSample)
{
  struct Case {
    uint32_t time;
    size_t firstChanged;  // 512: only from the next block on
  };
  // The first, a middle and the last sample of a 512-sample block, and then a time past its end.
  // That late event leaves the whole block at 1.0, yet must not be lost: the value reads 0.5
  // afterwards.
  for (const Case c : {Case{0, 0}, Case{100, 100}, Case{511, 511}, Case{600, 512}}) {
    SCOPED_TRACE(c.time);
    // Each case needs a new instance, because the gain of 0.5 would otherwise carry over from the
    // case before.
    const clap_plugin_t* p = Create();
    ASSERT_TRUE(p->activate(p, 48000, 1, 512));
    InputEvents events;
    events.Param(c.time, kGain, 0.5);
    const Channels<float> out = Process(p, Ones(2, 512), events);
    for (const auto& channel : out)
      for (size_t i = 0; i < channel.size(); ++i) ASSERT_EQ(channel[i], i < c.firstChanged ? 1.0f : 0.5f) << i;
    EXPECT_EQ(Value(p, kGain), 0.5);
    // The second block has no events, so its first sample shows that the value lasts beyond the
    // block in which it arrived.
    const Channels<float> next = Process(p, Ones(2, 16), InputEvents{});
    EXPECT_EQ(next[1][0], 0.5f);
    p->deactivate(p);
  }
}

TEST_F(ClapWrapperTest, EventsBeyondRangeOrUnknownAreIgnored)
{
  const clap_plugin_t* p = Create();
  InputEvents events;
  events.Param(0, 99, 1.0).Param(0, kGain, NAN).Param(0, kGain, 1e9);
  Flush(p, events);
  EXPECT_EQ(Value(p, kGain), 2.0);  // the huge value is clamped, the NaN and the unknown id change nothing
}

TEST_F(ClapWrapperTest, SinglesAndDoublesGiveTheSameResult)
{
  Channels<float> in32(2, std::vector<float>(300));
  Channels<double> in64(2, std::vector<double>(300));
  // Both inputs get the value already rounded to float. Otherwise the inputs themselves would
  // differ, and not just the two processing paths.
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < 300; ++i) in64[c][i] = in32[c][i] = float(std::sin(0.05 * double(i) + double(c)));

  InputEvents events;
  events.Param(37, kGain, 1.25).Param(200, kGain, 0.3);
  const clap_plugin_t* a = Create();
  const clap_plugin_t* b = Create();
  ASSERT_TRUE(a->activate(a, 44100, 1, 300));
  ASSERT_TRUE(b->activate(b, 44100, 1, 300));
  const Channels<float> out32 = Process(a, in32, events);
  const Channels<double> out64 = Process(b, in64, events);
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < 300; ++i) ASSERT_NEAR(out32[c][i], out64[c][i], 1e-6) << c << ":" << i;
  // Sample 100 lies between the events at 37 and 200, so the gain is 1.25 there. The tolerance is
  // far below float precision, to show that doubles are not passed through single precision on the
  // way.
  EXPECT_NEAR(out64[0][100], in64[0][100] * 1.25, 1e-12);
  a->deactivate(a);
  b->deactivate(b);
}

// Processing runs with denormals flushed (a gain of 1e-40 on a float output gives 0, not a denormal), and the
// host's thread gets its own mode back.
TEST_F(ClapWrapperTest, ProcessFlushesDenormalsAndGivesTheHostItsModeBack)
{
  const clap_plugin_t* p = Create();
  ASSERT_TRUE(p->activate(p, 48000, 1, 512));
  // The thread's SSE control word, kept so that the test can put it back whatever process does to
  // it.
  const unsigned saved = _mm_getcsr();
  // Runs once with the flush bits clear and once with them set. Code that merely cleared the bits
  // after processing would pass the first round and fail the second.
  for (const unsigned hostMode : {0u, iplug::ScopedFlushDenormals::kFlushBits}) {
    InputEvents events;
    // 1e-40 is an ordinary number as a double, but lies below the smallest normal float, about
    // 1.2e-38. It turns denormal only when the output becomes float.
    events.Param(0, kGain, 1e-40);
    _mm_setcsr((saved & ~iplug::ScopedFlushDenormals::kFlushBits) | hostMode);
    const Channels<float> out = Process(p, Ones(2, 64), events);
    // Read right after process and before the test restores its own mode, or the comparison would
    // see the test's setting.
    const unsigned after = _mm_getcsr() & iplug::ScopedFlushDenormals::kFlushBits;
    _mm_setcsr(saved);
    EXPECT_EQ(after, hostMode);
    EXPECT_EQ(out[0][10], 0.0f) << out[0][10];
  }
  p->deactivate(p);
}

// What the host sent between two steps reads back as the parameter holds it: a continuous value as sent, a stepped
// one on its nearest step (the info calls it stepped).
TEST_F(ClapWrapperTest, ValuesBetweenStepsReadBackAsTheInfoSays)
{
  const clap_plugin_t* p = Create();
  struct Case {
    clap_id id;
    double sent, readBack;
  };
  // Gain is declared with a step of 0.001 but is not reported as stepped, so 0.12345 must come
  // back unrounded. For stepped parameters the halfway value goes up: Mode 0.5 reads as 1.
  const Case cases[] = {
      {kGain, 0.12345, 0.12345}, {kGain, 1.0004, 1.0004}, {kMode, 1.6, 2.0},
      {kMode, 0.5, 1.0},         {kFixed, 3.4, 3.0},      {kNudge, 0.7, 1.0},
  };
  for (const Case& c : cases) {
    Set(p, c.id, c.sent);
    EXPECT_EQ(Value(p, c.id), c.readBack) << c.id << " " << c.sent;
  }
}

TEST_F(ClapWrapperTest, ProductExceptionsStopAtTheWrapper)
{
  const clap_plugin_t* p = Create();
  ASSERT_TRUE(p->activate(p, 48000, 1, 64));
  InputEvents events;
  // The event at time 0 switches Fail on before the first sample is processed, so ProcessBlock
  // throws within this same call. The exception must come out as an error status, as it may not
  // cross the C ABI.
  Process(p, Ones(2, 64), events.Param(0, kFail, 1.0), nullptr, nullptr, CLAP_PROCESS_ERROR);
  EXPECT_TRUE(host.HasLog("process: failed with an exception"));
  // Fail is still on, so OnIdle throws too, this time in a call that has no status to return; the
  // log is what shows it.
  Ext<clap_plugin_timer_support_t>(p, CLAP_EXT_TIMER_SUPPORT)->on_timer(p, host.timers.at(0));
  EXPECT_TRUE(host.HasLog("timer_support.on_timer: failed with an exception"));

  InputEvents recover;
  // The default expected status is CONTINUE, so this also checks that an instance goes on working
  // after a failure, without being activated again.
  Process(p, Ones(2, 64), recover.Param(0, kFail, 0.0));
  p->deactivate(p);
}

TEST_F(ClapWrapperTest, ProcessRefusedWhileInactive)
{
  const clap_plugin_t* p = Create();
  // Its buffers and event lists are all null, so the inactive state has to be noticed before any
  // of them is touched.
  clap_process_t process{};
  EXPECT_EQ(p->process(p, &process), CLAP_PROCESS_ERROR);
}

// ---- Edits from the plug-in's side -----------------------------------------------------------------------------------

TEST_F(ClapWrapperTest, IdleEditReachesTheHostAsAWholeGesture)
{
  const clap_plugin_t* p = Create();
  Set(p, kNudge, 1.0);
  const auto* timer = Ext<clap_plugin_timer_support_t>(p, CLAP_EXT_TIMER_SUPPORT);
  timer->on_timer(p, host.timers.at(0));
  // While inactive there is no process call to carry the edit, so the plug-in has to ask the host
  // for a flush.
  EXPECT_GE(host.flushRequests, 1);
  // The probe sets the normalized value 0.25, which in the range 0 to 2 is a plain 0.5.
  EXPECT_EQ(Value(p, kGain), 0.5);

  OutputEvents out;
  out.refuse = true;  // a full host queue: nothing may be lost
  Flush(p, InputEvents{}, &out);
  out.refuse = false;
  // The refused flush must have left the gesture queued, so this one delivers all three events, in
  // order and once each.
  Flush(p, InputEvents{}, &out);
  ASSERT_EQ(out.seen.size(), 3u);
  EXPECT_EQ(out.seen[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(out.seen[1].type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(out.seen[1].value, 0.5);  // plain value, as the host sees the range
  EXPECT_EQ(out.seen[2].type, CLAP_EVENT_PARAM_GESTURE_END);
  for (const auto& seen : out.seen) EXPECT_EQ(seen.paramId, kGain);

  // Once sent, gone; while active the gestures go out through process().
  Flush(p, InputEvents{}, &out);
  // The list still holds the three events from before; a count that stays at 3 means that nothing
  // was sent twice.
  EXPECT_EQ(out.seen.size(), 3u);
}

// Runs idle edits and process on two threads at once, which is the case the lock-free edit queue
// exists for. Each of the 300 ticks queues a begin, a value and an end.
TEST_F(ClapWrapperTest, EditsFromTheMainThreadReachProcessOnTheAudioThread)
{
  constexpr int kTicks = 300;
  const clap_plugin_t* p = Create();
  Set(p, kNudge, 1.0);
  ASSERT_TRUE(p->activate(p, 48000, 1, 64));
  std::atomic<bool> idleDone{false};
  OutputEvents out;
  std::thread audio([&] {
    const Channels<float> input = Ones(2, 64);
    InputEvents events;
    events.Param(5, kMode, 1.0);
    for (bool last = false; !last;) {
      // The flag is read before the block, so one whole block still runs after it was seen set.
      // Read afterwards, the loop could end with the last edits still in the queue.
      last = idleDone.load();
      Process(p, input, events, &out);
    }
  });
  const auto* timer = Ext<clap_plugin_timer_support_t>(p, CLAP_EXT_TIMER_SUPPORT);
  for (int i = 0; i < kTicks; ++i) {
    timer->on_timer(p, host.timers.at(0));
    // Six saves fall among the ticks, so that reading the state is also exercised while audio is
    // running.
    if (i % 50 == 0) Save(p);
  }
  idleDone.store(true);
  audio.join();

  // The audio thread has been joined, so the list can be read without a lock. 300 ticks of three
  // events make 900; a dropped event shows here, a misplaced one in the order below.
  ASSERT_EQ(out.seen.size(), size_t(3 * kTicks));
  const uint16_t order[] = {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END};
  for (size_t i = 0; i < out.seen.size(); ++i) ASSERT_EQ(out.seen[i].type, order[i % 3]) << i;
  p->deactivate(p);
}

// ---- State ----------------------------------------------------------------------------------------------------------

TEST_F(ClapWrapperTest, StateRoundTripsIntoAFreshInstance)
{
  const clap_plugin_t* a = Create();
  Set(a, kGain, 1.7);
  Set(a, kMode, 2);
  MemoryStream stream(Save(a));
  stream.maxPerCall = 1;  // hosts may hand the bytes out a few at a time

  const clap_plugin_t* b = Create();
  // Counted before the load, so that only what the load itself causes is compared.
  const int rescans = host.valueRescans;
  ASSERT_TRUE(Load(b, stream));
  EXPECT_EQ(Value(b, kGain), 1.7);
  EXPECT_EQ(Value(b, kMode), 2.0);
  EXPECT_EQ(host.valueRescans, rescans) << "a state the host loaded is no change to announce";
}

TEST_F(ClapWrapperTest, StateWritesThroughShortAndFailingStreams)
{
  const clap_plugin_t* p = Create();
  Set(p, kGain, 0.8);
  MemoryStream slow;
  // At five bytes a call, the 16-byte header alone takes four writes. The result must match a save
  // that was not slowed down, byte for byte.
  slow.maxPerCall = 5;
  ASSERT_TRUE(Ext<clap_plugin_state_t>(p, CLAP_EXT_STATE)->save(p, slow.Out()));
  EXPECT_EQ(slow.bytes, Save(p));

  MemoryStream broken;
  broken.fail = true;
  EXPECT_FALSE(Ext<clap_plugin_state_t>(p, CLAP_EXT_STATE)->save(p, broken.Out()));
}

TEST_F(ClapWrapperTest, BadStateIsRefusedAndTheOldStateKept)
{
  const clap_plugin_t* source = Create();
  Set(source, kGain, 0.2);
  const std::vector<uint8_t> good = Save(source);
  // The cases below cut and resize within the chunk, so the state must reach well past the 16-byte
  // header.
  ASSERT_GT(good.size(), 24u);

  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
  // Overwrites the size field, bytes 8 to 15 in little-endian order, and leaves the number of
  // bytes as it is, so the header no longer matches what follows.
  auto withSize = [&](uint64_t size) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 8; ++i) bytes[size_t(8 + i)] = uint8_t(size >> (8 * i));
    return bytes;
  };
  std::vector<uint8_t> padded = good;
  // The size field still gives the old length, so the frame reads completely and just the check
  // for the end of the stream can refuse this one.
  padded.push_back(0);
  std::vector<uint8_t> otherFormat = good;
  // Byte 4 is the low byte of the little-endian format number, which thereby goes from 1 to 2.
  otherFormat[4] = 2;
  // A sound frame around a chunk cut short: only the plug-in itself can refuse it.
  std::vector<uint8_t> shortChunk = withSize(good.size() - 16 - 1);
  // The size was lowered by one and one byte is dropped to match, so every check of the frame
  // passes.
  shortChunk.pop_back();
  std::vector<uint8_t> garbage(200);
  // Starts with the byte 11 and not with 'K', so it fails on the first four bytes.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool streamFails;
  };
  // "absurd size" announces 2^40 bytes and is refused by the 64 MiB limit before anything is read
  // for it. "size larger than sent" stays under the limit, but announces 16 bytes more than
  // follow, so the read runs out.
  const Case cases[] = {
      {"empty", {}, false},
      {"cut in the frame", cut(10), false},
      {"cut after the frame", cut(16), false},
      {"cut in the chunk", cut(good.size() - 1), false},
      {"trailing byte", padded, false},
      {"absurd size", withSize(uint64_t(1) << 40), false},
      {"size larger than sent", withSize(good.size()), false},
      {"unknown format", otherFormat, false},
      {"refused by the plug-in", shortChunk, false},
      {"garbage", garbage, false},
      {"stream error", good, true},
  };
  const clap_plugin_t* p = Create();
  // Neither the defaults nor the values in the good state, so a reset and a partial load would
  // both be noticed.
  Set(p, kGain, 1.3);
  Set(p, kMode, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream stream(c.bytes);
    stream.fail = c.streamFails;
    EXPECT_FALSE(Load(p, stream));
    EXPECT_EQ(Value(p, kGain), 1.3);
    EXPECT_EQ(Value(p, kMode), 1.0);
  }
  EXPECT_TRUE(host.HasLog("state.load: the plug-in refused the state"));
  // The same instance must still take a good state after all the refusals.
  MemoryStream stream(good);
  EXPECT_TRUE(Load(p, stream));
  EXPECT_EQ(Value(p, kGain), 0.2);
}

// ---- Latency and tail ---------------------------------------------------------------------------------------------

TEST_F(ClapWrapperTest, LatencyMovesOnlyWhileInactiveOrInActivate)
{
  const clap_plugin_t* p = Create();
  EXPECT_EQ(Latency(p), 64u);

  // The host may be told of a latency only while the plug-in is being activated.
  Set(p, kLatency, 128);
  EXPECT_EQ(Latency(p), 128u) << "readable at once";
  EXPECT_EQ(host.latencyChanges, 0) << "but announced only inside activate";
  EXPECT_EQ(host.restartRequests, 0);

  ASSERT_TRUE(p->activate(p, 48000, 1, 256));
  EXPECT_EQ(host.latencyChanges, 1);
  InputEvents events;
  // The change arrives in the middle of processing, where the plug-in may not announce a latency;
  // it can only ask the host for a restart.
  Process(p, Ones(2, 256), events.Param(10, kLatency, 256));
  EXPECT_EQ(host.restartRequests, 1);
  EXPECT_EQ(Latency(p), 128u) << "the host keeps the old latency until it restarts the plug-in";
  EXPECT_EQ(host.latencyChanges, 1);

  p->deactivate(p);
  EXPECT_EQ(host.latencyChanges, 1);
  // Stands for the restart the host was asked for: the new latency becomes visible and is
  // announced within this call.
  ASSERT_TRUE(p->activate(p, 48000, 1, 256));
  EXPECT_EQ(Latency(p), 256u);
  EXPECT_EQ(host.latencyChanges, 2);

  p->deactivate(p);
  // Activated again with the latency unchanged, so there is nothing to announce.
  ASSERT_TRUE(p->activate(p, 48000, 1, 256));
  EXPECT_EQ(host.latencyChanges, 2);
  p->deactivate(p);
}

TEST_F(ClapWrapperTest, TailChangeIsAnnouncedFromProcess)
{
  const clap_plugin_t* p = Create();
  const auto* tail = Ext<abi::PluginTail>(p, abi::kExtTail);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->get(p), 0u);
  ASSERT_TRUE(p->activate(p, 48000, 1, 64));
  InputEvents events;
  // Unlike the latency, a new tail takes effect while active: it can be read right after the block
  // and is announced once.
  Process(p, Ones(2, 64), events.Param(0, kTail, 4800));
  EXPECT_EQ(tail->get(p), 4800u);
  EXPECT_EQ(host.tailChanges, 1);
  // A block without a change must not repeat the notice.
  Process(p, Ones(2, 64), InputEvents{});
  EXPECT_EQ(host.tailChanges, 1);
  p->deactivate(p);
}

// ---- Track info, transport, idle ------------------------------------------------------------------------------------

TEST_F(ClapWrapperTest, TrackNameAndColourAreReadAtInitAndOnChange)
{
  // Set before Create, because the instance asks for the track during init.
  host.trackFlags = abi::kTrackInfoHasName | abi::kTrackInfoHasColor;
  host.trackName = "Drums";
  // CLAP orders a colour as alpha, red, green, blue, so the report shows the last three.
  host.trackColor = {255, 10, 20, 30};
  const clap_plugin_t* p = Create();
  EXPECT_EQ(Report(p, "track"), "Drums");
  EXPECT_EQ(Report(p, "color"), "10,20,30");

  const auto* trackInfo = Ext<abi::PluginTrackInfo>(p, abi::kExtTrackInfo);
  ASSERT_NE(trackInfo, nullptr);
  struct Case {
    const char* what;
    uint64_t flags;
    std::string name;
    bool answers;
    std::string expectedName, expectedColor;
  };
  // CLAP names have 256 bytes including the terminator, so 255 characters are the longest that
  // fit.
  const std::string longest(255, 'n');
  // The cases share one instance, so they also check that old data goes away: "renamed" drops the
  // colour read at init, and the case after it drops "Bass".
  const Case cases[] = {
      {"renamed", abi::kTrackInfoHasName, "Bass", true, "Bass", "none"},
      {"name without its flag", 0, "Keys", true, "", "none"},
      {"host refuses", abi::kTrackInfoHasName, "Keys", false, "", "none"},
      {"longest name", abi::kTrackInfoHasName, longest, true, longest, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.trackFlags = c.flags;
    host.trackName = c.name;
    host.trackInfoAnswers = c.answers;
    // The call carries no data; the plug-in has to ask the host again for the name and colour.
    trackInfo->changed(p);
    EXPECT_EQ(Report(p, "track"), c.expectedName);
    EXPECT_EQ(Report(p, "color"), c.expectedColor);
  }
}

TEST_F(ClapWrapperTest, TrackInfoOfOlderHostsIsRead)
{
  // The host now offers the extension under its draft id, so the plug-in has to look for that one
  // as well.
  host.trackInfoId = abi::kExtTrackInfoDraft;
  host.trackFlags = abi::kTrackInfoHasName;
  host.trackName = "Vox";
  const clap_plugin_t* p = Create();
  EXPECT_EQ(Report(p, "track"), "Vox");
}

TEST_F(ClapWrapperTest, TransportReachesThePluginAtEachPiece)
{
  const clap_plugin_t* p = Create();
  ASSERT_TRUE(p->activate(p, 48000, 1, 512));
  clap_event_transport_t transport{};
  transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
  transport.tempo = 90.0;
  transport.song_pos_seconds = CLAP_SECTIME_FACTOR;  // one second in
  InputEvents events;
  // The gain event repeats the current value. It is there to split the block at sample 100, since
  // the probe records the position of the last piece it was given.
  Process(p, Ones(2, 512), events.Param(100, kGain, 1.0), nullptr, &transport);
  // The report writes numbers with std::to_string, as in "90.000000", so they are parsed before
  // comparing.
  EXPECT_EQ(std::stod(Report(p, "tempo")), 90.0);
  EXPECT_EQ(Report(p, "playing"), "1");
  // One second at 48000 Hz is sample 48000, and the second piece begins 100 samples after that.
  EXPECT_EQ(std::stod(Report(p, "pos")), 48100.0);  // the piece after the event starts 100 samples later

  Process(p, Ones(2, 64), InputEvents{});  // no transport: nothing plays
  EXPECT_EQ(Report(p, "playing"), "0");
  p->deactivate(p);
}

// Waits up to 5 s for the host to have been asked for `count` main-thread callbacks.
bool WaitForCallbackRequests(const FakeHost& host, int count)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (host.callbackRequests.load() < count && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Asks once more after the loop, so a request that arrives right at the deadline still counts.
  return host.callbackRequests.load() >= count;
}

TEST_F(ClapWrapperTest, WithoutTimerSupportIdleRunsThroughMainThreadCallbacks)
{
  // Must be set before Create, as the choice between timer and callbacks is made from what the
  // host offers then.
  host.offerTimer = false;
  const clap_plugin_t* p = Create();
  // The kit's own thread asks, with nothing processed, one request at a time; idle itself runs on the main thread.
  ASSERT_TRUE(WaitForCallbackRequests(host, 1));
  const std::vector<std::string> threads = kelvara::test::ThreadNamesOfThisProcess();
  EXPECT_NE(std::find(threads.begin(), threads.end(), "KitProbeIdle"), threads.end()) << "named for the product";
  // Several idle periods go by with the first request unanswered; a plug-in that asked on every
  // tick would have made more by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  if (host.callbackRequests.load() > 1) {  // this thread slept longer than it asked: the request may be overdue
    EXPECT_GE(host.CallbackRequestTime(1) - host.CallbackRequestTime(0), std::chrono::milliseconds(150))
        << "one request at a time";
  }
  // Read before answering, so the wait below needs a request made after the answer.
  const int unanswered = host.callbackRequests.load();
  p->on_main_thread(p);
  EXPECT_EQ(Report(p, "idle"), "1");
  EXPECT_TRUE(WaitForCallbackRequests(host, unanswered + 1));

  // Processing asks too, so an offline render gets its idle ticks by the audio it renders.
  ASSERT_TRUE(p->activate(p, 48000, 1, 2048));
  p->on_main_thread(p);
  // Eight blocks are 16384 samples, about a third of a second of audio, processed in far less real
  // time. Ticks counted by the clock alone would come too seldom.
  for (int i = 0; i < 8; ++i) Process(p, Ones(2, 2048), InputEvents{});
  EXPECT_GE(host.callbackRequests.load(), 3);
  p->deactivate(p);

  Destroy(p);
  // Taken after destroy has returned; from then on the count has to stand still.
  const int asked = host.callbackRequests.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(host.callbackRequests.load(), asked) << "no request after destroy";
}

// A host without timer support may drop a request, or answer it on a thread its own thread check calls foreign:
// idle asks again instead of waiting for that one answer for ever.
TEST_F(ClapWrapperTest, WithoutTimerSupportADroppedOrRefusedCallbackIsAskedForAgain)
{
  host.offerTimer = false;
  const clap_plugin_t* p = Create();
  ASSERT_TRUE(WaitForCallbackRequests(host, 1));

  // Dropped: after a short while the request is made again, though not on every tick of the own thread.
  ASSERT_TRUE(WaitForCallbackRequests(host, 2));
  EXPECT_GE(host.CallbackRequestTime(1) - host.CallbackRequestTime(0), std::chrono::milliseconds(150));
  p->on_main_thread(p);
  EXPECT_EQ(Report(p, "idle"), "1");

  // Refused: the next request comes at once (here from processed audio), not only once the last one is overdue.
  ASSERT_TRUE(p->activate(p, 48000, 1, 2048));
  // Makes sure a request is open, so that the call below is an answer to it.
  ASSERT_TRUE(WaitForCallbackRequests(host, 3));
  const int asked = host.callbackRequests.load();
  // Changes only what the host says when asked about the thread. The call still comes from this
  // thread, which is enough to have it refused.
  host.callsFromMainThread = false;
  p->on_main_thread(p);
  host.callsFromMainThread = true;
  EXPECT_EQ(Report(p, "idle"), "1") << "idle never runs off the main thread";
  // 2048 samples at 48000 Hz last 42.7 ms, longer than the 33.3 ms between idle ticks, so this one
  // block is enough to make idle due.
  Process(p, Ones(2, 2048), InputEvents{});  // more than 1/30 s
  EXPECT_GT(host.callbackRequests.load(), asked);
  p->on_main_thread(p);
  EXPECT_EQ(Report(p, "idle"), "2");
  p->deactivate(p);
  Destroy(p);
}

// Loaded, run and unloaded again and again: the module's code is unmapped each time, so an idle thread left
// running would crash here.
TEST(ClapWrapperModule, IdleThreadsEndBeforeTheModuleUnloads)
{
  FakeHost host;
  host.offerTimer = false;
  for (int cycle = 0; cycle < 6; ++cycle) {
    // A module of its own for each cycle, unloaded when the scope ends. The one shared by the
    // fixture would stay loaded from test to test and hide a thread left behind.
    kvtest::ClapModule module(KV_PROBE_CLAP);
    ASSERT_NE(module.Factory(), nullptr) << dlerror();
    const clap_plugin_t* p = module.Factory()->create_plugin(module.Factory(), &host.host, kProbeId);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->init(p));
    // The host is shared by all cycles and its count keeps growing, hence cycle + 1. Waiting for
    // the request makes sure that the idle thread has really run before the instance is destroyed.
    ASSERT_TRUE(WaitForCallbackRequests(host, cycle + 1));
    p->on_main_thread(p);
    p->destroy(p);
  }
}

// ---- Threads and ports --------------------------------------------------------------------------------------------

TEST_F(ClapWrapperTest, MainThreadCallsFromOtherThreadsAreRefused)
{
  const clap_plugin_t* p = Create();
  host.callsFromMainThread = false;
  MemoryStream stream;
  EXPECT_FALSE(Ext<clap_plugin_state_t>(p, CLAP_EXT_STATE)->save(p, stream.Out()));
  EXPECT_FALSE(p->activate(p, 48000, 1, 64));
  EXPECT_TRUE(host.HasLog("state.save: called off the main thread"));
  EXPECT_TRUE(host.HasLog("activate: called off the main thread"));
  host.callsFromMainThread = true;
  // Succeeds just after the refusal, so the refused activate must have left the instance inactive.
  EXPECT_TRUE(p->activate(p, 48000, 1, 64));
  p->deactivate(p);
}

TEST_F(ClapWrapperTest, AudioPortsFollowTheChosenConfiguration)
{
  const clap_plugin_t* p = Create();
  const auto* ports = Ext<clap_plugin_audio_ports_t>(p, CLAP_EXT_AUDIO_PORTS);
  const auto* configs = Ext<abi::PluginAudioPortsConfig>(p, abi::kExtAudioPortsConfig);
  ASSERT_NE(ports, nullptr);
  ASSERT_NE(configs, nullptr);

  ASSERT_EQ(ports->count(p, true), 1u);
  ASSERT_EQ(ports->count(p, false), 1u);
  clap_audio_port_info_t info{};
  ASSERT_TRUE(ports->get(p, 0, false, &info));
  EXPECT_EQ(info.channel_count, 2u);  // stereo by default
  EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
  EXPECT_TRUE(info.flags & CLAP_AUDIO_PORT_IS_MAIN);
  EXPECT_TRUE(info.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS);
  EXPECT_FALSE(ports->get(p, 1, false, &info));

  // The probe's "1-1 2-2" gives two configurations, in that order: index 0 is mono and index 1 is
  // stereo.
  ASSERT_EQ(configs->count(p), 2u);
  abi::AudioPortsConfig config{};
  ASSERT_TRUE(configs->get(p, 0, &config));
  EXPECT_STREQ(config.name, "Mono");
  EXPECT_EQ(config.main_output_channel_count, 1u);
  EXPECT_FALSE(configs->get(p, 2, &config));

  ASSERT_TRUE(configs->select(p, 0));
  ASSERT_TRUE(ports->get(p, 0, true, &info));
  EXPECT_EQ(info.channel_count, 1u);
  ASSERT_TRUE(p->activate(p, 48000, 1, 64));
  // The probe stores its channel count in OnReset, so the report shows the selected width once
  // activate has run.
  EXPECT_EQ(Report(p, "channels"), "1");
  EXPECT_FALSE(configs->select(p, 1)) << "ports change only while inactive";
  const Channels<float> out = Process(p, Ones(1, 64), InputEvents{});
  EXPECT_EQ(out[0][63], 1.0f);
  p->deactivate(p);
  // Asked while inactive, so the refusal comes from the index and not from the active state.
  EXPECT_FALSE(configs->select(p, 7));
}

}  // namespace
