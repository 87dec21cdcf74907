#include "runtime/task_group.h"

#include <chrono>
#include <string>

#include "runtime/group_core.h"
#include "support/diag.h"
#include "support/fatal.h"

namespace quorvex::runtime {

TaskGroup::TaskGroup(Runtime& runtime, std::string name)
    : runtime_(runtime), core_(std::make_shared<detail::GroupCore>(std::move(name))) {
  runtime_.adopt(core_);
}

TaskGroup::~TaskGroup() {
  core_->cancel();
  if (runtime_.on_runtime_thread()) return;
  if (!core_->wait_until(std::chrono::steady_clock::now() + runtime_.shutdown_grace())) {
    diag::line(diag::kDesktop, "task group " + core_->name() + " was dropped with " + std::to_string(core_->size()) +
                                   " task(s) that did not end after cancellation");
  }
}

bool TaskGroup::spawn(std::function<Task<void>()> make_task) {
  return Runtime::spawn_into(core_, runtime_.task_executor(), std::move(make_task));
}

void TaskGroup::cancel() { core_->cancel(); }

bool TaskGroup::is_cancelled() const { return core_->cancelled(); }

CancellationToken TaskGroup::token() const { return core_->token(); }

std::size_t TaskGroup::size() const { return core_->size(); }

Task<void> TaskGroup::wait() {
  auto core = core_;  // the frame keeps the state alive even if the group object goes
  co_await core->wait();
}

void TaskGroup::cancel_and_wait() {
  if (runtime_.on_runtime_thread()) fatal("a task group was awaited by blocking a runtime thread");
  core_->cancel();
  core_->wait_forever();
}

}  // namespace quorvex::runtime
