/*
 * Finds or opens the connection through a registry of weak pointers, so the windows' shared
 * pointers alone decide how long it lives. A window first calls Acquire, then ScreenGL for the
 * configuration to create itself with, and AddWindow once it has an id. From then on ReadEvents
 * sorts events by that id, and MakeCurrentElsewhere can borrow the window's drawable, until
 * RemoveWindow.
 */
#include "X11SharedDisplay.h"

#include <X11/Xutil.h>

#include <iterator>
#include <mutex>
#include <utility>

#include "ExtensionList.h"
#include "X11ErrorScope.h"

namespace iplug::window {

namespace {

std::mutex& RegistryMutex()
{
  static std::mutex mutex;
  return mutex;
}

// The open connections by display name. Entries expire with their last window.
std::map<std::string, std::weak_ptr<X11SharedDisplay>>& Registry()
{
  static std::map<std::string, std::weak_ptr<X11SharedDisplay>> registry;
  return registry;
}

}  // namespace

bool HasGLXExtension(Display* display, int screen, const char* name)
{
  return HasExtension(glXQueryExtensionsString(display, screen), name);
}

std::shared_ptr<X11SharedDisplay> X11SharedDisplay::Acquire(std::string& error)
{
  // The name XOpenDisplay(nullptr) would connect to.
  const std::string name = XDisplayName(nullptr);
  // Held across XOpenDisplay too: a second caller with the same name waits, then finds the first
  // one's entry instead of opening another connection.
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  std::weak_ptr<X11SharedDisplay>& entry = Registry()[name];
  if (std::shared_ptr<X11SharedDisplay> open = entry.lock()) return open;
  Display* display = XOpenDisplay(name.c_str());
  if (!display) {
    error = "cannot connect to the X server";
    return nullptr;
  }
  std::shared_ptr<X11SharedDisplay> shared(new X11SharedDisplay(display, name));
  entry = shared;
  return shared;
}

X11SharedDisplay::~X11SharedDisplay()
{
  {
    const X11ErrorScope errors(mDisplay, true);
    for (auto& [screen, gl] : mScreens) {
      if (gl.context) {
        // GLX puts off destroying a context that is still current, so it is released first; a
        // current context of anyone else stays as it is.
        if (glXGetCurrentContext() == gl.context) glXMakeCurrent(mDisplay, None, nullptr);
        glXDestroyContext(mDisplay, gl.context);
      }
      if (gl.colormap) XFreeColormap(mDisplay, gl.colormap);
    }
  }
  XCloseDisplay(mDisplay);
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  // A window may have opened a new connection to the display since this one's last window let go.
  const auto it = Registry().find(mName);
  // A live entry belongs to the newer connection; erasing it would make the next Acquire open a
  // second one beside it.
  if (it != Registry().end() && it->second.expired()) Registry().erase(it);
}

const X11ScreenGL* X11SharedDisplay::ScreenGL(int screen, std::string& error)
{
  if (const auto it = mScreens.find(screen); it != mScreens.end()) return &it->second;
  const X11ErrorScope errors(mDisplay, true);
  int glxMajor = 0, glxMinor = 0;
  // GLX 1.3 brought the framebuffer configurations and GLX windows used here: 1.2 is refused, 1.4
  // passes.
  if (!glXQueryVersion(mDisplay, &glxMajor, &glxMinor) || glxMajor < 1 || (glxMajor == 1 && glxMinor < 3)) {
    error = "the X server offers no GLX 1.3";
    return nullptr;
  }
  X11ScreenGL gl;
  // NanoVG fills shapes through the stencil buffer. A configuration whose swap copies the back buffer comes first
  // where the server offers one: a frame then needs only its changed parts drawn.
  int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                      GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                      GLX_STENCIL_SIZE, 8, GLX_SWAP_METHOD_OML, GLX_SWAP_COPY_OML, None};
  int count = 0;
  GLXFBConfig* configs = nullptr;
  if (HasGLXExtension(mDisplay, screen, "GLX_OML_swap_method")) {
    configs = glXChooseFBConfig(mDisplay, screen, attributes, &count);
    if (configs && count < 1) {
      XFree(configs);
      configs = nullptr;
    }
    gl.keepsBackBuffer = configs != nullptr;
  }
  // Copying the changed part of a kept back buffer costs the server that part only, where a swap copies all of it.
  if (gl.keepsBackBuffer && HasGLXExtension(mDisplay, screen, "GLX_MESA_copy_sub_buffer"))
    gl.copySubBuffer = reinterpret_cast<decltype(gl.copySubBuffer)>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
  if (!configs) {
    // Cuts the list at the swap method: of 19 entries, index 16 is GLX_SWAP_METHOD_OML, and None
    // there ends the list before it.
    attributes[std::size(attributes) - 3] = None;
    configs = glXChooseFBConfig(mDisplay, screen, attributes, &count);
  }
  if (!configs || count < 1) {
    if (configs) XFree(configs);
    error = "no GLX configuration with RGB, stencil and double buffering";
    return nullptr;
  }
  // The best match comes first. XFree releases only the array; the configuration handle stays
  // valid.
  gl.config = configs[0];
  XFree(configs);
  XVisualInfo* visual = glXGetVisualFromFBConfig(mDisplay, gl.config);
  if (!visual) {
    error = "the GLX configuration has no X visual";
    return nullptr;
  }
  gl.visual = visual->visual;
  gl.depth = visual->depth;
  XFree(visual);
  gl.colormap = XCreateColormap(mDisplay, RootWindow(mDisplay, screen), gl.visual, AllocNone);
  gl.context = glXCreateNewContext(mDisplay, gl.config, GLX_RGBA_TYPE, nullptr, True);
  // The server may refuse a request after the client side has returned a handle, so a non-null
  // context is not proof enough.
  if (!gl.context || errors.Errors() != 0) {
    if (gl.context) glXDestroyContext(mDisplay, gl.context);
    XFreeColormap(mDisplay, gl.colormap);
    error = "cannot create a GLX context";
    return nullptr;
  }
  // A map's nodes never move, so this pointer stays good when other screens are added. Failures
  // above store nothing, and the next call tries again.
  return &mScreens.emplace(screen, gl).first->second;
}

void X11SharedDisplay::AddWindow(Window window, GLXDrawable drawable, int screen, std::vector<XEvent>& queue)
{
  mWindows[window] = {drawable, screen, &queue};
}

void X11SharedDisplay::RemoveWindow(Window window) { mWindows.erase(window); }

void X11SharedDisplay::ReadEvents()
{
  const X11ErrorScope errors(mDisplay);
  // XPending counts events already queued or readable, so XNextEvent never blocks here.
  while (XPending(mDisplay) > 0) {
    XEvent event;
    XNextEvent(mDisplay, &event);
    const auto it = mWindows.find(event.xany.window);
    if (it != mWindows.end()) it->second.queue->push_back(event);
  }
}

bool X11SharedDisplay::MakeCurrentElsewhere(int screen, Window except)
{
  const auto gl = mScreens.find(screen);
  if (gl == mScreens.end()) return false;
  const X11ErrorScope errors(mDisplay, true);
  for (const auto& [window, entry] : mWindows) {
    if (window == except || entry.screen != screen) continue;
    // Errors add up over the loop, so each try compares with its own start: after one failed
    // window the count may be 1, and the next succeeds if it stays 1.
    const int before = errors.Errors();
    if (glXMakeContextCurrent(mDisplay, entry.drawable, entry.drawable, gl->second.context) &&
        errors.Errors() == before)
      return true;
  }
  return false;
}

}  // namespace iplug::window
