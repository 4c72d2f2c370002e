/*
 * Shows a plug-in's editor in an X11 window and drives it as a user would. A script becomes a list
 * of single actions; each is sent through the X server, after which the plug-in's timers run so
 * that it can react. Pictures are read back from the same window. Opening sets up the display
 * connection, the window, the picture keeper and the editor in that order, and closing undoes it
 * with the editor first. The stored width and height tie the parts together: they bound the input,
 * follow the editor's resizes and must match each picture.
 */
#include "EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <thread>

#include "TextUtil.h"
#include "platform/PngFile.h"
#include "platform/WindowPicture.h"

namespace kvhost {
namespace {

// Bounds both the numbers in a script and the sizes an editor may ask for.
constexpr int kMaxSide = 16384;

}  // namespace

std::vector<EditorInput> ParseEditorScript(const std::string& text, std::string& error)
{
  std::vector<EditorInput> inputs;
  error.clear();
  int lineNumber = 0;
  for (std::string line : Split(text, '\n')) {
    ++lineNumber;
    // The comment goes before the line is split, so a line with nothing else counts as blank.
    // Blank lines still raise the line number, which keeps error texts in step with the script.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::vector<std::string> w;
    for (const std::string& part : Split(line, ' '))
      if (!part.empty() && part != "\t" && part != "\r") w.push_back(part);
    if (w.empty()) continue;
    std::vector<int> n;
    for (size_t i = 1; i < w.size(); ++i) {
      long long v = 0;
      const bool negative = !w[i].empty() && w[i][0] == '-';
      if (!ParseInteger(negative ? w[i].substr(1) : w[i], v) || v > kMaxSide) {
        // A word that is no number, or too large a one, empties the list, so its size no longer
        // equals the argument count. "move 10 x" leaves 0 numbers for 2 arguments and is refused;
        // "key Return" does not need the numbers.
        n.clear();
        break;
      }
      n.push_back(int(negative ? -v : v));
    }
    const std::string& k = w[0];
    const size_t args = w.size() - 1;
    const bool counted = n.size() == args;
    // Reads n[0] and n[1], so call it only after checking that all arguments are numbers and that
    // there are at least two.
    const auto at = [&](EditorInput::Kind kind, int button = 1) {
      EditorInput e;
      e.kind = kind;
      e.x = n[0];
      e.y = n[1];
      e.button = button;
      return e;
    };
    if (k == "key" && args == 1) {
      EditorInput e;
      e.kind = EditorInput::Key;
      e.key = w[1];
      inputs.push_back(e);
    } else if ((k == "press" || k == "release" || k == "click") && counted && (args == 2 || args == 3) &&
               (args == 2 || (n[2] >= 1 && n[2] <= 3))) {
      const int button = args == 3 ? n[2] : 1;
      // A click passes both tests and gives a press and then a release; the other two words pass
      // one each.
      if (k != "release") inputs.push_back(at(EditorInput::Press, button));
      if (k != "press") inputs.push_back(at(EditorInput::Release, button));
    } else if (k == "move" && counted && args == 2) {
      inputs.push_back(at(EditorInput::Move));
    } else if (k == "drag" && counted && args == 4) {
      // "drag 1 2 30 40" becomes a press at (1, 2), a move to (30, 40) and a release there, with
      // the left button throughout.
      inputs.push_back(at(EditorInput::Press));
      EditorInput to = at(EditorInput::Move);
      to.x = n[2];
      to.y = n[3];
      inputs.push_back(to);
      to.kind = EditorInput::Release;
      inputs.push_back(to);
    } else if (k == "wheel" && counted && args == 3 && n[2] != 0 && std::abs(n[2]) <= 100) {
      EditorInput e = at(EditorInput::Wheel);
      e.steps = n[2];
      inputs.push_back(e);
    } else {
      error = "line " + std::to_string(lineNumber) + ": not an editor action: " + line;
      return {};
    }
    // Minus signs are let through above because wheel steps may be negative; coordinates are
    // refused here. Earlier lines have already passed, so a hit belongs to this line. The upper
    // bounds wait for Send, which knows the editor's size.
    for (const EditorInput& e : inputs)
      if (e.kind != EditorInput::Key && (e.x < 0 || e.y < 0)) {
        error = "line " + std::to_string(lineNumber) + ": coordinates lie outside the editor";
        return {};
      }
  }
  return inputs;
}

EditorWindow::EditorWindow(HostedPlugin& plugin, _XDisplay* display, unsigned long window)
    : mPlugin(plugin), mDisplay(display), mWindow(window)
{
}

std::unique_ptr<EditorWindow> EditorWindow::Open(HostedPlugin& plugin, std::string& error, double hostScale)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    error = "no X server to open the editor on (DISPLAY is unset or unreachable)";
    return nullptr;
  }
  int event = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
    XCloseDisplay(display);
    error = "the X server lacks the XTest extension";
    return nullptr;
  }
  const int screen = DefaultScreen(display);
  const ::Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 64, 64, 0, 0,
                                            BlackPixel(display, screen));
  XStoreName(display, window, plugin.Info().name.c_str());
  // From here the object owns the connection and the window, so a later return of null closes both
  // through the destructor. mOpen is still false then, and an editor that refused to open is not
  // closed.
  std::unique_ptr<EditorWindow> editor(new EditorWindow(plugin, display, window));
  // Before the editor draws anything, so every frame is kept whole, also past the screen's edge.
  editor->mPicture = std::make_unique<kv::platform::WindowPicture>(display, window);
  XMapRaised(display, window);
  // The server must have made the window before the plug-in is handed its id.
  XSync(display, False);
  int width = 0, height = 0;
  error = plugin.OpenEditor(window, width, height, hostScale);
  if (!error.empty()) return nullptr;
  editor->mOpen = true;
  editor->mWidth = width;
  editor->mHeight = height;
  XResizeWindow(display, window, unsigned(width), unsigned(height));
  XSync(display, False);
  // Picks up a resize the editor asked for while opening, so the size is current when the caller
  // gets the window.
  editor->Serve();
  return editor;
}

