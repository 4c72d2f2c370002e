#include "shell_app.h"

#include <glib-unix.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <thread>

namespace pondrel::shell {

namespace {

std::size_t analysisThreads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4); }

// Xft.dpi / 96 in GTK's units (GDK divides its own scale out), at least 1: the zoom WebKit gives the page.
double desktopScale(GtkWidget* widget) {
  const double dpi = gdk_screen_get_resolution(gtk_widget_get_screen(widget));
  return dpi > 96.0 ? std::min(dpi / 96.0, 4.0) : 1.0;
}

}  // namespace

ShellApp::ShellApp(const ShellContext& context)
    : context_(context), pool_(analysisThreads()), commands_(settings_, pool_) {}

ShellApp::~ShellApp() {
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

const Asset* ShellApp::shellAsset(std::string_view name) const {
  const auto found = context_.assets.find(name);
  return found == context_.assets.end() ? nullptr : found->second;
}

bool ShellApp::build(std::string& error) {
  const Asset* bridgeScript = shellAsset("__shell/bridge.js");
  const Asset* popupStyle = shellAsset("__shell/popup.css");
  if (bridgeScript == nullptr || popupStyle == nullptr || shellAsset("index.html") == nullptr) {
    error = "front end missing from the program";
    return false;
  }
  g_set_prgname(context_.applicationId);
  g_set_application_name(context_.title);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(window_), context_.label);
  gtk_window_set_title(window_, context_.title);
  // WebKit draws the page at the desktop's scale; the window's sizes grow with it, so the page keeps its layout.
  const double scale = desktopScale(GTK_WIDGET(window_));
  const auto scaled = [scale](int size) { return static_cast<int>(std::lround(size * scale)); };
  gtk_window_set_default_size(window_, scaled(context_.width), scaled(context_.height));
  GdkGeometry limits{};
  limits.min_width = scaled(context_.minWidth);
  limits.min_height = scaled(context_.minHeight);
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_resizable(window_, TRUE);
  // The page draws its own rounded body; the rest of the window stays see-through where a compositor runs.
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window_)))) {
    gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
  }
  gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);

  // The choice list's open pop-up is a GTK window of its own: it gets the page's palette, not the theme's.
  GtkCssProvider* popupCss = gtk_css_provider_new();
  gtk_css_provider_load_from_data(popupCss, reinterpret_cast<const gchar*>(popupStyle->data),
                                  static_cast<gssize>(popupStyle->size), nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(GTK_WIDGET(window_)),
                                            GTK_STYLE_PROVIDER(popupCss), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(popupCss);

  WebKitWebContext* web = webkit_web_context_new();
  registerAssetScheme(web, context_.assets);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                       nullptr));
  g_object_unref(web);
  g_object_unref(content);
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_, &transparent);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view_, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                         WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);

  bridge_ = std::make_unique<PageBridge>(window_, view_, commands_);
  bridge_->attach(content, std::string_view(reinterpret_cast<const char*>(bridgeScript->data), bridgeScript->size));
  bridge_->setAlwaysOnTop(true);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  webkit_web_view_load_uri(view_, kStartPage);
  return true;
}

bool ShellApp::setup(std::string& error) {
  std::optional<WindowGeometry> stored;
  {
    const std::lock_guard lock(settings_.mutex);
    auto loaded = read_settings_file();
    settings_.stored = std::move(loaded.stored);
    settings_.keepFile = loaded.overLimit;
    stored = settings_.stored.window;
  }
  if (stored) {
    // Stored in physical pixels; GTK places windows in its own scaled units. Size first, then position.
    const int scale = std::max(gtk_widget_get_scale_factor(GTK_WIDGET(window_)), 1);
    const int width = static_cast<int>(std::min<std::uint32_t>(stored->width, 1u << 15)) / scale;
    const int height = static_cast<int>(std::min<std::uint32_t>(stored->height, 1u << 15)) / scale;
    if (width > 0 && height > 0) gtk_window_resize(window_, width, height);
    gtk_window_move(window_, stored->x / scale, stored->y / scale);
  }
  gtk_widget_show(GTK_WIDGET(window_));

  const Asset* image = shellAsset("__shell/tray.png");
  if (image == nullptr) {
    error = "tray image missing from the program";
    return false;
  }
  Tray::Handlers handlers;
  handlers.menu = [this](std::string_view id) {
    if (id == "quit") {
      requestExit(0);
    } else if (id == "toggle") {
      toggleMainWindow();
    }
  };
  handlers.leftClick = [this] { toggleMainWindow(); };
  return tray_.build(image->data, image->size, std::move(handlers), error);
}

int ShellApp::run() {
  // A session ending or Ctrl+C asks to exit like "Beenden" does, so the settings are written.
  const auto exitOnSignal = +[](gpointer self) -> gboolean {
    static_cast<ShellApp*>(self)->requestExit(0);
    return G_SOURCE_CONTINUE;  // removed below, once the loop has ended
  };
  const guint onTerm = g_unix_signal_add(SIGTERM, exitOnSignal, this);
  const guint onInt = g_unix_signal_add(SIGINT, exitOnSignal, this);
  gtk_main();
  // Nothing dispatches these any more: a further TERM ends the process while it cleans up.
  g_source_remove(onTerm);
  g_source_remove(onInt);
  return exitCode_;
}

void ShellApp::toggleMainWindow() {
  if (window_ == nullptr) return;
  if (gtk_widget_get_visible(GTK_WIDGET(window_))) {
    gtk_widget_hide(GTK_WIDGET(window_));
    return;
  }
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
  bridge_->emit("reveal");
}

void ShellApp::requestExit(int code) {
  if (exiting_) return;
  exiting_ = true;
  exitCode_ = code;
  save_settings_file(settings_);
  // Running measurements are abandoned, so the program ends at once rather than after the longest file.
  pool_.abandon();
  gtk_main_quit();
}

gboolean ShellApp::onConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer selfPointer) {
  auto* self = static_cast<ShellApp*>(selfPointer);
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  const int scale = std::max(gtk_widget_get_scale_factor(widget), 1);
  const WindowGeometry geometry{x * scale, y * scale, static_cast<std::uint32_t>(std::max(width, 0) * scale),
                                static_cast<std::uint32_t>(std::max(height, 0) * scale)};
  {
    const std::lock_guard lock(self->settings_.mutex);
    self->settings_.stored.window = geometry;
  }
  // The page's docking follows every move.
  if (!self->lastGeometry_ || self->lastGeometry_->x != geometry.x || self->lastGeometry_->y != geometry.y) {
    self->bridge_->emit("moved", {{"x", geometry.x}, {"y", geometry.y}});
  }
  self->lastGeometry_ = geometry;
  return FALSE;
}

void ShellApp::onDestroy(GtkWidget*, gpointer selfPointer) {
  auto* self = static_cast<ShellApp*>(selfPointer);
  self->window_ = nullptr;
  self->requestExit(0);  // the last window closed
}

gboolean ShellApp::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }
  // The page never leaves the embedded front end.
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri == nullptr || !g_str_has_prefix(uri, "kvpondrel://app/")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

}  // namespace pondrel::shell
