// KVBrakkor.vst3 as a document host meets it: the module's factory classes, the document factory it hands out, and
// instances bound to a document of a generated drum kit that play its regions levelled.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../TestSignals.h"
#include "DocumentModel.h"
#include "kit/ara/testing/DocumentHost.h"
#include "kit/hosting/SharedLibrary.h"
#include "kit/vst3/Vst3DocumentInterfaces.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace brakkor {
namespace {

using namespace Steinberg;
using kvara::testhost::DocumentHost;
using kvara::testhost::HostTrack;
using kvara::testhost::MemoryArchive;

// Four seconds at 48 kHz, 192000 samples.
constexpr int64_t kLength = 4 * 48000;
constexpr int kBlock = 512;

// The bundle's shared object, entered once for the whole test program as a host does.
class Module {
public:
  // ModuleEntry runs before the factory is asked for, and gets the library's native handle. An
  // entry symbol that isn't exported is skipped.
  Module() : library(std::string(KV_BRAKKOR_VST3) + "/Contents/x86_64-linux/KVBrakkor.so")
  {
    using Entry = bool (*)(void*);
    if (auto entry = reinterpret_cast<Entry>(library.Symbol("ModuleEntry"))) entry(library.Handle());
    getFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*)()>(library.Symbol("GetPluginFactory"));
  }
  ~Module()
  {
    using Exit = bool (*)();
    // The destructor body runs before the library member is destroyed, so the module's exit
    // function is called while the library object still exists.
    if (auto exit = reinterpret_cast<Exit>(library.Symbol("ModuleExit"))) exit();
  }
  IPluginFactory* Factory() const { return getFactory(); }

  // Class `index`'s id.
  void ClassId(int32 index, TUID cid) const
  {
    // Zeroed first, so a refused index gives an all-zero id instead of stack contents.
    PClassInfo info{};
    getFactory()->getClassInfo(index, &info);
    std::memcpy(cid, info.cid, sizeof(TUID));
  }

private:
  kvhost::SharedLibrary library;
  IPluginFactory* (PLUGIN_API* getFactory)() = nullptr;
};

Module& TheModule()
{
  // Built on first use and destroyed at program exit, so the tests share one module and its entry
  // runs once.
  static Module module;
  return module;
}

// The document factory through the module's factory class, as hosts that create documents first reach it.
const kvara::FactoryRecord* DocumentFactory()
{
  // Class 1 is the document factory and class 0 the effect; the first test below fixes that order.
  TUID cid;
  TheModule().ClassId(1, cid);
  void* object = nullptr;
  if (TheModule().Factory()->createInstance(cid, kvara::IMainFactory_iid, &object) != kResultOk || !object)
    return nullptr;
  auto* mainFactory = static_cast<kvara::IMainFactory*>(object);
  // The record is used after its main factory has been released, so callers count on the module to
  // keep the record alive for as long as it is loaded.
  const kvara::FactoryRecord* record = mainFactory->getFactory();
  mainFactory->release();
  return record;
}

