/*
 * Implements the objects a plug-in calls back into: the host application with its Linux run loop,
 * the editor frame and the component handler. Calls that touch the instance first go through the
 * side's main-thread check, then are passed on as timers, recorded edits, restarts or a new editor
 * size. Registered timers and descriptor handlers are held by reference until the plug-in
 * unregisters them or Clear drops them. Descriptors are served only when PollEventHandlers is
 * called, while timers run from the side's own timer service.
 */
#include "Vst3HostContext.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include <pluginterfaces/vst/ivstmessage.h>

#include "Vst3Objects.h"
#include "kit/core/Utf16.h"

namespace kvhost::vst3 {

// Timers hold raw handler pointers on the side, so they have to be removed before this object's
// references go.
HostApplication::~HostApplication() { Clear(); }

tresult PLUGIN_API HostApplication::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IHostApplication_iid)) return Give<IHostApplication>(this, obj);
  // Without a side the run loop is not offered, and its methods, which use mSide unconditionally,
  // are not reached through a query.
  if (mOffersRunLoop && SameIid(iid, Linux::IRunLoop_iid)) return Give<Linux::IRunLoop>(this, obj);
  return NoInterface(obj);
}

tresult PLUGIN_API HostApplication::getName(String128 name)
{
  // String128 holds 128 UTF-16 units, so at most 127 are kept and the copy below adds the
  // terminator.
  const std::u16string text = iplug::Utf8ToUtf16(PosedHostName()).substr(0, 127);
  std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID cid, TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  // The new object's initial reference passes to the caller, so no addRef is needed.
  if (SameIid(cid, IMessage_iid) && SameIid(iid, IMessage_iid)) {
    *obj = static_cast<IMessage*>(new Com<Message>());
    return kResultOk;
  }
  if (SameIid(cid, IAttributeList_iid) && SameIid(iid, IAttributeList_iid)) {
    *obj = static_cast<IAttributeList*>(new Com<AttributeList>());
    return kResultOk;
  }
  *obj = nullptr;
  return kResultFalse;
}

tresult PLUGIN_API HostApplication::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  if (!handler || fd < 0) return kInvalidArgument;
  mSide->CheckMainThread("IRunLoop::registerEventHandler");
  // The IPtr takes a reference, keeping the handler alive until it is unregistered.
  mEventHandlers.emplace_back(IPtr<Linux::IEventHandler>(handler), fd);
  return kResultOk;
}

tresult PLUGIN_API HostApplication::unregisterEventHandler(Linux::IEventHandler* handler)
{
  mSide->CheckMainThread("IRunLoop::unregisterEventHandler");
  // Removes every registration of this handler, whichever descriptors it was given for.
  const auto removed = std::erase_if(mEventHandlers, [handler](const auto& e) { return e.first.get() == handler; });
  return removed > 0 ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API HostApplication::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  if (!handler) return kInvalidArgument;
  mSide->CheckMainThread("IRunLoop::registerTimer");
  // Clamped before narrowing: a period of 4294967296 ms would otherwise wrap to 0. The callback
  // captures the bare pointer, which stays valid because the entry added below holds a reference
  // for as long as the timer exists.
  const uint32_t id = mSide->AddTimer(uint32_t(std::min<Linux::TimerInterval>(milliseconds, UINT32_MAX)),
                                      [handler] { handler->onTimer(); });
  mTimers.emplace_back(IPtr<Linux::ITimerHandler>(handler), id);
  return kResultOk;
}

tresult PLUGIN_API HostApplication::unregisterTimer(Linux::ITimerHandler* handler)
{
  mSide->CheckMainThread("IRunLoop::unregisterTimer");
  bool found = false;
  for (auto it = mTimers.begin(); it != mTimers.end();) {
    if (it->first.get() == handler) {
      // The timer goes before the entry, since erasing may release the last reference to the
      // handler its callback uses.
      mSide->RemoveTimer(it->second);
      it = mTimers.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found ? kResultOk : kInvalidArgument;
}

void HostApplication::PollEventHandlers()
{
  if (mEventHandlers.empty()) return;
  std::vector<pollfd> fds;
  for (const auto& e : mEventHandlers) fds.push_back({e.second, POLLIN, 0});
  // A timeout of 0 makes this a check that does not block; 0 means nothing is ready and a negative
  // result is an error.
  if (poll(fds.data(), fds.size(), 0) <= 0) return;
  // A handler may unregister itself (or others) from inside its call.
  const auto handlers = mEventHandlers;
  // The copy keeps index i in step with `fds` and holds references, so a handler that unregisters
  // itself is not destroyed during its own call. Hang-ups and errors are delivered too, as poll
  // reports them without being asked.
  for (size_t i = 0; i < fds.size(); ++i)
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) handlers[i].first->onFDIsSet(fds[i].fd);
}

void HostApplication::Clear()
{
  for (const auto& t : mTimers) mSide->RemoveTimer(t.second);
  mTimers.clear();
  mEventHandlers.clear();
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IPlugFrame_iid)) return Give<IPlugFrame>(this, obj);
  // The reference is counted on the host application, not on the frame.
  if (mRunLoop && SameIid(iid, Linux::IRunLoop_iid)) return Give<Linux::IRunLoop>(mRunLoop, obj);
  return NoInterface(obj);
}

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  mSide->CheckMainThread("IPlugFrame::resizeView");
  // Smallest size granted is 1 by 1; an empty or inverted rectangle is refused before the side
  // hears of it.
  if (!view || !newSize || newSize->getWidth() < 1 || newSize->getHeight() < 1) return kInvalidArgument;
  // The side learns the size before the view is told to lay itself out in it, and the view's own
  // result is returned.
  mSide->EditorResized(newSize->getWidth(), newSize->getHeight());
  return view->onSize(newSize);
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
  if (SameIid(iid, FUnknown_iid) || SameIid(iid, IComponentHandler_iid)) return Give<IComponentHandler>(this, obj);
  return NoInterface(obj);
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id)
{
  mSide->CheckMainThread("IComponentHandler::beginEdit");
  // Begin and end carry no value, so 0.0 only fills the argument.
  mSide->RecordEdit(HostRecord::Edit::Kind::Begin, id, 0.0);
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
  mSide->CheckMainThread("IComponentHandler::performEdit");
  mSide->RecordEdit(HostRecord::Edit::Kind::Perform, id, valueNormalized);
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id)
{
  mSide->CheckMainThread("IComponentHandler::endEdit");
  mSide->RecordEdit(HostRecord::Edit::Kind::End, id, 0.0);
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  mSide->CheckMainThread("IComponentHandler::restartComponent");
  mSide->RecordRestart(flags);
  return kResultOk;
}

}  // namespace kvhost::vst3
