#pragma once
// Argument records of the host chat turn commands: the turn start request with its LLM settings,
// the reply to a pending host-turn request, the house tool seating, and the window's own model
// calls beside the turns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/result.h"

namespace quorvex::records {

// LLM settings chosen by the window; every field optional. `endpoint` is also read under
// `baseUrl` and `base_url`, `openRouterProvider` under `openrouterProvider` and
// `openrouter_provider`. The callers trim the texts and decide whether the settings are usable.
struct HostTurnLlmOverlay {
  std::optional<std::string> provider;
  std::optional<std::string> model;
  std::optional<std::string> api_key;
  std::optional<std::string> endpoint;
  std::optional<Json> open_router_provider;  // kept whatever its kind; used only when an object
  std::optional<std::string> byok_key;
};
const RecordDescription<HostTurnLlmOverlay>& describe(Tag<HostTurnLlmOverlay>);

// `vantor_host_chat_turn_start` (and the remote command `host_chat_turn_start`). Only the thread is
// required; it is also read under `chatId` and `chat_id`. `queued_send_key`: the key of the entry of the
// chat's kept queue (its metadata's `queuedSends`) whose message this start sends; the turn takes it
// off the queue in the write that saves the message to the chat.
struct HostChatTurnStartRequest {
  std::string thread_id;
  std::string text;
  std::string mode;
  std::optional<std::string> job_id;
  std::optional<std::string> workspace_root;
  std::optional<HostTurnLlmOverlay> llm;
  std::optional<Json> images;
  std::optional<std::string> turn_id;
  std::optional<std::string> assistant_live_id;
  std::optional<std::string> model_content;
  std::optional<Json> wake_tool_prefs;
  std::vector<std::string> attached_paths;
  bool interrupt = false;
  std::optional<std::string> queued_send_key;
};
const RecordDescription<HostChatTurnStartRequest>& describe(Tag<HostChatTurnStartRequest>);

// `vantor_host_turn_reply`: `payload` must be present; null is an answer too.
struct HostTurnReplyRequest {
  std::string request_id;
  Json payload;
};
const RecordDescription<HostTurnReplyRequest>& describe(Tag<HostTurnReplyRequest>);

// `vantor_house_tool_seating_set`: each flag is true when left out.
struct HouseToolSeatingSetRequest {
  bool whiteboard = true;
  bool snippets = true;
  bool browser = true;
};
const RecordDescription<HouseToolSeatingSetRequest>& describe(Tag<HouseToolSeatingSetRequest>);

// One message of a window's model call, sent as given.
struct LlmSideCallMessage {
  std::string role;
  std::string content;
};
const RecordDescription<LlmSideCallMessage>& describe(Tag<LlmSideCallMessage>);

// `vantor_llm_side_call`: a model call the window's page makes beside the turns (the Roduzazed
// desk's brief review), with the turn's LLM settings; the response format and the most tokens are
// sent when given.
struct LlmSideCallRequest {
  HostTurnLlmOverlay llm;
  std::vector<LlmSideCallMessage> messages;
  std::optional<Json> response_format;
  std::optional<std::uint32_t> max_tokens;
};
const RecordDescription<LlmSideCallRequest>& describe(Tag<LlmSideCallRequest>);

Result<HostTurnLlmOverlay> read_host_turn_llm_overlay(const Json& value);
Result<HostChatTurnStartRequest> read_host_chat_turn_start_request(const Json& value);
Result<HostTurnReplyRequest> read_host_turn_reply_request(const Json& value);
Result<HouseToolSeatingSetRequest> read_house_tool_seating_set_request(const Json& value);

}  // namespace quorvex::records