TEST(BrakkorModule, TheEffectThenTheDocumentFactory)
{
  IPluginFactory* factory = TheModule().Factory();
  ASSERT_NE(factory, nullptr);
  // A second request must return the same object, because the helpers here ask for the factory
  // anew on each use.
  EXPECT_EQ(TheModule().Factory(), factory);
  ASSERT_EQ(factory->countClasses(), 2);

  void* object = nullptr;
  // Each successful query adds a reference; both are given back after the loop. The variable is
  // reused, so each result is cast to its own pointer before the next query.
  ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, &object), kResultOk);
  auto* factory2 = static_cast<IPluginFactory2*>(object);
  struct Expected {
    const char* category;
    uint32 flags;
    const char* subCategories;
  };
  const Expected expected[] = {{"Audio Module Class", 2, "Fx|Dynamics"}, {"ARA Main Factory Class", 0, ""}};
  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid, &object), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(object);
  for (int32 i = 0; i < 2; ++i) {
    PClassInfo2 info{};
    ASSERT_EQ(factory2->getClassInfo2(i, &info), kResultOk);
    // The three kinds of class information agree.
    PClassInfo plain{};
    PClassInfoW wide{};
    ASSERT_EQ(factory->getClassInfo(i, &plain), kResultOk);
    ASSERT_EQ(factory3->getClassInfoUnicode(i, &wide), kResultOk);
    EXPECT_EQ(std::memcmp(plain.cid, info.cid, 16), 0);
    EXPECT_EQ(std::memcmp(wide.cid, info.cid, 16), 0);
    EXPECT_STREQ(plain.category, info.category);
    EXPECT_STREQ(wide.category, info.category);
    EXPECT_EQ(wide.classFlags, info.classFlags);
    // Only the first wide character is compared; the full name is checked on the narrow record.
    EXPECT_EQ(wide.name[0], u'K');
    EXPECT_STREQ(info.category, expected[i].category);
    EXPECT_STREQ(info.name, "KV Brakkor");
    EXPECT_EQ(info.classFlags, expected[i].flags);
    EXPECT_STREQ(info.subCategories, expected[i].subCategories);
    EXPECT_STREQ(info.version, "1.0.2");
    EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
  }
  // Index 2 is one past the last class and must be refused.
  PClassInfo2 none{};
  EXPECT_NE(factory2->getClassInfo2(2, &none), kResultOk);
  factory2->release();
  factory3->release();
  // Sixteen characters fill the id exactly, with no terminator.
  const TUID unknownCid = {'n', 'o', ' ', 's', 'u', 'c', 'h', ' ', 'c', 'l', 'a', 's', 's', ' ', 'i', 'd'};
  // Starts as a non-null pointer, so the null check below proves that the failed call cleared it.
  object = &object;
  EXPECT_NE(factory->createInstance(unknownCid, FUnknown::iid, &object), kResultOk);
  EXPECT_EQ(object, nullptr);

  const kvara::FactoryRecord* record = DocumentFactory();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->lowestSupportedApiGeneration, 3);
  EXPECT_EQ(record->highestSupportedApiGeneration, 5);
  EXPECT_STREQ(record->plugInName, "KV Brakkor");
  EXPECT_STREQ(record->manufacturerName, "Kelvara Audio");
  EXPECT_STREQ(record->version, "1.0.2");

  // The factory object answers its own interfaces only.
  TUID cid;
  TheModule().ClassId(1, cid);
  ASSERT_EQ(factory->createInstance(cid, FUnknown::iid, &object), kResultOk);
  auto* unknown = static_cast<FUnknown*>(object);
  // Non-null for the same reason: a refused query has to clear the output pointer as well as
  // return kNoInterface.
  void* other = &object;
  EXPECT_EQ(unknown->queryInterface(Vst::IComponent::iid, &other), kNoInterface);
  EXPECT_EQ(other, nullptr);
  // Zero means the test held the last reference, so the refused query did not leave one behind.
  EXPECT_EQ(unknown->release(), 0u);
}

// One effect instance driven as a host drives it: stereo, 512-frame blocks at 48 kHz.
class Instance {
public:
  // Follows the VST3 call order: initialise, set the buses and the processing setup while
  // inactive, then activate, then start processing. The instance ends up holding two references,
  // one for each interface.
  Instance()
  {
    TUID cid;
    TheModule().ClassId(0, cid);
    void* object = nullptr;
    TheModule().Factory()->createInstance(cid, Vst::IComponent::iid, &object);
    component = static_cast<Vst::IComponent*>(object);
    component->initialize(nullptr);
    component->queryInterface(Vst::IAudioProcessor::iid, &object);
    processor = static_cast<Vst::IAudioProcessor*>(object);
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    processor->setBusArrangements(&stereo, 1, &stereo, 1);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, 48000.0};
    processor->setupProcessing(setup);
    component->setActive(true);
    processor->setProcessing(true);
  }
  ~Instance()
  {
    // Undoes the constructor in reverse. The processor's reference goes first, and terminate comes
    // before the component's last release here.
    processor->setProcessing(false);
    component->setActive(false);
    processor->release();
    component->terminate();
    component->release();
  }

  template <class I>
  I* Query(const TUID iid)
  {
    // On success the caller owns a reference and has to release it; an unsupported interface gives
    // null.
    void* object = nullptr;
    if (component->queryInterface(iid, &object) != kResultOk) return nullptr;
    return static_cast<I*>(object);
  }

  const kvara::PlugInInstance* Bind(kvara::DocumentController& doc, uint32_t roles)
  {
    // Offers all three roles as known to the host and assigns only those in `roles`, so the
    // plug-in can tell a role it was not given from one the host has never heard of. Returns null
    // when the entry point is missing or the binding is refused. The entry point is released at
    // once; the bound instance is used without it.
    auto* entry = Query<kvara::IPlugInEntryPoint2>(kvara::IPlugInEntryPoint2_iid);
    if (!entry) return nullptr;
    const uint32_t known = kvara::kPlaybackRendererRole | kvara::kEditorRendererRole | kvara::kEditorViewRole;
    const kvara::PlugInInstance* bound = entry->bindToDocumentControllerWithRoles(&doc, known, roles);
    entry->release();
    return bound;
  }

  uint32 Latency() { return processor->getLatencySamples(); }

  // One block from timeline position `position`, silence in.
  std::vector<std::vector<float>> Block(int64_t position)
  {
    // The input is silent, so any sound must come from the document's regions. The output starts
    // at 9.0, which makes samples the plug-in failed to write stand out from real silence.
    std::vector<std::vector<float>> in(2, std::vector<float>(kBlock, 0.0f)), out(2, std::vector<float>(kBlock, 9.0f));
    float* ins[] = {in[0].data(), in[1].data()};
    float* outs[] = {out[0].data(), out[1].data()};
    Vst::AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = outBus.numChannels = 2;
    inBus.channelBuffers32 = ins;
    outBus.channelBuffers32 = outs;
    Vst::ProcessContext context{};
    // Marked as playing, with the block's start given in project samples, since the position is
    // the only thing that tells the renderer which part of a region to play.
    context.state = Vst::ProcessContext::kPlaying;
    context.sampleRate = 48000.0;
    context.projectTimeSamples = position;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = kBlock;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.processContext = &context;
    EXPECT_EQ(processor->process(data), kResultOk);
    return out;
  }

