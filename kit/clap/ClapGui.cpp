/*
 * Connects a CLAP host's gui calls to an X11 editor embedded in the host's window. Create makes
 * the editor, SetParent attaches it and registers a timer and, where possible, the X connection's
 * descriptor with the host, and Destroy undoes both. From then on the host's timer drives the
 * frames and its descriptor events drive the input. The C tables at the end find the gui through
 * the plug-in instance and give a fallback answer when there is none.
 */
#include "ClapGui.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "ClapInstance.h"
#include "kit/window/X11PluginEditor.h"

namespace iplug {

namespace {

// A plain cast could turn a large value negative; 4294967295 becomes 2147483647 instead.
int ToInt(uint32_t value) { return int(std::min<uint32_t>(value, INT_MAX)); }

// The cast trusts the id, so T must be the struct that belongs to it. A table that was found may
// still lack single functions, which is why callers test those too.
template <typename T>
const T* HostExtension(const clap_host_t* host, const char* id)
{
  return host->get_extension ? static_cast<const T*>(host->get_extension(host, id)) : nullptr;
}

}  // namespace

// The host's tables are fetched once and kept; a null member means that the host lacks the
// extension.
ClapGui::ClapGui(const clap_host_t* host, Plugin& plugin)
    : mHost(host),
      mPlugin(plugin),
      mHostGui(HostExtension<clap_host_gui_t>(host, CLAP_EXT_GUI)),
      mHostTimer(HostExtension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT)),
      mHostFd(HostExtension<clapabi::HostPosixFdSupport>(host, clapabi::kExtPosixFdSupport))
{
}

// The host must drop its timer and descriptor before this object goes, or it would keep calling
// for an editor that no longer exists.
ClapGui::~ClapGui() { Destroy(); }

bool ClapGui::IsApiSupported(const char* api, bool isFloating) const
{
  // Only windows inside the host's: a floating window would need a window manager's transient handling too. The
  // answer does not depend on the host's extensions: some hosts ask a probe that offers none before they decide
  // whether a plug-in has an editor at all; Create checks what drawing needs.
  return api && std::strcmp(api, CLAP_WINDOW_API_X11) == 0 && !isFloating;
}

// Both functions are required, because StartHostCalls and StopHostCalls use them without testing
// again.
bool ClapGui::HostCanDriveFrames() const
{
  return mHostTimer && mHostTimer->register_timer && mHostTimer->unregister_timer;
}

bool ClapGui::GetPreferredApi(const char** api, bool* isFloating) const
{
  if (!api || !isFloating) return false;
  *api = CLAP_WINDOW_API_X11;
  *isFloating = false;
  return true;
}

bool ClapGui::Create(const char* api, bool isFloating)
{
  // Without the host's timers nothing would ever draw a frame.
  if (mEditor || !IsApiSupported(api, isFloating) || !HostCanDriveFrames()) return false;
  // The callback holds this object's address, so the editor must not outlive it; mEditor owns the
  // editor and Destroy releases it.
  mEditor = window::X11PluginEditor::Create(
    mPlugin, [this](int width, int height) { return AskHostToResize(width, height); });
  return mEditor != nullptr;
}

void ClapGui::Destroy()
{
  // The host's calls stop while the editor still exists, since the watched descriptor is the
  // editor's connection. Calling Destroy twice does no harm: the second time there is nothing left
  // to stop or release.
  StopHostCalls();
  mEditor.reset();
}

// X11 sizes are physical pixels: the host's scale multiplies the editor's own, and get_size answers at it.
bool ClapGui::SetScale(double scale) { return mEditor && mEditor->SetHostScale(scale); }

bool ClapGui::GetSize(uint32_t& width, uint32_t& height) const
{
  if (!mEditor) return false;
  width = uint32_t(mEditor->HostWidth());
  height = uint32_t(mEditor->HostHeight());
  return true;
}

bool ClapGui::CanResize() const { return mEditor && mEditor->CanResize(); }

bool ClapGui::GetResizeHints(clap_gui_resize_hints_t& hints) const
{
  if (!mEditor) return false;
  // The editor has one answer for both directions.
  hints.can_resize_horizontally = hints.can_resize_vertically = mEditor->CanResize();
  hints.preserve_aspect_ratio = mEditor->KeepsAspectRatio();
  // The host needs only the ratio of these two numbers, so the unscaled size of the graphics will
  // do.
  hints.aspect_ratio_width = uint32_t(mEditor->Graphics().Width());
  hints.aspect_ratio_height = uint32_t(mEditor->Graphics().Height());
  return true;
}

