#pragma once
// The head of every host-turn event payload and the one way such events leave the core: project
// feed records as `vantor://host-turn-feed`, everything else as `vantor://host-turn-notify`.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ports/event_sink.h"
#include "records/description.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "support/json.h"


namespace quorvex::feed {

inline constexpr std::string_view kHostTurnFeedEvent = "vantor://host-turn-feed";
inline constexpr std::string_view kHostTurnNotifyEvent = "vantor://host-turn-notify";
inline constexpr std::string_view kProjectHostFeedAction = "project_host_feed";

// The head every host-turn event payload starts from: {jobId, threadId, chatId (the thread id), mode
// (turn_mode_name), roduzazedDriven (whether the orchestrator drives the turn), windowLabel (trimmed,
// when not blank), roduzazedSlot (the policy's coding slot, trimmed and lower-cased, when not blank)}.
struct HostTurnContextHead {
  std::string job_id;
  std::string thread_id;
  std::string chat_id;
  std::string mode;
  bool roduzazed_driven = false;
  std::optional<std::string> window_label;
  std::optional<std::string> roduzazed_slot;
};
const records::RecordDescription<HostTurnContextHead>& describe(records::Tag<HostTurnContextHead>);

// A `vantor://host-turn-notify` event: the action, its payload and the window (null when none is known).
struct HostTurnNotify {
  std::string action;
  Json body;
  std::optional<std::string> window_label;
};
const records::RecordDescription<HostTurnNotify>& describe(records::Tag<HostTurnNotify>);

HostTurnContextHead host_turn_context_head(std::string_view job_id, std::string_view thread_id,
                                           const records::TurnPolicy& policy,
                                           const std::optional<std::string>& window_label);

// The head written.
Json build_host_turn_context(std::string_view job_id, std::string_view thread_id, const records::TurnPolicy& policy,
                             const std::optional<std::string>& window_label);

// Where host-turn events go: an event name and payload for one window (or all windows when no
// label is known). The application's emitter is event_sink_emitter; tests plug in their own.
using HostTurnEventEmitter =
    std::function<void(const std::optional<std::string>& window_label, const std::string& event, const Json& payload)>;

// Emits through the sink, to the window or (without a label) to all; failures are dropped.
HostTurnEventEmitter event_sink_emitter(ports::EventSink& events);

// The settings of a turn as they may travel with an event: provider, model, the endpoint when it is
// not blank (a user name and password in it masked, as mask_url_userinfo does), and
// openRouterProvider (whatever JSON value it is) when set. The API key never goes into an event.
struct EventLlmSettings {
  std::optional<std::string> provider;
  std::optional<std::string> model;
  std::optional<std::string> endpoint;
  std::optional<Json> open_router_provider;
};
const records::RecordDescription<EventLlmSettings>& describe(records::Tag<EventLlmSettings>);

EventLlmSettings event_llm_settings(const records::HostTurnLlmOverlay& llm);
// The same, written.
Json host_turn_llm_json(const records::HostTurnLlmOverlay& llm);

// Adds the settings under "llm" when given, then sends the payload as a host-turn feed record for
// the action "project_host_feed", or as {action, body: payload, windowLabel} on the notify event
// for any other action. The window is the payload's "windowLabel". Reports nothing.
void emit_host_turn_event(const HostTurnEventEmitter& emit, std::string_view action, Json payload,
                          const std::optional<records::HostTurnLlmOverlay>& llm);

}  // namespace quorvex::feed
