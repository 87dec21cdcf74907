#include "agent/core/host_turn_request.h"

#include <algorithm>
#include <utility>

#include "records/record_json.h"
#include "runtime/timer.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::tools {
namespace {

// Beyond this the wait's clock would overflow; no caller asks for decades.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 40;

// Takes the request's pending entry out of the dispatch when the request ends without a reply
// having settled it, whichever way it ends (a failure, a time-out, its task dropped).
class PendingEntry {
 public:
  PendingEntry(turn::HostTurnDispatch dispatch, std::string request_id)
      : dispatch_(std::move(dispatch)), request_id_(std::move(request_id)) {}
  PendingEntry(const PendingEntry&) = delete;
  PendingEntry& operator=(const PendingEntry&) = delete;
  ~PendingEntry() {
    if (!removed_) (void)take_pending_host_turn_request(dispatch_, request_id_);
  }

  // Whether the entry was still pending (false: a reply settled it first), or the lock's error.
  Result<bool> remove() {
    removed_ = true;
    auto taken = take_pending_host_turn_request(dispatch_, request_id_);
    if (!taken.ok()) return Err(taken);
    return taken->has_value();
  }

 private:
  turn::HostTurnDispatch dispatch_;
  std::string request_id_;
  bool removed_ = false;
};

std::string window_text(std::string_view label, std::string_view what) {
  return "Quorvex window `" + std::string(label) + "` " + std::string(what);
}

// Suspends until the window is ready; false once the deadline has passed first.
runtime::Task<bool> wait_until_ready(const turn::HostTurnDispatch& dispatch, const std::string& label,
                                     HostTurnReadyWait ready) {
  const auto deadline = std::chrono::steady_clock::now() + ready.deadline;
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) co_return false;
    if (registry::is_host_turn_ready(dispatch.routing(), label)) co_return true;
    co_await runtime::sleep_for(ready.poll);
  }
}

}  // namespace

const records::RecordDescription<HostTurnRequestEvent>& describe(records::Tag<HostTurnRequestEvent>) {
  using R = HostTurnRequestEvent;
  static const auto description = records::RecordDescription<R>("HostTurnRequestEvent")
                                      .required("requestId", &R::request_id)
                                      .required("action", &R::action)
                                      .required("body", &R::body)
                                      .required("windowLabel", &R::window_label);
  return description;
}

const records::RecordDescription<TurnRequestMetadata>& describe(records::Tag<TurnRequestMetadata>) {
  using R = TurnRequestMetadata;
  static const auto description = records::RecordDescription<R>("TurnRequestMetadata")
                                      .optional("jobId", &R::job_id)
                                      .omit_when_absent()
                                      .optional("threadId", &R::thread_id)
                                      .omit_when_absent()
                                      .optional("chatId", &R::chat_id)
                                      .omit_when_absent()
                                      .optional("mode", &R::mode)
                                      .omit_when_absent()
                                      .optional("roduzazedDriven", &R::roduzazed_driven)
                                      .omit_when_absent()
                                      .optional("windowLabel", &R::window_label)
                                      .omit_when_absent()
                                      .optional("roduzazedSlot", &R::roduzazed_slot)
                                      .omit_when_absent()
                                      .optional("sessionId", &R::session_id)
                                      .omit_when_absent()
                                      .optional("turnId", &R::turn_id)
                                      .omit_when_absent()
                                      .optional("assistantContent", &R::assistant_content)
                                      .omit_when_absent()
                                      .optional("transportToolCalls", &R::transport_tool_calls)
                                      .omit_when_absent()
                                      .optional("tools", &R::tools)
                                      .omit_when_absent()
                                      .optional("wakeIndex", &R::wake_index)
                                      .omit_when_absent()
                                      .optional("reasoning", &R::reasoning)
                                      .omit_when_absent()
                                      .defaulted("reasoningDetails", &R::reasoning_details)
                                      .omit_when_absent()
                                      .optional("usage", &R::usage)
                                      .omit_when_absent();
  return description;
}

TurnRequestMetadata turn_request_metadata(const feed::HostTurnContextHead& head) {
  TurnRequestMetadata metadata;
  metadata.job_id = head.job_id;
  metadata.thread_id = head.thread_id;
  metadata.chat_id = head.chat_id;
  metadata.mode = head.mode;
  metadata.roduzazed_driven = head.roduzazed_driven;
  metadata.window_label = head.window_label;
  metadata.roduzazed_slot = head.roduzazed_slot;
  return metadata;
}

runtime::Task<Result<Json>> emit_host_turn_request(HostTurnWindows to, Json payload, std::string action,
                                                   std::uint64_t request_timeout_ms, HostTurnReadyWait ready) {
  Result<std::string> resolved = registry::resolve_payload_window(to.dispatch.routing(), payload);
  if (!resolved.ok()) co_return Err(resolved);
  const std::string label = std::move(resolved).value();
  // A window that is not open will never answer: waiting for it to become ready would only delay
  // the same failure.
  if (!to.windows.has_window(label)) co_return Err(window_text(label, "is not available for host turn."));
  const bool is_ready = co_await wait_until_ready(to.dispatch, label, ready);
  if (!is_ready) {
    co_return Err(window_text(label, "has no host-turn worker ready."));
  }

  const std::string thread_id = registry::first_present_text(payload, {"threadId", "thread_id", "chatId", "chat_id"});
  const std::string turn_id = registry::first_present_text(payload, {"turnId", "turn_id"});
  auto opened = open_pending_host_turn_request(to.dispatch, thread_id, turn_id);
  if (!opened.ok()) co_return Err(opened);
  const std::string request_id = opened->first;
  turn::HostTurnReplyReceiver receiver = std::move(opened->second);
  PendingEntry pending(to.dispatch, request_id);

  const Json event = records::to_json_value(HostTurnRequestEvent{request_id, action, std::move(payload), label});

  if (!to.windows.has_window(label)) {
    if (auto removed = pending.remove(); !removed.ok()) co_return Err(removed);
    co_return Err(window_text(label, "is not available for host turn."));
  }
  Status sent;
  turn::send_live_turn_request(to.dispatch, request_id, label, event,
                               [&] { sent = to.events.emit_to(label, kHostTurnRequestEvent, event); });
  if (!sent.ok()) {
    if (auto removed = pending.remove(); !removed.ok()) co_return Err(removed);
    co_return Err("Failed to emit host turn request: " + sent.error());
  }
  post_host_turn_bus_message(to.dispatch, kHostTurnRequestAction, event);

  auto receiving = receiver.receive();
  const auto limit = std::chrono::milliseconds(std::min(request_timeout_ms, kLongestWaitMs));
  auto reply = co_await runtime::with_timeout(std::move(receiving), limit);
  if (reply) co_return std::move(*reply);
  auto removed = pending.remove();
  if (!removed.ok()) co_return Err(removed);
  if (!*removed) {
    // A reply settled the request as the time ran out: it stands.
    if (std::optional<Json> late = receiver.take_sent()) co_return std::move(*late);
  }
  co_return Err("Host turn request timed out after " + std::to_string(request_timeout_ms) + "ms (" + action +
                ").");
}

runtime::Task<std::optional<Result<Json>>> await_host_turn_request_or_cancel(runtime::Task<Result<Json>> request,
                                                                             runtime::CancellationToken token) {
  if (token.is_cancelled()) co_return std::nullopt;
  std::optional<Result<Json>> outcome = co_await runtime::until_cancelled(token, std::move(request));
  if (token.is_cancelled()) co_return std::nullopt;
  co_return outcome;
}

}  // namespace quorvex::tools
