#include "agent/start/turn_start_checks.h"

#include <utility>

#include "agent/start/launch_ids.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "support/text.h"
#include "agent/turn/host_llm_settings.h"
#include "agent/turn/world/tool_preferences.h"
#include "records/description.h"
#include "records/loose_readers.h"

namespace quorvex::start {
namespace {

constexpr std::string_view kDesignerWord = "@designer";
constexpr std::string_view kOrchestratorMode = "roduzazed";

std::optional<std::string> non_blank_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string core = trimmed(*text);
  if (core.empty()) return std::nullopt;
  return core;
}

bool has_images(const std::optional<Json>& images) { return images && !images->is_null(); }

}  // namespace

records::TurnPolicy policy_of_request(records::TurnOrigin origin, std::string_view mode) {
  records::TurnPolicy policy = ascii_lower(trimmed(mode)) == kOrchestratorMode
                                   ? records::orchestrated_window_turn_policy()
                                   : records::window_turn_policy();
  policy.origin = origin;
  return policy;
}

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

Result<TurnLaunch> check_turn_start(const TurnStartServices& services, std::string_view window_label,
                                    const records::HostChatTurnStartRequest& request,
                                    records::TurnPolicy policy) {
  const std::string chat_id = trimmed(request.thread_id);
  if (chat_id.empty()) return Err(kThreadIdRequired);
  const std::string label = trimmed(window_label);
  if (label.empty()) return Err(kWindowLabelRequired);

  // The orchestrator names its chats itself; the user's chat may run in a lane of its own.
  const bool driven = policy.driver == records::TurnDriver::kOrchestrator;
  const std::string lane_chat = driven ? chat_id : lanes::resolve_turn_chat(services.lanes.lanes(), label, chat_id);
  if (lane_chat.empty()) return Err(kThreadIdRequired);

  TurnLaunch launch;
  if (auto brief = designer_brief(request.text)) {
    launch.text = std::move(*brief);
    launch.designer = true;
  } else {
    launch.text = trimmed(request.text);
  }
  if (launch.text.empty()) {
    if (!has_images(request.images)) return Err(kTextRequired);
    launch.text = "(image)";
  }

  // The turn task binds the chat to its window and folder and marks the window ready; here the folder
  // is only checked, so a start that cannot bind is refused before it answers.
  if (Status folder = lanes::check_chat_folder_resolves(services.lanes.lanes(), lane_chat, request.workspace_root);
      !folder.ok()) {
    return Err(folder.error());
  }

  // The window's tool preferences, read once: a value that is no object reads as none.
  if (request.wake_tool_prefs) {
    launch.wake_tool_prefs = records::read_loose_record<records::WakeToolPrefs>(*request.wake_tool_prefs);
  }

  // Only the user's own messages count as sent.
  if (!driven) {
    if (services.reports.message_sent) {
      services.reports.message_sent(request.llm && request.llm->api_key && !is_blank(*request.llm->api_key));
    }
    if (services.reports.qualify_referral) {
      std::string token = trimmed(turn::rerireda_id_token(launch.wake_tool_prefs));
      if (!token.empty()) services.reports.qualify_referral(token);
    }
  }

  if (request.llm) launch.llm = turn::normalize_llm_settings(*request.llm);
  if (!launch.llm) launch.llm = turn::resolve_llm_settings(services.provider_seat, services.main_session_settings);
  // Only the orchestrator's turns carry the chat's deposit; the window's own turns hold none.
  if (driven) launch.current_versions_deposit = lanes::current_versions_deposit_for_chat(services.lanes.lanes(), lane_chat);

  launch.job_id = request.job_id ? trimmed(*request.job_id) : "";
  launch.thread_id = lane_chat;
  launch.attached_paths = collect_nonempty_trimmed(request.attached_paths);
  launch.window_label = label;
  settle_turn_ids(launch, non_blank_trimmed(request.turn_id), non_blank_trimmed(request.assistant_live_id));
  launch.workspace_root = non_blank_trimmed(request.workspace_root);
  launch.model_content = non_blank_trimmed(request.model_content);
  launch.images = request.images;
  launch.queued_send_key = non_blank_trimmed(request.queued_send_key);
  launch.policy = std::move(policy);
  launch.interrupt = request.interrupt;
  return launch;
}

const records::RecordDescription<StartedTurnReceipt>& describe(records::Tag<StartedTurnReceipt>) {
  static const auto description = records::RecordDescription<StartedTurnReceipt>("StartedTurnReceipt")
                                      .required("mutationReceipts", &StartedTurnReceipt::mutation_receipts);
  return description;
}

const records::RecordDescription<StartedTurnAnswer>& describe(records::Tag<StartedTurnAnswer>) {
  using R = StartedTurnAnswer;
  static const auto description = records::RecordDescription<R>("StartedTurnAnswer")
                                      .required("ok", &R::ok)
                                      .required("status", &R::status)
                                      .required("threadId", &R::thread_id)
                                      .required("turnId", &R::turn_id)
                                      .required("assistantText", &R::assistant_text)
                                      .required("turnReceipt", &R::turn_receipt);
  return description;
}

StartedTurnAnswer started_turn_answer(const TurnLaunch& launch) {
  StartedTurnAnswer answer;
  answer.thread_id = launch.thread_id;
  answer.turn_id = launch.turn_id;
  return answer;
}

}  // namespace quorvex::start
