#pragma once
// A private X server for the window tests: Xvfb on a display number it picks itself, started once per test program,
// with DISPLAY pointed at it so the code under test connects there. The test's own connection makes parent windows
// (as a host would) and reads pixels back.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace kvtest {

class X11TestDisplay {
public:
  // The running server, or null with the reason when none can be started.
  static X11TestDisplay* Get(std::string& why);

  _XDisplay* Display() const { return mDisplay; }
  // A mapped top-level window, as a host's editor frame, its top-left corner at x, y of the screen.
  unsigned long MakeParent(int width, int height, int x = 0, int y = 0);
  void DestroyWindow(unsigned long window);
  // Maps or unmaps a window, as a host shows and hides its editor window.
  void SetMapped(unsigned long window, bool mapped);
  // The one child a parent holds, 0 when it holds none or several.
  unsigned long OnlyChild(unsigned long parent);
  // The window's size; {0, 0} for a window that does not exist.
  std::array<int, 2> Size(unsigned long window);
  // RGB of one pixel of the window as the screen shows it.
  std::array<uint8_t, 3> Pixel(unsigned long window, int x, int y);
  // Sends a press and a release of button (1 left, 3 right) at x, y, as the server would deliver them. Each
  // gesture is a second after the last, so none of them pairs up into a double click.
  void Click(unsigned long window, int x, int y, unsigned button = 1);
  // Presses the left button at from, moves with it held to to, and releases it there.
  void Drag(unsigned long window, std::array<int, 2> from, std::array<int, 2> to);
  // What a window manager does: size a top-level window, ask it to close; and the title it would show.
  void ResizeAsWindowManager(unsigned long window, int width, int height);
  void RequestClose(unsigned long window);
  std::string Title(unsigned long window);
  // The top-level windows with this title, as a window manager would list them.
  std::vector<unsigned long> TopLevelWindowsTitled(const std::string& title);
  // The X resource database the server hands new connections, as xrdb sets it ("Xft.dpi:\t192\n"); empty for
  // none. Connections made before keep what they read.
  void SetResources(const std::string& resources);
  // Closes the test's own connection and opens a new one, as a host that connects only to show an editor: in
  // between, the server's clients are the code under test's alone, and a server left without any resets (its
  // windows and resources gone). False when the server refused the new connection.
  bool Reconnect();
  // Calls step until done says so, for up to a minute (a bound for a loaded machine, not a pace); false when it
  // never did.
  static bool Until(const std::function<bool()>& done, const std::function<void()>& step);

  ~X11TestDisplay();

private:
  X11TestDisplay() = default;
  bool Start(std::string& why);
  unsigned long NextGestureTime() { return mTime += 1000; }
  int mServerPid = -1;
  unsigned long mTime = 0;
  std::string mName;
  _XDisplay* mDisplay = nullptr;
};

// A desktop with this Xft.dpi for the life of the scope (the server is shared by the test program's tests).
class ScopedDesktopDpi {
public:
  ScopedDesktopDpi(X11TestDisplay& display, const std::string& dpi) : mDisplay(display)
  {
    mDisplay.SetResources("Xft.dpi:\t" + dpi + "\n");
  }
  ~ScopedDesktopDpi() { mDisplay.SetResources(""); }
  ScopedDesktopDpi(const ScopedDesktopDpi&) = delete;
  ScopedDesktopDpi& operator=(const ScopedDesktopDpi&) = delete;

private:
  X11TestDisplay& mDisplay;
};

}  // namespace kvtest

// Skips the test, with the reason, when no X server can be started.
#define KV_NEED_X_SERVER(var)                                   \
  std::string kvNoServerReason;                                 \
  kvtest::X11TestDisplay* var = kvtest::X11TestDisplay::Get(kvNoServerReason); \
  if (!var) GTEST_SKIP() << "no X server: " << kvNoServerReason
