// The window system's own header is reached through JUCE's module header only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "DisplayConnection.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kelvara::x11 {

namespace {

constexpr double kIdleRepaintHz = 5.0;

int editors = 0;
std::atomic<bool> wanted{false};
std::atomic<double> scaleOfDesktop{1.0};

double ScaleFromResources(::Display* display)
{
  const char* resources = XResourceManagerString(display);
  const char* at = resources ? std::strstr(resources, "Xft.dpi:") : nullptr;
  if (!at) return 1.0;
  const double dpi = std::strtod(at + 8, nullptr);  // digits: the locale's decimal point does not come into it
  return dpi > 0.0 ? std::clamp(dpi / 96.0, 1.0, 4.0) : 1.0;
}

// JUCE looks up the window-manager atoms it sets on its windows only when they already exist, and an X server
// without a window manager (Xvfb in tests) has none: JUCE would then set a property named by atom 0 and Xlib ends
// the process. A connection of our own makes them before JUCE's opens and stays until JUCE's holds the server.
::Display* MakeWindowManagerAtoms()
{
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  const char* names[] = {"WM_PROTOCOLS",    "WM_TAKE_FOCUS", "WM_DELETE_WINDOW",    "_NET_WM_PING",
                         "WM_CHANGE_STATE", "WM_STATE",      "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                         "_NET_WM_STATE_HIDDEN"};
  for (const char* name : names) XInternAtom(display, name, False);
  XSync(display, False);
  return display;
}

// JUCE's event loop copies the callbacks of the ready descriptors before each round, in the order of their numbers,
// and calls them from the copy: a round in which a message closed the connection still called the X connection's
// callback of the window system it had just deleted (XPending on no display). The connection is closed from a
// descriptor of its own numbered above the connection's, so the X callback of its round has run before the close
// and later rounds no longer see it. Hosts that serve the descriptors one by one look each callback up as they call.
class Closer final : public juce::DeletedAtShutdown {
public:
  explicit Closer(int connection) : xFd(connection)
  {
    const int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (made < 0) return;
    fd = fcntl(made, F_DUPFD_CLOEXEC, connection + 1);
    close(made);
    if (fd >= 0) juce::LinuxEventLoop::registerFdCallback(fd, [this](int) { run(); });
  }
  ~Closer() override;

  bool usable() const { return fd >= 0; }
  void signal()
  {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
  }

  // From a host's thread while JUCE's message thread is another: that thread, in a round of its own after the X
  // callback, takes the connection's callback out of its loop; true once it has, so this thread may close it.
  bool letGoForHost()
  {
    detached = false;
    letGo.reset();
    forHost = true;
    signal();
    if (!letGo.wait(kLetGoWaitMs)) {
      // Not come to at all (a thread held up elsewhere): it closes the connection itself when it does.
      if (forHost.exchange(false)) return false;
      letGo.wait();  // taken meanwhile: the answer is on its way
    }
    return detached;
  }

private:
  static constexpr int kLetGoWaitMs = 250;  // a thread that runs JUCE's loop answers within a round
  void run();
  const int xFd;
  int fd = -1;
  std::atomic<bool> forHost{false}, detached{false};
  juce::WaitableEvent letGo;
};

Closer* closer = nullptr;  // exists while JUCE's connection is open

void CloseWhenNoEditorIsLeft()
{
  if (editors > 0 || !wanted) return;
  auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
  // A window of JUCE's still open (a menu on its way out) keeps the connection until the next editor closes.
  if (system && system->getDisplay() != nullptr && juce::ComponentPeer::getNumPeers() > 0) return;
  delete closer;  // no longer wanted from here on
  if (!system || system->getDisplay() == nullptr) return;
  // Cursors the mouse sources still hold belong to this connection: they go with it, not on a later one.
  for (juce::MouseInputSource source : juce::Desktop::getInstance().getMouseSources())
    source.showMouseCursor(juce::MouseCursor::NormalCursor);
  juce::XWindowSystem::deleteInstance();
}

Closer::~Closer()
{
  if (fd >= 0) {
    juce::LinuxEventLoop::unregisterFdCallback(fd);
    close(fd);
  }
  // Also as JUCE shuts down, its connection with it: the next JUCE connects again only for an editor.
  if (closer == this) {
    closer = nullptr;
    wanted = false;
  }
}

void Closer::run()
{
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(fd, &count, sizeof count);
  if (forHost.exchange(false)) {
    // A window still open keeps the connection, and so its events.
    if (editors == 0 && juce::ComponentPeer::getNumPeers() == 0) {
      juce::LinuxEventLoop::unregisterFdCallback(xFd);
      detached = true;
    }
    letGo.signal();
    return;
  }
  CloseWhenNoEditorIsLeft();  // may delete this closer
}

std::atomic<int> removals{0};

}  // namespace

bool displayWanted() { return wanted; }

double desktopScale() { return scaleOfDesktop; }

void editorOpening()
{
  ++editors;
  if (closer) return;  // open already
  wanted = true;
  // Made while no display was named (or none could be reached): a window system without a connection, to be made
  // again with one. It registered no descriptor.
  if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); system && system->getDisplay() == nullptr)
    juce::XWindowSystem::deleteInstance();
  ::Display* atoms = MakeWindowManagerAtoms();
  ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
  if (atoms) XCloseDisplay(atoms);
  if (display) {
    scaleOfDesktop = ScaleFromResources(display);
    auto* made = new Closer(XConnectionNumber(display));
    // Without a descriptor of its own the connection stays open rather than being closed unsafely.
    if (made->usable())
      closer = made;
    else
      delete made;
  }
  // The displays JUCE found without a connection were none.
  const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).refresh();
  slowDownRepaintTimers();
}

