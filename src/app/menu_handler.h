#pragma once
// The application menu: the menus we show and the handler of their items.

#include <optional>
#include <string>
#include <vector>

#include "shell/backend.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

// File, Chat, View and Help menus carrying the item ids the handler answers.
std::vector<shell::Menu> application_menus();

// Runs the action of one menu item on the main thread; never fails (errors
// are written to standard error).
void handle_menu_event(shell::App& app, const std::string& menu_id);

// The window a menu action applies to: the first focused window other than
// "runtime-trace", else "main" when it exists, else none.
std::optional<std::string> main_window_handle(shell::App& app);

}  // namespace quorvex::app
