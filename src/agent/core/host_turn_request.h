#pragma once
// A host turn's request to its window: the answer to a question, the approval of a file edit,
// anything only the user at the window can give. The request waits until the window's host-turn
// worker is ready, registers itself as pending under a fresh request id, sends
// `vantor://host-turn-request` {requestId, action, body, windowLabel} to the window (and mirrors it
// to the remote-control gateway as "host_turn_request"), then waits, up to the caller's time-out,
// for the reply that settle_host_turn_reply hands over under the same id.
//
// Nothing here holds a thread: readiness is polled with an asynchronous sleep and the reply awaited
// on the one-shot channel. A request that fails, times out or is dropped (its task cancelled or
// destroyed) takes its pending entry out of the dispatch, so a late reply finds none.
//
//   auto reply = co_await await_host_turn_request_or_cancel(
//       emit_host_turn_request(to, payload, "host_turn_ask", 1'800'000), token);
//   if (!reply) ...  // the token fired first

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/core/host_turn_events.h"
#include "agent/feed/host_turn_context.h"

namespace quorvex::tools {

inline constexpr const char* kHostTurnRequestEvent = "vantor://host-turn-request";
inline constexpr const char* kHostTurnRequestAction = "host_turn_request";

// What the window gets of a request: `vantor://host-turn-request` with the request's body as it was given.
struct HostTurnRequestEvent {
  std::string request_id;
  std::string action;
  Json body;
  std::string window_label;
};
const records::RecordDescription<HostTurnRequestEvent>& describe(records::Tag<HostTurnRequestEvent>);

// What the turn tells the window about itself with each request of a round (the payload its requests
// start from): the host-turn context head, the session and turn, and the reply whose tool calls the
// round runs. Written by the record engine; a field that is absent is left out.
struct TurnRequestMetadata {
  std::optional<std::string> job_id;
  std::optional<std::string> thread_id;
  std::optional<std::string> chat_id;
  std::optional<std::string> mode;
  std::optional<bool> roduzazed_driven;
  std::optional<std::string> window_label;
  std::optional<std::string> roduzazed_slot;
  std::optional<std::string> session_id;
  std::optional<std::string> turn_id;
  std::optional<std::string> assistant_content;
  std::optional<Json> transport_tool_calls;  // the reply's calls in their transport form
  std::optional<Json> tools;                 // the calls as the turn expanded them
  std::optional<std::uint32_t> wake_index;
  std::optional<std::string> reasoning;
  std::optional<Json> reasoning_details;  // the provider's, null when it sent none
  std::optional<Json> usage;              // the reply's usage, snake case
};
const records::RecordDescription<TurnRequestMetadata>& describe(records::Tag<TurnRequestMetadata>);

// The metadata of a turn whose context head is `head` (sessionId and the rest not yet set).
TurnRequestMetadata turn_request_metadata(const feed::HostTurnContextHead& head);

// How long a request waits for the window's host-turn worker, and how often it looks.
struct HostTurnReadyWait {
  std::chrono::milliseconds deadline{20'000};  // from the start of the request
  std::chrono::milliseconds poll{50};
};

// The reply value, unchanged, or an error text: the window resolution's (resolve_host_turn_window),
// "Quorvex window `<label>` is not available for host turn." (at once for a window that is not open,
// and when it closes before the request is sent), "Quorvex window `<label>` has no host-turn worker
// ready.", "Host turn pending lock poisoned.", "Failed to emit host turn request: <error>", "Host
// turn reply channel closed before reply." or "Host turn request timed out after
// <ms>ms (<action>).". The payload names the window (windowLabel / window_label, else the window of
// its chat or job) and the chat (threadId / thread_id / chatId / chat_id) and turn (turnId / turn_id)
// the pending entry records; it goes to the window unchanged as `body`.
runtime::Task<Result<Json>> emit_host_turn_request(HostTurnWindows to, Json payload, std::string action,
                                                   std::uint64_t request_timeout_ms,
                                                   HostTurnReadyWait ready = {});

// The request's own result, or none when the token fired first. The token is looked at first on
// every wake-up: a reply that is ready when the token fires counts for nothing. A request the token
// beats is cancelled and dropped, and its pending entry with it.
runtime::Task<std::optional<Result<Json>>> await_host_turn_request_or_cancel(runtime::Task<Result<Json>> request,
                                                                             runtime::CancellationToken token);

}  // namespace quorvex::tools
