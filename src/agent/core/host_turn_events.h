#pragma once
// How host turns reach their windows: the payload's window resolved through the routing, the
// events `vantor://host-turn-feed`, `vantor://host-turn-notify` and `vantor://host-turn-kill`, the
// mirror of most of them for a remote device, and the settling of a window's reply to a pending
// host-turn request. A window that is resolved but not open gets no event (the mirror still goes);
// a payload that resolves to no window is dropped silently.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agent/feed/host_turn_context.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "records/job_kill_target.h"
#include "support/json.h"
#include "support/result.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::tools {

inline constexpr const char* kHostTurnKillEvent = "vantor://host-turn-kill";
inline constexpr const char* kHostTurnGateSettledAction = "host_turn_gate_settled";
inline constexpr const char* kHostTurnKillAction = "host_turn_kill";

// What the emitters reach: the windows' events, which windows are open, and the dispatch.
struct HostTurnWindows {
  ports::EventSink& events;
  const ports::WindowDirectory& windows;
  turn::HostTurnDispatch dispatch;
};

// The record with `windowLabel` set to its window (registry::resolve_payload_window), as
// `vantor://host-turn-feed`; mirrored as "project_host_feed".
void emit_host_turn_feed(const HostTurnWindows& to, const Json& record);
// {action, body, windowLabel} as `vantor://host-turn-notify`, the window resolved from the body;
// mirrored as the action with the body unchanged.
void emit_host_turn_notify(const HostTurnWindows& to, std::string_view action, const Json& body);
// Sends the window again what it was sent of its turns still running, and the requests still waiting
// for its answer: a page that loaded again (a reload) takes those turns up where they are.
void replay_live_turns_to_window(const HostTurnWindows& to, const std::string& label);
// A preparation notice of a turn as the "prep_activity" notify; without windows to reach, nothing.
void emit_prep_activity(const HostTurnWindows* to, Json notice);
// Stops a chat's live turn in the chat's window: {chatIds, threadIds[, turnId, turn_id]}; mirrored
// as "host_turn_kill" (nothing at all for a chat bound to no window).
void emit_host_turn_kill(const HostTurnWindows& to, std::string_view chat_id,
                         const std::optional<std::string>& turn_id);
// The distinct windows the jobs are bound to now. A kill sent after a change that can end the jobs (and so
// unbind their windows) names its windows before the change.
std::set<std::string> job_kill_windows(const HostTurnWindows& to, const std::vector<std::string>& job_ids);
// {jobIds, targets} to each of those windows that is open, once per window; not mirrored.
void emit_host_turn_kill_to_windows(const HostTurnWindows& to, const std::set<std::string>& windows,
                                    const std::vector<std::string>& job_ids,
                                    const std::vector<records::JobKillTarget>& targets);
// {jobIds, targets} to each distinct open window the jobs are bound to, once per window; not mirrored.
void emit_host_turn_kill_for_jobs(const HostTurnWindows& to, const std::vector<std::string>& job_ids,
                                  const std::vector<records::JobKillTarget>& targets);
// The payload (an object gets `windowLabel`) to the job's window under the event name; not mirrored.
void emit_job_window_event(const HostTurnWindows& to, std::string_view job_id, const std::string& event,
                           Json payload);

// Hands the reply, unchanged, to the turn waiting on the request, then tells the chat's window
// ("host_turn_gate_settled" with {requestId, threadId, turnId}) and mirrors it. Errors:
// "requestId is required.", "Host turn pending lock poisoned.", "No pending host turn request `<id>`.".
Status settle_host_turn_reply(const HostTurnWindows& to, std::string_view request_id, Json reply);

// The host-turn events a turn sends through feed::emit_host_turn_event, routed as above: feed
// records through emit_host_turn_feed, notifications through emit_host_turn_notify, any other event
// to its window (or every window). The emitter keeps references to `events` and `windows`.
feed::HostTurnEventEmitter host_turn_dispatch_emitter(ports::EventSink& events,
                                                      const ports::WindowDirectory& windows,
                                                      turn::HostTurnDispatch dispatch);

}  // namespace quorvex::tools
