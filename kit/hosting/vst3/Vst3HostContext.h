#pragma once
// The host objects a VST3 plug-in talks to: the host application (also the Linux run loop for idle timers and file
// descriptors) and the component handler. Both report to the instance that owns them.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include "HostedPlugin.h"
#include "Vst3Com.h"

namespace kvhost::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The instance side of the host objects.
class HostSide {
public:
  virtual ~HostSide() = default;
  virtual void RecordEdit(HostRecord::Edit::Kind kind, ParamID id, double value) = 0;
  virtual void RecordRestart(int32 flags) = 0;
  virtual uint32_t AddTimer(uint32_t periodMs, std::function<void()> callback) = 0;
  virtual void RemoveTimer(uint32_t id) = 0;
  // Notes a violation when a main-thread call arrives on another thread.
  virtual void CheckMainThread(const char* call) = 0;
  virtual void EditorResized(int width, int height) = 0;
};

class HostApplication : public IHostApplication, public Linux::IRunLoop {
public:
  // Without a side (the factory's context) there is no run loop; the context offers it as OfferedRunLoop() was when
  // made.
  explicit HostApplication(HostSide* side) : mSide(side), mOffersRunLoop(side && OfferedRunLoop()) {}
  virtual ~HostApplication();

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  // Declared here so that calls through this class pick one of its two FUnknown bases; Com<> defines them.
  uint32 PLUGIN_API addRef() override = 0;
  uint32 PLUGIN_API release() override = 0;
  tresult PLUGIN_API getName(String128 name) override;
  tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;

  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override;
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override;
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override;

  // Main thread: calls the handlers whose descriptors are readable.
  void PollEventHandlers();
  // Drops every timer and handler the plug-in left registered.
  void Clear();

private:
  HostSide* mSide;
  bool mOffersRunLoop;
  std::vector<std::pair<IPtr<Linux::IEventHandler>, int>> mEventHandlers;
  std::vector<std::pair<IPtr<Linux::ITimerHandler>, uint32_t>> mTimers;
};

// The frame of an open editor view: the view asks it for a new size, which the host grants. Views that look for the
// Linux run loop on their frame rather than on the host application find the host application's there.
class PlugFrame : public IPlugFrame {
public:
  explicit PlugFrame(HostSide* side, HostApplication* runLoop = nullptr) : mSide(side), mRunLoop(runLoop) {}
  virtual ~PlugFrame() = default;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

private:
  HostSide* mSide;
  HostApplication* mRunLoop;  // outlives the frame
};

class ComponentHandler : public IComponentHandler {
public:
  explicit ComponentHandler(HostSide* side) : mSide(side) {}
  virtual ~ComponentHandler() = default;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  tresult PLUGIN_API beginEdit(ParamID id) override;
  tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override;
  tresult PLUGIN_API endEdit(ParamID id) override;
  tresult PLUGIN_API restartComponent(int32 flags) override;

private:
  HostSide* mSide;
};

}  // namespace kvhost::vst3
