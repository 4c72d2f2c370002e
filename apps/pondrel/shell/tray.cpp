/*
 * Puts an icon in the system tray with a small menu and passes the user's choices to the owner's
 * callbacks. Tray::build stores the callbacks, creates the menu, decodes the image and then
 * connects the icon's signals. Each signal carries the Tray's address, so the object must stay in
 * place after build. A primary click calls leftClick, and a menu entry calls menu with the entry's
 * id.
 */
#include "tray.h"

namespace pondrel::shell {

namespace {

constexpr const char* kEntryIdKey = "pondrel-entry-id";

struct MenuEntry {
  const char* id;
  const char* text;
};
// The ids are what the menu callback receives and compares; the texts are only shown.
constexpr MenuEntry kMenuEntries[] = {{"toggle", "Ein-/Ausblenden"}, {"quit", "Beenden"}};

// Returns a reference the caller must release, or null with `error` set.
GdkPixbuf* decodePng(const unsigned char* png, std::size_t size, std::string& error) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* failure = nullptr;
  GdkPixbuf* image = nullptr;
  if (loader != nullptr && gdk_pixbuf_loader_write(loader, png, size, &failure) &&
      gdk_pixbuf_loader_close(loader, &failure)) {
    image = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its pixbuf, so an own reference is needed before the loader is released
    // below.
    if (image != nullptr) g_object_ref(image);
  }
  if (image == nullptr) error = std::string("tray image: ") + (failure ? failure->message : "cannot decode");
  if (failure != nullptr) g_error_free(failure);
  if (loader != nullptr) g_object_unref(loader);
  return image;
}

}  // namespace

Tray::~Tray() {
  if (icon_ != nullptr) g_object_unref(icon_);
  if (menu_ != nullptr) gtk_widget_destroy(menu_);
}

bool Tray::build(const unsigned char* png, std::size_t size, Handlers handlers, std::string& error) {
  handlers_ = std::move(handlers);
  menu_ = gtk_menu_new();
  // A new menu's reference is floating; sinking it makes the Tray an owner, as the menu is
  // attached to no widget.
  g_object_ref_sink(menu_);
  for (const auto& entry : kMenuEntries) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text);
    if (item == nullptr) {
      error = std::string("tray menu entry ") + entry.id;
      return false;
    }
    // Stored without a copy or a destroy function, which works because the ids are string
    // literals.
    g_object_set_data(G_OBJECT(item), kEntryIdKey, const_cast<char*>(entry.id));
    g_signal_connect(item, "activate", G_CALLBACK(onMenuEntry), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
  }
  // For a menu this shows the entries but does not pop it up.
  gtk_widget_show_all(menu_);

  GdkPixbuf* image = decodePng(png, size, error);
  if (image == nullptr) return false;
  // GTK's status icon is deprecated but is the tray API GTK 3 offers on X11 without further libraries.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  icon_ = gtk_status_icon_new_from_pixbuf(image);
  if (icon_ != nullptr) {
    gtk_status_icon_set_tooltip_text(icon_, "KV Pondrel");
    gtk_status_icon_set_title(icon_, "KV Pondrel");
    gtk_status_icon_set_name(icon_, "main");
    gtk_status_icon_set_visible(icon_, TRUE);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(image);
  if (icon_ == nullptr) {
    error = "tray icon cannot be built";
    return false;
  }
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(onButtonRelease), this);
  g_signal_connect(icon_, "popup-menu", G_CALLBACK(onPopupMenu), this);
  return true;
}

void Tray::onMenuEntry(GtkMenuItem* item, gpointer selfPointer) {
  auto* self = static_cast<Tray*>(selfPointer);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kEntryIdKey));
  if (id != nullptr && self->handlers_.menu) self->handlers_.menu(id);
}

gboolean Tray::onButtonRelease(GtkStatusIcon*, GdkEventButton* event, gpointer selfPointer) {
  auto* self = static_cast<Tray*>(selfPointer);
  // Other buttons return FALSE, so GTK goes on handling them.
  if (event->type != GDK_BUTTON_RELEASE || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  if (self->handlers_.leftClick) self->handlers_.leftClick();
  return TRUE;
}

void Tray::onPopupMenu(GtkStatusIcon* icon, guint button, guint time, gpointer selfPointer) {
  auto* self = static_cast<Tray*>(selfPointer);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_menu_popup(GTK_MENU(self->menu_), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace pondrel::shell
