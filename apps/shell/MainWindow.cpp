#include "MainWindow.h"

#include <X11/Xlib.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <thread>

#include "CommandLine.h"
#include "QuitSignal.h"
#include "RtDevices.h"
#include "Screenshot.h"
#include "SettingsDialog.h"
#include "StandaloneApp.h"
#include "WindowRaise.h"
#include "kit/window/DesktopScale.h"
#include "platform/OpenLink.h"
#include "platform/SingleInstance.h"

namespace iplug {

namespace {

const char* const kNotice = "Kelvara Audio";
constexpr int kIdleIntervalMs = 33;

template <typename F>
void AddItem(GtkWidget* menu, const char* label, GtkAccelGroup* accel, guint key, GdkModifierType mods, F&& onActivate,
             void* self)
{
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  if (key) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
  g_signal_connect(item, "activate", G_CALLBACK(+onActivate), self);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
}

GtkWidget* AddMenu(GtkWidget* bar, const char* label)
{
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
  return menu;
}

}  // namespace

double MainWindow::DesktopScale()
{
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return 1.0;
  return window::DesktopScale(gdk_x11_display_get_xdisplay(gdk));
}

MainWindow::MainWindow(IPlugAPPHost& host, GtkPrompts& prompts) : mHost(&host), mPrompts(prompts)
{
  const bool analyser = host.Identity().variant == AppVariant::Analyser;
  mWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(mWindow), host.Identity().displayName.c_str());
  gtk_window_set_position(GTK_WINDOW(mWindow), GTK_WIN_POS_CENTER);
  mAccel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(mWindow), mAccel);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(mWindow), box);
  GtkWidget* bar = mMenuBar = gtk_menu_bar_new();
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);

  GtkWidget* file = AddMenu(bar, "_File");
  AddItem(file, analyser ? "_Audio Settings..." : "_Preferences...", mAccel, GDK_KEY_comma, GDK_CONTROL_MASK,
          [](GtkMenuItem*, gpointer self) { static_cast<MainWindow*>(self)->OnSettings(); }, this);
  AddItem(file, "_Quit", mAccel, 0, GdkModifierType(0),
          [](GtkMenuItem*, gpointer self) { static_cast<MainWindow*>(self)->Quit(); }, this);
  GtkWidget* help = AddMenu(bar, "_Help");
  AddItem(help, "_About", mAccel, 0, GdkModifierType(0),
          [](GtkMenuItem*, gpointer self) { static_cast<MainWindow*>(self)->OnAbout(); }, this);
  AddItem(help, "_Read Manual", mAccel, 0, GdkModifierType(0),
          [](GtkMenuItem*, gpointer self) { static_cast<MainWindow*>(self)->OnManual(); }, this);
  // The debug commands have no menu; of them only the screenshot does something.
  gtk_accel_group_connect(mAccel, GDK_KEY_s, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), GtkAccelFlags(0),
                          g_cclosure_new_swap(G_CALLBACK(+[](gpointer self) {
                                                static_cast<MainWindow*>(self)->OnScreenshotCommand();
                                                return TRUE;
                                              }),
                                              this, nullptr));

  mArea = gtk_drawing_area_new();
  gtk_box_pack_start(GTK_BOX(box), mArea, TRUE, TRUE, 0);
  g_signal_connect(mArea, "size-allocate", G_CALLBACK(&MainWindow::OnAreaSize), this);
  g_signal_connect(mWindow, "delete-event", G_CALLBACK(&MainWindow::OnDelete), this);
  mPrompts.SetParent(GTK_WINDOW(mWindow));
}

MainWindow::~MainWindow()
{
  mPrompts.SetParent(nullptr);
  mFrameTimer.Stop();
  if (mInputWatch) g_source_remove(mInputWatch);
  if (mKeyWatch) g_source_remove(mKeyWatch);
  if (mKeyDisplay) XCloseDisplay(mKeyDisplay);
  mEditor.reset();
  if (mWindow) gtk_widget_destroy(mWindow);
}