bool ClapGui::AdjustSize(uint32_t& width, uint32_t& height) const
{
  if (!mEditor) return false;
  int w = ToInt(width), h = ToInt(height);
  // The host's proposal goes in through w and h and comes back as the size the editor accepts.
  mEditor->AdjustSize(w, h);
  width = uint32_t(w);
  height = uint32_t(h);
  return true;
}

bool ClapGui::SetSize(uint32_t width, uint32_t height)
{
  if (!mEditor || width == 0 || height == 0) return false;
  // False does not mean that nothing happened. If the host gives 801 by 600 and the editor settles
  // on 800 by 600, the answer is false and the editor has the new size.
  mEditor->SetSizeFromHost(ToInt(width), ToInt(height));
  // The editor took the nearest size it can; the host hears whether that is the one it gave.
  return uint32_t(mEditor->HostWidth()) == width && uint32_t(mEditor->HostHeight()) == height;
}

bool ClapGui::SetParent(const clap_window_t& window)
{
  if (!mEditor || !window.api || std::strcmp(window.api, CLAP_WINDOW_API_X11) != 0) return false;
  // A host may set a parent again. The old timer and descriptor go first, so that registering anew
  // cannot leave the earlier ones behind.
  StopHostCalls();
  std::string error;
  if (!mEditor->Attach(window::XWindowId(window.x11), error)) return false;
  if (!StartHostCalls()) {
    // An attached editor without a timer would never draw, so the attachment is undone and the
    // host hears that it failed.
    mEditor->Detach();
    return false;
  }
  // The layout has run: the limits and the aspect ratio may differ from what the host read before.
  if (mHostGui && mHostGui->resize_hints_changed) mHostGui->resize_hints_changed(mHost);
  return true;
}

bool ClapGui::Show()
{
  // Showing needs a parent first; an editor that is created but not attached is refused, here and
  // in Hide.
  if (!mEditor || !mEditor->IsAttached()) return false;
  mEditor->SetVisible(true);
  return true;
}

bool ClapGui::Hide()
{
  if (!mEditor || !mEditor->IsAttached()) return false;
  mEditor->SetVisible(false);
  return true;
}

bool ClapGui::OnTimer(clap_id timerId)
{
  // The result says whether the timer was this gui's. mTimerId is CLAP_INVALID_ID while no timer
  // runs, so without the first test an invalid id would match it.
  if (timerId == CLAP_INVALID_ID || timerId != mTimerId) return false;
  if (mEditor) mEditor->OnFrameTimer();
  return true;
}

void ClapGui::OnFd(int fd, uint32_t flags)
{
  // mWatchedFd is -1 while nothing is watched, hence the test for a negative fd. An error on the
  // connection takes the same path as readable input.
  if (mEditor && fd >= 0 && fd == mWatchedFd && (flags & (clapabi::kFdRead | clapabi::kFdError)))
    mEditor->OnConnectionReadable();
}

bool ClapGui::RequestResize(int width, int height) { return mEditor && mEditor->RequestResize(width, height); }

// The editor calls this through the callback it got in Create. The sizes are tested before the
// casts, as a negative one would wrap to a huge width or height.
bool ClapGui::AskHostToResize(int width, int height)
{
  return mHostGui && mHostGui->request_resize && width > 0 && height > 0 &&
         mHostGui->request_resize(mHost, uint32_t(width), uint32_t(height));
}

// Relies on Create having checked the timer functions, and needs an attached editor for its
// descriptor.
bool ClapGui::StartHostCalls()
{
  clap_id timerId = CLAP_INVALID_ID;
  // A host that reports success but leaves the id invalid counts as a failure, since such a timer
  // could be neither recognised nor unregistered.
  if (!mHostTimer->register_timer(mHost, uint32_t(mEditor->FrameIntervalMs()), &timerId) ||
      timerId == CLAP_INVALID_ID)
    return false;
  mTimerId = timerId;
  // Without fd support, input is read on every frame.
  const int fd = mEditor->ConnectionFd();
  // unregister_fd is required before anything is registered, because StopHostCalls calls it
  // untested. A refusal here is no failure; mWatchedFd just stays at -1.
  if (mHostFd && mHostFd->register_fd && mHostFd->unregister_fd &&
      mHostFd->register_fd(mHost, fd, clapabi::kFdRead | clapabi::kFdError))
    mWatchedFd = fd;
  return true;
}

