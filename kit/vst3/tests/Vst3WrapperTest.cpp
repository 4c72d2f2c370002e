// Drives the test plug-in's bundle through the raw VST3 interfaces, as a host would.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Vst3TestHost.h"
#include "kit/core/DenormalMode.h"
#include "kit/core/IByteChunk.h"
#include "tests/support/ThreadNames.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using kvtest::ParamChanges;

// The fixture's parameters (tests/TestPlug.cpp), and the host bypass switch the kit adds after them.
constexpr ParamID kGain = 0, kMode = 1, kLatency = 2, kFreq = 3, kNumParams = 4, kBypass = kNumParams;
// Mode has two steps, so its three choices sit at normalised 0, 0.5 and 1; these are the second
// and the third.
constexpr double kModeInvert = 0.5, kModeThrow = 1.0;
// Serves both as the length of a full test block and as the maximum that Start() announces by
// default, so sample 511 in the cases below is the last one of a block.
constexpr int kBlock = 512;

// Widens char by char, which is right for ASCII only; a text with accents has to be written as a
// u"" literal instead.
std::u16string U16(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }
std::u16string U16(const char16* text) { return std::u16string(text); }

// One plug-in instance, set up for processing, torn down in the order hosts use.
class Instance {
public:
  // On an early return `component` stays null and `initialized` false: the destructor then does
  // nothing, and Make() reports the failure.
  Instance(IPluginFactory* factory, FUnknown* hostContext, IComponentHandler* handler)
  {
    PClassInfo info{};
    if (factory->getClassInfo(0, &info) != kResultOk) return;
    FUnknown* raw = nullptr;
    if (factory->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&raw)) != kResultOk) return;
    // createInstance hands over a pointer that already carries a reference; owned() adopts it
    // without adding another, so the object can really die when the last pointer goes.
    component = owned(static_cast<IComponent*>(raw));
    // Each of these queries gives another counted reference to the component's object, so a test
    // that wants to release the plug-in must clear all three pointers.
    processor = FUnknownPtr<IAudioProcessor>(component);
    controller = FUnknownPtr<IEditController>(component);
    initialized = component->initialize(hostContext) == kResultOk;
    if (handler) controller->setComponentHandler(handler);
  }
  ~Instance()
  {
    // Also taken when a test has cleared the pointers itself to release the plug-in without
    // terminate().
    if (!component) return;
    // Undoes Start() in reverse: processing stops before the component is deactivated. A test that
    // deactivates by itself must clear `active`, or these calls are made a second time.
    if (active) {
      processor->setProcessing(false);
      component->setActive(false);
    }
    // Tests that have already called terminate() come through here again, so a second call has to
    // be harmless; its result is not looked at.
    component->terminate();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // The setup must be known before activation, and processing starts last. The && chain stops at
  // the first refusal, and `active` becomes true only when all three calls succeed. `sampleSize`
  // has to match the T later given to Process().
  bool Start(int32 sampleSize = kSample32, int maxBlock = kBlock, double sampleRate = 48000.0)
  {
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
    active = processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk &&
             processor->setProcessing(true) == kResultOk;
    return active;
  }

  // Runs one block of `input` (one vector per channel) and returns the output channels.
  template <typename T>
  std::vector<std::vector<T>> Process(const std::vector<std::vector<T>>& input, IParameterChanges* changes,
                                      tresult* result = nullptr, ProcessContext* context = nullptr)
  {
    // The input is copied because the buses take non-const pointers. The output starts at 7, so a
    // channel the plug-in leaves unwritten cannot pass for silence or for a gain of 1. `input`
    // needs at least one channel, since input[0] sets the block's length.
    std::vector<std::vector<T>> in = input, out(input.size(), std::vector<T>(input[0].size(), T(7)));
    std::vector<T*> inPtrs, outPtrs;
    for (size_t c = 0; c < in.size(); ++c) {
      inPtrs.push_back(in[c].data());
      outPtrs.push_back(out[c].data());
    }
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = outBus.numChannels = int32(in.size());
    // The branch must be chosen at compile time: the two buffer fields have different pointer
    // types, so the branch for the other sample type would not compile.
    if constexpr (sizeof(T) == 4) {
      inBus.channelBuffers32 = inPtrs.data();
      outBus.channelBuffers32 = outPtrs.data();
    } else {
      inBus.channelBuffers64 = inPtrs.data();
      outBus.channelBuffers64 = outPtrs.data();
    }
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = sizeof(T) == 4 ? kSample32 : kSample64;
    // The length follows the input and is not held to the maximum given to Start(), which lets a
    // test send a block that is too long.
    data.numSamples = int32(in[0].size());
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = changes;
    data.processContext = context;
    const tresult r = processor->process(data);
    // A caller that passes no `result` learns nothing of a failed call except through the output.
    if (result) *result = r;
    return out;
  }

  // A block of 0 samples: only the parameter changes.
  tresult Flush(IParameterChanges* changes)
  {
    // The zeroed struct has no buses and no samples, so the parameter changes are all there is to
    // process.
    ProcessData data{};
    data.symbolicSampleSize = kSample32;
    data.inputParameterChanges = changes;
    return processor->process(data);
  }

  // Each call goes through a full getState, so the bytes include the frame as well as the chunk.
  // The probes are read this way too.
  std::vector<uint8_t> State() { return Saved([&](IBStream* s) { return component->getState(s); }); }
  std::vector<uint8_t> ControllerState() { return Saved([&](IBStream* s) { return controller->getState(s); }); }

  // Returns the plug-in's answer instead of expecting success, so that tests can check refusals as
  // well.
  tresult Restore(const std::vector<uint8_t>& bytes)
  {
    return Load(bytes, [&](IBStream* s) { return component->setState(s); });
  }

  // What hosts do on loading a project: the component's state to both roles, then the controller's own.
  void LoadProject(const std::vector<uint8_t>& componentState, const std::vector<uint8_t>& controllerState)
  {
    // Every call gets a fresh stream that starts at its first byte. The component state thus
    // reaches the one object twice, and tests count the restores to see that it is taken only
    // once.
    EXPECT_EQ(Restore(componentState), kResultOk);
    EXPECT_EQ(Load(componentState, [&](IBStream* s) { return controller->setComponentState(s); }), kResultOk);
    EXPECT_EQ(Load(controllerState, [&](IBStream* s) { return controller->setState(s); }), kResultOk);
  }

  template <typename F>
  static std::vector<uint8_t> Saved(F&& save)
  {
    // The new stream starts with one reference, which owned() adopts; the bytes are copied out
    // before the stream is released.
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    EXPECT_EQ(save(stream.get()), kResultOk);
    return std::vector<uint8_t>(stream->getData(), stream->getData() + stream->getSize());
  }

  // Static, so a test can aim the bytes at any one of the three calls that take a state, without
  // going through the whole of LoadProject().
  template <typename F>
  static tresult Load(const std::vector<uint8_t>& bytes, F&& load)
  {
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    int32 written = 0;
    stream->write(const_cast<uint8_t*>(bytes.data()), int32(bytes.size()), &written);
    // Writing leaves the position at the end; without the rewind the plug-in would find nothing to
    // read.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return load(stream.get());
  }

  // Three counted references to a single object, one for each role.
  IPtr<IComponent> component;
  IPtr<IAudioProcessor> processor;
  IPtr<IEditController> controller;
  bool initialized = false;
  // True only between a successful Start() and the matching stop; the destructor relies on it.
  bool active = false;
};

