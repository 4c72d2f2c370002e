/*
 * Loads a plug-in's shared object and plays the host side of its calls. Module brings the library
 * up and hands out its factory, through which a test creates instances. Parameter queues carry a
 * test's changes into a process call, while the handler logs edits and restarts coming back,
 * noting calls from a thread other than the main one. The host context can also act as a run loop,
 * whose timers fire only when a test asks. Module must outlive every object made from its factory.
 */
#include "Vst3TestHost.h"

#include <dlfcn.h>

#include <cstring>

namespace kvtest {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Hands out `self` when iid names FUnknown or the one interface I.
template <typename I>
tresult QueryOne(I* self, const TUID iid, void** obj)
{
  // No reference is added on success, because the objects using this helper do not count
  // references.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, I::iid)) {
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace

Module::Module(const std::string& soPath)
{
  // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a test, and
  // RTLD_LOCAL keeps the symbols of one plug-in from serving another.
  mHandle = dlopen(soPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle) {
    mError = dlerror();
    return;
  }
  using EntryProc = bool (*)(void*);
  auto entry = reinterpret_cast<EntryProc>(dlsym(mHandle, "ModuleEntry"));
  auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(mHandle, "GetPluginFactory"));
  if (!entry || !getFactory) {
    mError = "entry points missing";
    return;
  }
  // The module entry must succeed before the factory is asked for; on failure Factory() stays null
  // and Error() tells why.
  mEntered = entry(mHandle);
  if (!mEntered) {
    mError = "ModuleEntry failed";
    return;
  }
  mFactory = getFactory();
}

// The factory's code lives in the library, so it is released first, then the module exit runs, and
// unloading comes last. Each step runs only if its counterpart succeeded.
Module::~Module()
{
  if (mFactory) mFactory->release();
  if (mEntered) {
    using ExitProc = bool (*)();
    if (auto exit = reinterpret_cast<ExitProc>(dlsym(mHandle, "ModuleExit"))) exit();
  }
  if (mHandle) dlclose(mHandle);
}

tresult PLUGIN_API ParamQueue::queryInterface(const TUID iid, void** obj)
{
  return QueryOne<IParamValueQueue>(this, iid, obj);
}

tresult PLUGIN_API ParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  if (index < 0 || index >= int32(mPoints.size())) return kInvalidArgument;
  sampleOffset = mPoints[size_t(index)].first;
  value = mPoints[size_t(index)].second;
  return kResultOk;
}

tresult PLUGIN_API ParamChanges::queryInterface(const TUID iid, void** obj)
{
  return QueryOne<IParameterChanges>(this, iid, obj);
}

IParamValueQueue* PLUGIN_API ParamChanges::getParameterData(int32 index)
{
  // The pointer refers into the vector, so no queue may be added while a plug-in still holds it.
  return index >= 0 && index < int32(mQueues.size()) ? &mQueues[size_t(index)] : nullptr;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
  return QueryOne<IComponentHandler>(this, iid, obj);
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
  if (std::this_thread::get_id() != mainThread) editOffMainThread = true;
  edits.push_back("begin " + std::to_string(id));
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue value)
{
  if (std::this_thread::get_id() != mainThread) editOffMainThread = true;
  char text[64];
  std::snprintf(text, sizeof(text), "perform %u %.2f", unsigned(id), value);
  edits.emplace_back(text);
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
  if (std::this_thread::get_id() != mainThread) editOffMainThread = true;
  edits.push_back("end " + std::to_string(id));
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  if (flags & kLatencyChanged) ++latencyRestarts;
  if (std::this_thread::get_id() != mainThread) restartOffMainThread = true;
  // Runs after the records are updated, so the callback sees this restart counted. It may call
  // back into the plug-in.
  if (onRestart) onRestart(flags);
  return kResultOk;
}

tresult PLUGIN_API HostContext::queryInterface(const TUID iid, void** obj)
{
  // The cast matters: IRunLoop is the second base, so its pointer differs from that of the
  // object's first interface.
  if (mWithRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  return QueryOne<IHostApplication>(this, iid, obj);
}

tresult PLUGIN_API HostContext::getName(String128 name)
{
  const char16_t text[] = u"kvtest";
  // sizeof covers the terminator too: seven units for six letters.
  std::memcpy(name, text, sizeof(text));
  return kResultOk;
}

tresult PLUGIN_API HostContext::createInstance(TUID, TUID, void** obj)
{
  *obj = nullptr;
  return kResultFalse;
}

tresult PLUGIN_API HostContext::registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor)
{
  return kNotImplemented;
}

tresult PLUGIN_API HostContext::unregisterEventHandler(Linux::IEventHandler*) { return kNotImplemented; }

tresult PLUGIN_API HostContext::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  if (!handler) return kInvalidArgument;
  // The list holds a reference of its own, which unregisterTimer gives back.
  handler->addRef();
  timers.emplace_back(handler, milliseconds);
  return kResultOk;
}

tresult PLUGIN_API HostContext::unregisterTimer(Linux::ITimerHandler* handler)
{
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->first == handler) {
      // Only the first matching entry goes, so a handler registered twice needs two calls. The
      // return follows at once because erase invalidates the iterator.
      timers.erase(it);
      handler->release();
      return kResultOk;
    }
  }
  return kInvalidArgument;
}

void HostContext::FireTimers()
{
  // Walks a copy, since onTimer may register or unregister timers and so change the list. The
  // intervals are ignored.
  for (const auto& timer : std::vector(timers)) timer.first->onTimer();
}

}  // namespace kvtest
