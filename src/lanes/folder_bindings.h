#pragma once
// Changing a chat's folder binding: bind, bind as a window's desk chat, attach,
// detach and unbind. Each checks the chat id, then the folder, then takes the
// bindings lock only while it reads or changes the map, and rewrites the
// bindings file after it released the lock when something changed.

#include <string>
#include <string_view>

#include "state/chat_lane_host.h"
#include "support/result.h"

namespace quorvex::lanes {

struct DeskBinding {
  std::string chat_id;
  std::string folder;  // the main folder
  state::ChatBinding binding;
};

// The stored binding when its main folder is the same path; a new writable
// binding when the chat has none; refused for another folder.
Result<state::ChatBinding> bind_chat_folder(state::ChatLaneState& lanes, std::string_view chat_id,
                                            std::string_view folder);
// bind_chat_folder, then the chat becomes the window's desk chat (a column
// focus in split view). The binding stays when setting the desk fails.
Result<DeskBinding> bind_desk_chat_folder(state::ChatLaneState& lanes, std::string_view label,
                                          std::string_view chat_id, std::string_view folder);
Result<state::ChatBinding> attach_chat_folder(state::ChatLaneState& lanes, std::string_view chat_id,
                                              std::string_view folder, bool writable);
Result<state::ChatBinding> detach_chat_folder(state::ChatLaneState& lanes, std::string_view chat_id,
                                              std::string_view folder);
Status unbind_chat_folder(state::ChatLaneState& lanes, std::string_view chat_id);

// The binding the chat-lane host makes when a turn names a folder for an
// unbound chat (the same rules as bind_chat_folder).
Result<state::ChatBinding> bind_chat_to_fallback_folder(state::ChatLaneState& lanes, std::string_view chat_id,
                                                        std::string_view folder);
// The same, as the adopt-folder command binds a chat afresh.
Result<state::ChatBinding> bind_chat_to_folder(state::ChatLaneState& lanes, std::string_view chat_id,
                                               std::string_view folder);

}  // namespace quorvex::lanes
