#include "desk/side_chats.h"

namespace quorvex::desk {

OrderedJson to_json(const SideChatOpenResult&) { return OrderedJson::object(); }
Result<SideChatOpenResult> open_side_chat(shell::App&, const std::string&, const std::string&) {
  return Err("Side chats are not available yet.");
}
Result<SideChatOpenResult> open_window_side_chat(shell::App&, const std::string&) {
  return Err("Side chats are not available yet.");
}
Result<lanes::WindowLaneView> split_new_chat(shell::App&, const std::string&) {
  return Err("Split view is not available yet.");
}
Result<lanes::WindowLaneView> open_split_view(shell::App&, const std::string&, bool) {
  return Err("Split view is not available yet.");
}

}  // namespace quorvex::desk
