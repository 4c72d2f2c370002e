#pragma once
// A hosted instance's editor in a top-level X11 window of our own, as a DAW shows it: its timers and X events
// served on the caller's thread, input delivered through the X server (XTest) at editor coordinates, and the window
// read back as pixels or a PNG. Failures are texts, never exceptions.
#include <memory>
#include <string>
#include <vector>

#include "HostedPlugin.h"

struct _XDisplay;

namespace kv::platform {
class WindowPicture;
}

namespace kvhost {

// One pointer or key action at editor coordinates (pixels from the editor's top-left corner).
struct EditorInput {
  enum Kind { Press, Move, Release, Wheel, Key };
  Kind kind = Press;
  int x = 0, y = 0;
  int button = 1;     // Press, Release: 1 left, 2 middle, 3 right
  int steps = 0;      // Wheel: positive up, negative down
  std::string key;    // Key: an X keysym name ("Return", "a", "Escape"), pressed and released
};

// Lines of "press X Y [BUTTON]", "move X Y", "release X Y [BUTTON]", "click X Y [BUTTON]" (press and release),
// "drag X1 Y1 X2 Y2" (press, move, release), "wheel X Y STEPS", "key NAME"; '#' starts a comment. An error names
// the line; the list is empty then.
std::vector<EditorInput> ParseEditorScript(const std::string& text, std::string& error);

class EditorWindow {
public:
  // Opens the instance's editor in a new window on $DISPLAY, as large as the editor says. Null with the reason when
  // there is no X server, no editor, or the format refuses. A hostScale above 0 is offered to the editor as the
  // host's scale (HostedPlugin::OpenEditor). The instance must outlive the window.
  static std::unique_ptr<EditorWindow> Open(HostedPlugin& plugin, std::string& error, double hostScale = 0.0);
  ~EditorWindow();  // closes the editor, then the window
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  unsigned long Window() const { return mWindow; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  // Serves the instance once: every timer (frames, idle) and descriptor, and resizes the window as the editor
  // asked. Inside a session the session serves the timers; call this only for the window's size then.
  void Serve(bool timers = true);
  // Delivers one action through the X server, then serves the instance so it reads and draws it.
  std::string Send(const EditorInput& input);
  std::string SendAll(const std::vector<EditorInput>& inputs);

  // The window's pixels as the editor drew them, RGB rows top to bottom, whole also where the window reaches past
  // the screen's edge; empty with the reason in error when they cannot be read.
  std::vector<uint8_t> Capture(std::string& error);
  std::vector<uint8_t> Capture();
  // Empty when written, else "<path>: <reason>".
  std::string WritePng(const std::string& path);

private:
  EditorWindow(HostedPlugin& plugin, _XDisplay* display, unsigned long window);
  void Close();

  HostedPlugin& mPlugin;
  _XDisplay* mDisplay;
  unsigned long mWindow;
  int mWidth = 0, mHeight = 0;
  bool mOpen = false;
  std::unique_ptr<kv::platform::WindowPicture> mPicture;  // keeps the window's content from its opening on
};

}  // namespace kvhost
