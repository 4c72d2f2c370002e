/*
 * Carries requests, answers and events between the page's script and the native side. A message
 * from the page arrives in onMessage, which runs window operations at once and passes "invoke"
 * requests to Commands; both ways end in settle, which evaluates a script that resolves the page's
 * request by its id. Command answers may come from another thread, so they first pass through an
 * idle callback on the main loop. Events go out through emit. The drag handlers turn file drags
 * into "drag" events and share one flag that tells a first motion from later ones.
 */
#include "page_bridge.h"

#include "page_path.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pondrel::shell {

namespace {

constexpr const char* kMessageChannel = "kv";
constexpr const char* kUriList = "text/uri-list";

// The page's promise settles on this envelope: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
std::string envelope(const CommandResult& result) {
  // On success the value is pasted in unquoted, so it must already be JSON text: "true" gives
  // {"ok":true,"value":true}. An error is plain text and gets escaped here; invalid UTF-8 in it is
  // replaced, where the default dump would throw.
  if (result.ok) return "{\"ok\":true,\"value\":" + result.value + "}";
  return nlohmann::json{{"ok", false}, {"error", result.value}}.dump(-1, ' ', false,
                                                                     nlohmann::json::error_handler_t::replace);
}

// A command's answer on its way back to the main thread.
struct PendingReply {
  // Not owned: the bridge must still exist when the idle callback runs.
  PageBridge* bridge;
  std::uint64_t id;
  CommandResult result;
};

bool offersFiles(GdkDragContext* context) {
  const GdkAtom uriList = gdk_atom_intern_static_string(kUriList);
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    // Atoms are interned, one per name, so comparing them is enough and no string compare is
    // needed.
    if (GDK_POINTER_TO_ATOM(target->data) == uriList) return true;
  }
  return false;
}

// Turns GTK units into physical pixels: at scale 2, a width of 1920 is reported as 3840.
nlohmann::json rectangle(const GdkRectangle& r, int scale) {
  return {{"x", r.x * scale}, {"y", r.y * scale}, {"width", r.width * scale}, {"height", r.height * scale}};
}

// A screen coordinate; anything that is not a number within a sane range is refused.
int intArgument(const nlohmann::json& args, const char* name) {
  constexpr double kLimit = 1 << 20;
  const auto& value = args.at(name);
  const double number = value.is_number() ? value.get<double>() : std::nan("");
  // Written as a negated range check so that NaN, which stands in for a non-number, fails it too.
  // The limit of 1048576 either way also keeps the cast to int defined; fractions are cut towards
  // zero. A missing name already throws in at().
  if (!(number >= -kLimit && number <= kLimit)) throw std::invalid_argument(std::string("Zahl erwartet: ") + name);
  return static_cast<int>(number);
}

}  // namespace

PageBridge::PageBridge(GtkWindow* window, WebKitWebView* view, Commands& commands)
    : window_(window), view_(view), commands_(commands) {}

