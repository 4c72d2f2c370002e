// Every VST3 product of the tree, driven as a validating host does: a component state set on the component and
// handed to the controller must leave the controller reading back what was saved, the bypass switch included.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Vst3TestHost.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using kvtest::ParamChanges;

// Serves both as the block size announced in setupProcessing and as the length of each block
// processed, so the two stay equal.
constexpr int kBlock = 64;

// The build passes the bundle paths as one string separated by '|'. Empty pieces are dropped, so
// "a||b" gives two bundles and a trailing '|' adds none.
std::vector<std::string> Bundles()
{
  std::vector<std::string> bundles;
  std::stringstream list(KV_VST3_PRODUCT_BUNDLES);
  std::string bundle;
  while (std::getline(list, bundle, '|'))
    if (!bundle.empty()) bundles.push_back(bundle);
  return bundles;
}

// Turns "/x/Foo.vst3" into "/x/Foo.vst3/Contents/x86_64-linux/Foo.so". The path must not end in a
// slash, or the stem would be empty.
std::string SharedObject(const std::string& bundle)
{
  const std::filesystem::path path(bundle);
  return (path / "Contents" / "x86_64-linux" / path.stem()).string() + ".so";
}

// One instance with its controller (the same object, or a second one connected to it), processing.
class Instance {
public:
  // Failures do not throw: the constructor returns early or leaves ready false, so a caller must
  // check ready before using the instance.
  Instance(IPluginFactory* factory, FUnknown* context, IComponentHandler* handler)
  {
    // Takes the first audio effect class that can be created; other classes in the factory, such
    // as a separate controller, are passed over.
    for (int32 i = 0; i < factory->countClasses() && !component; ++i) {
      PClassInfo info{};
      if (factory->getClassInfo(i, &info) != kResultOk || std::string(info.category) != kVstAudioEffectClass)
        continue;
      FUnknown* raw = nullptr;
      // createInstance hands over a reference that already counts, so owned() adopts it without
      // adding another.
      if (factory->createInstance(info.cid, IComponent::iid, reinterpret_cast<void**>(&raw)) == kResultOk)
        component = owned(static_cast<IComponent*>(raw));
    }
    if (!component || component->initialize(context) != kResultOk) return;
    processor = FUnknownPtr<IAudioProcessor>(component);
    // Succeeds when component and controller are one object; otherwise the component names its
    // controller's class and the factory makes it.
    controller = FUnknownPtr<IEditController>(component);
    if (!controller) {
      TUID cid = {};
      FUnknown* raw = nullptr;
      if (component->getControllerClassId(cid) != kResultOk ||
          factory->createInstance(cid, IEditController::iid, reinterpret_cast<void**>(&raw)) != kResultOk)
        return;
      controller = owned(static_cast<IEditController*>(raw));
      // Set only for a second object that was initialised, so the destructor terminates that one
      // itself and does not terminate a combined object twice.
      separate = controller->initialize(context) == kResultOk;
      componentPoint = FUnknownPtr<IConnectionPoint>(component);
      controllerPoint = FUnknownPtr<IConnectionPoint>(controller);
      if (componentPoint && controllerPoint) {
        // Both directions are needed, because each side sends messages only to the peer it was
        // given.
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
      }
    }
    controller->setComponentHandler(handler);
    // A missing bus leaves its channel count at 0, which Process later turns into no bus at all.
    BusInfo bus{};
    if (component->getBusInfo(kAudio, kInput, 0, bus) == kResultOk) inputs = bus.channelCount;
    if (component->getBusInfo(kAudio, kOutput, 0, bus) == kResultOk) outputs = bus.channelCount;
    component->activateBus(kAudio, kInput, 0, true);
    component->activateBus(kAudio, kOutput, 0, true);
    ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
    // The order is part of the VST3 protocol: set up while inactive, then activate, then start
    // processing. The && chain stops at the first step that fails.
    ready = processor && processor->setupProcessing(setup) == kResultOk && component->setActive(true) == kResultOk;
    if (ready) processor->setProcessing(true);
  }
  // Undoes the constructor in reverse: processing stops before deactivation, and the connection
  // and handler go before either object is terminated.
  ~Instance()
  {
    if (!component) return;
    if (ready) {
      processor->setProcessing(false);
      component->setActive(false);
    }
    if (componentPoint && controllerPoint) {
      componentPoint->disconnect(controllerPoint);
      controllerPoint->disconnect(componentPoint);
    }
    if (controller) controller->setComponentHandler(nullptr);
    if (separate) controller->terminate();
    // Drops the controller reference before the component is terminated.
    controller = nullptr;
    component->terminate();
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // One block of silence carrying the changes.
  tresult Process(IParameterChanges* changes)
  {
    // The buffers are locals, so the pointers in ProcessData hold only for this call. Each vector
    // has its final size before its data pointer is taken.
    std::vector<std::vector<float>> in(size_t(inputs), std::vector<float>(size_t(kBlock), 0.0f));
    std::vector<std::vector<float>> out(size_t(outputs), std::vector<float>(size_t(kBlock), 0.0f));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& c : in) inPtrs.push_back(c.data());
    for (auto& c : out) outPtrs.push_back(c.data());
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = inputs;
    inBus.channelBuffers32 = inPtrs.data();
    outBus.numChannels = outputs;
    outBus.channelBuffers32 = outPtrs.data();
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = kBlock;
    // A side without channels is passed as zero buses and a null pointer rather than as a bus with
    // zero channels.
    data.numInputs = inputs > 0 ? 1 : 0;
    data.numOutputs = outputs > 0 ? 1 : 0;
    data.inputs = inputs > 0 ? &inBus : nullptr;
    data.outputs = outputs > 0 ? &outBus : nullptr;
    data.inputParameterChanges = changes;
    return processor->process(data);
  }

