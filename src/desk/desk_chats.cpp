#include "desk/desk_chats.h"

namespace quorvex::desk {

OrderedJson to_json(const DeskFolderBinding&) { return OrderedJson::object(); }
OrderedJson to_json(const DeskOpenResult&) { return OrderedJson::object(); }
Result<DeskFolderBinding> open_desk_folder(shell::App&, const std::string&, std::string_view, std::string_view) {
  return Err("Desk chats are not available yet.");
}
Result<DeskOpenResult> open_desk_chat(shell::App&, const std::string&) { return Err("Desk chats are not available yet."); }
Result<FolderThread> create_thread_for_folder(shell::App&, std::string_view) {
  return Err("Desk chats are not available yet.");
}
void emit_thread_status_changed(shell::App&, const std::vector<std::string>&, const std::string&, const std::string&) {}
Status reveal_chat_folder(shell::App&, const std::string&, std::string_view) {
  return Err("Revealing folders is not available yet.");
}

}  // namespace quorvex::desk
