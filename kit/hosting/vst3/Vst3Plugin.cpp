/*
 * Runs one VST3 plug-in instance: creates it, opens its editor, renders blocks, and saves and
 * loads its state. Create builds the component, processor and controller, then reads buses and
 * parameters; Shutdown takes them down. DoActivate sizes the queues and buffers that Process
 * reuses for each block. Changes reach the processor as points in mInChanges, and what the
 * controller has to learn waits in mControllerPending until SendPendingToController passes it on.
 * Edits made in the controller travel the other way through mEditsForProcessor, and restart
 * requests gather as flags in mPendingRestart until HandleRequests acts on them.
 */
#include "Vst3Plugin.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>

#include "HostError.h"
#include "kit/core/Utf16.h"
#include "kit/vst3/Vst3Speakers.h"

namespace kvhost::vst3 {
namespace {

constexpr int kMaxEvents = 1024;
constexpr int kMaxOutputPoints = 64;

std::string Text128(const String128 text) { return iplug::Utf16FieldToUtf8(text, 128); }

// Collects what the callback writes in a fresh stream and returns a copy of the bytes.
// kNotImplemented counts as having no state to give, so the result may be empty; other failures
// throw.
std::vector<uint8_t> ReadState(const std::function<tresult(IBStream*)>& getState)
{
  auto stream = MakeCom<MemoryStream>();
  const tresult result = getState(stream.get());
  if (result != kResultOk && result != kNotImplemented) throw HostError("the plug-in could not save its state");
  return stream->Bytes();
}

}  // namespace

Vst3Plugin::Vst3Plugin(std::shared_ptr<Vst3Module> module, const Vst3Module::AudioClass& audioClass)
    : HostedPlugin(audioClass.info), mModule(std::move(module))
{
  try {
    Create(audioClass);
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the partly built plug-in is
    // taken down here; Shutdown copes with null pointers for the steps not reached.
    Shutdown();
    throw;
  }
}

Vst3Plugin::~Vst3Plugin()
{
  // The order matters: the view comes from the controller and DoDeactivate calls mComponent, and
  // Shutdown lets go of both.
  CloseEditor();
  Deactivate();
  Shutdown();
}

void Vst3Plugin::Create(const Vst3Module::AudioClass& audioClass)
{
  const std::string& name = Info().name;
  mContext = MakeCom<HostApplication>(static_cast<HostSide*>(this));
  mHandler = MakeCom<ComponentHandler>(static_cast<HostSide*>(this));
  FUnknown* context = static_cast<IHostApplication*>(mContext.get());

  void* object = nullptr;
  if (mModule->Factory()->createInstance(audioClass.cid, IComponent_iid, &object) != kResultOk || !object)
    throw HostError(name + ": the factory could not create the component");
  mComponent = owned(static_cast<IComponent*>(object));
  if (mComponent->initialize(context) != kResultOk) {
    // Cleared so that Shutdown does not call terminate on a component that never initialised.
    mComponent = nullptr;
    throw HostError(name + ": the component failed to initialise");
  }
  mProcessor = Query<IAudioProcessor>(mComponent.get(), IAudioProcessor_iid);
  if (!mProcessor) throw HostError(name + ": the component has no audio processor");

  // One object may answer for both interfaces. It is then neither initialised nor terminated a
  // second time as a controller, nor connected to itself; mSeparateController marks the other
  // case.
  mController = Query<IEditController>(mComponent.get(), IEditController_iid);
  if (!mController) {
    TUID controllerCid{};
    if (mComponent->getControllerClassId(controllerCid) == kResultOk) {
      object = nullptr;
      if (mModule->Factory()->createInstance(controllerCid, IEditController_iid, &object) == kResultOk && object) {
        mController = owned(static_cast<IEditController*>(object));
        mSeparateController = true;
        if (mController->initialize(context) != kResultOk) {
          mController = nullptr;
          mSeparateController = false;
        }
      }
    }
  }
  if (!mController) throw HostError(name + ": no edit controller");
  if (mSeparateController) {
    mComponentPoint = Query<IConnectionPoint>(mComponent.get(), IConnectionPoint_iid);
    mControllerPoint = Query<IConnectionPoint>(mController.get(), IConnectionPoint_iid);
    // Messages between the two halves need both ends, so with just one connection point neither is
    // connected.
    if (mComponentPoint && mControllerPoint) {
      mComponentPoint->connect(mControllerPoint.get());
      mControllerPoint->connect(mComponentPoint.get());
    }
  }
  mController->setComponentHandler(mHandler.get());
  SyncControllerFromComponent();
  SetUpBuses();

  for (int32 i = 0; i < mController->getParameterCount(); ++i) {
    ParameterInfo info{};
    if (mController->getParameterInfo(i, info) != kResultOk) continue;
    // The number stored is the position in mParamIds, which is also the slot in
    // mControllerPending.
    mParamIndex[info.id] = int(mParamIds.size());
    mParamIds.push_back(info.id);
  }
}

// Returns an empty string on success and a readable message otherwise; width and height are set
// only on success.
std::string Vst3Plugin::DoOpenEditor(unsigned long x11Window, double hostScale, int& width, int& height)
{
  CloseEditor();
  IPlugView* view = mController->createView(ViewType::kEditor);
  if (!view) return Info().name + " has no editor";
  mView = owned(view);
  if (mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
    mView = nullptr;
    return Info().name + ": the editor cannot embed into an X11 window";
  }
  mFrame = MakeCom<PlugFrame>(static_cast<HostSide*>(this), mContext.get());
  // Set before attaching, since a view may ask for a resize while it is being attached.
  mView->setFrame(mFrame.get());
  if (mView->attached(reinterpret_cast<void*>(uintptr_t(x11Window)), kPlatformTypeX11EmbedWindowID) != kResultOk) {
    // The view was never attached, so it is dropped without a call to removed.
    mView->setFrame(nullptr);
    mView = nullptr;
    return Info().name + ": the editor refused the window";
  }
  // Once attached, as the interface asks; the view answers with resizeView. One without it is shown as it is.
  if (hostScale > 0.0) {
    if (auto scaling = Query<IPlugViewContentScaleSupport>(mView.get(), IPlugViewContentScaleSupport_iid))
      scaling->setContentScaleFactor(IPlugViewContentScaleSupport::ScaleFactor(hostScale));
  }
  ViewRect rect;
  if (mView->getSize(&rect) != kResultOk || rect.getWidth() < 1 || rect.getHeight() < 1 || rect.getWidth() > 16384 ||
      rect.getHeight() > 16384) {
    // By now the view is attached, so it goes through CloseEditor, which calls removed, instead of
    // just being dropped.
    CloseEditor();
    return Info().name + ": the editor reports no usable size";
  }
  width = rect.getWidth();
  height = rect.getHeight();
  return {};
}

bool Vst3Plugin::HasEditor()
{
  if (mView) return true;
  if (!mController) return false;
  // Asks a temporary view, which is never attached and must be released here because no smart
  // pointer holds it.
  IPlugView* view = mController->createView(ViewType::kEditor);
  if (!view) return false;
  const bool embeds = view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue;
  view->release();
  return embeds;
}

void Vst3Plugin::CloseEditor()
{
  if (!mView) return;
  // removed is called while the frame is still set, and mFrame is dropped only after the view that
  // points to it.
  mView->removed();
  mView->setFrame(nullptr);
  mView = nullptr;
  mFrame = nullptr;
  mEditorResize = {0, 0};
}

// Takes down what Create built, testing each pointer so that steps never reached are passed over.
// The component must already be inactive, because DoDeactivate can no longer reach it afterwards.
void Vst3Plugin::Shutdown()
{
  if (mComponentPoint && mControllerPoint) {
    mComponentPoint->disconnect(mControllerPoint.get());
    mControllerPoint->disconnect(mComponentPoint.get());
  }
  mComponentPoint = nullptr;
  mControllerPoint = nullptr;
  if (mController) mController->setComponentHandler(nullptr);
  // A controller that is the component itself is terminated once, through mComponent below.
  if (mSeparateController && mController) mController->terminate();
  mController = nullptr;
  mProcessor = nullptr;
  if (mComponent) mComponent->terminate();
  mComponent = nullptr;
  if (mContext) mContext->Clear();  // whatever the plug-in left registered
}

void Vst3Plugin::SyncControllerFromComponent()
{
  std::vector<uint8_t> bytes = ReadState([&](IBStream* s) { return mComponent->getState(s); });
  // A new stream starts at position 0, while the one just written to stands at its end.
  auto stream = MakeCom<MemoryStream>(std::move(bytes));
  mController->setComponentState(stream.get());
}

void Vst3Plugin::SetUpBuses()
{
  // Main buses keep their default arrangement and are switched on; auxiliary ones stay as the plug-in has them.
  mInBusChannels.clear();
  mOutBusChannels.clear();
  std::vector<SpeakerArrangement> inArr, outArr;
  for (BusDirection dir : {kInput, kOutput}) {
    auto& channels = dir == kInput ? mInBusChannels : mOutBusChannels;
    auto& arrangements = dir == kInput ? inArr : outArr;
    const int32 count = mComponent->getBusCount(kAudio, dir);
    for (int32 i = 0; i < count; ++i) {
      BusInfo info{};
      mComponent->getBusInfo(kAudio, dir, i, info);
      SpeakerArrangement arr = 0;
      mProcessor->getBusArrangement(dir, i, arr);
      arrangements.push_back(arr);
      // One entry per bus, so an index into these lists is the bus index; a negative channel count
      // is taken as 0.
      channels.push_back(std::max<int32>(info.channelCount, 0));
      if (i == 0) mComponent->activateBus(kAudio, dir, 0, true);
    }
  }
  if (!inArr.empty() || !outArr.empty())
    mProcessor->setBusArrangements(inArr.data(), int32(inArr.size()), outArr.data(), int32(outArr.size()));
  mInChannels = mInBusChannels.empty() ? 0 : mInBusChannels[0];
  mOutChannels = mOutBusChannels.empty() ? 0 : mOutBusChannels[0];
}

void Vst3Plugin::DoSelectChannels(int inputs, int outputs)
{
  // Every bus keeps its arrangement but the main ones.
  std::vector<SpeakerArrangement> inArr, outArr;
  for (BusDirection dir : {kInput, kOutput}) {
    auto& arrangements = dir == kInput ? inArr : outArr;
    const int32 count = mComponent->getBusCount(kAudio, dir);
    for (int32 i = 0; i < count; ++i) {
      SpeakerArrangement arr = 0;
      mProcessor->getBusArrangement(dir, i, arr);
      arrangements.push_back(i == 0 ? iplug::vst3::ArrangementForChannels(dir == kInput ? inputs : outputs) : arr);
    }
  }
  const std::string refused =
      Info().name + " offers no " + std::to_string(inputs) + " in, " + std::to_string(outputs) + " out layout";
  // With no input bus, a request for 0 inputs passes and one for 2 is refused. Without this test
  // the 2 would get lost, as there is no entry to carry them.
  if ((inArr.empty() && inputs > 0) || (outArr.empty() && outputs > 0)) throw HostError(refused);
  if (mProcessor->setBusArrangements(inArr.data(), int32(inArr.size()), outArr.data(), int32(outArr.size())) !=
      kResultTrue) {
    SetUpBuses();  // the plug-in may have moved to arrangements of its own meanwhile
    throw HostError(refused);
  }
  SetUpBuses();
  // Acceptance alone is not enough: SetUpBuses has read the channel counts from the buses again,
  // and they must match the request.
  if (mInChannels != inputs || mOutChannels != outputs) throw HostError(refused);
}

std::vector<ParamInfo> Vst3Plugin::Params()
{
  std::vector<ParamInfo> params;
  for (size_t i = 0; i < mParamIds.size(); ++i) {
    ParameterInfo info{};
    if (mController->getParameterInfo(int32(i), info) != kResultOk) continue;
    ParamInfo p;
    p.index = int(i);
    p.id = info.id;
    p.name = Text128(info.title);
    p.unit = Text128(info.units);
    p.stepCount = info.stepCount;
    // Normalised 0 and 1 are the ends of the range. The controller turns them into plain units
    // itself, since its mapping need not be linear.
    p.minValue = mController->normalizedParamToPlain(info.id, 0.0);
    p.maxValue = mController->normalizedParamToPlain(info.id, 1.0);
    p.defaultValue = mController->normalizedParamToPlain(info.id, info.defaultNormalizedValue);
    const double normalized = mController->getParamNormalized(info.id);
    p.value = mController->normalizedParamToPlain(info.id, normalized);
    String128 display{};
    if (mController->getParamStringByValue(info.id, normalized, display) == kResultOk) p.display = Text128(display);
    params.push_back(p);
  }
  return params;
}

double Vst3Plugin::ToNative(const ParamChange& change)
{
  const ParamID id = mParamIds[size_t(change.index)];
  const double normalized = change.normalized ? change.value : mController->plainParamToNormalized(id, change.value);
  // The processor takes normalised values from 0 to 1, so a request for 1.2 becomes 1.
  return std::clamp(normalized, 0.0, 1.0);
}

void Vst3Plugin::DoSetTrackInfo()
{
  const std::string& name = TrackName();
  auto listener = Query<ChannelContext::IInfoListener>(mController.get(), ChannelContext::IInfoListener_iid);
  if (!listener) return;
  auto list = MakeCom<AttributeList>();
  const std::u16string text = iplug::Utf8ToUtf16(name);
  list->setString(ChannelContext::kChannelNameKey, reinterpret_cast<const TChar*>(text.c_str()));
  list->setInt(ChannelContext::kChannelNameLengthKey, int64(text.size()));
  // Fills the top byte, alpha, to make the colour opaque: 0x336699 becomes 0xFF336699. The
  // unsigned constant keeps the 64-bit value positive.
  if (const auto rgb = TrackColour()) list->setInt(ChannelContext::kChannelColorKey, int64(0xFF000000u | *rgb));
  listener->setChannelContextInfos(list.get());
}

void Vst3Plugin::DoActivate(const ProcessSetup& setup)
{
  const int32 sampleSize = setup.doublePrecision ? kSample64 : kSample32;
  if (setup.doublePrecision && mProcessor->canProcessSampleSize(kSample64) != kResultTrue)
    throw HostError(Info().name + " cannot process 64-bit samples");
  Vst::ProcessSetup vstSetup{kRealtime, sampleSize, setup.maxBlockSize, setup.sampleRate};
  if (mProcessor->setupProcessing(vstSetup) != kResultOk) throw HostError(Info().name + " refused the processing setup");

  const int params = std::max<int>(int(mParamIds.size()), 1);
  // One point per sample offset, up to 4096: a 512-sample block has 512 offsets, and a repeated
  // offset replaces its point, so such a queue never runs full.
  mInChanges = MakeCom<ParameterChanges>(params, std::min(setup.maxBlockSize, 4096));
  mOutChanges = MakeCom<ParameterChanges>(params, kMaxOutputPoints);
  mInEvents = MakeCom<EventList>(kMaxEvents);
  mOutEvents = MakeCom<EventList>(kMaxEvents);
  // NaN marks a parameter with nothing to pass on; it cannot be mistaken for a normalised value.
  mControllerPending.assign(mParamIds.size(), std::numeric_limits<double>::quiet_NaN());

  // Auxiliary buses read and write spare silent buffers.
  mSpare.clear();
  mSparePtrs.clear();
  mInBuses.assign(mInBusChannels.size(), AudioBusBuffers{});
  mOutBuses.assign(mOutBusChannels.size(), AudioBusBuffers{});
  size_t spareCount = 0;
  for (size_t i = 1; i < mInBusChannels.size(); ++i) spareCount += size_t(mInBusChannels[i]);
  for (size_t i = 1; i < mOutBusChannels.size(); ++i) spareCount += size_t(mOutBusChannels[i]);
  // Doubles serve both sample sizes: the 32-bit and 64-bit buffer pointers of a bus share one
  // union, and a zeroed buffer of doubles has room for as many floats.
  mSpare.assign(spareCount, std::vector<double>(size_t(setup.maxBlockSize), 0.0));
  for (auto& s : mSpare) mSparePtrs.push_back(s.data());
  size_t next = 0;
  for (auto* buses : {&mInBuses, &mOutBuses}) {
    const auto& counts = buses == &mInBuses ? mInBusChannels : mOutBusChannels;
    for (size_t i = 0; i < buses->size(); ++i) {
      (*buses)[i].numChannels = counts[i];
      if (i > 0) {
        (*buses)[i].channelBuffers64 = mSparePtrs.data() + next;
        // Input buses of 2 and 2 channels and output buses of 2 and 1 need 3 spare buffers: the
        // second input takes 0 and 1, the second output takes 2.
        next += size_t(counts[i]);
      }
    }
  }

  // Activation comes last, since the component must know the processing setup and the bus layout
  // beforehand.
  if (mComponent->setActive(true) != kResultOk) throw HostError(Info().name + " failed to activate");
}

void Vst3Plugin::DoDeactivate() { mComponent->setActive(false); }

// Hosts treat the answer as advisory (many plug-ins answer kNotImplemented), and so do we.
bool Vst3Plugin::StartProcessing()
{
  mProcessor->setProcessing(true);
  return true;
}

void Vst3Plugin::StopProcessing() { mProcessor->setProcessing(false); }

bool Vst3Plugin::Process(int frames, int64_t position, const TransportState& transport, float** in32, float** out32,
                         double** in64, double** out64)
{
  const bool wide = Setup().doublePrecision;
  if (!mInBuses.empty()) {
    if (wide)
      mInBuses[0].channelBuffers64 = in64;
    else
      mInBuses[0].channelBuffers32 = in32;
  }
  if (!mOutBuses.empty()) {
    if (wide)
      mOutBuses[0].channelBuffers64 = out64;
    else
      mOutBuses[0].channelBuffers32 = out32;
  }
  for (auto& spare : mSpare) std::fill(spare.begin(), spare.end(), 0.0);  // a plug-in may have written into them

  // The host's own musical position goes on as it came, with no steady count made up beside it.
  const bool hostBeats = std::isfinite(transport.beats);
  mTransport.state = (transport.playing ? uint32(ProcessContext::kPlaying) : 0u) | ProcessContext::kTempoValid |
                     ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid |
                     (hostBeats ? 0u : uint32(ProcessContext::kContTimeValid));
  mTransport.sampleRate = Setup().sampleRate;
  mTransport.projectTimeSamples = transport.position;
  mTransport.continousTimeSamples = hostBeats ? 0 : position;
  mTransport.tempo = transport.tempo;
  // In quarter notes. Without a position from the host, sample 96000 at 48000 Hz and 120 BPM is 2
  // seconds in, which makes 4.
  mTransport.projectTimeMusic =
      hostBeats ? transport.beats : double(transport.position) / Setup().sampleRate * transport.tempo / 60.0;
  mTransport.timeSigNumerator = transport.numerator;
  mTransport.timeSigDenominator = transport.denominator;

  // mInChanges is not cleared along with these, because ProcessBlock or DeliverNow has just filled
  // it for this call.
  mOutChanges->Clear();
  mInEvents->Clear();
  mOutEvents->Clear();
  ProcessData data;
  data.processMode = kRealtime;
  data.symbolicSampleSize = wide ? kSample64 : kSample32;
  data.numSamples = frames;
  data.numInputs = int32(mInBuses.size());
  data.numOutputs = int32(mOutBuses.size());
  data.inputs = mInBuses.empty() ? nullptr : mInBuses.data();
  data.outputs = mOutBuses.empty() ? nullptr : mOutBuses.data();
  data.inputParameterChanges = mInChanges.get();
  data.outputParameterChanges = mOutChanges.get();
  data.inputEvents = mInEvents.get();
  data.outputEvents = mOutEvents.get();
  data.processContext = &mTransport;
  if (mProcessor->process(data) != kResultOk) return false;

  // What the processor reports goes to the controller after the render.
  for (int32 i = 0; i < mOutChanges->getParameterCount(); ++i) {
    IParamValueQueue* queue = mOutChanges->getParameterData(i);
    const auto it = mParamIndex.find(queue->getParameterId());
    int32 offset = 0;
    ParamValue value = 0.0;
    // The controller needs only the value a parameter ended on, and points are ordered by offset,
    // so the last one is enough. An id outside mParamIndex has no slot and is skipped.
    if (it != mParamIndex.end() && queue->getPointCount() > 0 &&
        queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
      mControllerPending[size_t(it->second)] = value;
  }
  return true;
}

bool Vst3Plugin::ProcessBlock(const Block& block)
{
  mInChanges->Clear();
  for (const NativeChange& c : block.changes) {
    int32 queueIndex = 0, pointIndex = 0;
    if (IParamValueQueue* queue = mInChanges->addParameterData(mParamIds[size_t(c.index)], queueIndex))
      queue->addPoint(int32(c.frame), c.value, pointIndex);
    // Stored before the render, so a value the processor reports for the same parameter replaces
    // it.
    mControllerPending[size_t(c.index)] = c.value;
  }
  const TransportState transport = block.transport ? *block.transport : TransportState{true, block.position};
  return Process(block.frames, block.position, transport, block.in32, block.out32, block.in64, block.out64);
}

// Hands changes over without sound, through a render of zero frames. Several changes of one
// parameter share offset 0, so the last one stands. HandleRequests then passes the values on to
// the controller.
void Vst3Plugin::DeliverNow(std::span<const NativeChange> changes)
{
  WhileActive([&] {
    RunOnAudioThread([&] {
      if (!StartProcessing()) throw HostError(Info().name + " refused to start processing");
      mInChanges->Clear();
      for (const NativeChange& c : changes) {
        int32 queueIndex = 0, pointIndex = 0;
        if (IParamValueQueue* queue = mInChanges->addParameterData(mParamIds[size_t(c.index)], queueIndex))
          queue->addPoint(0, c.value, pointIndex);
        mControllerPending[size_t(c.index)] = c.value;
      }
      const bool done = Process(0, 0, TransportState{}, nullptr, nullptr, nullptr, nullptr);  // a flush: no audio
      // A false result from Process is thrown only after this, so processing is not left switched
      // on.
      StopProcessing();
      if (!done) throw HostError(Info().name + ": process failed");
    });
    HandleRequests(false);
  });
}

int Vst3Plugin::QueryLatency() { return int(mProcessor->getLatencySamples()); }

uint32_t Vst3Plugin::QueryTail() { return mProcessor->getTailSamples(); }

std::vector<std::vector<uint8_t>> Vst3Plugin::DoSaveState()
{
  return {ReadState([&](IBStream* s) { return mComponent->getState(s); }),
          ReadState([&](IBStream* s) { return mController->getState(s); })};
}

void Vst3Plugin::DoLoadState(const std::vector<std::vector<uint8_t>>& parts)
{
  // The parts come in the order of DoSaveState: component state first, controller state second.
  if (parts.size() != 2) throw HostError("damaged state file (a VST3 state has two parts)");
  auto componentState = MakeCom<MemoryStream>(parts[0]);
  if (mComponent->setState(componentState.get()) != kResultOk) throw HostError(Info().name + " refused the state");
  // The component has already read from the first stream, so the controller gets its own, starting
  // at 0.
  auto again = MakeCom<MemoryStream>(parts[0]);
  mController->setComponentState(again.get());
  // An empty part means the controller wrote nothing when saving, so it keeps what the component
  // state gave it.
  if (!parts[1].empty()) {
    auto controllerState = MakeCom<MemoryStream>(parts[1]);
    const tresult result = mController->setState(controllerState.get());
    if (result != kResultOk && result != kNotImplemented) throw HostError(Info().name + " refused the controller state");
  }
}

// Leaves restart requests waiting in mPendingRestart, as only HandleRequests acts on them.
void Vst3Plugin::HandlePausedRequests()
{
  mContext->PollEventHandlers();
  SendPendingToController();
}

void Vst3Plugin::SendPendingToController()
{
  for (size_t i = 0; i < mControllerPending.size(); ++i) {
    if (std::isnan(mControllerPending[i])) continue;
    mController->setParamNormalized(mParamIds[i], mControllerPending[i]);
    mControllerPending[i] = std::numeric_limits<double>::quiet_NaN();
  }
}

void Vst3Plugin::HandleRequests(bool processing)
{
  mContext->PollEventHandlers();
  // Process writes mControllerPending without a lock, so it must not be read while processing is
  // true; the event handlers above are served either way.
  if (processing) return;
  SendPendingToController();
  // When a restart may not run yet, the flags stay for a later call. exchange takes and clears
  // them in one step, so a flag set meanwhile is not lost.
  const int32 flags = RestartMayRun() ? mPendingRestart.exchange(0) : 0;
  if (flags & (kLatencyChanged | kIoChanged | kReloadComponent)) {
    // Latency and buses are read again while the component is off.
    const bool wasActive = IsActive();
    if (wasActive) Deactivate();
    if (flags & kIoChanged) SetUpBuses();
    if (wasActive) ActivateOrThrow(Setup());
  }
}

bool Vst3Plugin::RestartPending() const
{
  return (mPendingRestart.load() & (kLatencyChanged | kIoChanged | kReloadComponent)) != 0;
}

// Moves the edits out and leaves an empty list, so an edit is handed out once.
std::vector<ParamChange> Vst3Plugin::TakeEditsForProcessor() { return std::exchange(mEditsForProcessor, {}); }

void Vst3Plugin::RecordEdit(HostRecord::Edit::Kind kind, ParamID id, double value)
{
  {
    std::lock_guard lock(mRecordLock);
    mRecord.edits.push_back({kind, id, value});
  }
  // The controller changed a value: the processor hears of it in the next render.
  const auto it = mParamIndex.find(id);
  // mEditsForProcessor has no lock, so only edits performed on the main thread are queued; the
  // others are just recorded above.
  if (kind == HostRecord::Edit::Kind::Perform && it != mParamIndex.end() && IsMainThread())
    mEditsForProcessor.push_back({0, it->second, value, true});
}

void Vst3Plugin::RecordRestart(int32 flags)
{
  {
    std::lock_guard lock(mRecordLock);
    mRecord.restartFlags |= flags;
    if (flags & kLatencyChanged) ++mRecord.latencyChanges;
  }
  mPendingRestart |= flags;
}

uint32_t Vst3Plugin::AddTimer(uint32_t periodMs, std::function<void()> callback)
{
  return mTimers.Add(periodMs, std::move(callback));
}

void Vst3Plugin::RemoveTimer(uint32_t id) { mTimers.Remove(id); }

void Vst3Plugin::CheckMainThread(const char* call)
{
  // The call is noted, not stopped: the caller carries on after this returns.
  if (!IsMainThread()) NoteViolation(std::string(call) + " called off the main thread");
}

}  // namespace kvhost::vst3
