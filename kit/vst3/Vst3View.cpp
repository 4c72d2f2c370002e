/*
 * Runs the plug-in's editor inside a host window, driven by the host's run loop. attached() opens
 * the editor and registers the timer and the descriptor handler; onTimer and onFDIsSet then feed
 * it until removed() or the destructor unregisters both and closes it. mRunLoop doubles as the
 * mark that a timer is registered and mInSight tells its pace; together they give Ticking(), and
 * the owner is called when that answer changes. Entry points that reach the editor run inside
 * Guarded, so an exception becomes a failure result.
 */
#include "kit/vst3/Vst3View.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

// Runs one entry point; whatever the product or the host throws ends here instead of crossing into the host.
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

}  // namespace

Vst3View* Vst3View::Create(Vst::IEditController* controller, Plugin& plugin, InstanceLock& lock,
                           Linux::IRunLoop* contextRunLoop, OwnerCalls calls)
{
  // The editor's resize callback needs the view's address, so the view is built first and gets its
  // editor afterwards. Until release() the unique_ptr deletes it on every early way out.
  std::unique_ptr<Vst3View> view(new Vst3View(controller, lock, contextRunLoop, std::move(calls)));
  Vst3View* self = view.get();
  view->mEditor = window::X11PluginEditor::Create(
    plugin, [self](int width, int height) { return self->AskHostToResize(width, height); });
  if (!view->mEditor) {
    view->mOwner = {};  // never handed out: the owner need not hear of it
    return nullptr;
  }
  return view.release();
}

Vst3View::Vst3View(Vst::IEditController* controller, InstanceLock& lock, Linux::IRunLoop* contextRunLoop,
                   OwnerCalls calls)
    : mController(controller), mLock(lock), mContextRunLoop(contextRunLoop), mOwner(std::move(calls))
{
}

Vst3View::~Vst3View()
{
  // An exception leaving a destructor would end the process, and the host with it.
  try {
    const Serial serial(mLock);
    // The run loop lets go first, so no tick can arrive for an editor that is already gone. The
    // owner is told last, once the editor is closed.
    StopRunLoopCalls();
    mEditor.reset();
    if (mOwner.destroyed) mOwner.destroyed();
  } catch (...) {
    // Closing failed half way; the host must not hear of it.
  }
}

// ---- FUnknown ------------------------------------------------------------------------------------------------------

tresult PLUGIN_API Vst3View::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  // Each base sits at its own address within the object, so the cast must name the interface asked
  // for; a void pointer cannot be corrected later. FUnknown is a base of all four, and the
  // IPlugView one is the answer each time, which keeps the object's identity stable.
  void* found = nullptr;
  if (SameIid(iid, FUnknown::iid) || SameIid(iid, IPlugView::iid))
    found = static_cast<IPlugView*>(this);
  else if (SameIid(iid, IPlugViewContentScaleSupport::iid))
    found = static_cast<IPlugViewContentScaleSupport*>(this);
  else if (SameIid(iid, Linux::IEventHandler::iid))
    found = static_cast<Linux::IEventHandler*>(this);
  else if (SameIid(iid, Linux::ITimerHandler::iid))
    found = static_cast<Linux::ITimerHandler*>(this);
  *obj = found;
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API Vst3View::addRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API Vst3View::release()
{
  // The release half publishes this thread's last use of the view, and the acquire half lets the
  // deleting thread see everyone else's. left is a local copy, so it can still be returned after
  // the delete.
  const uint32 left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// ---- IPlugView -----------------------------------------------------------------------------------------------------

tresult PLUGIN_API Vst3View::isPlatformTypeSupported(FIDString type)
{
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Vst3View::attached(void* parent, FIDString type)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const Serial serial(mLock);
    if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;
    // A second attach is refused; the editor stays in its first window until removed().
    if (mEditor->IsAttached()) return kResultFalse;
    // Without a run loop nothing would ever draw a frame or read the editor's input.
    IPtr<Linux::IRunLoop> runLoop = RunLoop();
    if (!runLoop) return kResultFalse;
    std::string error;
    // For this platform type the parent pointer is the X window's number, not an address.
    if (!mEditor->Attach(window::XWindowId(reinterpret_cast<uintptr_t>(parent)), error)) return kResultFalse;
    // An editor without its timer is closed again. mRunLoop is set only after this point, so a
    // failed attach leaves nothing to unregister.
    if (runLoop->registerTimer(this, Linux::TimerInterval(mEditor->FrameIntervalMs())) != kResultOk) {
      mEditor->Detach();
      return kResultFalse;
    }
    mRunLoop = runLoop;
    mInSight = true;
    // Without the handler, input is still read on every frame.
    mWatchingFd = runLoop->registerEventHandler(this, mEditor->ConnectionFd()) == kResultOk;
    if (mOwner.ticking) mOwner.ticking();
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3View::removed()
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const Serial serial(mLock);
    // Read before StopRunLoopCalls, which clears mRunLoop and with it Ticking(). An editor that
    // was out of sight was not ticking, so its owner has no change to hear of.
    const bool wasTicking = Ticking();
    StopRunLoopCalls();
    mEditor->Detach();
    if (wasTicking && mOwner.ticking) mOwner.ticking();
    return kResultOk;
  });
}

