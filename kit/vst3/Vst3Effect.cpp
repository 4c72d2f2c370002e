#include "kit/vst3/Vst3Effect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include "kit/core/DenormalMode.h"
#include "kit/vst3/Vst3Params.h"
#include "kit/vst3/Vst3StateStream.h"
#include "kit/vst3/Vst3Strings.h"
#include "kit/vst3/Vst3Transport.h"
#include "kit/vst3/Vst3View.h"
#include "platform/ThreadName.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

namespace iplug::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr uint32 kIdleIntervalMs = 33;  // ~30 Hz, what the editors' animations are drawn for

// Runs one entry point; an exception from the product becomes `failed` instead of crossing into the host.
template <typename R, typename F>
R Guarded(R failed, F&& body) noexcept
{
  try {
    return body();
  } catch (...) {
    return failed;
  }
}

bool SameIid(const TUID a, const TUID b) { return FUnknownPrivate::iidEqual(a, b); }

using Serial = std::lock_guard<InstanceLock>;

// Host calls on the main thread wait for a running idle tick. Those on other threads never do (a host may call
// controller methods from its audio thread); they already met idle on the main thread before the kit had its own.
std::unique_lock<InstanceLock> SerialOnMainThread(InstanceLock& lock, bool onMainThread)
{
  return onMainThread ? std::unique_lock<InstanceLock>(lock) : std::unique_lock<InstanceLock>(lock, std::defer_lock);
}

}  // namespace

// The kit's own idle for hosts that offer no run loop: one thread per module ticks, one after the other, the instances
// that have no host timer, as a host's one main thread would, so that no two instances of a product run their idle
// work or host calls at the same time; the module's one lock keeps those ticks apart from the host's calls into any
// of its instances. The thread runs only while some instance needs it.
struct OwnIdleClock {
  InstanceLock lock;
  std::vector<Vst3Effect*> instances;  // guarded by lock
  IdleThread thread{[this] { Tick(); }, &lock};

  static OwnIdleClock& Get()
  {
    static OwnIdleClock clock;
    return clock;
  }

  void Tick()
  {
    const std::vector<Vst3Effect*> now = instances;  // a host call from one tick may take another instance off
    for (Vst3Effect* effect : now) {
      if (std::find(instances.begin(), instances.end(), effect) == instances.end()) continue;
      try {
        effect->mPlug->RunIdle();
      } catch (...) {
        // An idle tick that fails is dropped; the next one tries again.
      }
    }
  }
};

InstanceLock& Vst3Effect::ModuleLock() { return OwnIdleClock::Get().lock; }

bool Vst3Effect::MustDefer() { return OwnIdleClock::Get().thread.OnIdleThread(); }

Vst3Effect::Vst3Effect(std::unique_ptr<Plugin> plug)
    : mPlug(std::move(plug)), mBuses(mPlug->GetChannelConfigs()), mMainThread(std::this_thread::get_id())
{
  mPlug->SetHostBridge(this);
  if (const auto make = Extras().makeInstanceInterfaces) mExtraInterfaces = make(*mPlug, static_cast<IComponent*>(this));
  mBlock.Prepare(std::max(mPlug->MaxNInputChannels(), mPlug->MaxNOutputChannels()),
                 mPlug->NParams() + (HasBypass() ? 1 : 0));
  mDeferredEdits.assign(size_t(mPlug->NParams()) + 1, 0);
  UpdateChannelConnections();
}

Vst3Effect::~Vst3Effect()
{
  SetOwnIdle(false);  // a host that releases without terminate()
  mPlug->SetHostBridge(nullptr);
}

// ---- FUnknown ------------------------------------------------------------------------------------------------------

