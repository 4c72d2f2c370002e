#pragma once
// One plug-in instance as the host sees it: component, audio processor and edit controller in one object (a
// single-component effect), driving the product's Plugin. Every entry point catches whatever the product throws.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "kit/core/IdleThread.h"
#include "kit/core/Plugin.h"
#include "kit/vst3/Vst3BlockProcessor.h"
#include "kit/vst3/Vst3Buses.h"
#include "kit/vst3/Vst3Extras.h"
#include "kit/vst3/Vst3StateRoles.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace iplug::vst3 {

class Vst3View;

class Vst3Effect final : public ComponentStateRole,
                         public Steinberg::Vst::IAudioProcessor,
                         public ControllerStateRole,
                         public Steinberg::Vst::IProcessContextRequirements,
                         public Steinberg::Vst::ChannelContext::IInfoListener,
                         public Steinberg::Linux::ITimerHandler,
                         private IHostBridge {
public:
  // Starts with one reference, which the creator releases.
  explicit Vst3Effect(std::unique_ptr<Plugin> plug);
  ~Vst3Effect() override;
  Vst3Effect(const Vst3Effect&) = delete;
  Vst3Effect& operator=(const Vst3Effect&) = delete;

  // FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPluginBase, shared by the component and controller roles
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  // IComponent
  Steinberg::tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  Steinberg::tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                               Steinberg::Vst::RoutingInfo& outInfo) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  // The component's state carries the product's chunk (and the host bypass); the controller's carries nothing, since
  // the object is both and would otherwise be stored and restored twice.
  Steinberg::tresult LoadComponentState(Steinberg::IBStream* state) override;
  Steinberg::tresult SaveComponentState(Steinberg::IBStream* state) override;
  Steinberg::tresult LoadControllerState(Steinberg::IBStream* state) override;
  Steinberg::tresult SaveControllerState(Steinberg::IBStream* state) override;

  // IAudioProcessor
  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  // IEditController
  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IProcessContextRequirements
  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

  // ChannelContext::IInfoListener: the track's name and colour
  Steinberg::tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

  // ITimerHandler: the idle tick from the host's run loop (main thread)
  void PLUGIN_API onTimer() override;

private:
  bool HasBypass() const { return mPlug->GetConfig().hostBypass; }
  bool IsBypassId(Steinberg::Vst::ParamID id) const;
  // IHostBridge
  void BeginEdit(int paramIdx) override;
  void PerformEdit(int paramIdx, double normalized) override;
  void EndEdit(int paramIdx) override;
  void LatencyChanged() override;
  const char* FormatName() const override { return "VST3"; }
  std::string HostName() const override { return mHostName; }
  void HostBypassEdit(bool on) override;
  bool ResizeEditor(int width, int height) override;

  bool OnMainThread() const { return std::this_thread::get_id() == mMainThread; }
  // Registers the idle tick with the run loop a host object offers, unless one is registered already. The host
  // context given to initialize() is asked first, then the component handler.
  void StartIdleTimer(Steinberg::FUnknown* hostObject);
  // Without a host run loop or an attached editor view whose frame timer ticks, idle runs on the kit's own thread;
  // with either, it does not.
  void UpdateIdleSource();
  // Whether a frame of the view is due to run idle too, about every 33 ms whatever the editor's frame rate.
  bool ViewIdleDue();
  void SetOwnIdle(bool on);
  void ReadHostName(Steinberg::FUnknown* hostObject);
  // restartComponent belongs to the main thread, outside process() and outside our own setActive().
  bool MayRestartNow() const;
  // Sends a latency change and the edits that could not be sent when they happened, once that is allowed.
  void SendPendingRestart();
  void SendDeferredEdits();
  // Host calls made by idle work on the kit's own thread wait for the host's main thread.
  static bool MustDefer();
  friend struct OwnIdleClock;
  void UpdateChannelConnections();

  std::atomic<Steinberg::uint32> mRefCount{1};
  // The module's one lock (see OwnIdleClock): held around the host's calls as the architecture notes say, and by the
  // kit's own idle thread around its ticks.
  static InstanceLock& ModuleLock();
  InstanceLock& mLock = ModuleLock();
  std::unique_ptr<Plugin> mPlug;
  std::unique_ptr<InstanceInterfaces> mExtraInterfaces;  // after mPlug: gone before it
  Vst3Buses mBuses;
  Vst3BlockProcessor mBlock;
  std::thread::id mMainThread;
  std::string mHostName;  // from the host context given to initialize()
  bool mInitialized = false;
  bool mActive = false;
  bool mSetUp = false;
  bool mInSetActive = false;
  std::atomic<bool> mReadyToProcess{false};
  std::atomic<bool> mLatencyPending{false};
  std::atomic<bool> mInProcess{false};
  Steinberg::IPtr<Steinberg::Vst::IComponentHandler> mComponentHandler;
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;
  Vst3View* mView = nullptr;  // the editor view while the host holds it
  std::chrono::steady_clock::time_point mNextViewIdle{};
  // Parameters (the host bypass last) edited by idle work on the kit's own thread, not yet told to the host.
  std::vector<char> mDeferredEdits;
};

}  // namespace iplug::vst3
