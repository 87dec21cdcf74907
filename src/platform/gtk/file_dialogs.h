#pragma once
// Native pickers for one folder or one file, run modally on the main thread.

#include <filesystem>
#include <optional>

#include <gtk/gtk.h>

#include "shell/backend.h"

namespace quorvex::platform::gtk {

enum class PickKind { Folder, File };

// Shows the picker and blocks in its own loop until the user answers; must
// run on the main thread. nullopt when the user cancelled or closed it.
std::optional<std::filesystem::path> run_pick_dialog(GtkWindow* parent, const shell::DialogOptions& options, PickKind kind);

}  // namespace quorvex::platform::gtk
