#pragma once
// What the page reaches through the injected `kvShell` object: the back-end commands, the window operations
// its scripts use, events from the back end, and file paths dropped on the window.

#include "commands.h"

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

namespace pondrel::shell {

class PageBridge {
public:
  PageBridge(GtkWindow* window, WebKitWebView* view, Commands& commands);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Installs the script message handler, the injected script and the drop handlers. Call before loading.
  void attach(WebKitUserContentManager* content, std::string_view bridgeScript);

  // Sends an event to the page's listeners; failures are ignored.
  void emit(const char* event, const nlohmann::json& payload = nullptr);

  bool alwaysOnTop() const { return alwaysOnTop_; }
  void setAlwaysOnTop(bool on);

private:
  static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  static gboolean onDragMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void onDragLeave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean onDragDrop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void onDragDataReceived(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info,
                                 guint time, gpointer self);

  // Settles the page's promise of request `id`.
  void settle(std::uint64_t id, const CommandResult& result);
  // The result of a window operation, or an error text.
  CommandResult windowOperation(const std::string& op, const nlohmann::json& args);
  int scale() const;

  GtkWindow* window_;
  WebKitWebView* view_;
  Commands& commands_;
  bool alwaysOnTop_ = true;
  bool fileDragInside_ = false;
};

}  // namespace pondrel::shell
