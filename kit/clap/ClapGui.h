#pragma once
// The editor in a CLAP host: the "clap.gui" extension with the X11 API, embedded in a window of the host. Frames
// come from the host's timer-support (without it create fails: nothing would ever draw), input from
// posix-fd-support watching the X connection, or on each frame when the host lacks it. Sizes are pixels, at the
// host's scale (set_scale) or else the desktop's.
// Every call comes on the host's main thread.
#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include <cstdint>
#include <memory>

#include "ClapAbiExtras.h"
#include "kit/core/Plugin.h"

namespace iplug::window {
class X11PluginEditor;
}

namespace iplug {

class ClapGui {
public:
  // Looks up the host's gui, timer and fd extensions; call after the plug-in's init.
  ClapGui(const clap_host_t* host, Plugin& plugin);
  ~ClapGui();
  ClapGui(const ClapGui&) = delete;
  ClapGui& operator=(const ClapGui&) = delete;

  bool IsApiSupported(const char* api, bool isFloating) const;
  bool GetPreferredApi(const char** api, bool* isFloating) const;
  bool Create(const char* api, bool isFloating);
  void Destroy();
  bool SetScale(double scale);
  bool GetSize(uint32_t& width, uint32_t& height) const;
  bool CanResize() const;
  bool GetResizeHints(clap_gui_resize_hints_t& hints) const;
  bool AdjustSize(uint32_t& width, uint32_t& height) const;
  bool SetSize(uint32_t width, uint32_t height);
  bool SetParent(const clap_window_t& window);
  bool Show();
  bool Hide();

  // A timer of the host fired; false when it is not the editor's.
  bool OnTimer(clap_id timerId);
  // Whether the editor's frame timer runs.
  bool Ticking() const { return mEditor && mTimerId != CLAP_INVALID_ID; }
  void OnFd(int fd, uint32_t flags);
  // The plug-in asks for a new size (Plugin::EditorResize); true when the host agreed.
  bool RequestResize(int width, int height);

private:
  bool AskHostToResize(int width, int height);
  bool HostCanDriveFrames() const;
  bool StartHostCalls();
  void StopHostCalls();

  const clap_host_t* mHost;
  Plugin& mPlugin;
  const clap_host_gui_t* mHostGui = nullptr;
  const clap_host_timer_support_t* mHostTimer = nullptr;
  const clapabi::HostPosixFdSupport* mHostFd = nullptr;
  std::unique_ptr<window::X11PluginEditor> mEditor;
  clap_id mTimerId = CLAP_INVALID_ID;
  int mWatchedFd = -1;
};

// The extension tables ClapInstance hands out.
extern const clap_plugin_gui_t kClapGuiExtension;
extern const clapabi::PluginPosixFdSupport kClapPosixFdExtension;

}  // namespace iplug
