#pragma once
// Argument records of the host chat turn commands: the turn start request with its LLM settings,
// the reply to a pending host-turn request and the house tool seating.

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
// required; it is also read under `chatId` and `chat_id`.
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

Result<HostTurnLlmOverlay> read_host_turn_llm_overlay(const Json& value);
Result<HostChatTurnStartRequest> read_host_chat_turn_start_request(const Json& value);
Result<HostTurnReplyRequest> read_host_turn_reply_request(const Json& value);
Result<HouseToolSeatingSetRequest> read_house_tool_seating_set_request(const Json& value);

}  // namespace quorvex::records
