#pragma once
// The program's spine: the window "main" with the web view, setup, the show/hide toggle, the window-event
// handler that records the geometry, and the exit request that writes the settings file.

#include "asset_scheme.h"
#include "page_bridge.h"
#include "tray.h"

#include "commands.h"
#include "settings.h"
#include "worker_pool.h"

#include <memory>
#include <optional>
#include <string>

namespace pondrel::shell {

// What the shell is built from: window configuration, embedded assets and the operations open to the page.
struct ShellContext {
  const char* label = "main";
  const char* title = "KV Pondrel";
  const char* applicationId = "com.kelvaraaudio.kvpondrel";
  const char* version = "1.1.1";
  int width = 300;
  int height = 390;
  int minWidth = 250;
  int minHeight = 300;
  AssetIndex assets;
};

class ShellApp {
public:
  explicit ShellApp(const ShellContext& context);
  ~ShellApp();
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  // Creates the hidden window and loads the page; false with a reason on failure.
  bool build(std::string& error);
  // Once the event loop runs: settings, stored geometry, show, tray. False with a reason when the tray fails.
  bool setup(std::string& error);
  // Runs the event loop; returns the exit code.
  int run();

  void toggleMainWindow();

private:
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);

  // The application is asked to exit: write the settings, then end the loop.
  void requestExit(int code);
  const Asset* shellAsset(std::string_view name) const;

  const ShellContext& context_;
  settings::State settings_;
  WorkerPool pool_;
  Commands commands_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<PageBridge> bridge_;
  Tray tray_;
  std::optional<WindowGeometry> lastGeometry_;
  bool exiting_ = false;
  int exitCode_ = 0;
};

}  // namespace pondrel::shell