// The fixture's state probes, read back from its chunk (see TestGain::SerializeState).
struct Probes {
  std::string trackName;
  uint32_t colour = 0;
  // The start values are ones a working plug-in would not report, so a chunk that ends too early
  // shows up as a failed comparison instead of a plausible zero.
  int32_t idleTicks = -1;
  double samplePos = -1.0, ppqPos = -1.0, tempo = -1.0;
  int32_t numerator = 0, denominator = 0;
  // A flag of 0 or 1 once read; 2 means it was not.
  uint8_t playing = 2;
  int32_t activations = -1;
  // Counts the states taken: 0 in a new instance, 1 after a project load, however many calls that
  // load made.
  int32_t restores = -1;
};

// The frame hosts store around a state chunk: "KVvs", format 1, 64-bit size, the chunk; or format 2, which puts the
// host bypass switch as 32-bit flags between size and chunk (the fixture has the switch, so it writes format 2).
constexpr int kFrameHeader = 20;

// `size` is passed apart from the chunk so that a test can announce a length the bytes do not
// have. With `bypass` the header takes 4 + 4 + 8 + 4 = 20 bytes, which is kFrameHeader; without
// it, 16.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& chunk, uint64_t size,
                            std::optional<bool> bypass = std::nullopt)
{
  iplug::IByteChunk framed;
  const uint32_t format = bypass ? 2 : 1;
  framed.PutBytes("KVvs", 4);
  framed.Put(&format);
  framed.Put(&size);
  if (bypass) {
    // The switch is bit 0 of the flags; the other bits are written as 0.
    const uint32_t flags = *bypass ? 1 : 0;
    framed.Put(&flags);
  }
  framed.PutBytes(chunk.data(), int(chunk.size()));
  return std::vector<uint8_t>(framed.GetData(), framed.GetData() + framed.Size());
}

// Reads the fields in the order in which they stand in the chunk, so a change to the fixture's
// layout has to be made here too. It expects a frame of format 2, the only one whose header is
// kFrameHeader bytes long.
Probes ReadProbes(const std::vector<uint8_t>& state)
{
  iplug::IByteChunk chunk;
  chunk.PutBytes(state.data(), int(state.size()));
  Probes p;
  // Skips the header and the parameter block, one double for each parameter: 20 + 4 * 8 = 52 is
  // where the track name starts. The bypass switch is not in that block, as it travels in the
  // frame.
  int pos = chunk.GetStr(p.trackName, kFrameHeader + kNumParams * int(sizeof(double)));
  // Each read returns the position after it, or a negative one on failure; the checks then skip
  // all later fields, which keep their start values.
  if (pos >= 0) pos = chunk.Get(&p.colour, pos);
  if (pos >= 0) pos = chunk.Get(&p.idleTicks, pos);
  if (pos >= 0) pos = chunk.Get(&p.samplePos, pos);
  if (pos >= 0) pos = chunk.Get(&p.ppqPos, pos);
  if (pos >= 0) pos = chunk.Get(&p.tempo, pos);
  if (pos >= 0) pos = chunk.Get(&p.numerator, pos);
  if (pos >= 0) pos = chunk.Get(&p.denominator, pos);
  if (pos >= 0) pos = chunk.Get(&p.playing, pos);
  if (pos >= 0) pos = chunk.Get(&p.activations, pos);
  if (pos >= 0) chunk.Get(&p.restores, pos);
  return p;
}

// With an input of 1 the output sample is the gain itself, which makes the expected values easy to
// read.
std::vector<std::vector<float>> Ones(int channels, int frames)
{
  return std::vector<std::vector<float>>(size_t(channels), std::vector<float>(size_t(frames), 1.0f));
}

class Vst3Wrapper : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running with a null factory.
  void SetUp() override { ASSERT_NE(module.Factory(), nullptr) << module.Error(); }

  std::unique_ptr<Instance> Make(bool withRunLoop = true)
  {
    // Every instance gets a host context of its own, so timers can be fired for one instance
    // alone. hosts.back() belongs to the latest Make(), hosts.front() to the first.
    hosts.push_back(std::make_unique<kvtest::HostContext>(withRunLoop));
    auto instance = std::make_unique<Instance>(module.Factory(), static_cast<IHostApplication*>(hosts.back().get()),
                                               &handler);
    // ASSERT_TRUE would not compile here, because it returns without a value; the instance is
    // handed back even when this check fails.
    EXPECT_TRUE(instance->initialized);
    return instance;
  }

  // Host objects first: plug-ins hold them until they are torn down.
  kvtest::ComponentHandler handler;
  // Held by pointer, so a context keeps its address when another Make() makes the vector grow.
  std::vector<std::unique_ptr<kvtest::HostContext>> hosts;
  // Members are destroyed in reverse order, so the module goes first, while the handler and the
  // contexts still exist. The instances are locals of the test body and are gone by then.
  kvtest::Module module{KV_TEST_VST3_SO};
};

