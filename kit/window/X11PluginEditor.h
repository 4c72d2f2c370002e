#pragma once
// A plug-in's editor in an X11 window: embedded in a host's window (shared by the VST3 view and the CLAP gui
// extension) or top-level (the standalone programs). The graphics is made at once (hosts ask for the size before
// they give a window) and opened in a window on Attach or OpenTopLevel. Sizes are negotiated: sizes from the host
// or the window manager are fitted to the editor's limits (and to its aspect ratio when the editor scales as a
// whole), and sizes the editor wants go to the host first. Sizes here are in pixels, those to and from the host in
// its units: pixels too, unless the host turns out to count in logical pixels of its own (see HostWidth). The editor
// is drawn for the screen's scale: the host's when it gives one, else the desktop's (DesktopScale.h), read when the
// editor is made. It multiplies the editor's own scale, which is what the plug-in remembers; the size limits of the
// plug-in's Config are pixels at a screen scale of 1 and grow with it.
// Main thread only; the caller drives the frames from a timer and the events from the X connection's fd.
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "DesktopScale.h"
#include "X11Editor.h"
#include "kit/core/Plugin.h"
#include "kit/graphics/IGraphics.h"

namespace iplug::window {

class X11PluginEditor {
public:
  // Asks the host to give the editor this size; true when it agreed.
  using HostResizeRequest = std::function<bool(int width, int height)>;

  // Null when the plug-in has no editor. The editor opens at the size and own scale the plug-in remembers, at the
  // desktop's scale.
  static std::unique_ptr<X11PluginEditor> Create(Plugin& plugin, HostResizeRequest requestResize);
  ~X11PluginEditor();
  X11PluginEditor(const X11PluginEditor&) = delete;
  X11PluginEditor& operator=(const X11PluginEditor&) = delete;

  // ---- Size ---------------------------------------------------------------------------------------------------------
  // In pixels.
  int Width() const { return mGraphics->WindowWidth(); }
  int Height() const { return mGraphics->WindowHeight(); }
  // In the host's units, for the host. A host that has given no scale and shows the editor, at its first frame, in a
  // window k times the size it was told (a Qt host scaled by QT_SCALE_FACTOR sizes a CLAP editor's window in its
  // logical pixels) counts in units of k pixels: k becomes the screen's scale, and the host's sizes are read and
  // answered in those units.
  int HostWidth() const { return ToHost(Width()); }
  int HostHeight() const { return ToHost(Height()); }
  int ToHost(int pixels) const { return int(std::lround(pixels / mHostPixels)); }
  int FromHost(int units) const { return int(std::lround(units * mHostPixels)); }
  bool CanResize() const;
  // True when the editor scales as a whole, so only sizes of its aspect ratio (Width() : Height()) fit it.
  bool KeepsAspectRatio() const;
  // Changes width and height (host units) to the nearest size the editor takes.
  void AdjustSize(int& width, int& height) const;
  // The host sized the editor's area (host units): the editor takes the nearest size it can.
  void SetSizeFromHost(int width, int height);
  // The plug-in asks for a size in pixels (Plugin::EditorResize through the wrapper's bridge); true when the host
  // agreed.
  bool RequestResize(int width, int height);

  // ---- Scale --------------------------------------------------------------------------------------------------------
  // The host's scale (CLAP set_scale, VST3 setContentScaleFactor, a program's window) in place of the desktop's. The
  // editor keeps its units and own scale; an open window takes the new pixel size and the host is asked for it.
  // False, changing nothing, outside kMinScreenScale .. kMaxScreenScale.
  bool SetHostScale(double scale);
  float ScreenScale() const { return mGraphics->GetScreenScale(); }

  // ---- Window -------------------------------------------------------------------------------------------------------
  // Opens the editor, mapped, in a child of parent; an editor attached elsewhere moves. False with a reason.
  bool Attach(XWindowId parent, std::string& error);
  // Opens the editor, mapped, in a top-level window with a title; the window manager's sizes are fitted like a
  // host's. False with a reason.
  bool OpenTopLevel(const std::string& title, std::string& error);
  void Detach();
  bool IsAttached() const { return mEditor != nullptr; }
  // The window manager asked the top-level window to close.
  bool CloseRequested() const;
  // Waits up to timeoutMs for input on the X connection (a standalone program's own loop); false on timeout.
  bool WaitForInput(int timeoutMs) const;
  void SetVisible(bool visible);
  // The X connection to watch for input while attached, else -1: the one every editor of this module on the display
  // shares. A host may watch it for one editor only; the others read their events at their frame ticks then.
  int ConnectionFd() const;
  // The window's id while attached, else 0.
  XWindowId WindowId() const;
  // The interval of the frame timer the host should run: that of the editor's frame rate, or shorter (FrameRateCap).
  int FrameIntervalMs() const;
  // False once the attached window is known to be out of sight (unmapped, inside a hidden host window, covered).
  bool MayBeVisible() const { return mEditor && mEditor->MayBeVisible(); }
  // The pace of a timer whose editor is out of sight: its ticks only look now and then; showing the window again
  // sends the connection a notice, which is read at once where the host watches the connection.
  static constexpr int kOutOfSightIntervalMs = 250;
  // The X connection has data: input goes to the editor.
  void OnConnectionReadable();
  // One tick of the frame timer; true when a frame was drawn.
  bool OnFrameTimer();

  igraphics::IGraphics& Graphics() { return *mGraphics; }

private:
  struct Fit {
    int width, height;
    float scale;
  };
  X11PluginEditor(Plugin& plugin, std::unique_ptr<igraphics::IGraphics> graphics, HostResizeRequest request);
  Fit FitToPixels(int width, int height) const;
  int Pixels(int units, float ownScale) const;
  void SetSizeInPixels(int width, int height);
  // Asks the host for a size in pixels; true when it agreed.
  bool AskHost(int width, int height);
  void ApplyScreenScale(float scale);
  void FollowHostUnits();
  // A pixel limit of the Config at the screen's scale (0, no limit, stays 0).
  int ScreenLimit(int pixels) const;
  void ClampToPluginLimits(int& width, int& height) const;
  bool OnGraphicsResize(int width, int height);
  void AdvertiseSizeLimits();

  Plugin& mPlugin;
  std::unique_ptr<igraphics::IGraphics> mGraphics;
  // The connection the desktop's scale was read on, kept until the editor's window has one of its own. An X server
  // left without a client resets, and a host that connects during the reset (to show this editor, its first
  // connection) gets no display: a host that does not expect that dies.
  DisplayConnection mScaleConnection;
  std::unique_ptr<X11Editor> mEditor;
  bool mTopLevel = false;
  HostResizeRequest mRequestResize;
  bool mApplyingHostSize = false;  // the graphics resizes because the host said so: no need to ask it
  bool mAskingHost = false;        // a request of the graphics is with the host
  // A size the host set while it was being asked (host units); the next frame applies it.
  std::optional<std::pair<int, int>> mDeferredHostSize;
  double mHostPixels = 1.0;      // pixels per host unit
  bool mHostScaleGiven = false;  // the host said its scale
  bool mHostUnitsChecked = false;
};

}  // namespace iplug::window
