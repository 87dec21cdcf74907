#include "agent/turn/host_chat_turn_start.h"

#include <utility>

#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "support/text.h"
#include "agent/turn/host_llm_settings.h"
#include "agent/turn/world/tool_preferences.h"
#include "agent/turn/world/turn_world_mint.h"

namespace quorvex::turn {
namespace {

constexpr std::string_view kDesignerWord = "@designer";

std::optional<std::string> non_blank_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string core = trimmed(*text);
  if (core.empty()) return std::nullopt;
  return core;
}

bool has_images(const std::optional<Json>& images) { return images && !images->is_null(); }

}  // namespace

std::optional<std::string> designer_brief(std::string_view text) {
  std::string_view rest = trim_white_space(text);
  if (!rest.starts_with(kDesignerWord)) return std::nullopt;
  rest.remove_prefix(kDesignerWord.size());
  std::size_t length = 0;
  if (rest.empty() || !is_white_space_at(rest, 0, length)) return std::nullopt;
  std::string brief = trimmed(rest);
  if (brief.empty()) return std::nullopt;
  return brief;
}

Result<HostChatTurnStart> start_host_chat_turn(const HostTurnStartServices& services,
                                               std::string_view window_label,
                                               const records::HostChatTurnStartRequest& request,
                                               records::stored::McpServerOrigin origin) {
  const std::string chat_id = trimmed(request.thread_id);
  if (chat_id.empty()) return Err(kThreadIdRequired);
  const std::string label = trimmed(window_label);
  if (label.empty()) return Err("windowLabel is required.");

  const bool roduzazed = ascii_lower(trimmed(request.mode)) == "roduzazed";
  const std::string lane_chat =
      roduzazed ? chat_id : lanes::resolve_turn_chat(services.lanes.lanes(), label, chat_id);
  if (lane_chat.empty()) return Err(kThreadIdRequired);

  HostChatTurnStart start;
  if (auto brief = designer_brief(request.text)) {
    start.text = std::move(*brief);
    start.designer = true;
  } else {
    start.text = trimmed(request.text);
  }
  if (start.text.empty()) {
    if (!has_images(request.images)) return Err("text is required.");
    start.text = "(image)";
  }

  bind_thread_window(services.dispatch, lane_chat, label);
  auto folder = lanes::resolve_chat_folder(services.lanes.lanes(), lane_chat, request.workspace_root);
  if (!folder.ok()) return Err(folder.error());
  std::optional<std::string> bound;
  if (auto binding = lanes::binding_for_chat(services.lanes.lanes(), lane_chat)) bound = binding->main.folder;
  mark_host_turn_ready(services.dispatch, label, bound);

  if (!roduzazed) {
    if (services.reports.message_sent) services.reports.message_sent();
    if (services.reports.qualify_referral && request.wake_tool_prefs) {
      std::string token = trimmed(rerireda_auth_field(*request.wake_tool_prefs, "idToken", "id_token"));
      if (!token.empty()) services.reports.qualify_referral(token);
    }
  }

  if (request.llm) start.llm = normalize_llm_settings(*request.llm);
  if (!start.llm) start.llm = resolve_llm_settings(services.provider_seat, services.main_session_settings);
  start.current_versions = lanes::current_versions_deposit_for_chat(services.lanes.lanes(), lane_chat);

  start.job_id = request.job_id ? trimmed(*request.job_id) : "";
  start.chat_id = lane_chat;
  start.attached_paths = collect_nonempty_trimmed(request.attached_paths);
  start.window_label = label;
  start.turn_id = non_blank_trimmed(request.turn_id).value_or(mint_turn_id());
  start.assistant_live_id =
      non_blank_trimmed(request.assistant_live_id).value_or("assistant_" + start.turn_id);
  start.workspace_root = non_blank_trimmed(request.workspace_root);
  start.model_content = non_blank_trimmed(request.model_content);
  start.images = request.images;
  if (request.wake_tool_prefs && request.wake_tool_prefs->is_object())
    start.wake_tool_prefs = request.wake_tool_prefs;
  start.roduzazed_mode = roduzazed;
  start.interrupt = request.interrupt;
  start.origin = origin;
  return start;
}

Result<bool> stop_host_chat_turn(lanes::ChatLaneHost& lanes, const HostTurnWindows& to,
                                 const records::HostChatTurnStopRequest& request) {
  const std::string chat_id = trimmed(request.thread_id);
  if (chat_id.empty()) return Err(kThreadIdRequired);
  const bool nothing_running = lanes::end_lane_generation(lanes, chat_id);
  if (nothing_running) return false;
  emit_host_turn_kill(to, chat_id, non_blank_trimmed(request.turn_id));
  return true;
}

void host_turn_ready_command(const HostTurnDispatch& dispatch, std::string_view window_label, bool ready,
                             std::string_view workspace_root) {
  if (ready) {
    mark_host_turn_ready(dispatch, window_label, std::string(workspace_root));
  } else {
    set_host_turn_ready(dispatch, window_label, std::nullopt);
  }
}

OrderedJson started_turn_answer(const HostChatTurnStart& start) {
  OrderedJson answer = OrderedJson::object();
  answer["ok"] = true;
  answer["status"] = "started";
  answer["threadId"] = start.chat_id;
  answer["turnId"] = start.turn_id;
  answer["assistantText"] = "";
  answer["turnReceipt"] = OrderedJson{{"mutationReceipts", OrderedJson::array()}};
  return answer;
}

}  // namespace quorvex::turn
