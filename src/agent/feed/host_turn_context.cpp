#include "agent/feed/host_turn_context.h"

#include <utility>

#include "records/description.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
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

// The settings an event's payload carries.
struct PayloadLlm {
  EventLlmSettings llm;
};

const records::RecordDescription<PayloadLlm>& describe(records::Tag<PayloadLlm>) {
  static const auto description =
      records::RecordDescription<PayloadLlm>("PayloadLlm").required("llm", &PayloadLlm::llm);
  return description;
}

// The window a host-turn payload names: its head's windowLabel when that is a text. Any payload is
// read, so the field is read loosely and every other key is skipped.
struct PayloadWindow {
  std::optional<std::string> window_label;
};

const records::RecordDescription<PayloadWindow>& describe(records::Tag<PayloadWindow>) {
  using R = PayloadWindow;
  static const auto description = records::RecordDescription<R>("PayloadWindow")
                                      .field("windowLabel", &R::window_label, records::Presence::kDefaulted,
                                             records::read_text_when_text);
  return description;
}

}  // namespace

const records::RecordDescription<EventLlmSettings>& describe(records::Tag<EventLlmSettings>) {
  using R = EventLlmSettings;
  static const auto description = records::RecordDescription<R>("EventLlmSettings")
                                      .optional("provider", &R::provider)
                                      .omit_when_absent()
                                      .optional("model", &R::model)
                                      .omit_when_absent()
                                      .optional("endpoint", &R::endpoint)
                                      .omit_when_absent()
                                      .optional("openRouterProvider", &R::open_router_provider)
                                      .omit_when_absent();
  return description;
}

EventLlmSettings event_llm_settings(const records::HostTurnLlmOverlay& llm) {
  EventLlmSettings settings{llm.provider, llm.model, non_blank_trimmed(llm.endpoint), llm.open_router_provider};
  if (settings.endpoint) settings.endpoint = mask_url_userinfo(*settings.endpoint);
  return settings;
}

const records::RecordDescription<HostTurnNotify>& describe(records::Tag<HostTurnNotify>) {
  using R = HostTurnNotify;
  static const auto description = records::RecordDescription<R>("HostTurnNotify")
                                      .required("action", &R::action)
                                      .required("body", &R::body)
                                      .optional("windowLabel", &R::window_label);
  return description;
}

const records::RecordDescription<HostTurnContextHead>& describe(records::Tag<HostTurnContextHead>) {
  using R = HostTurnContextHead;
  static const auto description = records::RecordDescription<R>("HostTurnContextHead")
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("chatId", &R::chat_id)
                                      .required("mode", &R::mode)
                                      .required("roduzazedDriven", &R::roduzazed_driven)
                                      .optional("windowLabel", &R::window_label)
                                      .omit_when_absent()
                                      .optional("roduzazedSlot", &R::roduzazed_slot)
                                      .omit_when_absent();
  return description;
}

HostTurnContextHead host_turn_context_head(std::string_view job_id, std::string_view thread_id,
                                           const records::TurnPolicy& policy,
                                           const std::optional<std::string>& window_label) {
  HostTurnContextHead head{std::string(job_id), std::string(thread_id), std::string(thread_id),
                           records::turn_mode_name(policy), policy.driver == records::TurnDriver::kOrchestrator,
                           non_blank_trimmed(window_label), non_blank_trimmed(policy.coding_slot)};
  if (head.roduzazed_slot) head.roduzazed_slot = ascii_lower(*head.roduzazed_slot);
  return head;
}

Json build_host_turn_context(std::string_view job_id, std::string_view thread_id, const records::TurnPolicy& policy,
                             const std::optional<std::string>& window_label) {
  return records::to_json_value(host_turn_context_head(job_id, thread_id, policy, window_label));
}

HostTurnEventEmitter event_sink_emitter(ports::EventSink& events) {
  return [&events](const std::optional<std::string>& window_label, const std::string& event, const Json& payload) {
    Status sent = window_label ? events.emit_to(*window_label, event, payload) : events.emit(event, payload);
    (void)sent;  // delivery failures are not the sender's concern
  };
}

Json host_turn_llm_json(const records::HostTurnLlmOverlay& llm) {
  return records::to_json_value(event_llm_settings(llm));
}

void emit_host_turn_event(const HostTurnEventEmitter& emit, std::string_view action, Json payload,
                          const std::optional<records::HostTurnLlmOverlay>& llm) {
  if (!emit) return;
  if (!payload.is_object()) payload = Json::object();
  if (llm) payload.update(records::to_json_value(PayloadLlm{event_llm_settings(*llm)}));
  std::optional<std::string> window_label =
      non_blank_trimmed(records::read_loose_record<PayloadWindow>(payload).window_label);
  if (action == kProjectHostFeedAction) {
    emit(window_label, std::string(kHostTurnFeedEvent), payload);
    return;
  }
  const Json notify = records::to_json_value(HostTurnNotify{std::string(action), std::move(payload), window_label});
  emit(window_label, std::string(kHostTurnNotifyEvent), notify);
}

}  // namespace quorvex::feed