tresult PLUGIN_API Vst3Effect::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  void* found = nullptr;
  if (SameIid(iid, FUnknown::iid) || SameIid(iid, IPluginBase::iid) || SameIid(iid, IComponent::iid))
    found = static_cast<IComponent*>(this);
  else if (SameIid(iid, IAudioProcessor::iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (SameIid(iid, IEditController::iid))
    found = static_cast<IEditController*>(this);
  else if (SameIid(iid, IProcessContextRequirements::iid))
    found = static_cast<IProcessContextRequirements*>(this);
  else if (SameIid(iid, ChannelContext::IInfoListener::iid))
    found = static_cast<ChannelContext::IInfoListener*>(this);
  else if (SameIid(iid, Linux::ITimerHandler::iid))
    found = static_cast<Linux::ITimerHandler*>(this);
  else if (mExtraInterfaces)
    found = mExtraInterfaces->Query(iid);
  *obj = found;
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API Vst3Effect::addRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API Vst3Effect::release()
{
  const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// ---- IPluginBase ---------------------------------------------------------------------------------------------------

tresult PLUGIN_API Vst3Effect::initialize(FUnknown* context)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const auto serial = SerialOnMainThread(mLock, OnMainThread());
    if (mInitialized) return kResultFalse;
    mInitialized = true;
    mMainThread = std::this_thread::get_id();
    ReadHostName(context);
    StartIdleTimer(context);
    UpdateIdleSource();
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Effect::terminate()
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const auto serial = SerialOnMainThread(mLock, OnMainThread());
    mInitialized = false;
    UpdateIdleSource();  // no idle tick of this instance comes after this
    if (mRunLoop) {
      mRunLoop->unregisterTimer(this);
      mRunLoop = nullptr;
    }
    mComponentHandler = nullptr;
    std::fill(mDeferredEdits.begin(), mDeferredEdits.end(), 0);
    return kResultOk;
  });
}

// ---- IComponent ----------------------------------------------------------------------------------------------------

tresult PLUGIN_API Vst3Effect::getControllerClassId(TUID)
{
  return kNotImplemented;  // no separate controller: hosts query IEditController on this object
}

tresult PLUGIN_API Vst3Effect::setIoMode(IoMode) { return kNotImplemented; }

int32 PLUGIN_API Vst3Effect::getBusCount(MediaType type, BusDirection dir)
{
  return type == kAudio ? mBuses.Count(dir) : 0;
}

tresult PLUGIN_API Vst3Effect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
  return type == kAudio && mBuses.GetInfo(dir, index, bus) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Vst3Effect::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

tresult PLUGIN_API Vst3Effect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  const auto serial = SerialOnMainThread(mLock, OnMainThread());
  if (type != kAudio || !mBuses.Activate(dir, index, state != 0)) return kInvalidArgument;
  // While processing, the channel counts must not move under the audio thread: setActive(true) takes them up.
  if (!mActive) UpdateChannelConnections();
  return kResultOk;
}

tresult PLUGIN_API Vst3Effect::setActive(TBool state)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const auto serial = SerialOnMainThread(mLock, OnMainThread());
    const bool active = state != 0;
    if (active == mActive) return kResultOk;
    // A latency the product sets in its reset or activation hook reaches the host only once this call has settled
    // our own state: a host may answer restartComponent by calling setActive again.
    struct Settling {
      bool& flag;
      explicit Settling(bool& f) : flag(f) { flag = true; }
      ~Settling() { flag = false; }
    };
    {
      Settling settling(mInSetActive);
      if (active) {
        UpdateChannelConnections();
        mPlug->OnReset();
      }
      mActive = active;
      mPlug->OnActivate(active);
      mReadyToProcess.store(mActive && mSetUp, std::memory_order_release);
    }
    SendPendingRestart();
    return kResultOk;
  });
}

tresult Vst3Effect::LoadComponentState(IBStream* state)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    StateFrame frame;
    if (!ReadStateStream(state, frame)) return kResultFalse;
    const Serial serial(mLock);
    // Hosts may restore from a worker thread; the editor and restartComponent then wait for the main thread.
    const bool accepted = mPlug->SetStateChunk(frame.chunk, OnMainThread());
    // Values the host has just given need no edits to tell it about them.
    if (accepted) std::fill(mDeferredEdits.begin(), mDeferredEdits.end(), 0);
    if (accepted && frame.hostBypass && HasBypass()) mPlug->SetHostBypassFromHost(*frame.hostBypass);
    SendPendingRestart();
    return accepted ? kResultOk : kResultFalse;
  });
}