void MainWindow::Show()
{
  Plugin& plug = mHost->GetPlug();
  mEditor = window::X11PluginEditor::Create(plug, [this](int w, int h) { return ResizeFromEditor(w, h); });
  if (mEditor) {
    // The editor keeps the size and own scale it remembers; the screen's scale (never stored) makes it the desktop's
    // size, and smaller where that would not fit the screen's work area.
    mEditor->SetHostScale(FittingScale(DesktopScale()));
    SetAreaSize(mEditor->Width(), mEditor->Height());
    if (!plug.GetConfig().hostResize) gtk_window_set_resizable(GTK_WINDOW(mWindow), FALSE);
  } else {
    gtk_widget_set_size_request(mArea, 300, 300);
  }
  // The window opens around the editor's size; only then may it shrink to the editor's smallest size.
  gtk_widget_show_all(mWindow);
  OpenEditor();
  const Config& c = plug.GetConfig();
  const double scale = mEditor ? mEditor->ScreenScale() / gtk_widget_get_scale_factor(mWindow) : 1.0;
  if (mEditor && c.hostResize && c.minWidth > 0 && c.minHeight > 0)
    gtk_widget_set_size_request(mArea, int(c.minWidth * scale), int(c.minHeight * scale));
  if (mEditor && c.hostResize && c.maxWidth > 0 && c.maxHeight > 0) {
    GdkGeometry limits{};
    limits.max_width = int(c.maxWidth * scale);
    limits.max_height = int(c.maxHeight * scale) + gtk_widget_get_allocated_height(mMenuBar);
    gtk_window_set_geometry_hints(GTK_WINDOW(mWindow), nullptr, &limits, GDK_HINT_MAX_SIZE);
  }
  if (!mHost->ScreenshotPath().empty()) g_timeout_add(500, &MainWindow::OnScreenshotTimer, this);
}

double MainWindow::FittingScale(double desktopScale) const
{
  GdkDisplay* display = gtk_widget_get_display(mWindow);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return desktopScale;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  int menuHeight = 0;
  // A hidden widget measures 0: the menu bar is shown (the window not yet) for its height to count.
  gtk_widget_show_all(mMenuBar);
  gtk_widget_get_preferred_height(mMenuBar, nullptr, &menuHeight);
  // GTK's sizes are its own pixels (GDK_SCALE of them to a screen pixel); the editor's are screen pixels.
  const int factor = gtk_widget_get_scale_factor(mWindow);
  const double roomWidth = double(area.width) * factor, roomHeight = double(area.height - menuHeight) * factor;
  // Measured at the editor's scale now, which holds its own scale and the desktop's as Create read it.
  const double perScale = 1.0 / mEditor->ScreenScale();
  const double width = mEditor->Width() * perScale, height = mEditor->Height() * perScale;
  if (roomWidth <= 0.0 || roomHeight <= 0.0 || width <= 0.0 || height <= 0.0) return desktopScale;
  // Half a pixel spare, so that rounding the editor's size never takes it past the edge.
  const double fitting = std::min((roomWidth - 0.5) / width, (roomHeight - 0.5) / height);
  if (fitting >= desktopScale) return desktopScale;
  // Smaller in whole eighths (0.75, 0.875): the picture is then the one the editor draws at its own scale of that step.
  return std::clamp(std::floor(fitting * 8.0) / 8.0, window::kMinScreenScale, window::kMaxScreenScale);
}

void MainWindow::SetAreaSize(int width, int height)
{
  const int factor = gtk_widget_get_scale_factor(mWindow);
  gtk_widget_set_size_request(mArea, (width + factor - 1) / factor, (height + factor - 1) / factor);
}

void MainWindow::OpenEditor()
{
  if (!mEditor) return;
  GdkWindow* gdkWindow = gtk_widget_get_window(mArea);
  if (!gdkWindow || !gdk_window_ensure_native(gdkWindow)) return;
  gdk_display_sync(gdk_display_get_default());
  std::string error;
  if (!mEditor->Attach(gdk_x11_window_get_xid(gdkWindow), error)) {
    std::fprintf(stderr, "editor: %s\n", error.c_str());
    mEditor.reset();
    return;
  }
  // The editor draws only when it is dirty; the timer asks it, below GTK's redraw so dialogs over it paint.
  mFrameTimer.Start(mEditor->FrameIntervalMs(), [this] {
    if (mEditor) mEditor->OnFrameTimer();
  });
  mInputWatch = g_unix_fd_add(mEditor->ConnectionFd(), G_IO_IN, &MainWindow::OnEditorInput, this);
  GrabShortcuts();
}

// The editor's child window takes the keyboard when clicked. The shortcut keys are grabbed on the area that holds
// it, on a connection of our own, so they reach the menu's commands whoever has the keyboard inside the area.
void MainWindow::GrabShortcuts()
{
  mKeyDisplay = XOpenDisplay(nullptr);
  if (!mKeyDisplay) return;
  const ::Window area = gdk_x11_window_get_xid(gtk_widget_get_window(mArea));
  for (const KeySym sym : {KeySym(XK_comma), KeySym(XK_s)}) {
    const KeyCode code = XKeysymToKeycode(mKeyDisplay, sym);
    const unsigned mods = sym == XK_s ? ControlMask | ShiftMask : ControlMask;
    if (!code) continue;
    for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
      XGrabKey(mKeyDisplay, code, mods | lock, area, True, GrabModeAsync, GrabModeAsync);
  }
  XFlush(mKeyDisplay);
  mKeyWatch = g_unix_fd_add(ConnectionNumber(mKeyDisplay), G_IO_IN, &MainWindow::OnGrabbedKey, this);
}