private:
  Vst::IComponent* component = nullptr;
  Vst::IAudioProcessor* processor = nullptr;
};

std::vector<HostTrack> GeneratedKit()
{
  // The tracks have known relations that the phase test relies on: the second kick is the first
  // one 2 samples late at 0.6, and the second snare is the first one 10 samples late at -0.8, so
  // inverted. The overhead mixes both drums without delay.
  const std::vector<float> kick = test::NoiseHits(kLength, 12000, 3);
  const std::vector<float> snare = test::NoiseHits(kLength, 10000, 4);
  std::vector<float> overhead(static_cast<size_t>(kLength));
  for (size_t i = 0; i < overhead.size(); ++i) overhead[i] = 0.3f * kick[i] + 0.4f * snare[i];
  return {
      {"Kick In", "", "kick-in", 48000.0, {kick}},
      {"Kick Out", "", "kick-out", 48000.0, {test::Delayed(kick, 2, 0.6f)}},
      {"Snare Top", "", "snare-top", 48000.0, {snare}},
      {"Snare Bottom", "", "snare-bottom", 48000.0, {test::Delayed(snare, 10, -0.8f)}},
      {"OH L", "", "oh-l", 48000.0, {overhead}},
  };
}

// The test reads the module's document objects and calls their edit and wait operations directly, as the editor in
// the module would: the same engine sources are linked into the test.
class BoundDocument : public ::testing::Test {
protected:
  void SetUp() override
  {
    record = DocumentFactory();
    // A fatal failure here keeps the test body from running, so the tests can use the host without
    // checking it.
    ASSERT_NE(record, nullptr);
    host = std::make_unique<DocumentHost>(*record);
    auto tracks = GeneratedKit();
    host->AddTracks(tracks);
  }
  // Unchecked casts: the objects were made inside the module, so the class layout compiled into
  // this test has to match the module's.
  BrakkorDocumentController& Doc() { return static_cast<BrakkorDocumentController&>(host->Controller()); }
  BrakkorAudioSource& Track(size_t i) { return *static_cast<BrakkorAudioSource*>(host->Track(i).source); }

  // What the renderer should play of track t at timeline position p: its samples times its group's gain.
  float Levelled(size_t t, int64_t p)
  {
    // Takes the corrected samples once the track uses them, otherwise the originals. The position
    // indexes the samples directly, so it holds for regions that start at zero on the timeline and
    // in the source, and `p` must lie within the track.
    BrakkorAudioSource& track = Track(t);
    const std::vector<float>& audio = track.useCorrected ? track.correctedSamples : track.samples;
    return track.group.load()->envelope->ValueAt(p) * audio[size_t(p)];
  }

  const kvara::FactoryRecord* record = nullptr;
  std::unique_ptr<DocumentHost> host;
};

