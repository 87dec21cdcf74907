#pragma once
// The long-running remote commands: `execute` runs a command line in a terminal session of the
// target window and answers with its completion report, streaming the session's new output every
// 100 ms meanwhile; `terminal_await_completion` and `terminal_await_boundary` wait for a session
// of the window to report. Each is filed under its message id while it waits, so `command_cancel`
// ends it: the command then answers "cancelled" and its session is stopped in the background.

#include <functional>
#include <string>

#include "gateway/broker_command.h"
#include "gateway/remote/inflight_registry.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

inline constexpr std::string_view kCancelled = "cancelled";
inline constexpr std::string_view kNoTerminalHosts = "Terminal sessions are not available.";

// How often a running `execute` hands the output written since the last look to its callback.
inline constexpr std::chrono::milliseconds kOutputPumpInterval{100};

// Takes one piece of new output (never empty).
using OutputCallback = std::function<void(std::string)>;

runtime::Task<GatewayCommandResult> execute_remote_command(const RemoteRequest& request, InflightRegistry& inflight,
                                                           OutputCallback output);

enum class TerminalWait { Completion, Boundary };

runtime::Task<GatewayCommandResult> await_remote_terminal(const RemoteRequest& request, InflightRegistry& inflight,
                                                          TerminalWait which);

}  // namespace quorvex::gateway::remote