void PageBridge::attach(WebKitUserContentManager* content, std::string_view bridgeScript) {
  webkit_user_content_manager_register_script_message_handler(content, kMessageChannel);
  // The signal's detail must equal the registered channel name, here
  // "script-message-received::kv". The raw `this` goes along, so the bridge must live as long as
  // these signals can fire.
  g_signal_connect(content, (std::string("script-message-received::") + kMessageChannel).c_str(),
                   G_CALLBACK(onMessage), this);
  // A string_view need not end in a NUL, which the C call below relies on.
  const std::string source(bridgeScript);
  // Injected at document start, so the object exists before the page's own scripts run; child
  // frames do not get it.
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // Connected before the web view's own handlers, so file drops reach the page as paths, not navigations.
  g_signal_connect(view_, "drag-motion", G_CALLBACK(onDragMotion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(onDragLeave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(onDragDrop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(onDragDataReceived), this);
}

// Both arguments are written as JSON, so quotes in them cannot break the script: a leave becomes
// __emit("drag",{"type":"leave"}). Without a payload the page receives null. The leading test
// makes the call do nothing while kvShell is not there yet.
void PageBridge::emit(const char* event, const nlohmann::json& payload) {
  const std::string script = "window.kvShell && window.kvShell.__emit(" + nlohmann::json(event).dump() + "," +
                             payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Keeping above is only a request to the window manager; the flag records what was asked for, and
// that is what window.isAlwaysOnTop reports.
void PageBridge::setAlwaysOnTop(bool on) {
  gtk_window_set_keep_above(window_, on);
  alwaysOnTop_ = on;
}

// At least 1, because window.setPosition divides by it.
int PageBridge::scale() const { return std::max(gtk_widget_get_scale_factor(GTK_WIDGET(window_)), 1); }

void PageBridge::settle(std::uint64_t id, const CommandResult& result) {
  const std::string script =
      "window.kvShell && window.kvShell.__settle(" + std::to_string(id) + "," + envelope(result) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PageBridge::onMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer selfPointer) {
  auto* self = static_cast<PageBridge*>(selfPointer);
  char* json = jsc_value_to_json(webkit_javascript_result_get_js_value(message), 0);
  // Exceptions are off: malformed text yields a discarded value, which fails the is_object test
  // below like any other foreign message.
  const nlohmann::json request = nlohmann::json::parse(json ? json : "null", nullptr, false);
  g_free(json);
  if (!request.is_object() || !request.contains("id") || !request["id"].is_number_unsigned() ||
      !request.contains("op") || !request["op"].is_string()) {
    return;  // not from the bridge script: nobody waits for an answer
  }
  const auto id = request["id"].get<std::uint64_t>();
  const std::string op = request["op"];
  const nlohmann::json args = request.value("args", nlohmann::json::object());

  if (op != "invoke") {
    self->settle(id, self->windowOperation(op, args));
    return;
  }
  const std::string command = args.is_object() && args.contains("command") && args["command"].is_string()
                                  ? args["command"].get<std::string>()
                                  : std::string();
  // A command's own arguments are nested one level deeper:
  // {"id":7,"op":"invoke","args":{"command":"...","args":{...}}}. Left out, they become an empty
  // object.
  const nlohmann::json commandArgs = args.is_object() ? args.value("args", nlohmann::json::object()) : nullptr;
  self->commands_.invoke(command, commandArgs, [self, id](CommandResult result) {
    // Settled on the main thread, whichever thread answered.
    g_idle_add(
        [](gpointer data) -> gboolean {
          // Takes back ownership of the reply allocated below. The source must run only once,
          // hence G_SOURCE_REMOVE; a second run would use freed memory.
          const std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
          pending->bridge->settle(pending->id, pending->result);
          return G_SOURCE_REMOVE;
        },
        new PendingReply{self, id, std::move(result)});
  });
}

// Runs on the main thread and answers immediately. The page works in physical pixels and GTK in
// scaled units, so positions and sizes are multiplied by the scale on the way out and divided on
// the way in.
CommandResult PageBridge::windowOperation(const std::string& op, const nlohmann::json& args) {
  const int s = scale();
  try {
    if (op == "window.close") {
      gtk_window_close(window_);
      return {true, "null"};
    }
    if (op == "window.isAlwaysOnTop") return {true, alwaysOnTop_ ? "true" : "false"};
    if (op == "window.setAlwaysOnTop") {
      setAlwaysOnTop(args.at("on").get<bool>());
      return {true, "null"};
    }
    if (op == "window.outerPosition") {
      int x = 0, y = 0;
      gtk_window_get_position(window_, &x, &y);
      return {true, nlohmann::json{{"x", x * s}, {"y", y * s}}.dump()};
    }
    if (op == "window.outerSize") {
      int width = 0, height = 0;
      gtk_window_get_size(window_, &width, &height);
      return {true, nlohmann::json{{"width", width * s}, {"height", height * s}}.dump()};
    }
    if (op == "window.setPosition") {
      // Integer division: at scale 2, x = 101 moves the window to 50, which reads back as 100.
      gtk_window_move(window_, intArgument(args, "x") / s, intArgument(args, "y") / s);
      return {true, "null"};
    }
    if (op == "window.center") {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
      GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window_));
      // Before the window is realized it has no GdkWindow, so the primary monitor is used, and
      // failing that the first one.
      GdkMonitor* monitor =
          own ? gdk_display_get_monitor_at_window(display, own) : gdk_display_get_primary_monitor(display);
      if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
      if (monitor == nullptr) return {false, "kein Bildschirm"};
      GdkRectangle area{};
      gdk_monitor_get_workarea(monitor, &area);
      int width = 0, height = 0;
      gtk_window_get_size(window_, &width, &height);
      // All in GTK units, so no scale is applied. A 300 x 390 window in a 1920 x 1080 work area at
      // 0,0 lands at 810,345.
      gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
      return {true, "null"};
    }
    if (op == "window.startDragging") {
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      if (pointer == nullptr) return {false, "kein Zeiger"};
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      // Hands the move over to the window manager, starting from the pointer's current place. No
      // GDK event is at hand here, hence GDK_CURRENT_TIME.
      gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
      return {true, "null"};
    }
    if (op == "window.monitors") {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
      nlohmann::json monitors = nlohmann::json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        // Each monitor is converted with its own factor, not the window's.
        const int ms = std::max(gdk_monitor_get_scale_factor(monitor), 1);
        GdkRectangle full{}, work{};
        gdk_monitor_get_geometry(monitor, &full);
        gdk_monitor_get_workarea(monitor, &work);
        auto entry = rectangle(full, ms);
        entry["workArea"] = rectangle(work, ms);
        entry["scaleFactor"] = ms;
        monitors.push_back(std::move(entry));
      }
      return {true, monitors.dump()};
    }
    if (op == "window.cursorPosition") {
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      if (pointer == nullptr) return {false, "kein Zeiger"};
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      return {true, nlohmann::json{{"x", x * s}, {"y", y * s}}.dump()};
    }
  } catch (const std::exception& fault) {
    // Catches missing keys, wrong JSON types and intArgument's refusals, so the page's promise is
    // rejected with a reason. A text as x gives "ungültige Argumente für window.setPosition: Zahl
    // erwartet: x".
    return {false, std::string("ungültige Argumente für ") + op + ": " + fault.what()};
  }
  // Only the operations above are open to the page.
  return {false, "nicht erlaubt: " + op};
}

gboolean PageBridge::onDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer selfPointer) {
  auto* self = static_cast<PageBridge*>(selfPointer);
  // FALSE leaves other drags, such as selected text, to the web view; TRUE below ends the emission
  // for file drags.
  if (!offersFiles(context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  self->emit("drag", {{"type", self->fileDragInside_ ? "over" : "enter"}});
  self->fileDragInside_ = true;
  return TRUE;
}

void PageBridge::onDragLeave(GtkWidget* widget, GdkDragContext* context, guint, gpointer selfPointer) {
  auto* self = static_cast<PageBridge*>(selfPointer);
  if (!offersFiles(context)) return;
  // This signal has no return value to claim it with, so the emission is stopped by hand to keep
  // the web view's own handler out.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (!self->fileDragInside_) return;
  // GTK also sends a leave just before a drop, so the page sees "leave" and then "drop".
  self->fileDragInside_ = false;
  self->emit("drag", {{"type", "leave"}});
}

gboolean PageBridge::onDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!offersFiles(context)) return FALSE;
  // Only requests the data; it arrives in onDragDataReceived, which must finish the drag because
  // TRUE claims the drop here.
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  return TRUE;
}

void PageBridge::onDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                    guint, guint time, gpointer selfPointer) {
  auto* self = static_cast<PageBridge*>(selfPointer);
  if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string(kUriList)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  nlohmann::json paths = nlohmann::json::array();
  // May be null; the loop and g_strfreev both accept that, and the page then gets a drop with an
  // empty path list.
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    // Only local files have a path; other URIs are not offered to the page.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.push_back(path_to_page(path));
      g_free(path);
    }
  }
  g_strfreev(uris);
  // Reports success without asking the source to delete anything, so the dropped files stay where
  // they are.
  gtk_drag_finish(context, TRUE, FALSE, time);
  self->fileDragInside_ = false;
  self->emit("drag", {{"type", "drop"}, {"paths", std::move(paths)}});
}

}  // namespace pondrel::shell
