#pragma once
// Changing a chat's folder binding: bind, bind as a window's desk chat, attach,
// detach and unbind. Each checks the chat id, then the folder, then takes the
// bindings lock only while it reads or changes the map, and rewrites the
// bindings file after it released the lock when something changed.
//
// A folder that is bound or attached passes the workspace folder check first
// (paths::check_chat_folder: absolute, existing, a folder, not the filesystem
// root, and not a system folder when writable) and is kept by its canonical path,
// so a link that is later pointed elsewhere does not move the binding. Bindings
// restored from the bindings file are kept as they were written.

#include <string>
#include <string_view>

#include "lanes/chat_lane_host.h"
#include "support/result.h"

namespace quorvex::lanes {

struct DeskBinding {
  std::string chat_id;
  std::string folder;  // the main folder
  lanes::ChatBinding binding;
};

// The folder, trimmed and checked as a chat folder (writable or read-only), by its
// canonical path; refused with the workspace folder check's text.
Result<std::string> require_chat_folder(std::string_view folder, bool writable);

// The stored binding when its main folder is the same path; a new writable
// binding when the chat has none; refused for another folder.
Result<lanes::ChatBinding> bind_chat_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                            std::string_view folder);
// bind_chat_folder, then the chat becomes the window's desk chat (a column
// focus in split view). The binding stays when setting the desk fails.
Result<DeskBinding> bind_desk_chat_folder(lanes::ChatLaneState& lanes, std::string_view label,
                                          std::string_view chat_id, std::string_view folder);
// Adds the folder to the chat's attached folders (or changes whether it is writable);
// the main folder itself changes nothing.
Result<lanes::ChatBinding> attach_chat_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                              std::string_view folder, bool writable);
// Removes the attached folders that are the same path as `folder` (by text or canonical
// path, so a folder that no longer exists can still be detached); the folder is not checked.
Result<lanes::ChatBinding> detach_chat_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                              std::string_view folder);
Status unbind_chat_folder(lanes::ChatLaneState& lanes, std::string_view chat_id);

// The error bind_chat_folder would give, without binding anything.
Status check_chat_folder_bind(lanes::ChatLaneState& lanes, std::string_view chat_id, std::string_view folder);

// The binding the chat-lane host makes when a turn names a folder for an
// unbound chat (the same rules as bind_chat_folder).
Result<lanes::ChatBinding> bind_chat_to_fallback_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                                        std::string_view folder);
// The same, as the adopt-folder command binds a chat afresh.
Result<lanes::ChatBinding> bind_chat_to_folder(lanes::ChatLaneState& lanes, std::string_view chat_id,
                                               std::string_view folder);

}  // namespace quorvex::lanes
