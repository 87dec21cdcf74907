#pragma once
// The steps every brain command shares: taking the calling window and managed state as
// parameters and answering their failures (commands/core/call_state.h), running the store work as one job on the
// blocking pool on stores that can serve, and telling every window of a store set aside.

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "brain/sound_brain_stores.h"
#include "commands/core/call_state.h"
#include "commands/core/service_context.h"
#include "desk/desk_chats.h"
#include "runtime/runtime.h"
#include "shell/app.h"
#include "shell/invoke_call.h"
#include "sqlite/set_aside.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::commands {

using desk::kBrainNotifyEvent;

// Runs `work` (returning a Result or Status) once on the blocking pool and waits for it. A job
// that stops on an exception, or is cancelled, gives the exception's text as the error.
template <class F>
runtime::Task<std::invoke_result_t<F>> run_store_job(shell::InvokeCall& call, F work) {
  using Outcome = std::invoke_result_t<F>;
  std::string failure;
  try {
    co_return co_await call.app->runtime().run_blocking(std::move(work));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  co_return Outcome(Err(std::move(failure)));
}

// Tells every window of each store set aside ("store_set_aside" brain notify events).
void announce_stores_set_aside(const shell::InvokeCall& call,
                               const std::vector<sqlite::SetAsideStore>& reports);

// run_store_job on the brain stores of `stores`, each named once, taken from the application's
// store owner (brain/history_stores.h): they are vetted before the work runs, the work gets their
// store objects in the same order, and a store the work finds damaged is set aside and the work run
// once more on a fresh one (brain/sound_brain_stores.h). Every store set aside is announced,
// whatever the outcome.
template <class F>
runtime::Task<std::invoke_result_t<F, const brain::OpenHistoryStores&>> run_brain_job(
    shell::InvokeCall& call, std::vector<std::filesystem::path> stores, F work) {
  auto set_aside = std::make_shared<std::vector<sqlite::SetAsideStore>>();
  brain::HistoryStores& owner = history_stores(*call.app);
  auto job = [&owner, stores = std::move(stores), set_aside, work = std::move(work)]() mutable {
    return brain::run_on_sound_brains(owner, stores, *set_aside, work);
  };
  auto outcome = co_await run_store_job(call, std::move(job));
  announce_stores_set_aside(call, *set_aside);
  co_return outcome;
}

// The same for work on one store: `work(brain::HistoryStore&)`.
template <class F>
runtime::Task<std::invoke_result_t<F, brain::HistoryStore&>> run_brain_job(shell::InvokeCall& call,
                                                                           std::filesystem::path store, F work) {
  std::vector<std::filesystem::path> stores;
  stores.push_back(std::move(store));
  auto on_first = [work = std::move(work)](const brain::OpenHistoryStores& open) mutable {
    return work(*open.front());
  };
  co_return co_await run_brain_job(call, std::move(stores), std::move(on_first));
}

}  // namespace quorvex::commands
