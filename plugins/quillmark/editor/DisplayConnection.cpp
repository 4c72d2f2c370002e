// The window system's own header is reached through JUCE's module header only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "DisplayConnection.h"

#include <atomic>

namespace kelvara::x11 {

namespace {

constexpr double kIdleRepaintHz = 5.0;

int editors = 0;
std::atomic<bool> wanted{false};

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

void CloseWhenNoEditorIsLeft()
{
  if (editors > 0 || !wanted) return;
  auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
  // A window of JUCE's still open (a menu on its way out) keeps the connection until the next editor closes.
  if (!system || system->getDisplay() == nullptr || juce::ComponentPeer::getNumPeers() > 0) return;
  // Cursors the mouse sources still hold belong to this connection: they go with it, not on a later one.
  for (juce::MouseInputSource source : juce::Desktop::getInstance().getMouseSources())
    source.showMouseCursor(juce::MouseCursor::NormalCursor);
  wanted = false;
  juce::XWindowSystem::deleteInstance();
}

}  // namespace

bool displayWanted() { return wanted; }

void editorOpening()
{
  ++editors;
  if (wanted) return;
  wanted = true;
  // Made while no display was named: a window system without a connection, to be made again with one.
  if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating(); system && system->getDisplay() == nullptr)
    juce::XWindowSystem::deleteInstance();
  ::Display* atoms = MakeWindowManagerAtoms();
  juce::XWindowSystem::getInstance();
  if (atoms) XCloseDisplay(atoms);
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

void editorClosed()
{
  if (editors > 0) --editors;
  if (editors == 0) juce::MessageManager::callAsync(CloseWhenNoEditorIsLeft);
}

}  // namespace kelvara::x11
