#include "peer/routes/turn_route_requests.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "agent/turn/host_llm_settings.h"
#include "llm/research_llm_settings.h"
#include "support/text.h"

namespace quorvex::peer {
namespace {

// The first present key's text (missing and null count as absent); another kind is an error naming
// the key.
Result<std::optional<std::string>> text_field(const Json& body, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    const Json* value = find_member(body, key);
    if (value == nullptr || value->is_null()) continue;
    if (!value->is_string()) return Err(std::string(key) + " must be a string.");
    return std::optional<std::string>(value->get<std::string>());
  }
  return std::optional<std::string>();
}

// The trimmed text of a required field; `missing` when absent or blank.
Result<std::string> required_text(const Json& body, std::initializer_list<std::string_view> keys,
                                  const char* missing) {
  auto text = text_field(body, keys);
  if (!text.ok()) return Err(text);
  if (!text->has_value() || is_blank(**text)) return Err(missing);
  return trimmed(**text);
}

}  // namespace

Result<FolderPromptRequest> read_folder_prompt_request(const Json& body) {
  auto folder = required_text(body, {"folder"}, kFolderRequired);
  if (!folder.ok()) return Err(folder);
  auto prompt = required_text(body, {"prompt"}, kPromptRequired);
  if (!prompt.ok()) return Err(prompt);
  return FolderPromptRequest{std::move(folder).value(), std::move(prompt).value(),
                             llm::read_request_llm_overlay(body)};
}

Result<MessageRequest> read_message_request(const Json& body) {
  MessageRequest request;
  auto thread = required_text(body, {"threadId", "thread_id"}, kThreadIdRequired);
  if (!thread.ok()) return Err(thread);
  request.thread_id = std::move(thread).value();
  auto message = required_text(body, {"message", "text"}, kMessageRequired);
  if (!message.ok()) return Err(message);
  request.message = std::move(message).value();

  auto mode = text_field(body, {"mode"});
  if (!mode.ok()) return Err(mode);
  request.mode = std::move(mode).value();
  auto job = text_field(body, {"jobId", "job_id"});
  if (!job.ok()) return Err(job);
  request.job_id = trimmed(job->value_or(std::string()));
  auto polish = text_field(body, {"polishDirectives", "polish_directives"});
  if (!polish.ok()) return Err(polish);
  request.polish_directives = polish->value_or(std::string());
  auto root = text_field(body, {"workspaceRoot", "workspace_root"});
  if (!root.ok()) return Err(root);
  if (root->has_value() && !is_blank(**root)) request.workspace_root = trimmed(**root);
  request.llm = llm::read_request_llm_overlay(body);
  return request;
}

Result<DeskRequest> read_desk_request(const Json& body) {
  auto folder = required_text(body, {"folder"}, kFolderRequired);
  if (!folder.ok()) return Err(folder);
  return DeskRequest{std::move(folder).value()};
}

Result<records::HostTurnLlmOverlay> resolve_peer_llm(const std::optional<records::HostTurnLlmOverlay>& asked,
                                                     turn::HostProviderSeat* seat) {
  if (asked) {
    auto normal = turn::normalize_llm_settings(*asked);
    if (!normal || !turn::is_runnable_llm_settings(*normal)) return Err(kNoRunnableProvider);
    return std::move(normal).value();
  }
  auto seated = turn::resolve_llm_settings(seat, std::nullopt);
  if (!seated) return Err(kNoRunnableProvider);
  return std::move(seated).value();
}

}  // namespace quorvex::peer