EditorWindow::~EditorWindow() { Close(); }

void EditorWindow::Close()
{
  // A null display marks a window already closed, so a second call does nothing.
  if (!mDisplay) return;
  if (mOpen) mPlugin.CloseEditor();
  mOpen = false;
  // The picture keeper was made from this display and window, so it goes while both still exist.
  mPicture.reset();
  XDestroyWindow(mDisplay, mWindow);
  XSync(mDisplay, False);
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
}

void EditorWindow::Serve(bool timers)
{
  if (timers) mPlugin.FireAllTimers();
  const auto [width, height] = mPlugin.TakeEditorResize();
  // A size of zero or less means no resize is waiting; one beyond the limit is ignored and the old
  // size stays.
  if (width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide) {
    mWidth = width;
    mHeight = height;
    XResizeWindow(mDisplay, mWindow, unsigned(width), unsigned(height));
  }
  XSync(mDisplay, False);
  while (XPending(mDisplay) > 0) {
    XEvent e;
    XNextEvent(mDisplay, &e);  // our window's own events: nothing to do
  }
}

std::string EditorWindow::Send(const EditorInput& input)
{
  if (input.kind == EditorInput::Key) {
    // An unknown name and a key missing from the keyboard both end as code 0, and the error is
    // returned before anything is sent.
    const KeySym sym = XStringToKeysym(input.key.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(mDisplay, sym);
    if (!code) return "no key named '" + input.key + "'";
    XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
    XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
  } else {
    if (input.x < 0 || input.y < 0 || input.x >= mWidth || input.y >= mHeight)
      return "(" + std::to_string(input.x) + ", " + std::to_string(input.y) + ") lies outside the editor";
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    // XTest places the pointer in root window coordinates, so the editor's are translated afresh
    // each time, wherever the window now stands.
    XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), input.x, input.y, &rootX, &rootY, &child);
    // Presses, releases and wheel steps move the pointer first as well, since X delivers button
    // events where the pointer is.
    XTestFakeMotionEvent(mDisplay, -1, rootX, rootY, CurrentTime);
    if (input.kind == EditorInput::Press || input.kind == EditorInput::Release)
      XTestFakeButtonEvent(mDisplay, unsigned(input.button), input.kind == EditorInput::Press, CurrentTime);
    if (input.kind == EditorInput::Wheel)
      for (int i = 0; i < std::abs(input.steps); ++i) {
        // X reports the wheel as buttons 4 (up) and 5 (down), one press and release per notch: -3
        // steps give three pairs of button 5.
        const unsigned button = input.steps > 0 ? 4 : 5;
        XTestFakeButtonEvent(mDisplay, button, True, CurrentTime);
        XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
      }
  }
  // The server has to handle the faked events before Serve lets the plug-in look for them.
  XSync(mDisplay, False);
  Serve();
  return {};
}

std::string EditorWindow::SendAll(const std::vector<EditorInput>& inputs)
{
  // Stops at the first failure; the actions before it have already reached the editor.
  for (const EditorInput& input : inputs)
    if (std::string error = Send(input); !error.empty()) return error;
  return {};
}

std::vector<uint8_t> EditorWindow::Capture(std::string& error)
{
  // A frame the editor held back after a slow one is drawn at the first tick after its pause, as a host's next
  // timer tick would: the picture is then what the host shows, not an older frame.
  std::this_thread::sleep_until(mPlugin.Timers().PacedUntil());
  mPlugin.FireAllTimers();
  XSync(mDisplay, False);
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  if (!mPicture->Read(3, width, height, rgb, error)) return {};
  // WritePng passes mWidth and mHeight along with these pixels, so a picture of any other size
  // must not be returned.
  if (width != mWidth || height != mHeight) {  // a resize the editor has not finished
    error = "the window is " + std::to_string(width) + " x " + std::to_string(height) + ", not the editor's " +
            std::to_string(mWidth) + " x " + std::to_string(mHeight);
    return {};
  }
  return rgb;
}

std::vector<uint8_t> EditorWindow::Capture()
{
  std::string error;
  return Capture(error);
}

std::string EditorWindow::WritePng(const std::string& path)
{
  std::string error;
  const std::vector<uint8_t> rgb = Capture(error);
  // A picture always has pixels, so an empty one means failure.
  if (rgb.empty()) return path + ": cannot take the picture: " + error;
  if (std::string why = kv::platform::WritePngFile(path, mWidth, mHeight, 3, rgb); !why.empty())
    return path + ": cannot write: " + why;
  return {};
}

}  // namespace kvhost