void ClapGui::StopHostCalls()
{
  // A valid id or descriptor proves that the host table behind it exists. Resetting both
  // afterwards makes a repeated call do nothing.
  if (mTimerId != CLAP_INVALID_ID) mHostTimer->unregister_timer(mHost, mTimerId);
  if (mWatchedFd >= 0) mHostFd->unregister_fd(mHost, mWatchedFd);
  mTimerId = CLAP_INVALID_ID;
  mWatchedFd = -1;
}

// ---- Extension tables ----------------------------------------------------------------------------------------------

namespace {

// Calls fn on the gui of the instance behind p; fallback when there is none or fn throws.
template <typename R, typename F>
R WithGui(const clap_plugin_t* p, const char* where, R fallback, F&& fn)
{
  // The gui is looked up anew on every call, and without one fn never runs.
  ClapInstance* self = ClapInstance::From(p);
  ClapGui* gui = self ? self->Gui() : nullptr;
  return gui ? self->Guard(where, fallback, [&] { return fn(*gui); }) : fallback;
}

}  // namespace

// Filled by position like the other tables, so the order must follow the fields of
// clap_plugin_gui_t.
const clap_plugin_gui_t kClapGuiExtension = {
    [](const clap_plugin_t* p, const char* api, bool isFloating) {
      return WithGui(p, "gui.is_api_supported", false, [&](ClapGui& g) { return g.IsApiSupported(api, isFloating); });
    },
    [](const clap_plugin_t* p, const char** api, bool* isFloating) {
      return WithGui(p, "gui.get_preferred_api", false,
                     [&](ClapGui& g) { return g.GetPreferredApi(api, isFloating); });
    },
    [](const clap_plugin_t* p, const char* api, bool isFloating) {
      return WithGui(p, "gui.create", false, [&](ClapGui& g) { return g.Create(api, isFloating); });
    },
    [](const clap_plugin_t* p) {
      // WithGui has to return something, so entries without a result pass a 0 that nobody reads.
      WithGui(p, "gui.destroy", 0, [](ClapGui& g) {
        g.Destroy();
        return 0;
      });
    },
    [](const clap_plugin_t* p, double scale) {
      return WithGui(p, "gui.set_scale", false, [&](ClapGui& g) { return g.SetScale(scale); });
    },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
      // Both pointers are tested before they become references; GetSize leaves the values alone if
      // there is no editor.
      return width && height &&
             WithGui(p, "gui.get_size", false, [&](ClapGui& g) { return g.GetSize(*width, *height); });
    },
    [](const clap_plugin_t* p) { return WithGui(p, "gui.can_resize", false, [](ClapGui& g) { return g.CanResize(); }); },
    [](const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
      return hints && WithGui(p, "gui.get_resize_hints", false, [&](ClapGui& g) { return g.GetResizeHints(*hints); });
    },
    [](const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
      return width && height &&
             WithGui(p, "gui.adjust_size", false, [&](ClapGui& g) { return g.AdjustSize(*width, *height); });
    },
    [](const clap_plugin_t* p, uint32_t width, uint32_t height) {
      return WithGui(p, "gui.set_size", false, [&](ClapGui& g) { return g.SetSize(width, height); });
    },
    [](const clap_plugin_t* p, const clap_window_t* window) {
      return window && WithGui(p, "gui.set_parent", false, [&](ClapGui& g) { return g.SetParent(*window); });
    },
    // Only embedded windows, which have no transient parent or title.
    [](const clap_plugin_t*, const clap_window_t*) { return false; },
    [](const clap_plugin_t*, const char*) {},
    [](const clap_plugin_t* p) { return WithGui(p, "gui.show", false, [](ClapGui& g) { return g.Show(); }); },
    [](const clap_plugin_t* p) { return WithGui(p, "gui.hide", false, [](ClapGui& g) { return g.Hide(); }); },
};

const clapabi::PluginPosixFdSupport kClapPosixFdExtension = {
    [](const clap_plugin_t* p, int fd, uint32_t flags) {
      // OnFd itself checks that the descriptor is the watched one, so a late event for another is
      // ignored.
      WithGui(p, "posix_fd_support.on_fd", 0, [&](ClapGui& g) {
        g.OnFd(fd, flags);
        return 0;
      });
    },
};

}  // namespace iplug