tresult Vst3Effect::SaveComponentState(IBStream* state)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    IByteChunk chunk;
    const Serial serial(mLock);
    if (!mPlug->GetStateChunk(chunk)) return kResultFalse;
    const std::optional<bool> bypass = HasBypass() ? std::optional<bool>(mPlug->GetHostBypass()) : std::nullopt;
    return WriteStateStream(state, chunk, bypass) ? kResultOk : kResultFalse;
  });
}

// Projects of earlier versions hold a second copy of the chunk here: it is left unread, so the product sees one
// restore per load.
tresult Vst3Effect::LoadControllerState(IBStream*) { return kResultOk; }

tresult Vst3Effect::SaveControllerState(IBStream*) { return kResultOk; }

// ---- IAudioProcessor -----------------------------------------------------------------------------------------------

tresult PLUGIN_API Vst3Effect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                  SpeakerArrangement* outputs, int32 numOuts)
{
  const auto serial = SerialOnMainThread(mLock, OnMainThread());
  if (mActive || !mBuses.SetArrangements(inputs, numIns, outputs, numOuts)) return kResultFalse;
  UpdateChannelConnections();
  return kResultTrue;
}

tresult PLUGIN_API Vst3Effect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
  return mBuses.GetArrangement(dir, index, arr) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Vst3Effect::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Vst3Effect::getLatencySamples() { return uint32(std::max(mPlug->GetLatency(), 0)); }

uint32 PLUGIN_API Vst3Effect::getTailSamples() { return uint32(std::max(mPlug->GetTailSize(), 0)); }

tresult PLUGIN_API Vst3Effect::setupProcessing(ProcessSetup& setup)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const auto serial = SerialOnMainThread(mLock, OnMainThread());
    if (mActive) return kResultFalse;
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue || setup.maxSamplesPerBlock <= 0 ||
        setup.maxSamplesPerBlock > Plugin::kMaxBlockSize || !std::isfinite(setup.sampleRate) ||
        setup.sampleRate <= 0.0)
      return kInvalidArgument;
    mPlug->SetSampleRateAndBlockSize(setup.sampleRate, setup.maxSamplesPerBlock);
    mSetUp = true;
    SendPendingRestart();
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Effect::setProcessing(TBool) { return kResultOk; }

tresult PLUGIN_API Vst3Effect::process(ProcessData& data)
{
  const ScopedFlushDenormals flushDenormals;
  try {
    if (!mReadyToProcess.load(std::memory_order_acquire)) return kNotInitialized;
    if (data.symbolicSampleSize != kSample32 && data.symbolicSampleSize != kSample64) return kInvalidArgument;
    if (data.processContext) {
      ITimeInfo info = mPlug->GetTimeInfo();
      ReadProcessContext(*data.processContext, info);
      mPlug->SetTimeInfo(info);
    }
    mInProcess.store(true, std::memory_order_relaxed);
    mBlock.Process(*mPlug, data);
    mInProcess.store(false, std::memory_order_relaxed);
    return kResultOk;
  } catch (...) {
    mInProcess.store(false, std::memory_order_relaxed);
    return kInternalError;
  }
}

// ---- IEditController -----------------------------------------------------------------------------------------------

tresult PLUGIN_API Vst3Effect::setComponentState(IBStream* state)
{
  // The component's setState has already reached the one object both roles share; only the bypass switch is taken
  // again, since a host may have moved it on the controller side since.
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    std::optional<bool> bypass;
    if (!ReadStateBypass(state, bypass)) return kResultFalse;
    const Serial serial(mLock);
    if (bypass && HasBypass()) {
      mPlug->SetHostBypassFromHost(*bypass);
      mDeferredEdits.back() = 0;
    }
    return kResultOk;
  });
}

int32 PLUGIN_API Vst3Effect::getParameterCount() { return mPlug->NParams() + (HasBypass() ? 1 : 0); }

bool Vst3Effect::IsBypassId(ParamID id) const { return HasBypass() && id == ParamID(mPlug->NParams()); }

