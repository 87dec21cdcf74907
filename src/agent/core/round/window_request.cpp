#include "agent/core/round/window_request.h"

#include <string>
#include <utility>

#include "support/text.h"
#include "agent/core/host_turn_events.h"
#include "agent/core/host_turn_request.h"

namespace quorvex::tools {
namespace {

void add_if_missing(Json& payload, const char* key, const std::string& value) {
  if (!value.empty() && !payload.contains(key)) payload[key] = value;
}

}  // namespace

runtime::Task<std::optional<Result<Json>>> request_from_turn_window(ToolRound& round, std::string_view kind,
                                                                     Json payload, std::vector<ToolReceipt> cards) {
  const std::string label = trimmed(round.window_label);
  if (payload.is_object()) {
    add_if_missing(payload, "windowLabel", label);
    add_if_missing(payload, "threadId", round.turn.thread_id);
    add_if_missing(payload, "chatId", round.turn.thread_id);
    add_if_missing(payload, "turnId", round.turn.turn_id);
  }
  if (!round.host.events || !round.host.windows) {
    co_return Result<Json>(Err("Quorvex window `" + label + "` is not available for host turn."));
  }
  if (round.keep_before_wait) co_await round.keep_before_wait(std::move(cards));
  const tools::HostTurnWindows to{*round.host.events, *round.host.windows, round.host.dispatch};
  auto request = tools::emit_host_turn_request(to, std::move(payload), std::string(kind),
                                              round.host.host_turn_request_timeout_ms);
  co_return co_await tools::await_host_turn_request_or_cancel(std::move(request), round.cancel);
}

}  // namespace quorvex::tools