TEST_F(Vst3Wrapper, ExportsOnlyTheThreeEntryPoints)
{
  // Lists the symbols the shared object defines for the dynamic linker, one on a line as address,
  // type and name.
  FILE* pipe = popen("nm -D --defined-only '" KV_TEST_VST3_SO "'", "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe)) {
    char address[64], type[8], name[400];
    // The widths are one less than the arrays, leaving room for the terminator; a line without all
    // three fields is passed over.
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  // A command that failed is reported as such, not as a wrong list of exports.
  ASSERT_EQ(pclose(pipe), 0);
  // Comparing whole sets catches a symbol too many as well as a missing one.
  EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST_F(Vst3Wrapper, FactoryDescribesTheClassFromTheConfiguration)
{
  IPluginFactory* factory = module.Factory();
  PFactoryInfo factoryInfo{};
  ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), kResultOk);
  EXPECT_STREQ(factoryInfo.vendor, "Kelvara Audio");
  EXPECT_TRUE(factoryInfo.flags & PFactoryInfo::kUnicode);
  ASSERT_EQ(factory->countClasses(), 1);

  // The wider class descriptions exist only on the later factory interfaces, which a host reaches
  // by query from the basic one.
  FUnknownPtr<IPluginFactory3> factory3(factory);
  ASSERT_TRUE(factory3);
  PClassInfo2 info{};
  ASSERT_EQ(factory3->getClassInfo2(0, &info), kResultOk);
  EXPECT_STREQ(info.category, kVstAudioEffectClass);
  EXPECT_STREQ(info.name, "Kit Test Gain");
  EXPECT_STREQ(info.subCategories, "Fx|Tools");
  EXPECT_STREQ(info.vendor, "Kelvara Audio");
  EXPECT_STREQ(info.version, "1.2.3");
  EXPECT_STREQ(info.sdkVersion, kVstVersionString);
  EXPECT_EQ(info.cardinality, int32(PClassInfo::kManyInstances));
  EXPECT_EQ(info.classFlags, 0u);

  // Hosts keep this id in their projects: it must never change for the same maker and plug-in codes.
  const uint8_t expected[16] = {0x4B, 0x65, 0x6C, 0x76, 0x4B, 0x74, 0x47, 0x33,
                                0x13, 0xB0, 0x67, 0xF3, 0x2A, 0x49, 0xC5, 0x0C};
  // The id is raw bytes and may contain zeros, so it is compared over its full length and not as a
  // string.
  EXPECT_EQ(std::memcmp(info.cid, expected, 16), 0);

  PClassInfoW wide{};
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(U16(wide.vendor), U16("Kelvara Audio"));
  EXPECT_EQ(U16(wide.version), U16("1.2.3"));
  EXPECT_EQ(std::memcmp(wide.cid, expected, 16), 0);

  // Index 1 is one past the only class. `info` merely serves as a buffer here, and it is larger
  // than the type asked for.
  EXPECT_NE(factory->getClassInfo(1, reinterpret_cast<PClassInfo*>(&info)), kResultOk);
  TUID wrong = {};
  // Starts as a non-null pointer, so the null check below proves that the factory cleared it on
  // failure.
  void* obj = &wrong;
  EXPECT_NE(factory->createInstance(wrong, IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(Vst3Wrapper, OneObjectIsComponentProcessorAndController)
{
  auto plug = Make();
  ASSERT_TRUE(plug->processor);
  ASSERT_TRUE(plug->controller);
  EXPECT_TRUE(FUnknownPtr<IProcessContextRequirements>(plug->component));
  EXPECT_TRUE(FUnknownPtr<ChannelContext::IInfoListener>(plug->component));
  TUID controllerId = {};
  // A failure here is how a component tells the host that there is no separate controller class
  // and that it should query the component itself.
  EXPECT_NE(plug->component->getControllerClassId(controllerId), kResultOk);
  EXPECT_EQ(plug->controller->createView(ViewType::kEditor), nullptr);
  EXPECT_EQ(plug->processor->getTailSamples(), 4800u);
  EXPECT_EQ(plug->processor->canProcessSampleSize(kSample64), kResultTrue);
  // Make() has already initialised this object; a second call is refused.
  EXPECT_EQ(plug->component->initialize(static_cast<IHostApplication*>(hosts.back().get())), kResultFalse);
}

TEST_F(Vst3Wrapper, BusesOfferOnlyTheListedChannelConfigurations)
{
  auto plug = Make();
  IComponent& c = *plug->component;
  IAudioProcessor& p = *plug->processor;
  EXPECT_EQ(c.getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(c.getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c.getBusCount(kEvent, kInput), 0);
  SpeakerArrangement arr = 0;
  ASSERT_EQ(p.getBusArrangement(kOutput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kStereo);  // the widest listed configuration first

  struct Case {
    SpeakerArrangement in, out;
    bool accepted;
  };
  const Case cases[] = {
      {SpeakerArr::kMono, SpeakerArr::kMono, true},
      {SpeakerArr::kMono, SpeakerArr::kStereo, false},
      {SpeakerArr::k51, SpeakerArr::k51, false},
      {SpeakerArr::kStereo, SpeakerArr::kStereo, true},
  };
  // The cases run in order on one instance, so a refusal must leave what the case before it set.
  // After mono is accepted, mono to stereo and 5.1 are both refused and the bus stays mono; the
  // last case then moves it to stereo.
  for (const Case& k : cases) {
    // The call takes non-const pointers, so the constant case is copied first.
    SpeakerArrangement before = 0, in = k.in, out = k.out;
    p.getBusArrangement(kInput, 0, before);
    EXPECT_EQ(p.setBusArrangements(&in, 1, &out, 1), k.accepted ? kResultTrue : kResultFalse);
    SpeakerArrangement now = 0;
    p.getBusArrangement(kInput, 0, now);
    EXPECT_EQ(now, k.accepted ? k.in : before);
  }
  SpeakerArrangement mono = SpeakerArr::kMono;
  EXPECT_EQ(p.setBusArrangements(&mono, 1, nullptr, 0), kResultFalse);  // the output bus is missing

  // Back to mono, so that the channel count below shows the arrangement now in force and not the
  // stereo one the instance started with.
  ASSERT_EQ(p.setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
  BusInfo bus{};
  ASSERT_EQ(c.getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
  EXPECT_EQ(bus.channelCount, 1);
  EXPECT_EQ(bus.busType, kMain);
  EXPECT_NE(c.getBusInfo(kAudio, kOutput, 1, bus), kResultOk);
}

TEST_F(Vst3Wrapper, InactiveOutputBusGivesSilence)
{
  auto plug = Make();
  ASSERT_EQ(plug->component->activateBus(kAudio, kOutput, 0, false), kResultOk);
  ASSERT_TRUE(plug->Start());
  const auto out = plug->Process(Ones(2, 64), nullptr);
  // An output left unwritten would still hold 7, and one that was processed would hold 1 at the
  // default gain; 0 shows that silence was really written.
  EXPECT_EQ(out[0][10], 0.0f);
  EXPECT_EQ(out[1][63], 0.0f);
}

TEST_F(Vst3Wrapper, ParameterChangeLandsAtItsSampleOffset)
{
  struct Case {
    std::vector<std::pair<int, double>> points;  // gain: normalised 0.25 is 0.5, 1.0 is 2.0
    std::vector<std::pair<int, float>> expect;   // (sample, output for an input of 1)
  };
  const Case cases[] = {
      {{{100, 0.25}}, {{0, 1.0f}, {99, 1.0f}, {100, 0.5f}, {511, 0.5f}}},
      {{{0, 0.25}}, {{0, 0.5f}, {511, 0.5f}}},
      {{{511, 0.25}}, {{510, 1.0f}, {511, 0.5f}}},
      {{{100, 0.25}, {300, 1.0}}, {{99, 1.0f}, {100, 0.5f}, {299, 0.5f}, {300, 2.0f}, {511, 2.0f}}},
      // Past the block's end: taken after the block, ready for the next.
      {{{700, 0.25}}, {{511, 1.0f}}},
  };
  // A new instance for each case, so the gain before the first point is the default: normalised
  // 0.5, which is 1.
  for (const Case& k : cases) {
    auto plug = Make();
    ASSERT_TRUE(plug->Start());
    ParamChanges changes;
    changes.Add(kGain, k.points);
    const auto out = plug->Process(Ones(2, kBlock), &changes);
    for (const auto& [sample, value] : k.expect) {
      EXPECT_FLOAT_EQ(out[0][size_t(sample)], value) << "sample " << sample;
      EXPECT_FLOAT_EQ(out[1][size_t(sample)], value) << "sample " << sample;
    }
    // After the block the controller reports the last point of the queue, including the one at 700
    // that had no effect on the audio.
    EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kGain), k.points.back().second);
  }
}

TEST_F(Vst3Wrapper, SameResultIn32And64Bit)
{
  // The argument only carries the sample type; its value is not used.
  const auto run = [&](auto zero) {
    using T = decltype(zero);
    auto plug = Make();
    EXPECT_TRUE(plug->Start(sizeof(T) == 4 ? kSample32 : kSample64));
    std::vector<std::vector<T>> input(2, std::vector<T>(kBlock));
    for (int i = 0; i < kBlock; ++i) {
      input[0][size_t(i)] = T(std::sin(0.05 * i));
      input[1][size_t(i)] = T(std::cos(0.03 * i));
    }
    ParamChanges changes;
    // Changes to two parameters at different offsets, 200 and 350, check that both sample sizes
    // place each change at the same sample.
    changes.Add(kGain, {{0, 0.4}, {200, 0.9}});
    changes.Add(kMode, {{350, kModeInvert}});
    return plug->Process(input, &changes);
  };
  const auto out32 = run(float());
  const auto out64 = run(double());
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < size_t(kBlock); ++i) {
      // The signal peaks at 1.8, where neighbouring floats lie about 1.2e-7 apart, so 1e-6 leaves
      // room for rounding but not for a change that lands one sample off.
      EXPECT_NEAR(out32[c][i], out64[c][i], 1e-6) << c << ":" << i;
    }
  // Sample 400 comes after both changes: a normalised gain of 0.9 is 1.8, and the inverted mode
  // turns its sign.
  EXPECT_FLOAT_EQ(out32[0][400], float(-1.8 * std::sin(0.05 * 400)));
}

// Processing runs with denormals flushed (a gain of 1e-40 on a float output gives 0, not a denormal), and the
// host's thread gets its own mode back.
TEST_F(Vst3Wrapper, ProcessFlushesDenormalsAndGivesTheHostItsModeBack)
{
  auto plug = Make();
  ASSERT_TRUE(plug->Start(kSample32));
  // The mode belongs to the thread that runs the test, so it has to be put back before later tests
  // use the same thread.
  const unsigned saved = _mm_getcsr();
  // Both kinds of host: one that keeps denormals and one that already flushes them. The second
  // shows that the wrapper restores the earlier mode instead of just clearing the bits.
  for (const unsigned hostMode : {0u, iplug::ScopedFlushDenormals::kFlushBits}) {
    ParamChanges changes;
    // The smallest normal float is about 1.2e-38, so this gain is a denormal as a float, while a
    // double still holds it as a normal number.
    changes.Add(kGain, {{0, 0.5e-40}});  // plain 1e-40
    // Changes only the flush bits; the rest of the thread's floating-point settings stay as they
    // were.
    _mm_setcsr((saved & ~iplug::ScopedFlushDenormals::kFlushBits) | hostMode);
    const auto out = plug->Process(Ones(2, 64), &changes);
    const unsigned after = _mm_getcsr() & iplug::ScopedFlushDenormals::kFlushBits;
    // Put back before the checks, so that they and the test framework run in the thread's own
    // mode.
    _mm_setcsr(saved);
    EXPECT_EQ(after, hostMode);
    EXPECT_EQ(out[0][10], 0.0f) << out[0][10];
  }
}

TEST_F(Vst3Wrapper, TransportReachesEveryPieceOfTheBlock)
{
  auto plug = Make();
  ASSERT_TRUE(plug->Start());
  ProcessContext context{};
  context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                  ProcessContext::kProjectTimeMusicValid;
  context.sampleRate = 48000.0;
  context.projectTimeSamples = 96000;
  context.projectTimeMusic = 8.0;
  context.tempo = 120.0;
  context.timeSigNumerator = 3;
  context.timeSigDenominator = 4;
  ParamChanges changes;
  // The change at 240 cuts the block in two, and each part has to be given its own time.
  changes.Add(kGain, {{240, 0.25}});
  plug->Process(Ones(2, kBlock), &changes, nullptr, &context);

  // The last piece starts 240 samples in: 5 ms, a hundredth of a beat at 120 bpm.
  const Probes last = ReadProbes(plug->State());
  // The probes hold what the latest part was given, so they show the time at sample 240 and not
  // the one at the start of the block: 96000 + 240.
  EXPECT_DOUBLE_EQ(last.samplePos, 96240.0);
  EXPECT_NEAR(last.ppqPos, 8.01, 1e-9);
  EXPECT_DOUBLE_EQ(last.tempo, 120.0);
  EXPECT_EQ(last.numerator, 3);
  EXPECT_EQ(last.denominator, 4);
  EXPECT_EQ(last.playing, 1);

  // Fields the host marks invalid keep their last value; nonsense is ignored.
  context.state = 0;
  // The tempo flag is now clear and the value impossible, so the 120 from the block before must
  // remain.
  context.tempo = -5.0;
  // VST3 has no validity flag for the position in samples, so this one is taken even with a state
  // of 0.
  context.projectTimeSamples = 100;
  plug->Process(Ones(2, 64), nullptr, nullptr, &context);
  const Probes stopped = ReadProbes(plug->State());
  EXPECT_DOUBLE_EQ(stopped.samplePos, 100.0);
  EXPECT_DOUBLE_EQ(stopped.tempo, 120.0);
  EXPECT_EQ(stopped.playing, 0);
}

TEST_F(Vst3Wrapper, HostMistakesInProcessAreSurvived)
{
  auto plug = Make();
  ParamChanges gain;
  gain.Add(kGain, {{0, 0.25}});
  EXPECT_EQ(plug->Flush(&gain), kNotInitialized);  // before setupProcessing and setActive

  // Announces only 128 samples, so that the block of 512 at the end is four times too long.
  ASSERT_TRUE(plug->Start(kSample32, 128));
  // A block of 0 samples still delivers its parameter changes; unknown ids are ignored.
  ParamChanges flush;
  // The unknown id comes first, so passing over it must not stop the Gain queue behind it from
  // being read.
  flush.Add(99, {{0, 1.0}});
  flush.Add(kGain, {{0, 0.25}});
  EXPECT_EQ(plug->Flush(&flush), kResultOk);
  EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kGain), 0.25);

  // Missing channel buffers: no audio, no crash.
  AudioBusBuffers outBus{};
  // The bus claims two channels, but the zeroed struct gives it no pointer to any buffer.
  outBus.numChannels = 2;
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.numSamples = 64;
  data.numOutputs = 1;
  data.outputs = &outBus;
  EXPECT_EQ(plug->processor->process(data), kResultOk);

  // Longer than the announced maximum, and a change in its second half.
  ParamChanges late;
  late.Add(kGain, {{300, 1.0}});
  const auto out = plug->Process(Ones(2, kBlock), &late);
  // The gain of 0.5 set by the empty block is still in force up to the change. Sample 300 lies
  // beyond the announced 128, and the change still has to land exactly there.
  EXPECT_FLOAT_EQ(out[0][299], 0.5f);
  EXPECT_FLOAT_EQ(out[0][300], 2.0f);
  EXPECT_FLOAT_EQ(out[1][511], 2.0f);
}

TEST_F(Vst3Wrapper, StateRoundTripsIntoAFreshInstance)
{
  auto first = Make();
  ASSERT_EQ(first->controller->setParamNormalized(kGain, 0.25), kResultOk);
  ASSERT_EQ(first->controller->setParamNormalized(kMode, kModeInvert), kResultOk);
  ASSERT_EQ(first->controller->setParamNormalized(kFreq, 0.5), kResultOk);
  const std::vector<uint8_t> state = first->State();

  auto second = Make();
  // The controller state is empty here, so everything has to come from the component state.
  second->LoadProject(state, first->ControllerState());
  for (ParamID id : {kGain, kMode, kLatency, kFreq, kBypass}) {
    // Compared with the first instance and not with the numbers set above, because a parameter may
    // settle on a step: Freq moves in steps of 1 Hz.
    EXPECT_DOUBLE_EQ(second->controller->getParamNormalized(id), first->controller->getParamNormalized(id)) << id;
  }
  EXPECT_EQ(ReadProbes(second->State()).restores, 1);
  // Byte for byte the same but for that count (before the empty document's length).
  std::vector<uint8_t> again = second->State();
  // The sizes must agree before the copy below, which counts from the end of both.
  ASSERT_EQ(again.size(), state.size());
  // The last 8 bytes are the 4-byte restore count and a 4-byte length of 0. Copying the first
  // instance's count over the second's leaves every other byte to be compared.
  std::copy_n(state.end() - 8, 4, again.end() - 8);
  EXPECT_EQ(again, state);
}

TEST_F(Vst3Wrapper, StateIsStoredOnceAndProjectsWithTwoCopiesLoadOnce)
{
  auto first = Make();
  ASSERT_EQ(first->controller->setParamNormalized(kGain, 0.25), kResultOk);
  const std::vector<uint8_t> state = first->State();
  // The object is both roles: the controller's state would only double the component's.
  EXPECT_TRUE(first->ControllerState().empty());

  // Earlier versions stored the chunk as both states and took it twice on loading.
  auto loaded = Make();
  loaded->LoadProject(state, state);
  // The same bytes arrived by three calls here, and the restore count still has to be 1.
  EXPECT_EQ(ReadProbes(loaded->State()).restores, 1);
  EXPECT_DOUBLE_EQ(loaded->controller->getParamNormalized(kGain), 0.25);

  // A controller state alone (the component's refused or missing) changes nothing.
  auto controllerOnly = Make();
  // The call is answered with success, since a host may treat a failure as a broken project, but
  // the checks below show that nothing was loaded.
  EXPECT_EQ(Instance::Load(state, [&](IBStream* s) { return controllerOnly->controller->setState(s); }), kResultOk);
  EXPECT_EQ(ReadProbes(controllerOnly->State()).restores, 0);
  // The default, not the 0.25 that the offered state contains.
  EXPECT_DOUBLE_EQ(controllerOnly->controller->getParamNormalized(kGain), 0.5);
}

TEST_F(Vst3Wrapper, BypassIsKeptInTheComponentStateAndReadBackByTheController)
{
  // Both directions, so that a restore which only ever switches on, or only ever off, fails one of
  // the rounds.
  for (const double bypass : {1.0, 0.0}) {
    auto plug = Make();
    ASSERT_TRUE(plug->Start());
    ParamChanges set;
    set.Add(kBypass, {{0, bypass}});
    ASSERT_EQ(plug->Flush(&set), kResultOk);
    const std::vector<uint8_t> state = plug->State();

    // The switch moves on, in the processor and on the controller side, then the saved state comes back.
    ParamChanges flip;
    // Moves the switch to the opposite of what was saved; otherwise the load could do nothing and
    // still pass.
    flip.Add(kBypass, {{0, 1.0 - bypass}});
    ASSERT_EQ(plug->Flush(&flip), kResultOk);
    plug->LoadProject(state, {});
    EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kBypass), bypass);

    // setComponentState alone brings the controller back in line too.
    ASSERT_EQ(plug->controller->setParamNormalized(kBypass, 1.0 - bypass), kResultOk);
    EXPECT_EQ(Instance::Load(state, [&](IBStream* s) { return plug->controller->setComponentState(s); }), kResultOk);
    EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kBypass), bypass);

    auto fresh = Make();
    fresh->LoadProject(state, {});
    // The ids run without a gap from 0 to kBypass, so this covers the plug-in's own parameters and
    // the switch.
    for (ParamID id = 0; id <= kBypass; ++id) {
      EXPECT_DOUBLE_EQ(fresh->controller->getParamNormalized(id), plug->controller->getParamNormalized(id)) << id;
    }
  }

  // A state of an earlier version has no switch in it: the switch stays where it is.
  auto plug = Make();
  // On is not the default, so a load that reset the switch would be noticed.
  ASSERT_EQ(plug->controller->setParamNormalized(kBypass, 1.0), kResultOk);
  const std::vector<uint8_t> state = plug->State();
  const std::vector<uint8_t> chunk(state.begin() + kFrameHeader, state.end());
  // Without the third argument the frame is written in format 1, which has no flags field.
  plug->LoadProject(Framed(chunk, chunk.size()), {});
  EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kBypass), 1.0);
  EXPECT_EQ(plug->controller->setComponentState(nullptr), kResultFalse);
}

