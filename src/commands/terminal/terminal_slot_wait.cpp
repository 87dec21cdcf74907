#include "commands/terminal/terminal_slot_wait.h"

#include <utility>

#include "runtime/timer.h"
#include "terminal/run_result.h"

namespace quorvex::commands {

namespace {

// How often a waiting await looks at the slot.
constexpr std::chrono::milliseconds kSlotLook{25};

terminal::ReportSlot& slot_of(terminal::TerminalSession& session, TerminalSlot which) {
  return which == TerminalSlot::Boundary ? session.boundary_slot() : session.completion_slot();
}

}  // namespace

std::string terminal_await_timeout_message(TerminalSlot which, std::chrono::milliseconds bound) {
  return "Timed out after " + std::to_string(bound.count() / 1000) +
         " s waiting for the terminal session's " +
         (which == TerminalSlot::Boundary ? "boundary." : "completion.");
}

runtime::Task<Result<std::string>> await_terminal_slot(runtime::Runtime& runtime,
                                                       std::shared_ptr<terminal::TerminalHost> host,
                                                       std::shared_ptr<terminal::TerminalSession> session,
                                                       TerminalSlot which, std::chrono::milliseconds bound) {
  const std::string session_id = session->id();
  terminal::ReportSlot& slot = slot_of(*session, which);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (auto report = slot.take()) co_return terminal::boundary_report_json(*report);
    if (slot.closed()) {
      if (session->status() == terminal::kStatusStopped) co_return Err(std::string(kTerminalSessionStopped));
      auto look = [host, session_id] { return host->terminal_session_boundary(session_id); };
      auto current = co_await runtime.run_blocking(std::move(look));
      if (current) co_return terminal::boundary_report_json(*current);
      co_return Err(std::string(terminal::kSessionNotFound));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      co_return Err(terminal_await_timeout_message(which, bound));
    }
    co_await runtime::sleep_for(kSlotLook);
  }
}

}  // namespace quorvex::commands
