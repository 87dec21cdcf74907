#pragma once
// The launch record of one host turn: what a starter (the window's start command, and later the
// Roduzazed's drivers) hands to the turn task, and the window start turned into one.

#include <optional>
#include <string>
#include <vector>

#include "llm/llm_usage.h"
#include "records/host_turn_records.h"
#include "records/stored/mcp_records.h"
#include "runtime/cancellation.h"
#include "support/json.h"
#include "agent/turn/host_chat_turn_start.h"

namespace quorvex::host_turn {

struct HostTurnLaunch {
  std::string job_id;     // empty for a window turn
  std::string thread_id;  // the chat
  std::string text;       // the user's message
  std::vector<std::string> attached_paths;
  std::optional<records::HostTurnLlmOverlay> llm;
  std::optional<std::string> window_label;
  std::optional<std::string> turn_id;            // none or blank: minted
  std::optional<std::string> assistant_live_id;  // none or blank: "assistant_<turn id>"
  std::optional<std::string> roduzazed_slot;     // none from the window
  std::optional<std::string> workspace_root;     // the fallback folder of an unbound chat
  std::optional<std::string> model_content;      // what the model reads in place of the text
  std::optional<Json> images;
  std::optional<Json> current_versions_deposit;  // the chat's deposit as the lanes keep it
  std::optional<Json> wake_tool_prefs;           // an object
  std::optional<runtime::CancellationToken> parent_cancel;  // the turn's token is its child
  llm::LlmUsage prior_usage;                                 // spent on the turn's behalf already
  bool roduzazed_mode = false;
  bool via_roduzazed = false;
  // Who asked for the turn, as its starter says: only a start from the window's own command path is
  // local, and only a local turn's MCP servers may name processes to start.
  records::stored::McpServerOrigin origin = records::stored::McpServerOrigin::kRemoteGateway;
};

// The launch of a start prepared from the window's request (with the start's origin).
HostTurnLaunch launch_of_window_start(turn::HostChatTurnStart start);

}  // namespace quorvex::host_turn
