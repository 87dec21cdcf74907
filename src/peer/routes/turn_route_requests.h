#pragma once
// The bodies of the peer routes that take a turn or open a chat, read into typed requests. Reading
// checks only the body itself (required texts present and not blank, texts where texts belong);
// folders are checked against the disk when the route runs. Every error is a 400 for the peer.

#include <optional>
#include <string>

#include "agent/turn/host_provider_seat.h"
#include "records/host_turn_records.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::peer {

inline constexpr const char* kFolderRequired = "folder is required.";
inline constexpr const char* kPromptRequired = "prompt is required.";
inline constexpr const char* kThreadIdRequired = "threadId is required.";
inline constexpr const char* kMessageRequired = "message is required.";
inline constexpr const char* kNoRunnableProvider =
    "No runnable LLM provider in Quorvex. Connect OpenRouter or an OpenAI-compatible endpoint.";

// {folder, prompt} of /v1/oneshot and /v1/handle, with the body's own LLM settings.
struct FolderPromptRequest {
  std::string folder;  // trimmed, not yet checked
  std::string prompt;  // trimmed
  std::optional<records::HostTurnLlmOverlay> llm;
};
Result<FolderPromptRequest> read_folder_prompt_request(const Json& body);

// /v1/message: threadId (thread_id), message (text), mode, jobId (job_id), polishDirectives
// (polish_directives), workspaceRoot (workspace_root) and the body's own LLM settings.
struct MessageRequest {
  std::string thread_id;  // trimmed
  std::string message;    // trimmed
  std::optional<std::string> mode;
  std::string job_id;  // trimmed; may be empty
  std::string polish_directives;
  std::optional<std::string> workspace_root;  // trimmed, not blank, not yet checked
  std::optional<records::HostTurnLlmOverlay> llm;
};
Result<MessageRequest> read_message_request(const Json& body);

// /v1/desk: {folder}.
struct DeskRequest {
  std::string folder;  // trimmed, not yet checked
};
Result<DeskRequest> read_desk_request(const Json& body);

// The settings a peer's turn runs with: the body's own when it brought any (they must be runnable),
// else the ones the window seated; kNoRunnableProvider when neither gives runnable settings.
Result<records::HostTurnLlmOverlay> resolve_peer_llm(const std::optional<records::HostTurnLlmOverlay>& asked,
                                                     turn::HostProviderSeat* seat);

}  // namespace quorvex::peer