// The SDK reads a one-step value as min(1, int(2 n)): 0.5 is on, from the process call, the controller and in text.
TEST_F(Vst3Wrapper, TheBypassSwitchTakesTheSdkTieRule)
{
  // By that rule 0.49 gives int(0.98) = 0, 0.5 gives int(1.0) = 1 and 0.51 gives int(1.02) = 1.
  for (const auto& [normalized, on] : {std::pair{0.49, false}, std::pair{0.5, true}, std::pair{0.51, true}}) {
    auto plug = Make();
    ASSERT_TRUE(plug->Start());
    ParamChanges set;
    set.Add(kBypass, {{0, normalized}});
    ASSERT_EQ(plug->Flush(&set), kResultOk);
    // The value read back is the switch's position, a whole 0 or 1, not the number that was sent.
    EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kBypass), on ? 1.0 : 0.0) << normalized;

    // A separate instance, so that the controller's path is judged without what the process call
    // has already set.
    auto other = Make();
    ASSERT_EQ(other->controller->setParamNormalized(kBypass, normalized), kResultOk);
    EXPECT_DOUBLE_EQ(other->controller->getParamNormalized(kBypass), on ? 1.0 : 0.0) << normalized;

    String128 text = {};
    // The text is asked for the raw value passed in, so this conversion has to apply the rule by
    // itself.
    ASSERT_EQ(plug->controller->getParamStringByValue(kBypass, normalized, text), kResultOk);
    EXPECT_EQ(U16(text), U16(on ? "On" : "Off")) << normalized;
  }
}

