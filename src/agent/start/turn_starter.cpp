#include "agent/start/turn_starter.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/system/system_error.hpp>

#include "agent/loop/host_turn_task.h"
#include "lanes/live_generations.h"
#include "registry/window_routing.h"
#include "runtime/detail/waiter.h"
#include "support/diag.h"
#include "support/text.h"
#include "agent/core/round/tool_cancel_tokens.h"

namespace quorvex::start {
namespace {

// The names of the threads lent to turns (a number follows).
inline constexpr const char* kTurnThreadPrefix = "turn-";

inline constexpr const char* kTurnEndedUntaken = "The turn ended before it could start.";
inline constexpr const char* kTurnsNotTaken = "The app is shutting down; the turn was not started.";

// Whether the turn task has taken its chat, told once by the task and awaited by its starter, so that
// the start answers only once the chat is bound and its turn can be stopped.
class TurnTakenState {
 public:
  void tell(Status status) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (status_) return;
    status_ = std::move(status);
    if (waiter_) waiter_->wake();
  }
  runtime::Task<Status> told() {
    auto arm = [this](runtime::detail::WaiterPtr waiter) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (status_) {
        waiter->wake();
      } else {
        waiter_ = std::move(waiter);
      }
    };
    // Only the task's word ends the wait: it tells, or its end does.
    auto ec = co_await runtime::detail::wait_for_wake(std::move(arm), true);
    if (ec) throw boost::system::system_error(ec);
    std::lock_guard<std::mutex> lock(mutex_);
    co_return *status_;
  }

 private:
  std::mutex mutex_;
  std::optional<Status> status_;
  runtime::detail::WaiterPtr waiter_;
};

// Held by the turn task: tells the starter what the task says, or, when the task ends without a word
// (dropped unrun at shutdown), that the turn never started.
class TurnTakenTeller {
 public:
  explicit TurnTakenTeller(std::shared_ptr<TurnTakenState> state) : state_(std::move(state)) {}
  ~TurnTakenTeller() { state_->tell(Err(kTurnEndedUntaken)); }
  TurnTakenTeller(const TurnTakenTeller&) = delete;
  TurnTakenTeller& operator=(const TurnTakenTeller&) = delete;
  void tell(Status status) { state_->tell(std::move(status)); }

 private:
  std::shared_ptr<TurnTakenState> state_;
};

runtime::Task<void> run_turn(host_turn::HostTurnServices services, TurnLaunch launch,
                             std::shared_ptr<runtime::ThreadLease> lease, std::shared_ptr<TurnTakenTeller> teller) {
  (void)lease;  // held until the turn ends
  host_turn::TurnTaken taken = [teller](Status status) { teller->tell(std::move(status)); };
  Result<host_turn::TurnOutcome> outcome =
      co_await host_turn::run_host_turn_task(services, std::move(launch), std::move(taken));
  if (!outcome.ok()) diag::line(diag::kDesktop, "host chat turn did not start: " + outcome.error());
}

// Runs the launch as a turn task on a thread lent to it; false when the runtime takes no more.
bool launch_turn(runtime::ThreadLeases& threads, host_turn::HostTurnServices services, TurnLaunch launch,
                 std::shared_ptr<TurnTakenTeller> teller) {
  runtime::TaskGroup& tasks = services.tasks;
  std::optional<runtime::ThreadLease> leased = threads.take(services.tools.runtime);
  if (!leased) return false;  // the runtime is shut down
  const runtime::Executor home = leased->executor();
  auto lease = std::make_shared<runtime::ThreadLease>(std::move(*leased));
  return tasks.spawn_on(home, [services = std::move(services), launch = std::move(launch), lease = std::move(lease),
                               teller = std::move(teller)]() mutable {
    return run_turn(std::move(services), std::move(launch), std::move(lease), std::move(teller));
  });
}

}  // namespace

TurnStarter::TurnStarter(PlatformFactsReader read_facts)
    : read_facts_(std::move(read_facts)), turn_threads_(std::make_shared<runtime::ThreadLeases>(kTurnThreadPrefix)) {}

runtime::Task<Result<StartedTurnAnswer>> TurnStarter::start(runtime::Runtime& runtime, TurnStartServices checks,
                                                      std::string window_label,
                                                      records::HostChatTurnStartRequest request,
                                                      records::TurnPolicy policy,
                                                      host_turn::HostTurnServices services) const {
  auto check = [&checks, &window_label, &request, &policy] {
    return check_turn_start(checks, window_label, request, std::move(policy));
  };
  Result<TurnLaunch> launched = co_await runtime.run_blocking(std::move(check));
  if (!launched.ok()) co_return Result<StartedTurnAnswer>(Err(launched.error()));
  if (launched->designer) co_return Result<StartedTurnAnswer>(Err(kDesignerUnavailable));
  StartedTurnAnswer answer = started_turn_answer(*launched);
  services.facts = read_facts_ ? read_facts_() : platform::HostPlatformFacts{};
  auto taken = std::make_shared<TurnTakenState>();
  if (!launch_turn(*turn_threads_, std::move(services), std::move(launched).value(),
                   std::make_shared<TurnTakenTeller>(taken))) {
    co_return Result<StartedTurnAnswer>(Err(kTurnsNotTaken));
  }
  Status told = co_await taken->told();
  if (!told.ok()) co_return Result<StartedTurnAnswer>(Err(told));
  co_return Result<StartedTurnAnswer>(std::move(answer));
}

runtime::Task<Result<host_turn::TurnOutcome>> TurnStarter::run(host_turn::HostTurnServices services,
                                                               TurnLaunch launch) const {
  services.facts = read_facts_ ? read_facts_() : platform::HostPlatformFacts{};
  co_return co_await host_turn::run_host_turn_task(services, std::move(launch));
}

std::optional<runtime::ThreadLease> TurnStarter::lend_turn_thread(runtime::Runtime& runtime) const {
  return turn_threads_->take(runtime);
}

Result<bool> TurnStarter::stop(lanes::ChatLaneHost& lanes, const tools::HostTurnWindows& to,
                               const records::HostChatTurnStopRequest& request) {
  const std::string chat_id = trimmed(request.thread_id);
  if (chat_id.empty()) return Err(kThreadIdRequired);
  const bool nothing_running = lanes::end_lane_generation(lanes, chat_id);
  if (nothing_running) return false;
  std::optional<std::string> turn_id;
  if (request.turn_id) {
    std::string given = trimmed(*request.turn_id);
    if (!given.empty()) turn_id = std::move(given);
  }
  tools::emit_host_turn_kill(to, chat_id, turn_id);
  return true;
}

Status TurnStarter::reply(const tools::HostTurnWindows& to, std::string_view request_id, Json payload) {
  return tools::settle_host_turn_reply(to, request_id, std::move(payload));
}

bool TurnStarter::cancel_tool(std::string_view thread_id, std::string_view call_id) {
  return tools::cancel_registered_tool_call(thread_id, call_id);
}

void mark_window_ready(const turn::HostTurnDispatch& dispatch, std::string_view window_label, bool ready,
                       std::string_view workspace_root) {
  if (ready) {
    registry::mark_host_turn_ready(dispatch.routing(), window_label, std::string(workspace_root));
  } else {
    registry::set_host_turn_ready(dispatch.routing(), window_label, std::nullopt);
  }
}

}  // namespace quorvex::start