gboolean MainWindow::OnGrabbedKey(gint, GIOCondition, gpointer self)
{
  auto* me = static_cast<MainWindow*>(self);
  while (me->mKeyDisplay && XPending(me->mKeyDisplay)) {
    XEvent event;
    XNextEvent(me->mKeyDisplay, &event);
    if (event.type != KeyPress) continue;
    const KeySym sym = XLookupKeysym(&event.xkey, 0);
    const unsigned mods = event.xkey.state & (ControlMask | ShiftMask);
    // Later, from the main loop: the commands may run dialogs of their own.
    if (sym == XK_comma && mods == ControlMask)
      g_idle_add(+[](gpointer w) { static_cast<MainWindow*>(w)->OnSettings(); return G_SOURCE_REMOVE; }, me);
    else if (sym == XK_s && mods == (ControlMask | ShiftMask))
      g_idle_add(+[](gpointer w) { static_cast<MainWindow*>(w)->OnScreenshotCommand(); return G_SOURCE_REMOVE; }, me);
  }
  return G_SOURCE_CONTINUE;
}

bool MainWindow::ResizeFromEditor(int width, int height)
{
  if (!mArea) return false;
  SetAreaSize(width, height);
  gtk_window_resize(GTK_WINDOW(mWindow), 1, 1);  // shrinks to the menu bar and the new request
  return true;
}

void MainWindow::OnAreaSize(GtkWidget*, GdkRectangle* allocation, gpointer self)
{
  auto* me = static_cast<MainWindow*>(self);
  if (!me->mEditor || !me->mEditor->IsAttached()) return;
  const int factor = gtk_widget_get_scale_factor(me->mArea);
  const int width = allocation->width * factor, height = allocation->height * factor;
  if (width != me->mEditor->Width() || height != me->mEditor->Height()) me->mEditor->SetSizeFromHost(width, height);
}

gboolean MainWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self)
{
  static_cast<MainWindow*>(self)->Quit();
  return TRUE;
}

gboolean MainWindow::OnEditorInput(gint, GIOCondition, gpointer self)
{
  auto* me = static_cast<MainWindow*>(self);
  if (me->mEditor) me->mEditor->OnConnectionReadable();
  return G_SOURCE_CONTINUE;
}

gboolean MainWindow::OnScreenshotTimer(gpointer self)
{
  auto* me = static_cast<MainWindow*>(self);
  if (!me->mHost) return G_SOURCE_REMOVE;
  // No message box, and the program closes either way; a picture that was not saved is its failure.
  std::string path = me->mHost->ScreenshotPath();
  if (const std::string why = me->SaveScreenshot(path, PictureFile::Replace); !why.empty()) {
    std::fprintf(stderr, "%s: cannot save the screenshot %s: %s\n", me->mHost->Identity().displayName.c_str(),
                 path.c_str(), why.c_str());
    me->mExitCode = 1;
  }
  me->Quit();
  return G_SOURCE_REMOVE;
}

std::string MainWindow::SaveScreenshot(std::string& path, PictureFile file)
{
  if (!mEditor || !mEditor->IsAttached()) return "the editor is not open";
  return SaveWindowPNG(mEditor->WindowId(), path, file, [this] {
    mEditor->Graphics().SetAllControlsDirty();
    // A frame is held back for as long as the last one took (a busy machine): the picture waits for that pause.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !mEditor->OnFrameTimer() && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    mEditor->OnConnectionReadable();  // sends what the frame asked of the X server
  });
}

void MainWindow::OnScreenshotCommand()
{
  if (!mHost) return;  // quit already
  // Named by the clock in a folder of the user's own, and always a new file: a name someone else planted a link at
  // beforehand gets a file beside it.
  const std::string& settings = mHost->SettingsPath();
  std::string path = ScreenshotFileName(ScreenshotFolder(settings.substr(0, settings.rfind('/'))),
                                        mHost->Identity().displayName, (long long)std::time(nullptr));
  if (const std::string why = SaveScreenshot(path, PictureFile::New); !why.empty()) {
    std::fprintf(stderr, "%s: cannot save the screenshot %s: %s\n", mHost->Identity().displayName.c_str(),
                 path.c_str(), why.c_str());
    mPrompts.ShowMessage("Error", "Failed to save screenshot");
  }
  else if (mPrompts.AskYesNo("Screenshot Saved", "Screenshot saved to:\n" + path + "\n\nOpen it?"))
    kv::platform::OpenLink(path);
  QuitIfPending();
}