  // Returns the raw bytes of either state. An empty result for the controller means it keeps none,
  // and Load then skips its setState.
  std::vector<uint8_t> Save(bool ofController)
  {
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    // A controller that keeps nothing of its own may say so (kNotImplemented), as the SDK's default one does.
    const tresult result = ofController ? controller->getState(stream) : component->getState(stream);
    EXPECT_TRUE(result == kResultOk || (ofController && result == kNotImplemented)) << result;
    return std::vector<uint8_t>(stream->getData(), stream->getData() + stream->getSize());
  }

  // What a host does on loading: the component's state to the component and to the controller, then the
  // controller's own.
  void Load(const std::vector<uint8_t>& componentState, const std::vector<uint8_t>& controllerState)
  {
    // Each call gets a stream of its own, because the first reader leaves its stream's position
    // behind the bytes it read.
    EXPECT_EQ(component->setState(Stream(componentState)), kResultOk);
    const tresult taken = controller->setComponentState(Stream(componentState));
    EXPECT_TRUE(taken == kResultOk || taken == kNotImplemented) << taken;
    if (!controllerState.empty()) {
      EXPECT_EQ(controller->setState(Stream(controllerState)), kResultOk);
    }
  }

  static IPtr<MemoryStream> Stream(const std::vector<uint8_t>& bytes)
  {
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    int32 written = 0;
    stream->write(const_cast<uint8_t*>(bytes.data()), int32(bytes.size()), &written);
    // Writing leaves the position at the end, so without this seek the plug-in would read nothing.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
  }

  std::vector<ParameterInfo> Params()
  {
    std::vector<ParameterInfo> params;
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
      ParameterInfo info{};
      if (controller->getParameterInfo(i, info) == kResultOk) params.push_back(info);
    }
    return params;
  }

  IPtr<IComponent> component;
  IPtr<IAudioProcessor> processor;
  IPtr<IEditController> controller;
  IPtr<IConnectionPoint> componentPoint, controllerPoint;
  bool separate = false;
  bool ready = false;
  int32 inputs = 0, outputs = 0;
};

// A value away from the default, on a step where the parameter has steps.
ParamValue Moved(const ParameterInfo& info)
{
  // A default of 0 moves to 0.75 and a default of 1 to 0.25.
  const double value = info.defaultNormalizedValue < 0.5 ? 0.75 : 0.25;
  // Rounds to the nearest step, so that a stepped parameter can return the same value: with
  // stepCount 3, 0.75 becomes 2.25, then 2/3. A stepCount of 0 marks a continuous parameter and
  // must not reach the division.
  return info.stepCount > 0 ? std::round(value * info.stepCount) / info.stepCount : value;
}