// Input reaches the editor through its own X connection.
tresult PLUGIN_API Vst3View::onWheel(float) { return kResultFalse; }
tresult PLUGIN_API Vst3View::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult PLUGIN_API Vst3View::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API Vst3View::getSize(ViewRect* size)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    if (!size) return kInvalidArgument;
    *size = ViewRect(0, 0, mEditor->HostWidth(), mEditor->HostHeight());
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3View::onSize(ViewRect* newSize)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const Serial serial(mLock);
    // Empty or inverted rectangles stop here and never become an editor size.
    if (!newSize || newSize->getWidth() < 1 || newSize->getHeight() < 1) return kInvalidArgument;
    mEditor->SetSizeFromHost(newSize->getWidth(), newSize->getHeight());
    return kResultOk;
  });
}

tresult PLUGIN_API Vst3View::onFocus(TBool) { return kResultOk; }

tresult PLUGIN_API Vst3View::setFrame(IPlugFrame* frame)
{
  // A bare pointer with no reference taken. Once it is null, RunLoop() falls back to the context's
  // run loop and AskHostToResize refuses.
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API Vst3View::canResize()
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    if (!mHostMayResize) mHostMayResize = mEditor->CanResize();
    return *mHostMayResize ? kResultTrue : kResultFalse;
  });
}

tresult PLUGIN_API Vst3View::checkSizeConstraint(ViewRect* rect)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const Serial serial(mLock);
    if (!rect) return kInvalidArgument;
    // Only the size is adjusted, and the top left corner stays. For a rectangle from (10, 20) to
    // (410, 320) the editor is asked about 400 by 300; if it settles on 400 by 200, the bottom
    // becomes 220.
    int width = rect->getWidth(), height = rect->getHeight();
    mEditor->AdjustSize(width, height);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return kResultTrue;
  });
}

tresult PLUGIN_API Vst3View::setContentScaleFactor(ScaleFactor factor)
{
  return Guarded<tresult>(kInternalError, [&]() -> tresult {
    const Serial serial(mLock);
    return mEditor->SetHostScale(double(factor)) ? kResultTrue : kResultFalse;
  });
}

// ---- Run loop ------------------------------------------------------------------------------------------------------

void PLUGIN_API Vst3View::onFDIsSet(Linux::FileDescriptor)
{
  Guarded(0, [&] {
    const Serial serial(mLock);
    mEditor->OnConnectionReadable();
    // Shown again: the frame it missed comes now, not at the next tick of the slow timer.
    if (FollowSight() && Ticking()) mEditor->OnFrameTimer();
    return 0;
  });
}

void PLUGIN_API Vst3View::onTimer()
{
  Guarded(0, [&] {
    const Serial serial(mLock);
    mEditor->OnFrameTimer();
    FollowSight();
    if (mSizeAskedOffThread) {
      // Copied and cleared before the request, so a size stored while it runs is kept for the next
      // tick.
      const auto [width, height] = *mSizeAskedOffThread;
      mSizeAskedOffThread.reset();
      mEditor->RequestResize(width, height);
    }
    if (mOwner.frame) mOwner.frame();
    return 0;
  });
}

IPtr<Linux::IRunLoop> Vst3View::RunLoop() const
{
  if (mFrame) {
    Linux::IRunLoop* runLoop = nullptr;
    // queryInterface has already added a reference; owned() takes that one over, where a plain
    // IPtr would add a second and leak it.
    if (mFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) == kResultOk && runLoop)
      return owned(runLoop);
  }
  return mContextRunLoop;
}

bool Vst3View::FollowSight()
{
  const bool inSight = mEditor->MayBeVisible();
  // Nothing to do while detached or while the timer already has the right pace.
  if (!mRunLoop || inSight == mInSight) return false;
  const auto interval = [this](bool seen) {
    return Linux::TimerInterval(seen ? mEditor->FrameIntervalMs() : window::X11PluginEditor::kOutOfSightIntervalMs);
  };
  // A run loop can only register and unregister, so a new pace means a new timer.
  mRunLoop->unregisterTimer(this);
  if (mRunLoop->registerTimer(this, interval(inSight)) != kResultOk) {
    // Back at the old pace, mInSight stays as it was and still matches the timer. The next call
    // sees the same difference and tries again.
    if (mRunLoop->registerTimer(this, interval(mInSight)) == kResultOk) return false;
    // The host took the timer and gave none back: without ticks the idle goes back to the owner's own.
    StopRunLoopCalls();
    if (mOwner.ticking) mOwner.ticking();
    return true;
  }
  // Set before the owner is called, so that Ticking() already gives the new answer.
  mInSight = inSight;
  if (mOwner.ticking) mOwner.ticking();
  return true;
}

void Vst3View::StopRunLoopCalls()
{
  // A null mRunLoop makes a repeat call harmless, as when the destructor follows removed().
  if (!mRunLoop) return;
  // Only a handler the host accepted is taken back; attached() goes on without one.
  if (mWatchingFd) mRunLoop->unregisterEventHandler(this);
  mRunLoop->unregisterTimer(this);
  mWatchingFd = false;
  mRunLoop = nullptr;
}

// ---- Sizes the editor asks for -------------------------------------------------------------------------------------

bool Vst3View::AskHostToResize(int width, int height)
{
  if (!mFrame) return false;
  // Idle work on the kit's own thread may reach an editor out of sight; the host hears of sizes on its thread only.
  if (mOwner.offHostThread && mOwner.offHostThread()) {
    // A newer size replaces one still waiting, so the tick asks the host only for the latest.
    mSizeAskedOffThread.emplace(mEditor->FromHost(width), mEditor->FromHost(height));  // asked again in pixels
    return false;
  }
  ViewRect rect(0, 0, width, height);
  return mFrame->resizeView(this, &rect) == kResultTrue;
}

bool Vst3View::RequestResize(int width, int height) { return mEditor->RequestResize(width, height); }

}  // namespace iplug::vst3
