#pragma once
// One wake's provider request: the request point (stop check, step budget, wire cap, the exchange
// cache, the stream feed and the per-request cells), then up to three streaming attempts relayed to
// the window, the feed flushed, and the reply or the error handed on.

#include <memory>
#include <optional>
#include <string>

#include "agent/loop/state/host_turn_state.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

inline constexpr int kRequestAttempts = 3;
inline constexpr std::chrono::milliseconds kAttemptPause{750};
inline constexpr double kTurnTemperature = 0.2;

// The outcome of one request.
struct RequestOutcome {
  std::optional<ProviderReply> reply;  // none: `error`
  std::string error;                   // "stopped" for a stopped request
  bool bailout_tripped = false;        // the reasoning grew past the watchdog's mark
  std::string stream_reasoning;        // what the request streamed of its reasoning
  std::string stream_content;          // what the last attempt streamed of its reply text
};

// False when the turn was found stopped (nothing is sent then).
runtime::Task<bool> prepare_request(HostTurnServices& services, HostTurnState& state);

runtime::Task<RequestOutcome> run_provider_request(HostTurnServices& services, HostTurnState& state);

}  // namespace quorvex::host_turn
