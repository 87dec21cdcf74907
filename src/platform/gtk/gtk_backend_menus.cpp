// The backend's menu bar: the shell's menus, built into every window with their keys.

#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "platform/gtk/gtk_backend_impl.h"
#include "platform/gtk/menu_bar.h"

namespace quorvex::platform::gtk {

void GtkBackend::set_menu(std::vector<shell::Menu> menus) {
  on_main([this, menus = std::move(menus)]() mutable {
    menus_ = std::move(menus);
    for (WindowRecord* record : all_records()) {
      if (record->window != nullptr) install_menu_bar(*record);
    }
  });
}

void GtkBackend::install_menu_bar(WindowRecord& record) {
  if (record.menu_bar != nullptr) gtk_widget_destroy(record.menu_bar);
  if (record.accel_group != nullptr) gtk_window_remove_accel_group(GTK_WINDOW(record.window), record.accel_group);
  record.menu_bar = nullptr;
  record.accel_group = nullptr;
  if (menus_.empty()) return;

  record.accel_group = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(record.window), record.accel_group);
  g_object_unref(record.accel_group);  // the window holds it
  record.menu_bar = build_menu_bar(menus_, record.accel_group, [this](const std::string& id) {
    if (!shutting_down_ && callbacks_.on_menu) callbacks_.on_menu(id);
  });
  // A provider added to a widget styles that widget only, not its children.
  gtk_style_context_add_provider(gtk_widget_get_style_context(record.menu_bar), GTK_STYLE_PROVIDER(record.css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_box_pack_start(GTK_BOX(record.box), record.menu_bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(record.box), record.menu_bar, 0);
  gtk_widget_show_all(record.menu_bar);
}

}  // namespace quorvex::platform::gtk