tresult PLUGIN_API Vst3Effect::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    if (IsBypassId(ParamID(paramIndex))) {
      FillBypassInfo(paramIndex, info);
      return kResultOk;
    }
    const IParam* param = mPlug->GetParam(paramIndex);
    if (!param) return kInvalidArgument;
    FillParameterInfo(*param, paramIndex, info);
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Effect::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    if (IsBypassId(id) && string) {
      CopyToField(BypassFromNormalized(valueNormalized) ? "On" : "Off", string, 128);
      return kResultOk;
    }
    const IParam* param = id < ParamID(mPlug->NParams()) ? mPlug->GetParam(int(id)) : nullptr;
    if (!param || !string) return kInvalidArgument;
    NormalizedToString(*param, valueNormalized, string);
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Effect::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const IParam* param = id < ParamID(mPlug->NParams()) ? mPlug->GetParam(int(id)) : nullptr;
    if (!param || !string) return kInvalidArgument;
    return StringToNormalized(*param, string, valueNormalized) ? kResultOk : kResultFalse;
  });
}

ParamValue PLUGIN_API Vst3Effect::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  const IParam* param = id < ParamID(mPlug->NParams()) ? mPlug->GetParam(int(id)) : nullptr;
  return param ? param->FromNormalized(valueNormalized) : valueNormalized;
}

ParamValue PLUGIN_API Vst3Effect::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  const IParam* param = id < ParamID(mPlug->NParams()) ? mPlug->GetParam(int(id)) : nullptr;
  return param ? param->ToNormalized(plainValue) : plainValue;
}

ParamValue PLUGIN_API Vst3Effect::getParamNormalized(ParamID id)
{
  if (IsBypassId(id)) return mPlug->GetHostBypass() ? 1.0 : 0.0;
  const IParam* param = id < ParamID(mPlug->NParams()) ? mPlug->GetParam(int(id)) : nullptr;
  return param ? param->GetNormalized() : 0.0;
}

tresult PLUGIN_API Vst3Effect::setParamNormalized(ParamID id, ParamValue value)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const auto serial = SerialOnMainThread(mLock, OnMainThread());
    if (IsBypassId(id) && std::isfinite(value)) {
      mPlug->SetHostBypassFromHost(BypassFromNormalized(value));
      if (serial.owns_lock()) mDeferredEdits.back() = 0;
      return kResultOk;
    }
    IParam* param = id < ParamID(mPlug->NParams()) ? mPlug->GetParam(int(id)) : nullptr;
    if (!param || !std::isfinite(value)) return kInvalidArgument;
    if (serial.owns_lock()) mDeferredEdits[id] = 0;  // the host's value is the newer one
    // The host's controller side: the value is shown; the audio side hears of it through process().
    param->SetNormalized(std::clamp(value, 0.0, 1.0));
    mPlug->SendParameterValueFromDelegate(int(id), param->GetNormalized(), true);
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3Effect::setComponentHandler(IComponentHandler* handler)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const auto serial = SerialOnMainThread(mLock, OnMainThread());
    mComponentHandler = handler;
    StartIdleTimer(handler);
    UpdateIdleSource();
    return kResultOk;
  });
}

IPlugView* PLUGIN_API Vst3Effect::createView(FIDString name)
{
  return Guarded<IPlugView*>(nullptr, [&]() -> IPlugView* {
    // One editor at a time: the plug-in has one editor link. The lock on any thread: the product's graphics is made
    // here, and the kit's own thread may be ticking this instance.
    const Serial serial(mLock);
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !mPlug->HasUI() || mView) return nullptr;
    // Some hosts offer a run loop only through the view's frame: while the view is attached and its editor may be
    // seen, the plug-in's idle rides on its frame timer, and otherwise on whatever ran it without a view. The editor
    // opens only in attached(), which takes the instance off the kit's own idle thread within the same hold of the
    // module's lock that the own thread holds around its ticks; an editor out of sight hands it back the same way
    // (its ticks only change values under that lock; a size they ask for reaches the host at the view's next tick).
    Vst3View::OwnerCalls calls;
    calls.destroyed = [this] {
      const auto closing = SerialOnMainThread(mLock, OnMainThread());
      mView = nullptr;
      UpdateIdleSource();
    };
    calls.ticking = [this] {
      mNextViewIdle = {};
      UpdateIdleSource();
    };
    calls.frame = [this] {
      if (mRunLoop) return;  // the host's own timer idles and sends what waits
      if (mView->Ticking()) {
        if (ViewIdleDue()) onTimer();
      } else {
        SendPendingRestart();  // the own thread idles: what its ticks left for the host goes from here
      }
    };
    calls.offHostThread = [] { return MustDefer(); };
    mView = Vst3View::Create(this, *mPlug, mLock, mRunLoop.get(), std::move(calls));
    return mView;
  });
}