std::string Title(const ParameterInfo& info)
{
  std::string title;
  // Titles are UTF-16 and serve only for failure messages, so each unit beyond ASCII becomes one
  // '?'.
  for (const char16* c = info.title; *c; ++c) title += *c < 128 ? char(*c) : '?';
  return title;
}

// Runs each test once per bundle, with the module loaded afresh and one instance already
// processing.
class Vst3Products : public ::testing::TestWithParam<std::string> {
protected:
  void SetUp() override
  {
    ASSERT_NE(module.Factory(), nullptr) << module.Error();
    // HostContext inherits FUnknown through two interfaces, so the cast has to choose one of them.
    a = std::make_unique<Instance>(module.Factory(), static_cast<IHostApplication*>(&host), &handler);
    ASSERT_TRUE(a->ready) << "the first instance did not start";
  }
  // The instance must go while the module's code is still loaded and the handler and host it
  // refers to still exist; the members' order keeps to the same rule.
  void TearDown() override { a.reset(); }

  kvtest::ComponentHandler handler;
  kvtest::HostContext host{true};  // a run loop whose timers never fire: no idle tick between the calls
  kvtest::Module module{SharedObject(GetParam())};
  std::unique_ptr<Instance> a;
};

TEST_P(Vst3Products, BypassPersistsThroughTheComponentState)
{
  ParamID bypass = kNoParamId;
  for (const ParameterInfo& info : a->Params())
    if (info.flags & ParameterInfo::kIsBypass) bypass = info.id;
  if (bypass == kNoParamId) GTEST_SKIP() << "no bypass parameter";

  // Both positions are tried, so a state that always restores one fixed value fails in one of the
  // rounds.
  for (const ParamValue on : {1.0, 0.0}) {
    ParamChanges set;
    set.Add(bypass, {{0, on}});
    ASSERT_EQ(a->Process(&set), kResultOk);
    const std::vector<uint8_t> state = a->Save(false), controllerState = a->Save(true);
    ParamChanges flip;
    flip.Add(bypass, {{0, 1.0 - on}});
    ASSERT_EQ(a->Process(&flip), kResultOk);
    // The controller is moved to the opposite value as well; otherwise it could pass by still
    // holding the old one without reading the state.
    a->controller->setParamNormalized(bypass, 1.0 - on);
    a->Load(state, controllerState);
    EXPECT_DOUBLE_EQ(a->controller->getParamNormalized(bypass), on) << "the bypass is not in sync in the controller";
  }
}

TEST_P(Vst3Products, EveryParameterReadsBackAfterTheComponentState)
{
  // All writable parameters move in one block, each by a single point at sample offset 0.
  ParamChanges moves;
  const std::vector<ParameterInfo> params = a->Params();
  for (const ParameterInfo& info : params)
    if (!(info.flags & ParameterInfo::kIsReadOnly)) moves.Add(info.id, {{0, Moved(info)}});
  ASSERT_EQ(a->Process(&moves), kResultOk);
  // A host shows its controller the values it sent to the processor (a separate controller hears of them no other way).
  for (const ParameterInfo& info : params)
    if (!(info.flags & ParameterInfo::kIsReadOnly)) a->controller->setParamNormalized(info.id, Moved(info));
  // The expected values are what the controller reports, not what was sent, as a parameter may
  // round its input.
  std::vector<ParamValue> saved;
  for (const ParameterInfo& info : params) saved.push_back(a->controller->getParamNormalized(info.id));
  const std::vector<uint8_t> state = a->Save(false), controllerState = a->Save(true);

  // A fresh instance has seen none of the moves, so matching values have to come from the loaded
  // states.
  Instance b(module.Factory(), static_cast<IHostApplication*>(&host), &handler);
  ASSERT_TRUE(b.ready);
  b.Load(state, controllerState);
  // Read-only parameters are compared too. The tolerance allows for rounding between normalised
  // and plain values.
  for (size_t i = 0; i < params.size(); ++i)
    EXPECT_NEAR(b.controller->getParamNormalized(params[i].id), saved[i], 1e-6) << Title(params[i]);
}

// Test names may hold only letters, digits and underscores, so "Kit Test Gain.vst3" becomes
// "Kit_Test_Gain". The results must stay distinct, since gtest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Tree, Vst3Products, ::testing::ValuesIn(Bundles()), [](const auto& info) {
  std::string name = std::filesystem::path(info.param).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
