#pragma once
// KV Quillmark talks to the X server only while one of its editors exists. JUCE opens its connection the first time
// anything asks for its window system (its VST3 wrapper's message thread does so as it starts, long before an
// editor), and a host dies with a connection it holds when the server goes away. The plug-in modules therefore hand
// JUCE a display name that names no server until an editor opens (DisplayName.cpp); these calls open JUCE's
// connection for the first editor and close it once the last one has gone. Message thread only.
namespace juce {
class ComponentPeer;
}

namespace kelvara::x11 {

// Before an editor is made (inside the host's call that asks for it): opens JUCE's connection unless it is open.
void editorOpening();
// After an editor was deleted: once no editor is left, JUCE's connection closes soon after on the message thread.
void editorClosed();
// For the length of a host's call that deletes editors (VST3 `removed` and the view's release, CLAP `destroy`), on
// the host's thread: once it ends with no editor left, JUCE's connection closes on this thread. Opening and closing
// a connection while another thread of the host does the same is not safe in Xlib's extension records (a host
// crashed in its own XCloseDisplay), so both happen inside the host's own calls: at once when this thread runs
// JUCE's messages, else after JUCE's message thread has let go of the connection's events.
class EditorRemoval {
public:
  // Later: a call after which the host still holds the editor's view and gives it back in a call of its own (VST3
  // `removed`, then the view's release): the connection closes in that later call, once JUCE's view is gone whole.
  enum class Close { AtEnd, Later };
  explicit EditorRemoval(Close when = Close::AtEnd);
  ~EditorRemoval();
  EditorRemoval(const EditorRemoval&) = delete;
  EditorRemoval& operator=(const EditorRemoval&) = delete;

private:
  const Close when;
};

// A window manager gives the keyboard focus to the host's top-level window on every click, before the click reaches
// the editor; JUCE takes the focus out of its window for a loss of the keyboard and, when it has its focus back,
// returns the keyboard to the field focused before the click, so typing went to the field clicked first. The
// editor's window stops hearing of focus changes: a click gives JUCE's window the focus and the clicked field the
// keys, whatever the window manager does meanwhile. For JUCE's window of the editor, once it exists.
void followClicksForKeyboardFocus(void* nativeWindow);

// JUCE repaints each of its windows from a timer at the display's refresh rate (100 times a second where the display
// names none), whether anything changed or not. The rate it reads is lowered to a few ticks a second for the windows
// opened from now on: the editor paints as soon as something in it asks (QuillmarkEditor::RepaintRequests), and the
// slow tick still paints what the X server asks for (a window uncovered) and JUCE's other windows (menus).
void slowDownRepaintTimers();
// Paints what the window has waiting; false when its last picture is still on its way to the server.
bool paintWaitingNow(juce::ComponentPeer& peer);

// The size in pixels of a window on JUCE's connection (the host's window an editor is embedded in); false when
// there is no connection or no such window. Message thread.
bool windowSize(unsigned long window, int& width, int& height);

// What the display name lookup asks: true while the connection may be open.
bool displayWanted();

// The desktop's scale as the X server's resources give it (Xft.dpi / 96, within 1 to 4), read as the connection
// opens; 1 without a connection or a setting. For editors whose host names no scale of its own.
double desktopScale();

}  // namespace kelvara::x11
