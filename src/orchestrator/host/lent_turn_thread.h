#pragma once
// A job's run spawned on a thread the turns' starter lends it, as a started turn runs: the run and the
// coding turns it drives inside itself (`TurnStarter::run`) stay on that thread, so their streams, relays
// and rounds hand off without crossing the runtime's shared workers. Every kind of job (the full job, the
// Lite job, the designer's fight) starts its run this way.
//
//   if (!spawn_on_lent_turn_thread(services, [job = std::move(job)]() mutable { return run(std::move(job)); }))
//     ...  // the application is shutting down: nothing was spawned

#include <memory>
#include <optional>
#include <utility>

#include "orchestrator/host/orchestrator_host_services.h"
#include "runtime/runtime.h"
#include "runtime/thread_leases.h"

namespace quorvex::orchestrator::host {

namespace detail {

// The run's own frame owns the function that makes it (a coroutine lambda's captures live there) and the
// lease on its thread, whatever becomes of the caller: the thread goes back to the book once the run ends.
// An aborted job is not torn down mid-await: whoever aborts it stops the job's gate first, and every long
// step of the run watches the gate's tokens, so the run ends at its next checkpoint.
template <class F>
runtime::Task<void> run_on_lease(F make_task, std::shared_ptr<runtime::ThreadLease> lease) {
  (void)lease;
  co_await make_task();
}

}  // namespace detail

// Spawns the task `make_task` makes among the services' tasks (the app's exit cancels and awaits it) on a
// lent turn thread. False, with nothing spawned and no thread held, once the runtime lends no thread or
// the group takes no task.
template <class F>
bool spawn_on_lent_turn_thread(const OrchestratorHostServices& services, F make_task) {
  std::optional<runtime::ThreadLease> leased = services.starter.lend_turn_thread(services.runtime);
  if (!leased) return false;
  const runtime::Executor home = leased->executor();
  auto lease = std::make_shared<runtime::ThreadLease>(std::move(*leased));
  return services.tasks.spawn_on(home, [make_task = std::move(make_task), lease = std::move(lease)]() mutable {
    return detail::run_on_lease(std::move(make_task), lease);
  });
}

}  // namespace quorvex::orchestrator::host
