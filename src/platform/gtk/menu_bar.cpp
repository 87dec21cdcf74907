#include "platform/gtk/menu_bar.h"

#include "support/diag.h"

namespace quorvex::platform::gtk {
namespace {

struct ItemBinding {
  MenuActivated on_item;
  std::string id;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* binding = static_cast<ItemBinding*>(data);
  if (binding->on_item) binding->on_item(binding->id);
}

void delete_binding(gpointer data, GClosure*) { delete static_cast<ItemBinding*>(data); }

GtkWidget* build_item(const shell::MenuItem& item, GtkAccelGroup* accel_group, const MenuActivated& on_item) {
  if (item.id.empty()) return gtk_separator_menu_item_new();
  // Plain labels: an underscore in a label is text, not a mnemonic marker.
  GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
  g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate), new ItemBinding{on_item, item.id},
                        delete_binding, GConnectFlags(0));
  if (!item.accelerator.empty()) {
    guint key = 0;
    GdkModifierType modifiers = GdkModifierType(0);
    gtk_accelerator_parse(item.accelerator.c_str(), &key, &modifiers);
    if (key != 0) {
      gtk_widget_add_accelerator(widget, "activate", accel_group, key, modifiers, GTK_ACCEL_VISIBLE);
    } else {
      diag::line(diag::kDesktop, "menu item " + item.id + ": unknown accelerator " + item.accelerator);
    }
  }
  return widget;
}

}  // namespace

GtkWidget* build_menu_bar(const std::vector<shell::Menu>& menus, GtkAccelGroup* accel_group, const MenuActivated& on_item) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const shell::Menu& menu : menus) {
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), accel_group);
    for (const shell::MenuItem& item : menu.items) {
      gtk_menu_shell_append(GTK_MENU_SHELL(submenu), build_item(item, accel_group, on_item));
    }
    GtkWidget* top = gtk_menu_item_new_with_label(menu.label.c_str());
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

}  // namespace quorvex::platform::gtk
