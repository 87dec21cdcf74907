#pragma once
// The native menu bar of a window, built from the shell's menu records.

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "shell/backend.h"

namespace quorvex::platform::gtk {

using MenuActivated = std::function<void(const std::string& item_id)>;

// A new menu bar widget (floating reference). Activating an item calls
// on_item with its id; items with an accelerator get it in accel_group.
// Items with an empty id are separators.
GtkWidget* build_menu_bar(const std::vector<shell::Menu>& menus, GtkAccelGroup* accel_group, const MenuActivated& on_item);

}  // namespace quorvex::platform::gtk
