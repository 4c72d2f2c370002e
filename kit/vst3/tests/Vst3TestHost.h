#pragma once
// A small host for the wrapper's tests: loads a bundle, and offers the host-side objects a VST3 plug-in talks to.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace kvtest {

// Test objects live on the stack and outlive every plug-in that holds them, so counting references is moot.
#define KVTEST_NO_REFCOUNT                                          \
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }      \
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

// dlopen()s a bundle's shared object and calls its module entry and exit.
class Module {
public:
  explicit Module(const std::string& soPath);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  const std::string& Error() const { return mError; }

private:
  void* mHandle = nullptr;
  bool mEntered = false;
  Steinberg::IPluginFactory* mFactory = nullptr;
  std::string mError;
};

class ParamQueue final : public Steinberg::Vst::IParamValueQueue {
public:
  ParamQueue(Steinberg::Vst::ParamID id, std::vector<std::pair<int, double>> points)
      : mId(id), mPoints(std::move(points))
  {
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  KVTEST_NO_REFCOUNT
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return Steinberg::int32(mPoints.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
  {
    return Steinberg::kNotImplemented;
  }

private:
  Steinberg::Vst::ParamID mId;
  std::vector<std::pair<int, double>> mPoints;
};

class ParamChanges final : public Steinberg::Vst::IParameterChanges {
public:
  // One queue per parameter: (offset, normalised value) points in order.
  void Add(Steinberg::Vst::ParamID id, std::vector<std::pair<int, double>> points)
  {
    mQueues.emplace_back(id, std::move(points));
  }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  KVTEST_NO_REFCOUNT
  Steinberg::int32 PLUGIN_API getParameterCount() override { return Steinberg::int32(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                 Steinberg::int32&) override
  {
    return nullptr;
  }

private:
  std::vector<ParamQueue> mQueues;
};

// Records what the plug-in tells its host.
class ComponentHandler final : public Steinberg::Vst::IComponentHandler {
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  KVTEST_NO_REFCOUNT
  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  std::vector<std::string> edits;  // "begin 0", "perform 0 0.75", "end 0"
  int latencyRestarts = 0;
  std::thread::id mainThread = std::this_thread::get_id();
  bool restartOffMainThread = false;  // a restartComponent came from a thread other than mainThread
  std::atomic<bool> editOffMainThread{false};  // so did an edit
  std::function<void(Steinberg::int32)> onRestart;  // what the host does in answer, e.g. reactivate
};

// The host context handed to initialize(); with a run loop it offers IRunLoop and keeps the timers registered.
class HostContext final : public Steinberg::Vst::IHostApplication, public Steinberg::Linux::IRunLoop {
public:
  explicit HostContext(bool withRunLoop) : mWithRunLoop(withRunLoop) {}
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  KVTEST_NO_REFCOUNT
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override;
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler*,
                                                     Steinberg::Linux::FileDescriptor) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler*) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // Calls every registered timer once, as one turn of the host's main loop would.
  void FireTimers();

  std::vector<std::pair<Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval>> timers;

private:
  bool mWithRunLoop;
};

}  // namespace kvtest
