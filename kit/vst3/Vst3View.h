#pragma once
// The editor view a VST3 host embeds into its X11 window ("X11EmbedWindowID"). Frames and input run on the host's
// main thread from the run loop the IPlugFrame offers (the host context's run loop stands in when the frame has
// none): a timer at the editor's frame rate and a handler for the X connection's file descriptor. While the editor
// is known to be out of sight (hosts hide a closed editor's window) the timer only looks a few times a second and
// carries no idle. Sizes are negotiated through checkSizeConstraint and onSize; sizes the editor wants go to
// IPlugFrame::resizeView, on the host's thread only. Sizes are pixels at the host's content scale
// (IPlugViewContentScaleSupport) or else the desktop's.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "kit/core/IdleThread.h"
#include "kit/core/Plugin.h"
#include "kit/window/X11PluginEditor.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace iplug::vst3 {

class Vst3View final : public Steinberg::IPlugView,
                       public Steinberg::IPlugViewContentScaleSupport,
                       public Steinberg::Linux::IEventHandler,
                       public Steinberg::Linux::ITimerHandler {
public:
  // What the view tells its owner, on the host's main thread with the lock held.
  struct OwnerCalls {
    std::function<void()> destroyed;  // from the destructor
    std::function<void()> ticking;    // Ticking() changed
    std::function<void()> frame;      // each tick of the view's timer, after the editor's frame
    std::function<bool()> offHostThread;  // true on a thread whose calls the host must not get (the own idle's)
  };

  // Null when the plug-in has no editor. The view holds a reference to its controller for as long as it lives.
  // It starts with one reference, which goes to the host. Every call into the editor holds `lock` (the owner's), so
  // no idle work of the owner's runs meanwhile. The editor opens only in attached() and closes in removed(): in
  // between, the view holds graphics that no idle code reaches (the plug-in has no editor link then).
  static Vst3View* Create(Steinberg::Vst::IEditController* controller, Plugin& plugin, InstanceLock& lock,
                          Steinberg::Linux::IRunLoop* contextRunLoop, OwnerCalls calls);
  ~Vst3View();
  Vst3View(const Vst3View&) = delete;
  Vst3View& operator=(const Vst3View&) = delete;

  // Attached, with the frame timer on a host run loop, and the editor may be seen: the view's ticks can carry the
  // plug-in's idle. False while the editor is known to be out of sight.
  bool Ticking() const { return mRunLoop != nullptr && mInSight; }

  // The plug-in asks for a new size in pixels (Plugin::EditorResize); true when the host agreed.
  bool RequestResize(int width, int height);

  // FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // IPlugView
  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onWheel(float distance) override;
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult PLUGIN_API canResize() override;
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // IPlugViewContentScaleSupport: the host's scale multiplies the editor's own; an attached view asks the frame for
  // its new size.
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

  // Linux::IEventHandler: the X connection has data
  void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
  // Linux::ITimerHandler: the frame timer
  void PLUGIN_API onTimer() override;

private:
  Vst3View(Steinberg::Vst::IEditController* controller, InstanceLock& lock,
           Steinberg::Linux::IRunLoop* contextRunLoop, OwnerCalls calls);
  bool AskHostToResize(int width, int height);
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> RunLoop() const;
  void StopRunLoopCalls();
  // Puts the timer at the frame rate while the editor may be seen and at the slow pace while it cannot; true when
  // that changed.
  bool FollowSight();

  std::atomic<Steinberg::uint32> mRefCount{1};
  Steinberg::IPtr<Steinberg::Vst::IEditController> mController;
  InstanceLock& mLock;  // the controller's, alive while mController is
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mContextRunLoop;
  OwnerCalls mOwner;
  std::unique_ptr<window::X11PluginEditor> mEditor;
  Steinberg::IPlugFrame* mFrame = nullptr;  // the host's; it outlives the view's attachment
  Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;  // while attached
  bool mWatchingFd = false;
  bool mInSight = true;            // the timer runs at the frame rate
  // The first answer to canResize, kept for the view's life. A host makes its window resizable or fixed by it once
  // and follows each resizeView by the answer then: one that changed with the editor's page would have it resize a
  // fixed window as a user would, which leaves the window as it was.
  std::optional<bool> mHostMayResize;
  // A size idle code asked for off the host's thread; the next tick asks the host.
  std::optional<std::pair<int, int>> mSizeAskedOffThread;
};

}  // namespace iplug::vst3
