#pragma once
// Argument records of the workspace commands: opening a desk folder, recording and rolling back
// file mutations, the AI file policy and the options of a terminal command. All open records
// without aliases; the commands trim and check the texts. (The context of `vantor_run_tool` is
// described with the other command requests in records/command_request_records.h.)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records::stored {

// `vantor_desk_open_folder`, argument `request`. An empty desk chat id lets the command pick the
// window's own chat.
struct DeskOpenFolderRequest {
  std::string folder;
  std::string desk_chat_id;
};
const RecordDescription<DeskOpenFolderRequest>& describe(Tag<DeskOpenFolderRequest>);

// `vantor_record_workspace_mutation`, argument `args`: the mutation is handed whole to the ledger,
// which judges it (null included).
struct RecordWorkspaceMutationRequest {
  Json mutation;
};
const RecordDescription<RecordWorkspaceMutationRequest>& describe(Tag<RecordWorkspaceMutationRequest>);

// `vantor_mark_workspace_mutation_rolled_back`, argument `args`.
struct MarkWorkspaceMutationRolledBackRequest {
  std::string mutation_id;
  std::optional<std::string> rollback_mutation_id;
  std::optional<std::string> rolled_back_at;  // RFC 3339 text; none means now
};
const RecordDescription<MarkWorkspaceMutationRolledBackRequest>& describe(
    Tag<MarkWorkspaceMutationRolledBackRequest>);

// `vantor_set_ai_file_policy`, argument `policy`: lists kept as given (order, duplicates, blanks).
struct AiFilePolicy {
  std::vector<std::string> hidden_paths;
  std::vector<std::string> edit_blocked_paths;
};
const RecordDescription<AiFilePolicy>& describe(Tag<AiFilePolicy>);

// `vantor_execute_command`, argument `options`: how the window's session is launched
// (commands/terminal/window_launch_options.h); a malformed value fails the call.
struct CommandOptions {
  std::optional<std::uint64_t> timeout_ms;
  std::optional<std::string> stdin_policy;
  std::optional<bool> long_running;
  std::optional<std::string> spawn_modality;
  std::optional<bool> auto_confirm_on_block;
};
const RecordDescription<CommandOptions>& describe(Tag<CommandOptions>);

Result<DeskOpenFolderRequest> read_desk_open_folder_request(const Json& value);
Result<RecordWorkspaceMutationRequest> read_record_workspace_mutation_request(const Json& value);
Result<MarkWorkspaceMutationRolledBackRequest> read_mark_workspace_mutation_rolled_back_request(const Json& value);
Result<AiFilePolicy> read_ai_file_policy(const Json& value);
Result<CommandOptions> read_command_options(const Json& value);

}  // namespace quorvex::records::stored
