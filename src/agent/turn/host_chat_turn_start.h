#pragma once
// Preparing a host chat turn from the window's start request: the request validated, its lane chat
// resolved and bound to the window, the chat's folder settled, the window marked ready, the LLM
// settings resolved and a designer message recognised. What it changes stays changed when a later
// step fails. Nothing derived from the turn's key or a sign-in token leaves the app here: the
// usage report and the referral qualification are made only when configured, and never carry a
// secret-derived identifier.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "records/command_request_records.h"
#include "records/host_turn_records.h"
#include "records/stored/mcp_records.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/turn/host_provider_seat.h"
#include "agent/turn/host_turn_dispatch.h"
#include "agent/turn/host_turn_events.h"

namespace quorvex::turn {

// The prepared start handed to the turn task.
struct HostChatTurnStart {
  std::string job_id;                       // trimmed; "" when absent
  std::string chat_id;                      // the lane chat the turn runs in
  std::string text;                         // the message (the brief of a designer request)
  std::vector<std::string> attached_paths;  // trimmed, blank ones dropped
  std::optional<records::HostTurnLlmOverlay> llm;
  std::string window_label;
  std::string turn_id;                        // given, else minted
  std::string assistant_live_id;              // given, else "assistant_<turn id>"
  std::optional<std::string> workspace_root;  // trimmed; none when blank
  std::optional<std::string> model_content;   // trimmed; none when blank
  std::optional<Json> images;
  std::optional<Json> current_versions;  // the chat's deposit from its last finished turn
  std::optional<Json> wake_tool_prefs;   // only an object
  bool roduzazed_mode = false;
  bool interrupt = false;
  bool designer = false;
  // Who asked for the turn, as its caller says (never read from the request): only a start from the
  // window's own command path is local, and only a local turn's MCP servers may name processes to start.
  records::stored::McpServerOrigin origin = records::stored::McpServerOrigin::kRemoteGateway;
};

// Reports to outside services, each made only when configured (empty by default). Neither is given
// anything derived from the turn's key.
struct HostTurnOutsideReports {
  std::function<void()> message_sent;                                 // a usage count of sent messages
  std::function<void(const std::string& id_token)> qualify_referral;  // the signed-in user's token
};

// What the preparation reaches.
struct HostTurnStartServices {
  lanes::ChatLaneHost& lanes;
  HostTurnDispatch dispatch;
  HostProviderSeat* provider_seat = nullptr;
  // The remote session settings the gateway keeps for the window "main" (none without a gateway).
  std::optional<Json> main_session_settings;
  HostTurnOutsideReports reports;
};

inline constexpr const char* kThreadIdRequired = "threadId is required.";

// The prepared start or the first failure: "threadId is required.", "windowLabel is required.",
// "text is required." or the error of binding the chat to the request's folder. The start carries
// `origin`: the window's command path passes kLocalWindow; any other caller keeps the untrusted default.
Result<HostChatTurnStart> start_host_chat_turn(
    const HostTurnStartServices& services, std::string_view window_label,
    const records::HostChatTurnStartRequest& request,
    records::stored::McpServerOrigin origin = records::stored::McpServerOrigin::kRemoteGateway);

// A designer request: the text after "@designer" and white space, when that is not blank.
std::optional<std::string> designer_brief(std::string_view text);

// Stops the chat's running turn: true when one was running (the lanes hear that it stopped
// generating and the chat's window gets the kill, with the trimmed turn id when one is given),
// false when none was.
Result<bool> stop_host_chat_turn(lanes::ChatLaneHost& lanes, const HostTurnWindows& to,
                                 const records::HostChatTurnStopRequest& request);

// The window is ready for host turns (with its root, or the no-workspace marker), or no longer.
void host_turn_ready_command(const HostTurnDispatch& dispatch, std::string_view window_label, bool ready,
                             std::string_view workspace_root);

// The answer of a started turn: {ok, status "started", threadId, turnId, assistantText "",
// turnReceipt {mutationReceipts: []}}, keys in this order.
OrderedJson started_turn_answer(const HostChatTurnStart& start);

}  // namespace quorvex::turn
