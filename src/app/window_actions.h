#pragma once
// The window actions that menu items start: desk chats, opening folders,
// side chats, split view and revealing a workspace folder, plus the
// chat-lane menu.

#include <string>

#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::shell {
class App;
}  // namespace quorvex::shell

namespace quorvex::app {

// These two may show the folder dialog, so they are awaited.
runtime::Task<Result<Json>> open_desk_chat(shell::App& app, std::string window_label);
runtime::Task<Result<Json>> open_or_create_workspace(shell::App& app, std::string window_label);
Result<Json> open_window_side_chat(shell::App& app, const std::string& window_label);
Result<Json> open_split_view(shell::App& app, const std::string& window_label, bool split);
Status reveal_chat_folder(shell::App& app, const std::string& window_label, const std::string& chat_id);

// Handles the ids of the chat-lane menu (in-flight jobs and open chats);
// returns whether it took the id.
bool build_in_flight_menu(shell::App& app, const std::string& menu_id);

}  // namespace quorvex::app