void MainWindow::OnSettings()
{
  if (!mHost) return;  // quit already
  if (RunSettingsDialog(GTK_WINDOW(mWindow), *mHost)) mHost->WriteSettings();
  QuitIfPending();
}

void MainWindow::OnAbout()
{
  if (!mHost) return;  // quit already
  if (mHost->GetPlug().OnHostRequestingAboutBox()) return;
  mPrompts.ShowMessage(mHost->Identity().displayName, std::string(kNotice) + "\nBuilt on " + __DATE__);
  QuitIfPending();
}

void MainWindow::OnManual()
{
  if (!mHost) return;  // quit already
  if (mHost->GetPlug().OnHostRequestingProductHelp()) return;
  mPrompts.ShowMessage(mHost->Identity().displayName, "See the manual");
  QuitIfPending();
}

void MainWindow::QuitIfPending()
{
  if (mQuitPending) Quit();
}

void MainWindow::Quit()
{
  if (mQuitting) return;
  if (ModalDialogRunning()) {
    mQuitPending = true;
    CloseModalDialogsForQuit();
    return;
  }
  mQuitting = true;
  mFrameTimer.Stop();
  if (mInputWatch) g_source_remove(mInputWatch);
  if (mKeyWatch) g_source_remove(mKeyWatch);
  mInputWatch = mKeyWatch = 0;
  mEditor.reset();
  mHost = nullptr;
  IPlugAPPHost::Destroy();
  gtk_main_quit();
}

// ---- The program ------------------------------------------------------------------------------------------------------

int RunStandaloneApp(const AppIdentity& identity, int argc, char** argv)
{
  // Before GTK, the devices or the plug-in start a thread.
  QuitSignal quitSignal;
  // GTK's own options (--display and the like) first; what is left is ours, answered before any device or window.
  gtk_parse_args(&argc, &argv);
  const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const int answered = kv::platform::AnswerCommandLine(commandLine.verdict, ProgramUsageOf(identity));
      answered >= 0)
    return answered;
  MainWindow* shownWindow = nullptr;
  bool quitBeforeWindow = false;
  int exitCode = 0;
  try {
    std::unique_ptr<kv::platform::SingleInstanceLock> lock;
    if (kv::platform::SingleInstanceLock::Acquire(identity.word, lock) ==
        kv::platform::SingleInstanceLock::Result::HeldByAnother) {
      RaiseWindowTitled(identity.displayName);
      return 0;
    }
    if (!gtk_init_check(&argc, &argv)) {
      std::fprintf(stderr, "%s: no display\n", identity.displayName.c_str());
      return 1;
    }
    GtkPrompts prompts;
    std::unique_ptr<DeviceFactory> devices = MakeRtDeviceFactory(identity.displayName);
    IPlugAPPHost::Setup setup;
    setup.identity = identity;
    setup.commandLine = commandLine;
    setup.makePlug = [] { return std::unique_ptr<Plugin>(MakePlug(InstanceInfo{})); };
    setup.devices = devices.get();
    setup.prompts = &prompts;
    IPlugAPPHost* host = IPlugAPPHost::Create(std::move(setup));
    if (!host) return 1;
    // Before the window exists, SIGTERM answers the start-up's message boxes and the program ends after them.
    quitSignal.Watch([&shownWindow, &quitBeforeWindow] {
      if (shownWindow) {
        shownWindow->Quit();
      } else {
        quitBeforeWindow = true;
        CloseModalDialogsForQuit();
      }
    });
    // The plug-in's idle tick runs from here on, also while a start-up message box waits for the user: a program
    // waiting for an answer is not hung.
    YieldingTimer idleTimer;
    idleTimer.Start(kIdleIntervalMs, [] {
      if (IPlugAPPHost* h = IPlugAPPHost::Get()) h->Idle();
    });
    host->Init();
    host->TryToChangeAudio();
    if (!quitBeforeWindow) {
      MainWindow window(*host, prompts);
      shownWindow = &window;
      window.Show();
      gtk_main();
      shownWindow = nullptr;
      exitCode = window.ExitCode();
    }
    idleTimer.Stop();
    IPlugAPPHost::Destroy();
    return exitCode;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", identity.displayName.c_str(), e.what());
    return 1;
  }
}

}  // namespace iplug