TEST_F(Vst3Wrapper, StateTravelsInAFrame)
{
  auto plug = Make();
  const std::vector<uint8_t> state = plug->State();
  ASSERT_GT(state.size(), size_t(kFrameHeader));
  const std::vector<uint8_t> chunk(state.begin() + kFrameHeader, state.end());
  // Rebuilding the frame by hand and comparing all of it pins down the layout that saved projects
  // depend on. The switch is off in a new instance, so its flags are 0.
  EXPECT_EQ(state, Framed(chunk, chunk.size(), false));
  EXPECT_EQ(plug->Restore(Framed(chunk, chunk.size())), kResultOk) << "the format without the bypass switch";

  // Bytes after the frame belong to whoever handed over the stream: they are left alone.
  std::vector<uint8_t> followed = state;
  // The size in the frame tells the plug-in where its part ends; it must not take the end of the
  // stream for the end of its state.
  followed.insert(followed.end(), {1, 2, 3});
  EXPECT_EQ(plug->Restore(followed), kResultOk);
}

TEST_F(Vst3Wrapper, BadStateIsRefusedAndTheOldStateKept)
{
  auto source = Make();
  source->controller->setParamNormalized(kGain, 0.75);
  const std::vector<uint8_t> good = source->State();
  const std::vector<uint8_t> chunk(good.begin() + kFrameHeader, good.end());
  std::vector<uint8_t> garbage(good.size());
  // A fixed pattern, the same on every run. Its first byte is 11 and not the frame's 'K', so the
  // bytes fail at the very start.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  std::vector<uint8_t> otherFormat = good;
  // Byte 4 is the low byte of the format, right after the four-letter mark; 3 is one past the
  // formats in use.
  otherFormat[4] = 3;
  std::vector<uint8_t> unknownFlag = good;
  // Byte 16 is the low byte of the flags, after mark (4), format (4) and size (8). Bit 0 is left
  // as it was, so only the unknown bit can cause the refusal.
  unknownFlag[16] |= 2;

  // The cases go from the outside in: first faults in the frame, then correct frames around a
  // broken chunk. A cut at 13 bytes leaves one whole parameter and 5 bytes of the next. A cut 2
  // bytes before the end fails only after all parameters could be read, so values already read
  // must not stay in force.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty stream", {}},
      {"frame cut short", std::vector<uint8_t>(good.begin(), good.end() - 2)},
      {"not our frame", garbage},
      {"later format", otherFormat},
      {"unknown flag", unknownFlag},
      {"frame announcing 1 GiB", Framed({}, uint64_t(1) << 30)},
      {"chunk cut inside the parameter block", Framed({chunk.begin(), chunk.begin() + 13}, 13)},
      {"chunk cut inside the product's own data", Framed({chunk.begin(), chunk.end() - 2}, chunk.size() - 2)},
      {"garbage chunk", Framed({garbage.begin(), garbage.begin() + 40}, 40)},
  };
  for (const Case& k : cases) {
    auto plug = Make();
    // 0.25 is neither the default of 0.5 nor the 0.75 in the offered state, so a reset and a
    // half-finished load would both show.
    plug->controller->setParamNormalized(kGain, 0.25);
    plug->controller->setParamNormalized(kMode, kModeInvert);
    const std::vector<uint8_t> before = plug->State();
    EXPECT_EQ(plug->Restore(k.bytes), kResultFalse) << k.what;
    // This compares the probes as well, so a refused state must not raise the restore count. Idle
    // ticks cannot disturb the comparison, because this host's timers run only when a test fires
    // them.
    EXPECT_EQ(plug->State(), before) << k.what;
    EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kGain), 0.25) << k.what;
  }
  auto plug = Make();
  EXPECT_EQ(plug->component->setState(nullptr), kResultFalse);
  EXPECT_EQ(plug->component->getState(nullptr), kResultFalse);
}