// ---- IProcessContextRequirements, IInfoListener --------------------------------------------------------------------

uint32 PLUGIN_API Vst3Effect::getProcessContextRequirements() { return ProcessContextNeeds(); }

tresult PLUGIN_API Vst3Effect::setChannelContextInfos(IAttributeList* list)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    if (!list) return kInvalidArgument;
    const auto serial = SerialOnMainThread(mLock, OnMainThread());
    TrackInfo info = mPlug->GetTrackInfo();
    TChar name[256] = {};
    if (list->getString(ChannelContext::kChannelNameKey, name, sizeof(name)) == kResultOk)
      info.name = Utf16FieldToUtf8(name, 256);
    int64 color = 0;
    if (list->getInt(ChannelContext::kChannelColorKey, color) == kResultOk) {
      const auto argb = ChannelContext::ColorSpec(color);
      info.hasColor = true;
      info.r = ChannelContext::GetRed(argb);
      info.g = ChannelContext::GetGreen(argb);
      info.b = ChannelContext::GetBlue(argb);
      info.a = ChannelContext::GetAlpha(argb);
    }
    mPlug->SetTrackInfo(info);
    return kResultTrue;
  });
}

// ---- Idle ----------------------------------------------------------------------------------------------------------

void Vst3Effect::StartIdleTimer(FUnknown* hostObject)
{
  if (mRunLoop || !mInitialized || !hostObject) return;
  Linux::IRunLoop* runLoop = nullptr;
  if (hostObject->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) != kResultOk || !runLoop)
    return;
  mRunLoop = owned(runLoop);
  if (mRunLoop->registerTimer(this, kIdleIntervalMs) != kResultOk) mRunLoop = nullptr;
}

void Vst3Effect::UpdateIdleSource()
{
  static_assert(IdleThread::kPeriod.count() == kIdleIntervalMs, "the kit's own idle keeps the host timer's pace");
  SetOwnIdle(mInitialized && !mRunLoop && !(mView && mView->Ticking()));
}

bool Vst3Effect::ViewIdleDue()
{
  // The frame timer runs at the editor's frame rate; idle keeps its own pace. A frame a little early still counts,
  // so that a frame timer at about the idle period does not halve it; after a pause the pace starts anew.
  constexpr auto kPeriod = std::chrono::milliseconds(kIdleIntervalMs);
  constexpr auto kEarly = std::chrono::milliseconds(4);
  const auto now = std::chrono::steady_clock::now();
  if (now + kEarly < mNextViewIdle) return false;
  mNextViewIdle = mNextViewIdle + kPeriod >= now ? mNextViewIdle + kPeriod : now + kPeriod;
  return true;
}

void Vst3Effect::SetOwnIdle(bool on)
{
  OwnIdleClock& clock = OwnIdleClock::Get();
  const Serial serial(clock.lock);
  std::vector<Vst3Effect*>& list = clock.instances;
  const auto it = std::find(list.begin(), list.end(), this);
  if (on && it == list.end()) list.push_back(this);
  if (!on && it != list.end()) list.erase(it);
  if (list.empty())
    clock.thread.Stop();
  else
    clock.thread.Start(kv::platform::ThreadName(mPlug->GetConfig().pluginName, "Idle"));
}

