#pragma once
// The program's main window: a GTK window with the menus whose client area holds the plug-in's editor in a child
// X11 window, as in a DAW. Closing it (Quit, the window manager, SIGTERM) destroys the editor, then the host.
#include <gtk/gtk.h>

struct _XDisplay;

#include <memory>
#include <string>

#include "DeviceHost.h"
#include "GtkPrompts.h"
#include "Screenshot.h"
#include "YieldingTimer.h"
#include "kit/window/X11PluginEditor.h"

namespace iplug {

class MainWindow {
public:
  MainWindow(IPlugAPPHost& host, GtkPrompts& prompts);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Shows the window with the editor; in screenshot mode the picture is taken half a second later and the window
  // closes itself.
  void Show();
  // Closes the editor, destroys the host and leaves the main loop.
  void Quit();
  // The editor's pixels from a fresh frame, written to path (which becomes the name written, see SaveWindowPNG);
  // empty when written, else the reason (no editor, the file cannot be written).
  std::string SaveScreenshot(std::string& path, PictureFile file);
  // 1 when the screenshot of screenshot mode could not be saved, else 0.
  int ExitCode() const { return mExitCode; }

  // The desktop's scale for the editor: Xft.dpi / 96 of GTK's display, else 1.
  static double DesktopScale();

private:
  void BuildMenus(GtkWidget* box);
  void OpenEditor();
  void OnSettings();
  void OnAbout();
  void OnManual();
  void OnScreenshotCommand();
  void GrabShortcuts();
  bool ResizeFromEditor(int width, int height);
  // The screen scale at which the editor and the menu bar fit the primary monitor's work area: at most the desktop's.
  double FittingScale(double desktopScale) const;
  // The editor's area at a size in screen pixels.
  void SetAreaSize(int width, int height);

  static gboolean OnEditorInput(gint fd, GIOCondition condition, gpointer self);
  static gboolean OnScreenshotTimer(gpointer self);
  static gboolean OnGrabbedKey(gint fd, GIOCondition condition, gpointer self);
  static void OnAreaSize(GtkWidget* area, GdkRectangle* allocation, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);

  IPlugAPPHost* mHost;
  GtkPrompts& mPrompts;
  GtkWidget* mWindow = nullptr;
  GtkWidget* mMenuBar = nullptr;
  GtkWidget* mArea = nullptr;
  GtkAccelGroup* mAccel = nullptr;
  std::unique_ptr<window::X11PluginEditor> mEditor;
  YieldingTimer mFrameTimer;
  guint mInputWatch = 0, mKeyWatch = 0;
  _XDisplay* mKeyDisplay = nullptr;  // our own connection, on which the shortcut keys arrive while grabbed
  bool mQuitting = false;
  int mExitCode = 0;
  bool mQuitPending = false;  // asked while a dialog ran: done when it has closed
  void QuitIfPending();
};

}  // namespace iplug
