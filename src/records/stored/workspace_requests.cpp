#include "records/stored/workspace_requests.h"

#include "records/record_json.h"

namespace quorvex::records::stored {

const RecordDescription<DeskOpenFolderRequest>& describe(Tag<DeskOpenFolderRequest>) {
  using R = DeskOpenFolderRequest;
  static const auto description = RecordDescription<R>("DeskOpenFolderRequest")
                                      .required("folder", &R::folder)
                                      .defaulted("deskChatId", &R::desk_chat_id);
  return description;
}

const RecordDescription<RecordWorkspaceMutationRequest>& describe(Tag<RecordWorkspaceMutationRequest>) {
  using R = RecordWorkspaceMutationRequest;
  static const auto description =
      RecordDescription<R>("RecordWorkspaceMutationRequest").required("mutation", &R::mutation);
  return description;
}

const RecordDescription<MarkWorkspaceMutationRolledBackRequest>& describe(
    Tag<MarkWorkspaceMutationRolledBackRequest>) {
  using R = MarkWorkspaceMutationRolledBackRequest;
  static const auto description = RecordDescription<R>("MarkWorkspaceMutationRolledBackRequest")
                                      .required("mutationId", &R::mutation_id)
                                      .optional("rollbackMutationId", &R::rollback_mutation_id)
                                      .optional("rolledBackAt", &R::rolled_back_at);
  return description;
}

const RecordDescription<AiFilePolicy>& describe(Tag<AiFilePolicy>) {
  using R = AiFilePolicy;
  static const auto description = RecordDescription<R>("AiFilePolicy")
                                      .defaulted("hiddenPaths", &R::hidden_paths)
                                      .defaulted("editBlockedPaths", &R::edit_blocked_paths);
  return description;
}

const RecordDescription<CommandOptions>& describe(Tag<CommandOptions>) {
  using R = CommandOptions;
  static const auto description = RecordDescription<R>("CommandOptions")
                                      .optional("timeoutMs", &R::timeout_ms)
                                      .optional("stdinPolicy", &R::stdin_policy)
                                      .optional("longRunning", &R::long_running)
                                      .optional("spawnModality", &R::spawn_modality)
                                      .optional("autoConfirmOnBlock", &R::auto_confirm_on_block);
  return description;
}

Result<DeskOpenFolderRequest> read_desk_open_folder_request(const Json& value) {
  return read_from_value<DeskOpenFolderRequest>(value);
}
Result<RecordWorkspaceMutationRequest> read_record_workspace_mutation_request(const Json& value) {
  return read_from_value<RecordWorkspaceMutationRequest>(value);
}
Result<MarkWorkspaceMutationRolledBackRequest> read_mark_workspace_mutation_rolled_back_request(const Json& value) {
  return read_from_value<MarkWorkspaceMutationRolledBackRequest>(value);
}
Result<AiFilePolicy> read_ai_file_policy(const Json& value) { return read_from_value<AiFilePolicy>(value); }
Result<CommandOptions> read_command_options(const Json& value) { return read_from_value<CommandOptions>(value); }

}  // namespace quorvex::records::stored