TEST_F(Vst3Wrapper, LatencyChangeRestartsTheComponentOnce)
{
  // Created before `source`, so its host context is hosts.front(), the one whose timers are fired
  // below.
  auto plug = Make();
  auto source = Make();
  // Latency runs from 0 to 4096 samples, so 0.25 is 1024; the 0.5 and 0.75 used further down are
  // 2048 and 3072.
  ASSERT_EQ(source->controller->setParamNormalized(kLatency, 0.25), kResultOk);
  const std::vector<uint8_t> latency1024 = source->State();
  EXPECT_EQ(plug->processor->getLatencySamples(), 0u);

  // A change made on the main thread (here a restored state) reaches the host at once, and only a real change.
  ASSERT_EQ(plug->Restore(latency1024), kResultOk);
  EXPECT_EQ(plug->processor->getLatencySamples(), 1024u);
  EXPECT_EQ(handler.latencyRestarts, 1);
  // The same state again leaves the latency at 1024, so the host must not be asked for another
  // restart.
  ASSERT_EQ(plug->Restore(latency1024), kResultOk);
  EXPECT_EQ(handler.latencyRestarts, 1);

  // From process(), on the audio thread or not, the notice waits for the next idle tick on the main thread.
  ASSERT_TRUE(plug->Start());
  const auto processLatency = [&](double normalized) {
    ParamChanges changes;
    changes.Add(kLatency, {{10, normalized}});
    plug->Process(Ones(2, 64), &changes);
  };
  std::thread audio([&] { processLatency(0.5); });
  audio.join();
  // The second change comes before any tick, so both share one notice. The latency itself is
  // already the newer value.
  processLatency(0.75);
  EXPECT_EQ(plug->processor->getLatencySamples(), 3072u);
  EXPECT_EQ(handler.latencyRestarts, 1);
  hosts.front()->FireTimers();
  EXPECT_EQ(handler.latencyRestarts, 2);
  // The notice was used up by the first tick; another tick must not repeat it.
  hosts.front()->FireTimers();
  EXPECT_EQ(handler.latencyRestarts, 2);
}

TEST_F(Vst3Wrapper, StateRestoredOnAHostWorkerThreadRestartsFromTheMainThread)
{
  auto source = Make();
  ASSERT_EQ(source->controller->setParamNormalized(kLatency, 0.25), kResultOk);
  const std::vector<uint8_t> latency1024 = source->State();

  auto plug = Make();
  std::thread worker([&] { EXPECT_EQ(plug->Restore(latency1024), kResultOk); });
  // Joining first means the checks below read the results without racing the worker.
  worker.join();
  EXPECT_EQ(plug->processor->getLatencySamples(), 1024u);
  EXPECT_EQ(handler.latencyRestarts, 0) << "restartComponent waits for the main thread";
  hosts.back()->FireTimers();
  EXPECT_EQ(handler.latencyRestarts, 1);
  EXPECT_FALSE(handler.restartOffMainThread);
}

TEST_F(Vst3Wrapper, LatencySetWhileActivatingIsAnnouncedOnceActivationIsDone)
{
  auto plug = Make();
  // What a host does on kLatencyChanged: deactivate, read the latency, activate again.
  std::vector<uint32> latenciesSeen;
  // Calls back into the plug-in from inside the notice, as a host may. That works only if the
  // wrapper has finished its own activation by then and holds nothing these calls need.
  handler.onRestart = [&](int32 flags) {
    if (!(flags & kLatencyChanged)) return;
    EXPECT_EQ(plug->component->setActive(false), kResultOk);
    latenciesSeen.push_back(plug->processor->getLatencySamples());
    EXPECT_EQ(plug->component->setActive(true), kResultOk);
  };
  ASSERT_EQ(plug->controller->setParamNormalized(kLatency, 0.25), kResultOk);  // 1024, doubled at 96 kHz
  ASSERT_TRUE(plug->Start(kSample32, kBlock, 96000.0));
  // Exactly one entry: the restart must neither be missed nor set off another when the handler
  // activates again.
  EXPECT_EQ(latenciesSeen, std::vector<uint32>{2048u});
  EXPECT_EQ(plug->processor->getLatencySamples(), 2048u);

  tresult result = kResultFalse;
  plug->Process(Ones(2, 64), nullptr, &result);
  EXPECT_EQ(result, kResultOk);
  // The handler outlives this test body, while the lambda refers to its locals, so it is removed
  // before they go.
  handler.onRestart = nullptr;
  // Start() activates, the handler deactivates and activates again, and the count has to end at
  // one.
  EXPECT_EQ(ReadProbes(plug->State()).activations, 1) << "every activation was matched by one deactivation";
}