void Vst3Effect::ReadHostName(FUnknown* hostObject)
{
  IHostApplication* app = nullptr;
  if (!hostObject || hostObject->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&app)) != kResultOk ||
      !app)
    return;
  String128 name = {};
  if (app->getName(name) == kResultOk) mHostName = iplug::Utf16FieldToUtf8(reinterpret_cast<const char16_t*>(name), 128);
  app->release();
}

void PLUGIN_API Vst3Effect::onTimer()
{
  try {
    const auto serial = SerialOnMainThread(mLock, OnMainThread());
    SendPendingRestart();
    mPlug->RunIdle();
  } catch (...) {
    // An idle tick that fails is dropped; the next one tries again.
  }
}

bool Vst3Effect::MayRestartNow() const
{
  return OnMainThread() && !mInSetActive && !mInProcess.load(std::memory_order_relaxed);
}

void Vst3Effect::SendPendingRestart()
{
  if (!MayRestartNow()) return;
  SendDeferredEdits();
  if (mLatencyPending.exchange(false, std::memory_order_acq_rel) && mComponentHandler)
    mComponentHandler->restartComponent(kLatencyChanged);
}

void Vst3Effect::SendDeferredEdits()
{
  // Each waiting parameter becomes one whole gesture with the value it has now.
  for (size_t i = 0; i < mDeferredEdits.size(); ++i) {
    if (!mDeferredEdits[i]) continue;
    mDeferredEdits[i] = 0;
    const bool bypass = int(i) == mPlug->NParams();
    if (!mComponentHandler || (bypass && !HasBypass())) continue;
    const double value = bypass ? (mPlug->GetHostBypass() ? 1.0 : 0.0) : mPlug->GetParam(int(i))->GetNormalized();
    mComponentHandler->beginEdit(ParamID(i));
    mComponentHandler->performEdit(ParamID(i), value);
    mComponentHandler->endEdit(ParamID(i));
  }
}

// ---- IHostBridge ---------------------------------------------------------------------------------------------------

void Vst3Effect::BeginEdit(int paramIdx)
{
  if (mComponentHandler && !MustDefer()) mComponentHandler->beginEdit(ParamID(paramIdx));
}

void Vst3Effect::PerformEdit(int paramIdx, double normalized)
{
  if (MustDefer()) {
    if (paramIdx >= 0 && paramIdx < mPlug->NParams()) mDeferredEdits[size_t(paramIdx)] = 1;
  } else if (mComponentHandler) {
    mComponentHandler->performEdit(ParamID(paramIdx), normalized);
  }
}

void Vst3Effect::EndEdit(int paramIdx)
{
  if (mComponentHandler && !MustDefer()) mComponentHandler->endEdit(ParamID(paramIdx));
}

void Vst3Effect::LatencyChanged()
{
  // restartComponent belongs to the main thread outside process() (a host may deactivate the plug-in in answer);
  // from anywhere else the notice waits for the next idle tick or main-thread call.
  if (MayRestartNow()) {
    mLatencyPending.store(false, std::memory_order_relaxed);
    if (mComponentHandler) mComponentHandler->restartComponent(kLatencyChanged);
  } else {
    mLatencyPending.store(true, std::memory_order_release);
  }
}

void Vst3Effect::HostBypassEdit(bool on)
{
  if (!HasBypass()) return;
  if (MustDefer()) {
    mDeferredEdits.back() = 1;
    return;
  }
  if (!mComponentHandler) return;
  const ParamID id = ParamID(mPlug->NParams());
  mComponentHandler->beginEdit(id);
  mComponentHandler->performEdit(id, on ? 1.0 : 0.0);
  mComponentHandler->endEdit(id);
}

bool Vst3Effect::ResizeEditor(int width, int height)
{
  // Off the host's thread the view refuses and asks at its next tick.
  return mView && mView->RequestResize(width, height);
}

void Vst3Effect::UpdateChannelConnections()
{
  mPlug->SetChannelConnections(mBuses.ConnectedChannels(kInput), mBuses.ConnectedChannels(kOutput));
}

}  // namespace iplug::vst3