TEST_F(BoundDocument, LevelsSolosBypassesMeasuresAndRestores)
{
  // The kicks share group 1, the snares group 2, and the overhead is alone in group 8.
  const int32_t groups[] = {1, 1, 2, 2, 8};
  for (size_t t = 0; t < 5; ++t) EXPECT_EQ(Track(t).group.load()->id, groups[t]) << t;
  // The group states and envelopes are read only after this wait, since the analyses may still be
  // running before it.
  Doc().WaitForAnalyses();
  for (size_t t = 0; t < 5; ++t) EXPECT_EQ(Track(t).group.load()->state, 2) << t;
  // Edits a copy and hands it to the controller, so the change goes through the document's own
  // edit path. Full levelling makes the gain differ clearly from 1.
  GroupLevelSettings level = Track(2).group.load()->level;
  level.levelling = 1.0f;
  Doc().SetGroupLevelSettings(Track(2).group.load(), level);

  Instance snare, editorOnly;
  // 1248 samples are 26 ms at 48 kHz, the latency as an insert. Once bound, the instance reports
  // 0, whether it renders or only serves the editor.
  EXPECT_EQ(snare.Latency(), 1248u);
  const kvara::PlugInInstance* bound = snare.Bind(Doc(), kvara::kPlaybackRendererRole | kvara::kEditorViewRole);
  ASSERT_NE(bound, nullptr);
  ASSERT_NE(bound->playbackRenderer, nullptr);
  EXPECT_EQ(snare.Latency(), 0u);
  EXPECT_EQ(snare.Bind(Doc(), kvara::kPlaybackRendererRole), nullptr);  // once only
  ASSERT_NE(editorOnly.Bind(Doc(), kvara::kEditorViewRole), nullptr);
  EXPECT_EQ(editorOnly.Latency(), 0u);
  // The renderer gets only the first snare's region, so its output can be compared with that one
  // track.
  ASSERT_TRUE(Doc().AddPlaybackRegionToRenderer(bound->playbackRenderer, host->Track(2).region));

  // The block covers 4900 to 5411, so the hit falls at index 100, with some of the signal before
  // it in view.
  const int64_t at = 5000 - 100;  // a snare hit starts at 5000
  auto out = snare.Block(at);
  bool levelled = false;
  for (int k = 0; k < kBlock; ++k) {
    const float expected = Levelled(2, at + k);
    ASSERT_NEAR(out[0][size_t(k)], expected, 1e-6) << k;
    ASSERT_NEAR(out[1][size_t(k)], expected, 1e-6) << k;
    // Guards the comparison itself: with a gain of 1 throughout, unlevelled playback would match
    // too. At least one sample must differ from the source by more than 0.001.
    levelled = levelled || std::fabs(expected - Track(2).samples[size_t(at + k)]) > 1e-3f;
  }
  EXPECT_TRUE(levelled);

  // Soloing the kick group must silence the snare completely, hence the comparison with exact
  // zeros. The second toggle lifts the solo again.
  Doc().ToggleSolo(Track(0).group.load());
  EXPECT_EQ(snare.Block(at)[0], std::vector<float>(kBlock, 0.0f));
  Doc().ToggleSolo(Track(0).group.load());
  Doc().SetBypassAll(true);
  out = snare.Block(at);
  // Exact equality, not a tolerance: bypass must return the source samples unchanged, without even
  // a gain of nearly 1.
  for (int k = 0; k < kBlock; ++k) ASSERT_EQ(out[0][size_t(k)], Track(2).samples[size_t(at + k)]) << k;
  Doc().SetBypassAll(false);

  Doc().StartPhaseMeasurement();
  Doc().WaitForPhaseMeasurement();
  EXPECT_EQ(Doc().phaseState, 2);
  // The second snare was generated 10 samples late and inverted, so it should be advanced by about
  // 10, within half a sample, with its polarity flipped. The first snare keeps its polarity.
  EXPECT_NEAR(Track(3).phase.advanceSamples, 10.0f, 0.5f);
  EXPECT_TRUE(Track(3).phase.invertPolarity);
  EXPECT_FALSE(Track(2).phase.invertPolarity);
  EXPECT_TRUE(Track(3).useCorrected);
  // Waits again because the measurement changed which samples a track uses, and the archive should
  // hold a settled document.
  Doc().WaitForAnalyses();
  Doc().NotifyModelUpdates();

  // Stored and restored into a fresh document of the same tracks.
  MemoryArchive archive;
  ASSERT_TRUE(host->Store(archive));
  DocumentHost fresh(*record);
  auto tracks = GeneratedKit();
  // The kit is generated again with the same track ids, which gives the restored data matching
  // tracks to attach to.
  fresh.AddTracks(tracks);
  ASSERT_TRUE(fresh.Restore(archive));
  auto& restored = static_cast<BrakkorDocumentController&>(fresh.Controller());
  // Groups and their state are compared only once the fresh document's own analyses have finished.
  restored.WaitForAnalyses();
  EXPECT_EQ(restored.phaseState, 2);
  for (size_t t = 0; t < 5; ++t) {
    auto& before = Track(t);
    auto& after = *static_cast<BrakkorAudioSource*>(fresh.Track(t).source);
    EXPECT_EQ(after.group.load()->id, groups[t]) << t;
    EXPECT_TRUE(after.phase.SameCorrection(before.phase)) << t;
    EXPECT_EQ(after.useCorrected, before.useCorrected) << t;
  }
  DrumGroup* snareGroup = static_cast<BrakkorAudioSource*>(fresh.Track(2).source)->group.load();
  // The one setting changed by hand shows that stored values came back, not defaults.
  EXPECT_EQ(snareGroup->level.levelling, 1.0f);
  EXPECT_EQ(snareGroup->state, 2);
}

}  // namespace
}  // namespace brakkor
