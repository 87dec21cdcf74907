#include "app/window_actions.h"

namespace quorvex::app {

Result<Json> open_desk_chat(shell::App& app, const std::string& window_label) {
  (void)app, (void)window_label;
  return Err("Desk chats are not available yet.");
}

Result<Json> open_or_create_workspace(shell::App& app, const std::string& window_label) {
  (void)app, (void)window_label;
  return Err("Workspace windows are not available yet.");
}

Result<Json> open_window_side_chat(shell::App& app, const std::string& window_label) {
  (void)app, (void)window_label;
  return Err("Side chats are not available yet.");
}

Result<Json> open_split_view(shell::App& app, const std::string& window_label, bool split) {
  (void)app, (void)window_label, (void)split;
  return Err("Split view is not available yet.");
}

Status reveal_chat_folder(shell::App& app, const std::string& window_label, const std::string& chat_id) {
  (void)app, (void)window_label, (void)chat_id;
  return Err("Revealing folders is not available yet.");
}

bool build_in_flight_menu(shell::App& app, const std::string& menu_id) {
  (void)app;
  // Headings and placeholders of the chat-lane menu are taken and ignored.
  return menu_id == "chats:in_flight_heading" || menu_id == "in_flight:empty" || menu_id == "chats:empty";
}

}  // namespace quorvex::app
