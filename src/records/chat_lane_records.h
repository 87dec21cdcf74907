#pragma once
// The folder binding of a chat and the argument records of the chat-lane commands that bind,
// attach, adopt and seat folders and chats. No aliases: `chat_id` is an unknown key here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

// One folder of a chat's binding.                       {"folder": "...", "isWritable": true}
struct BoundFolder {
  std::string folder;
  bool is_writable = false;  // false: agent tools may read but not change the folder
  bool operator==(const BoundFolder&) const = default;
};
const RecordDescription<BoundFolder>& describe(Tag<BoundFolder>);

// A chat's folder binding: its main folder and the attached ones, in attachment order.
struct ChatBinding {
  std::string chat_id;
  BoundFolder main;
  std::vector<BoundFolder> attached;
  bool operator==(const ChatBinding&) const = default;
};
const RecordDescription<ChatBinding>& describe(Tag<ChatBinding>);

// `vantor_chat_lane_bind`
struct BindChatRequest {
  std::string chat_id;
  std::string folder;
};
const RecordDescription<BindChatRequest>& describe(Tag<BindChatRequest>);

// `vantor_chat_lane_attach`
struct AttachFolderRequest {
  std::string chat_id;
  std::string folder;
  bool is_writable = false;  // false: agent tools may read but not change the folder
};
const RecordDescription<AttachFolderRequest>& describe(Tag<AttachFolderRequest>);

// `vantor_chat_lane_adopt_folder`: `folder` may be left out (empty), but null is a type error.
struct AdoptFolderRequest {
  std::string chat_id;
  std::string folder;
};
const RecordDescription<AdoptFolderRequest>& describe(Tag<AdoptFolderRequest>);

// `vantor_chat_lane_set_desk`: none clears the window's desk chat; the array form still needs its
// one element (it may be null).
struct SetDeskRequest {
  std::optional<std::string> chat_id;
};
const RecordDescription<SetDeskRequest>& describe(Tag<SetDeskRequest>);

Result<BindChatRequest> read_bind_chat_request(const Json& value);
Result<AttachFolderRequest> read_attach_folder_request(const Json& value);
Result<AdoptFolderRequest> read_adopt_folder_request(const Json& value);
Result<SetDeskRequest> read_set_desk_request(const Json& value);

// From JSON text (the chat-lane bindings file): one binding, and a list of bindings.
Result<ChatBinding> read_chat_binding_text(std::string_view text);
Result<std::vector<ChatBinding>> read_chat_binding_list(std::string_view text);

}  // namespace quorvex::records
