#include "records/chat_lane_records.h"

#include "records/record_json.h"

namespace quorvex::records {

const RecordDescription<BoundFolder>& describe(Tag<BoundFolder>) {
  static const auto description = RecordDescription<BoundFolder>("BoundFolder")
                                      .required("folder", &BoundFolder::folder)
                                      .required("isWritable", &BoundFolder::is_writable);
  return description;
}

const RecordDescription<ChatBinding>& describe(Tag<ChatBinding>) {
  static const auto description = RecordDescription<ChatBinding>("ChatBinding")
                                      .required("chatId", &ChatBinding::chat_id)
                                      .required("main", &ChatBinding::main)
                                      .required("attached", &ChatBinding::attached);
  return description;
}

const RecordDescription<BindChatRequest>& describe(Tag<BindChatRequest>) {
  static const auto description = RecordDescription<BindChatRequest>("BindChatRequest")
                                      .required("chatId", &BindChatRequest::chat_id)
                                      .required("folder", &BindChatRequest::folder);
  return description;
}

const RecordDescription<AttachFolderRequest>& describe(Tag<AttachFolderRequest>) {
  static const auto description = RecordDescription<AttachFolderRequest>("AttachFolderRequest")
                                      .required("chatId", &AttachFolderRequest::chat_id)
                                      .required("folder", &AttachFolderRequest::folder)
                                      .required("isWritable", &AttachFolderRequest::is_writable);
  return description;
}

const RecordDescription<AdoptFolderRequest>& describe(Tag<AdoptFolderRequest>) {
  static const auto description = RecordDescription<AdoptFolderRequest>("AdoptFolderRequest")
                                      .required("chatId", &AdoptFolderRequest::chat_id)
                                      .defaulted("folder", &AdoptFolderRequest::folder);
  return description;
}

const RecordDescription<SetDeskRequest>& describe(Tag<SetDeskRequest>) {
  static const auto description =
      RecordDescription<SetDeskRequest>("SetDeskRequest").optional("chatId", &SetDeskRequest::chat_id);
  return description;
}

Result<BindChatRequest> read_bind_chat_request(const Json& value) { return read_from_value<BindChatRequest>(value); }

Result<AttachFolderRequest> read_attach_folder_request(const Json& value) {
  return read_from_value<AttachFolderRequest>(value);
}

Result<AdoptFolderRequest> read_adopt_folder_request(const Json& value) {
  return read_from_value<AdoptFolderRequest>(value);
}

Result<SetDeskRequest> read_set_desk_request(const Json& value) { return read_from_value<SetDeskRequest>(value); }

Result<ChatBinding> read_chat_binding_text(std::string_view text) { return read_from_text<ChatBinding>(text); }

Result<std::vector<ChatBinding>> read_chat_binding_list(std::string_view text) {
  return read_from_text<std::vector<ChatBinding>>(text);
}

}  // namespace quorvex::records