void slowDownRepaintTimers()
{
  // Read only by the windows' repaint timers.
  for (auto& display : const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).displays)
    display.verticalFrequencyHz = kIdleRepaintHz;
}

bool paintWaitingNow(juce::ComponentPeer& peer)
{
  auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
  const auto window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer.getNativeHandle()));
  if (system && system->getDisplay() && window) {
    system->processPendingPaintsForWindow(window);
    if (system->getNumPaintsPendingForWindow(window) > 0) return false;
  }
  peer.performAnyPendingRepaintsNow();
  return true;
}

void followClicksForKeyboardFocus(void* nativeWindow)
{
  auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
  if (!system || !system->getDisplay() || !nativeWindow) return;
  ::Display* display = system->getDisplay();
  const auto window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(nativeWindow));
  juce::XWindowSystemUtilities::ScopedXLock lock;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return;
  XSelectInput(display, window, attributes.your_event_mask & ~FocusChangeMask);
}

bool windowSize(unsigned long window, int& width, int& height)
{
  auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
  if (!system || !system->getDisplay() || !window) return false;
  juce::XWindowSystemUtilities::ScopedXLock lock;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(system->getDisplay(), static_cast<::Window>(window), &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

void editorClosed()
{
  if (editors > 0) --editors;
  if (editors > 0) return;
  if (closer) {
    if (removals == 0) closer->signal();  // deleted outside a host's call: the message thread closes it
  } else if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); !system || !system->getDisplay()) {
    wanted = false;  // no connection came about
  }
}

EditorRemoval::EditorRemoval(Close w) : when(w) { ++removals; }

EditorRemoval::~EditorRemoval()
{
  if (--removals > 0 || when == Close::Later || !closer || editors > 0) return;
  if (juce::MessageManager::getInstance()->isThisTheMessageThread()) {
    CloseWhenNoEditorIsLeft();
  } else if (closer->letGoForHost()) {
    const juce::MessageManagerLock lock;
    CloseWhenNoEditorIsLeft();
  }
}

}  // namespace kelvara::x11