TEST_F(Vst3Wrapper, IdleTicksComeFromTheHostRunLoopUntilTerminate)
{
  auto plug = Make();
  kvtest::HostContext& host = *hosts.back();
  ASSERT_EQ(host.timers.size(), 1u);
  // The interval is in milliseconds, so this asks for roughly 20 to 60 ticks a second.
  EXPECT_GE(host.timers[0].second, 16u);
  EXPECT_LE(host.timers[0].second, 50u);
  // One call stands for one tick, so the count below is exact and depends on no clock.
  for (int i = 0; i < 3; ++i) host.FireTimers();
  EXPECT_EQ(ReadProbes(plug->State()).idleTicks, 3);

  // The second tick played an edit gesture on Gain; it reached the host in order.
  const std::vector<std::string> expected = {"begin 0", "perform 0 0.75", "end 0"};
  // The 0 is Gain's id. The begin and end calls must enclose the value, or the host cannot record
  // it as one gesture.
  EXPECT_EQ(handler.edits, expected);
  EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kGain), 0.75);

  EXPECT_EQ(plug->component->terminate(), kResultOk);
  // A timer left behind would call into an object that has been shut down.
  EXPECT_TRUE(host.timers.empty());
}

// The plug-in's idle ticks so far, read through its state (which waits for a tick that runs), once at least `atLeast`
// have come or 5 s have passed.
int WaitForIdleTicks(Instance& plug, int atLeast)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Read once before the loop, so no time is lost when enough ticks have already come. After the 5
  // seconds the lower count is returned, and the caller's own check reports it.
  int ticks = ReadProbes(plug.State()).idleTicks;
  while (ticks < atLeast && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ticks = ReadProbes(plug.State()).idleTicks;
  }
  return ticks;
}

// Ticks that come within a few of the kit's periods: none once its thread has stopped.
int TicksOverAWhile(Instance& plug)
{
  // Measures a difference, so it works at any point in an instance's life, also after terminate(),
  // when the state can still be read.
  const int before = ReadProbes(plug.State()).idleTicks;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return ReadProbes(plug.State()).idleTicks - before;
}

TEST_F(Vst3Wrapper, WithoutRunLoopIdleRunsOnTheKitsOwnThreadUntilTerminate)
{
  auto plug = Make(false);
  // This context offers no run loop, so there was nothing to register a timer with.
  EXPECT_TRUE(hosts.back()->timers.empty());
  EXPECT_GE(WaitForIdleTicks(*plug, 3), 3);

  // The second tick's edit gesture and a latency change from process() wait for the host's main thread, which
  // hears both once it calls in; the edit as one whole gesture with the value the parameter has then.
  EXPECT_TRUE(handler.edits.empty());
  // The parameter itself has already moved, although the host has heard nothing of the gesture
  // yet.
  EXPECT_DOUBLE_EQ(plug->controller->getParamNormalized(kGain), 0.75);
  // This is the call that lets the waiting gesture out. The reads of state and parameter before it
  // did not, as the empty list above shows.
  ASSERT_TRUE(plug->Start());
  const std::vector<std::string> expected = {"begin 0", "perform 0 0.75", "end 0"};
  EXPECT_EQ(handler.edits, expected);
  ParamChanges latency;
  latency.Add(kLatency, {{0, 0.25}});
  std::thread audio([&] { plug->Process(Ones(2, 64), &latency); });
  audio.join();
  // Two more ticks give the idle thread the chance to send the restart itself, which it must not
  // do. The getState calls made while waiting do not send it either.
  WaitForIdleTicks(*plug, ReadProbes(plug->State()).idleTicks + 2);
  EXPECT_EQ(handler.latencyRestarts, 0);
  ASSERT_EQ(plug->processor->setProcessing(false), kResultOk);
  ASSERT_EQ(plug->component->setActive(false), kResultOk);
  // Stopped by hand above, so the destructor must not do it again.
  plug->active = false;
  EXPECT_EQ(handler.latencyRestarts, 1);
  EXPECT_FALSE(handler.editOffMainThread);
  EXPECT_FALSE(handler.restartOffMainThread);

  EXPECT_EQ(plug->component->terminate(), kResultOk);
  EXPECT_EQ(TicksOverAWhile(*plug), 0);
}

// A host that offers its run loop through the component handler.
class RunLoopHandler final : public IComponentHandler, public Linux::IRunLoop {
public:
  // Both bases derive from FUnknown, so each answer has to be cast to the exact base first; the
  // pointers differ. FUnknown is answered with the IComponentHandler side each time, as a query
  // for it must give one stable identity.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<IComponentHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  KVTEST_NO_REFCOUNT
  tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override
  {
    return kNotImplemented;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kNotImplemented; }
  // The interval is ignored: nothing here runs by the clock, and the test calls the handler
  // itself.
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) override
  {
    timers.push_back(handler);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    // std::erase returns how many entries it removed, so a handler that was not registered gives
    // kResultFalse.
    return std::erase(timers, handler) ? kResultOk : kResultFalse;
  }
  std::vector<Linux::ITimerHandler*> timers;
};

TEST_F(Vst3Wrapper, ARunLoopThatComesLaterTakesOverTheIdleTicks)
{
  // Declared before the instance, so it is still there when the instance is torn down.
  RunLoopHandler loop;
  auto plug = Make(false);
  // The kit's own thread must be seen ticking first; otherwise its silence later on would prove
  // nothing.
  ASSERT_GE(WaitForIdleTicks(*plug, 1), 1);
  ASSERT_EQ(plug->controller->setComponentHandler(&loop), kResultOk);
  ASSERT_EQ(loop.timers.size(), 1u);
  EXPECT_EQ(TicksOverAWhile(*plug), 0) << "the kit's own thread has stopped";
  const int ticks = ReadProbes(plug->State()).idleTicks;
  loop.timers[0]->onTimer();
  // Exactly one more: the tick came from this call and from no second source.
  EXPECT_EQ(ReadProbes(plug->State()).idleTicks, ticks + 1);
  EXPECT_EQ(plug->component->terminate(), kResultOk);
  EXPECT_TRUE(loop.timers.empty());
}

TEST_F(Vst3Wrapper, InstancesWithoutARunLoopTakeTurnsOnTheKitsIdleThread)
{
  auto first = Make(false);
  auto second = Make(false);
  EXPECT_GE(WaitForIdleTicks(*first, 2), 2);
  EXPECT_GE(WaitForIdleTicks(*second, 2), 2);
  // Linux keeps at most 15 characters of a thread's name, and this one has exactly 15.
  const std::vector<std::string> threads = kelvara::test::ThreadNamesOfThisProcess();
  EXPECT_EQ(std::count(threads.begin(), threads.end(), "KitTestGainIdle"), 1) << "one thread, named for the product";
  EXPECT_EQ(first->component->terminate(), kResultOk);
  EXPECT_EQ(TicksOverAWhile(*first), 0);
  // Taken after the first instance has gone, so only ticks that came later can satisfy the check.
  const int before = ReadProbes(second->State()).idleTicks;
  EXPECT_GT(WaitForIdleTicks(*second, before + 1), before) << "the other instance keeps its ticks";
}

