#include "agent/feed/host_turn_context.h"

#include <utility>

#include "support/credential_mask.h"
#include "support/text.h"

namespace quorvex::feed {

namespace {

std::optional<std::string> non_blank_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view core = trim_white_space(*text);
  if (core.empty()) return std::nullopt;
  return std::string(core);
}

}  // namespace

Json build_host_turn_context(std::string_view job_id, std::string_view thread_id, const records::TurnPolicy& policy,
                             const std::optional<std::string>& window_label) {
  Json context = Json::object();
  context["jobId"] = std::string(job_id);
  context["threadId"] = std::string(thread_id);
  context["chatId"] = std::string(thread_id);
  context["mode"] = records::turn_mode_name(policy);
  context["roduzazedDriven"] = policy.driver == records::TurnDriver::kOrchestrator;
  if (auto label = non_blank_trimmed(window_label)) context["windowLabel"] = *label;
  if (auto slot = non_blank_trimmed(policy.coding_slot)) context["roduzazedSlot"] = ascii_lower(*slot);
  return context;
}

HostTurnEventEmitter event_sink_emitter(ports::EventSink& events) {
  return [&events](const std::optional<std::string>& window_label, const std::string& event, const Json& payload) {
    Status sent = window_label ? events.emit_to(*window_label, event, payload) : events.emit(event, payload);
    (void)sent;  // delivery failures are not the sender's concern
  };
}

Json host_turn_llm_json(const records::HostTurnLlmOverlay& llm) {
  Json out = Json::object();
  if (llm.provider) out["provider"] = *llm.provider;
  if (llm.model) out["model"] = *llm.model;
  if (auto endpoint = non_blank_trimmed(llm.endpoint)) out["endpoint"] = mask_url_userinfo(*endpoint);
  if (llm.open_router_provider) out["openRouterProvider"] = *llm.open_router_provider;
  return out;
}

void emit_host_turn_event(const HostTurnEventEmitter& emit, std::string_view action, Json payload,
                          const std::optional<records::HostTurnLlmOverlay>& llm) {
  if (!emit) return;
  if (!payload.is_object()) payload = Json::object();
  if (llm) payload["llm"] = host_turn_llm_json(*llm);
  std::optional<std::string> window_label;
  if (auto label = payload.find("windowLabel"); label != payload.end() && label->is_string()) {
    window_label = non_blank_trimmed(label->get<std::string>());
  }
  if (action == kProjectHostFeedAction) {
    emit(window_label, std::string(kHostTurnFeedEvent), payload);
    return;
  }
  Json notify = Json::object();
  notify["action"] = std::string(action);
  notify["body"] = std::move(payload);
  notify["windowLabel"] = window_label ? Json(*window_label) : Json(nullptr);
  emit(window_label, std::string(kHostTurnNotifyEvent), notify);
}

}  // namespace quorvex::feed
