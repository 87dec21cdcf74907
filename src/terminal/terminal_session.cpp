#include "terminal/terminal_session.h"

#include <system_error>
#include <utility>

#include "terminal/session_checks.h"
#include "terminal/session_core.h"
#include "terminal/session_threads.h"

namespace quorvex::terminal {

bool is_live_status(std::string_view status) {
  return status == kStatusRunning || status == kStatusReadyBackground || status == kStatusBlockedForInput;
}

void ReportSlot::store(BoundaryReport report) {
  {
    std::lock_guard lock(mutex_);
    report_ = std::move(report);
  }
  changed_.notify_all();
}

void ReportSlot::clear() {
  std::lock_guard lock(mutex_);
  report_.reset();
}

std::optional<BoundaryReport> ReportSlot::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(report_, std::nullopt);
}

void ReportSlot::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::optional<BoundaryReport> ReportSlot::value() const {
  std::lock_guard lock(mutex_);
  return report_;
}

bool ReportSlot::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

std::optional<BoundaryReport> ReportSlot::wait_until(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return report_.has_value() || closed_; });
  return report_;
}

bool ReportSlot::wait_closed_until(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, deadline, [&] { return closed_; });
}

TerminalSession::TerminalSession(std::shared_ptr<detail::SessionCore> core) : core_(std::move(core)) {}

TerminalSession::~TerminalSession() {
  // A child that still runs when nobody can reach its session any more is ended with its group.
  if (core_->child) {
    auto waited = core_->child->try_wait();
    if (waited.ok() && !waited.value()) core_->child->stop_group(std::chrono::milliseconds(2000));
  }
  join_threads();
}

void TerminalSession::join_threads() {
  core_->closing = true;
  // A waiter between its check of `closing` and its wait holds the lock; taking it once here means the
  // notification below cannot fall between the two.
  { std::lock_guard output(core_->output_mutex); }
  core_->readers_done.notify_all();
  if (core_->wake) core_->wake->signal();
  for (auto& thread : threads_) {
    if (!thread.joinable()) continue;
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // the last reference went on the session's own thread; it ends on its own
    } else {
      thread.join();
    }
  }
  threads_.clear();
  core_->boundary_slot.close();
  core_->completion_slot.close();
}

const std::string& TerminalSession::id() const { return core_->id; }
const std::string& TerminalSession::command() const { return core_->command; }
const std::filesystem::path& TerminalSession::cwd() const { return core_->cwd; }
const std::optional<std::string>& TerminalSession::chat_id() const { return core_->chat_id; }
SessionOrigin TerminalSession::origin() const { return core_->origin; }
std::optional<std::uint32_t> TerminalSession::pid() const { return core_->pid; }
const SessionModes& TerminalSession::modes() const { return core_->modes; }

std::string TerminalSession::status() const {
  std::lock_guard state(core_->state_mutex);
  return core_->status;
}

std::optional<int> TerminalSession::exit_code() const {
  std::lock_guard state(core_->state_mutex);
  return core_->exit_code;
}

std::chrono::milliseconds TerminalSession::since_last_output() const {
  std::lock_guard output(core_->output_mutex);
  const auto now = detail::Clock::now();
  if (now < core_->last_output_at) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - core_->last_output_at);
}

std::string TerminalSession::output_text() const {
  std::lock_guard output(core_->output_mutex);
  return core_->output.text();
}

std::uint64_t TerminalSession::output_bytes_received() const {
  std::lock_guard output(core_->output_mutex);
  return core_->output.received();
}

Status TerminalSession::refresh_exit_status() { return detail::refresh_exit_status(*core_); }

ReportSlot& TerminalSession::boundary_slot() { return core_->boundary_slot; }
ReportSlot& TerminalSession::completion_slot() { return core_->completion_slot; }

Status TerminalSession::start_threads(std::vector<platform::UniqueFd> streams, bool with_runner,
                                      std::optional<std::chrono::milliseconds> runner_timeout,
                                      SessionCallback on_boundary, SessionCallback on_completion) {
  try {
    for (auto& stream : streams) {
      {
        std::lock_guard output(core_->output_mutex);
        ++core_->open_readers;
      }
      try {
        threads_.emplace_back(detail::read_output_thread, core_, std::move(stream));
      } catch (...) {
        std::lock_guard output(core_->output_mutex);
        --core_->open_readers;
        throw;
      }
    }
    core_->has_runner = with_runner;
    if (with_runner) {
      threads_.emplace_back(
          detail::run_terminal_command_thread,
          detail::RunnerContext{core_, runner_timeout, std::move(on_boundary), std::move(on_completion)});
    } else {
      threads_.emplace_back(detail::run_reaper_thread, core_);
    }
  } catch (const std::system_error& error) {
    return Err(std::string("The terminal session's threads could not be started: ") + error.what());
  }
  return {};
}

}  // namespace quorvex::terminal