// Loaded, run and unloaded again and again, with and without terminate(): the module's code is unmapped each time,
// so an idle thread left running would crash here.
TEST(Vst3WrapperModule, IdleThreadsEndBeforeTheModuleUnloads)
{
  // Host objects stand outside the loop and outlive every module; the module is loaded and
  // unloaded once in each round.
  kvtest::ComponentHandler handler;
  kvtest::HostContext host(false);
  for (int cycle = 0; cycle < 6; ++cycle) {
    kvtest::Module module(KV_TEST_VST3_SO);
    ASSERT_NE(module.Factory(), nullptr) << module.Error();
    auto plug = std::make_unique<Instance>(module.Factory(), static_cast<IHostApplication*>(&host), &handler);
    ASSERT_TRUE(plug->initialized);
    ASSERT_GE(WaitForIdleTicks(*plug, 1), 1);
    // Odd rounds drop all three references, which destroys the object without terminate(); the
    // Instance destructor then finds no component and returns. Even rounds take the usual way
    // through it.
    if (cycle % 2) {
      plug->component = nullptr;  // released without terminate()
      plug->processor = nullptr;
      plug->controller = nullptr;
    }
    // The instance must be gone before `module` leaves its scope, because releasing the plug-in
    // runs code inside the module.
    plug.reset();
  }
}

TEST_F(Vst3Wrapper, TrackNameAndColourReachThePlugin)
{
  auto plug = Make();
  FUnknownPtr<ChannelContext::IInfoListener> listener(plug->component);
  ASSERT_TRUE(listener);
  IPtr<HostAttributeList> list = owned(new HostAttributeList());
  const std::u16string name = u"Kick In \u00e9";
  list->setString(ChannelContext::kChannelNameKey, name.c_str());
  // The attribute is a 64-bit integer, so the colour goes in as a positive number although its top
  // byte is FF; it must come out as the same 32 bits.
  list->setInt(ChannelContext::kChannelColorKey, int64(0xFF336699));
  EXPECT_EQ(listener->setChannelContextInfos(list), kResultTrue);
  const Probes probes = ReadProbes(plug->State());
  // The host's text is UTF-16 and the plug-in's is UTF-8, where the one accented letter takes two
  // bytes.
  EXPECT_EQ(probes.trackName, "Kick In \xc3\xa9");
  EXPECT_EQ(probes.colour, 0xFF336699u);
  EXPECT_NE(listener->setChannelContextInfos(nullptr), kResultTrue);
}

TEST_F(Vst3Wrapper, ParameterInfoAndTexts)
{
  auto plug = Make();
  IEditController& e = *plug->controller;
  // The plug-in's four and the bypass switch after them.
  ASSERT_EQ(e.getParameterCount(), int32(kNumParams + 1));

  struct Case {
    ParamID id;
    const char* title;
    const char* units;
    // The number of steps, one less than the number of values: 2 for three modes, 1 for a switch,
    // and 0 for a continuous parameter.
    int32 stepCount;
    int32 flags;
  };
  const Case cases[] = {
      {kGain, "Gain", "x", 0, ParameterInfo::kCanAutomate},
      {kMode, "Mode", "", 2, ParameterInfo::kCanAutomate | ParameterInfo::kIsList},
      {kLatency, "Latency", "smp", 4096, 0},
      {kBypass, "Bypass", "", 1, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
  };
  for (const Case& k : cases) {
    ParameterInfo info{};
    // The call takes an index and not an id; the ids can be used because they run from 0 in the
    // same order.
    ASSERT_EQ(e.getParameterInfo(int32(k.id), info), kResultOk);
    EXPECT_EQ(info.id, k.id);
    EXPECT_EQ(U16(info.title), U16(k.title));
    EXPECT_EQ(U16(info.units), U16(k.units));
    EXPECT_EQ(info.stepCount, k.stepCount) << k.title;
    EXPECT_EQ(info.flags, k.flags) << k.title;
  }
  ParameterInfo info{};
  ASSERT_EQ(e.getParameterInfo(kGain, info), kResultOk);
  EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.5);
  // The bypass switch is index 4, so 5 is the first one past the end.
  EXPECT_EQ(e.getParameterInfo(5, info), kInvalidArgument);
  EXPECT_EQ(e.getParameterInfo(-1, info), kInvalidArgument);

  String128 text = {};
  ASSERT_EQ(e.getParamStringByValue(kMode, kModeInvert, text), kResultOk);
  EXPECT_EQ(U16(text), U16("Invert"));
  EXPECT_EQ(e.getParamStringByValue(42, 0.5, text), kInvalidArgument);

  ParamValue normalized = -1.0;
  // The call takes a non-const pointer, so the text must sit in a string of its own and cannot be
  // a literal.
  std::u16string typed = u"Throw";
  ASSERT_EQ(e.getParamValueByString(kMode, typed.data(), normalized), kResultOk);
  EXPECT_DOUBLE_EQ(normalized, 1.0);
  typed = u"no such mode";
  EXPECT_EQ(e.getParamValueByString(kMode, typed.data(), normalized), kResultFalse);

  // On a logarithmic range the middle is the geometric mean: the root of 400000 is about 632.5 Hz.
  // The tolerance of 1 covers the rounding to a whole step.
  EXPECT_NEAR(e.normalizedParamToPlain(kFreq, 0.5), std::sqrt(20.0 * 20000.0), 1.0);
  // 0.25 is about 112.5 Hz; settled on 112 it comes back as about 0.2494, within the tolerance but
  // not equal.
  EXPECT_NEAR(e.plainParamToNormalized(kFreq, e.normalizedParamToPlain(kFreq, 0.25)), 0.25, 1e-3);  // 1 Hz steps
  EXPECT_DOUBLE_EQ(e.normalizedParamToPlain(kGain, 0.25), 0.5);
  EXPECT_EQ(e.setParamNormalized(42, 0.5), kInvalidArgument);
}

TEST_F(Vst3Wrapper, ExceptionsFromTheProductStayInside)
{
  auto plug = Make();
  ASSERT_TRUE(plug->Start());
  ParamChanges toThrow;
  toThrow.Add(kMode, {{0, kModeThrow}});
  // Starts as success, so the error can only come from the process call.
  tresult result = kResultOk;
  plug->Process(Ones(2, 64), &toThrow, &result);
  EXPECT_EQ(result, kInternalError);

  ASSERT_EQ(plug->component->setActive(false), kResultOk);
  // The mode is still the throwing one, so activation fails as well, and the exception has to
  // become an error code here too.
  EXPECT_EQ(plug->component->setActive(true), kInternalError);
  // The component did not become active, so the destructor goes straight to terminate().
  plug->active = false;
}

}  // namespace
