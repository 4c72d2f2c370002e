#pragma once
// The tray icon with its two-entry menu, over GTK's status icon (the X11 system tray protocol).

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pondrel::shell {

class Tray {
public:
  struct Handlers {
    std::function<void(std::string_view entryId)> menu;  // "toggle" or "quit"
    std::function<void()> leftClick;                     // released left button on the icon
  };

  Tray() = default;
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;
  ~Tray();

  // Builds the menu and the icon from PNG bytes; false with a reason when any part cannot be made.
  bool build(const unsigned char* png, std::size_t size, Handlers handlers, std::string& error);

private:
  static void onMenuEntry(GtkMenuItem* item, gpointer self);
  static gboolean onButtonRelease(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void onPopupMenu(GtkStatusIcon*, guint button, guint time, gpointer self);

  Handlers handlers_;
  GtkWidget* menu_ = nullptr;
  GtkStatusIcon* icon_ = nullptr;
};

}  // namespace pondrel::shell
