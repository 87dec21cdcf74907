#pragma once
// The one way a turn starts, stops, hears its user's reply and has a tool call cancelled (the last three
// need nothing of the app's starter, only the chat's lanes and windows). Every starter (the window's commands, the orchestrator, a remote caller) goes through it:
//
//   auto answer = co_await starter.start(runtime, checks, label, request, policy, turn_services);
//   // the turn now runs among the services' tasks; `answer` is the started-turn answer
//
// The start checks the request once (check_turn_start), then hands the launch record to the turn task;
// a driven turn's launch (driven_turn_launch) goes to `run`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/launch/turn_launch.h"
#include "agent/start/turn_start_checks.h"
#include "agent/loop/end/turn_outcome.h"
#include "agent/loop/state/host_turn_services.h"
#include "lanes/chat_lane_host.h"
#include "platform/host_platform_facts.h"
#include "records/command_request_records.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "runtime/runtime.h"
#include "runtime/thread_leases.h"
#include "support/json.h"
#include "support/result.h"
#include "agent/core/host_turn_events.h"

namespace quorvex::start {

inline constexpr const char* kDesignerUnavailable = "The designer is not available yet.";

// Reads this machine's facts when a turn starts (the composition root reads the system).
using PlatformFactsReader = std::function<platform::HostPlatformFacts()>;

class TurnStarter {
 public:
  explicit TurnStarter(PlatformFactsReader read_facts = {});

  // Checks the request on the blocking pool (checking a chat's folder looks at the disk) and starts its
  // turn under `policy` among `services`' tasks, with this machine's facts. The started-turn answer, or
  // the first failed check, or kDesignerUnavailable for a designer request.
  runtime::Task<Result<StartedTurnAnswer>> start(runtime::Runtime& runtime, TurnStartServices checks,
                                           std::string window_label, records::HostChatTurnStartRequest request,
                                           records::TurnPolicy policy, host_turn::HostTurnServices services) const;

  // Runs the launch as a turn inside the calling task, among `services` with this machine's facts, and
  // waits for its end: the turn's outcome, or the error that kept it from starting. For a starter that
  // acts on how the turn ended.
  runtime::Task<Result<host_turn::TurnOutcome>> run(host_turn::HostTurnServices services, TurnLaunch launch) const;

  // A thread of the turns' own, lent to a task that runs its turns inside itself (`run`), so that they
  // run as a started turn does, on a thread no other turn holds, and not on the runtime's shared workers.
  // The task holds the lease until it ends; nullopt once the runtime is shut down.
  std::optional<runtime::ThreadLease> lend_turn_thread(runtime::Runtime& runtime) const;

  // Stops the chat's running turn: true when one was running (the lanes hear that it stopped
  // generating and the chat's window gets the kill, with the trimmed turn id when one is given),
  // false when none was.
  static Result<bool> stop(lanes::ChatLaneHost& lanes, const tools::HostTurnWindows& to,
                           const records::HostChatTurnStopRequest& request);

  // Hands the user's reply to the turn waiting under the request id (a question, an approval).
  static Status reply(const tools::HostTurnWindows& to, std::string_view request_id, Json payload);

  // Cancels one running tool call of the chat's turn: true when one was running under the id.
  static bool cancel_tool(std::string_view thread_id, std::string_view call_id);

 private:
  PlatformFactsReader read_facts_;
  std::shared_ptr<runtime::ThreadLeases> turn_threads_;
};

// The window is ready for turns (with its root, or the no-workspace marker), or no longer.
void mark_window_ready(const turn::HostTurnDispatch& dispatch, std::string_view window_label, bool ready,
                       std::string_view workspace_root);

}  // namespace quorvex::start
