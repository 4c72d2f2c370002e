#pragma once
// An open editor in an X11 window: the graphics opened in the window's GL context, input from the window's events,
// and frames drawn when the graphics is dirty and the window can be seen. A window that is unmapped, inside a
// hidden host window or fully covered draws nothing, and its ticks ask nothing of the graphics or the server, until
// it shows again; the frame it missed comes then. The graphics decides the size; the window follows it.
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "FramePacer.h"
#include "FrameRateCap.h"
#include "X11EventTranslator.h"
#include "X11GLWindow.h"
#include "kit/graphics/IGraphics.h"

namespace iplug::window {

class X11Editor {
public:
  // A window of the graphics' pixel size (a child of parent, or top-level when parent is 0), unmapped, with the
  // graphics opened in it. Null with the reason in error. The graphics must outlive the editor.
  static std::unique_ptr<X11Editor> Open(igraphics::IGraphics& graphics, XWindowId parent, std::string& error);
  // Closes the graphics in its own context, then the window.
  ~X11Editor();
  X11Editor(const X11Editor&) = delete;
  X11Editor& operator=(const X11Editor&) = delete;

  X11GLWindow& Window() { return *mWindow; }
  igraphics::IGraphics& Graphics() { return mGraphics; }

  // Reads every queued event; input goes to the graphics.
  void ProcessEvents();
  // Events, then a frame when the graphics is dirty or the window was exposed or resized, the window is shown and
  // the pause after the last frame is over or the frame answers input (FramePacer), and the frame rate allows it
  // (FrameRateCap); true when one was drawn. A call
  // from inside a frame does nothing. While the window is known to be out of sight a call only reads the events
  // the server sent (no round trip) and, at most once per kMapCheckInterval, asks the server for the map state.
  bool RunFrame();
  // False once the window is known to be out of sight; it turns true when the server reports it visible again.
  bool MayBeVisible() const { return mViewable && !mObscured; }
  static constexpr std::chrono::milliseconds kMapCheckInterval{1000};
  // Makes the window the graphics' pixel size.
  void FollowGraphicsSize();

private:
  X11Editor(igraphics::IGraphics& graphics, std::unique_ptr<X11GLWindow> window);
  void OnEvent(const _XEvent& event);
  // Whether the window may be seen now, asking the server for its map state when a check is due.
  bool InSight();
  void SetViewable(bool viewable);
  // Shows what the last Draw changed.
  void Show(const igraphics::TileRegion& changed);

  igraphics::IGraphics& mGraphics;
  std::unique_ptr<X11GLWindow> mWindow;
  X11EventTranslator mInput;
  FramePacer mPacer;
  FrameRateCap mRate;
  bool mInputWaiting = false;  // input reached the graphics since the last frame
  bool mNeedsFrame = true;
  bool mRendererKnown = false;  // the pacer was told whether the context draws on the CPU
  // The window's size when the GL context last swapped (at creation, the size it was made at).
  std::array<int, 2> mSwappedSize;
  // Frames swapped in a row at that size since the window was last exposed: from the second on, on a window whose
  // swaps keep the back buffer, that buffer holds the last frame (the first after a resize may go to a buffer of the
  // old size).
  int mSwapsAtSize = 0;
  // Fully covered, as the server reports it; an uncovered window always hears of it.
  bool mObscured = false;
  // Mapped with every ancestor mapped. Unmapping the window itself sends us an event; hiding an ancestor (hosts hide
  // their editor windows) sends nothing, so the server is asked before each frame and now and then between frames.
  // Showing it again always sends a visibility event and an expose.
  bool mViewable = true;
  std::chrono::steady_clock::time_point mNextMapCheck{};
  std::vector<std::array<int, 4>> mRectangles;
};

}  // namespace iplug::window
