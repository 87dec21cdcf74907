#include "agent/loop/host_turn_task.h"

#include <utility>

#include "agent/loop/run_host_turn.h"
#include "agent/loop/state/chat_turn_tasks.h"
#include "lanes/lane_reads.h"
#include "lanes/live_generations.h"
#include "support/heap.h"
#include "agent/turn/context/current_versions_storage.h"
#include "agent/turn/context/deleted_chat_check.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::host_turn {
namespace {

// Reading and writing the stored deposit block on the brain store.
runtime::Task<std::optional<records::CurrentVersionsDeposit>> load_stored_deposit(HostTurnServices& services,
                                                                                  std::string root, std::string thread) {
  auto load = [&services, root = std::move(root), thread = std::move(thread)] {
    return turn::load_turn_current_versions_deposit(services.tools.paths, *services.stores, root, thread);
  };
  co_return co_await services.tools.runtime.run_blocking(std::move(load));
}

// A chat the window turned to last holds no deposit: one an earlier orchestrator turn of the chat left in
// the lanes or with the stored thread is dropped, so its next orchestrator turn does not start on it. A
// thread that holds none is not written to.
runtime::Task<void> drop_deposit(HostTurnServices& services, lanes::ChatLaneHost& lanes, const std::string& thread,
                                 const std::optional<std::string>& root) {
  (void)lanes::set_current_versions_deposit_for_chat(lanes.lanes(), thread, std::nullopt);
  if (!root) co_return;
  auto clear = [&services, root = *root, thread] {
    turn::clear_current_versions_deposit(services.tools.paths, *services.stores, root, thread);
  };
  // Lands even when the turn is stopped meanwhile (as at exit, before the stores close).
  co_await services.tools.runtime.run_blocking_to_end(std::move(clear));
}

runtime::Task<bool> chat_was_deleted(HostTurnServices& services, std::optional<std::string> root,
                                     std::string thread) {
  if (!services.stores) co_return false;
  auto check = [&services, root = std::move(root), thread = std::move(thread)] {
    return turn::chat_deleted(services.tools.paths, *services.stores, root, thread);
  };
  co_return co_await services.tools.runtime.run_blocking(std::move(check));
}

}  // namespace

runtime::Task<Result<TurnOutcome>> run_host_turn_task(HostTurnServices& services, start::TurnLaunch launch,
                                                      TurnTaken taken) {
  const auto tell = [&taken](Status status) {
    if (taken) std::exchange(taken, TurnTaken())(std::move(status));
  };
  const turn::HostTurnDispatch& dispatch = services.tools.dispatch;
  if (!services.tools.lanes) {
    tell(Err(kLaneHostUnavailable));
    co_return Result<TurnOutcome>(Err(kLaneHostUnavailable));
  }
  lanes::ChatLaneHost& lanes = *services.tools.lanes;

  // The starter checked the launch: its ids are trimmed and given, its text is not blank. The turn
  // holds the thread's window binding and folder for its own life.
  const std::string thread_id = launch.thread_id;
  // Until the task ends, its last store included: a deletion of the chat waits for that.
  const ChatTurnTask task_of_chat(thread_id);
  const std::optional<std::string> window_label = launch.window_label;
  if (window_label) registry::bind_thread_window(dispatch.routing(), thread_id, *window_label);

  auto resolved = lanes::resolve_chat_folder(lanes.lanes(), thread_id, launch.workspace_root);
  if (!resolved.ok()) {
    registry::unbind_thread_window(dispatch.routing(), thread_id);
    tell(Err(resolved));
    co_return Result<TurnOutcome>(Err(resolved));
  }
  // A message that reaches a chat after its deletion (queued behind its stopped turn, a peer's, a
  // device's) starts nothing there: the store would keep none of it.
  if (co_await chat_was_deleted(services, *resolved, thread_id)) {
    registry::unbind_thread_window(dispatch.routing(), thread_id);
    tell(Err(turn::kChatDeleted));
    co_return Result<TurnOutcome>(Err(turn::kChatDeleted));
  }
  // A turn of the window's own is stopped when the app quits; the quit waits until it is stored.
  TurnsInFlight::Hold in_flight;
  std::optional<runtime::CancellationToken> parent = launch.parent_cancel;
  if (!parent && services.in_flight) {
    in_flight = TurnsInFlight::hold(services.in_flight);
    parent = services.in_flight->quit();
  }
  auto live = lanes::start_live_generation(lanes, thread_id, parent);
  if (!live.ok()) {
    registry::unbind_thread_window(dispatch.routing(), thread_id);
    tell(Err(live));
    co_return Result<TurnOutcome>(Err(live));
  }
  const std::uint64_t generation = live->generation;
  const std::optional<std::string> folder = live->bound_folder;
  if (window_label) {
    registry::mark_host_turn_ready(dispatch.routing(), *window_label, folder);
  }
  tell(Status());

  // The orchestrator's turns carry the chat's CURRENT VERSIONS deposit from one turn to the next.
  const bool keeps_deposit = launch.policy.driver == records::TurnDriver::kOrchestrator;
  std::optional<records::CurrentVersionsDeposit> deposit;
  if (keeps_deposit) {
    if (launch.current_versions_deposit) {
      deposit = std::move(launch.current_versions_deposit);
    } else if (auto kept = lanes::current_versions_deposit_for_chat(lanes.lanes(), thread_id)) {
      deposit = std::move(kept);
    } else if (folder) {
      deposit = co_await load_stored_deposit(services, *folder, thread_id);
    }
  }
  launch.current_versions_deposit = std::move(deposit);

  HostTurnArgs args{std::move(launch), generation, folder, live->token};
  TurnOutcome outcome = co_await run_host_turn(services, std::move(args));

  // A Roduzazed chat's deposit was kept as its turn was sealed; any other chat holds none.
  if (!keeps_deposit) co_await drop_deposit(services, lanes, thread_id, folder);
  lanes::end_lane_generation_if_current(lanes, thread_id, generation);
  // A newer turn of the chat may already run, bound to its window: it keeps its binding.
  if (!lanes::is_lane_generating(lanes.lanes(), thread_id)) {
    registry::unbind_thread_window(dispatch.routing(), thread_id);
  }
  // The turn's copies of its conversation are freed by now; their pages go back instead of keeping the
  // process as large as its largest turn.
  co_await services.tools.runtime.run_blocking([] { release_free_heap(); });
  co_return outcome;
}

}  // namespace quorvex::host_turn
