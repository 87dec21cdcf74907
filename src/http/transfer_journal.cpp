#include "http/transfer_journal.h"

#include <cstdio>

namespace quorvex::http::detail {
namespace {

const char* step_name(TransferJournal::Step step) {
  using Step = TransferJournal::Step;
  switch (step) {
    case Step::queued: return "queued";
    case Step::thread_started: return "thread started";
    case Step::wake: return "wake";
    case Step::taken: return "taken";
    case Step::added: return "added";
    case Step::socket: return "socket asked";
    case Step::timer: return "timer set";
    case Step::poll_wait: return "poll waits";
    case Step::poll_woke: return "poll woke";
    case Step::socket_action: return "socket handed";
    case Step::timer_fired: return "timer fired";
    case Step::head: return "head";
    case Step::done: return "done";
    case Step::done_returned: return "done returned";
    case Step::thread_ended: return "thread ended";
  }
  return "?";
}

}  // namespace

void TransferJournal::note(Step step, std::uint64_t id, long long value) {
  const Clock::time_point now = Clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  entries_[noted_ % kKept] = Entry{now, step, id, value};
  ++noted_;
}

std::string TransferJournal::text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t kept = noted_ < kKept ? noted_ : kKept;
  std::string text = "transfer loop: " + std::to_string(noted_) + " steps noted, the last " + std::to_string(kept) +
                     " kept\n";
  if (kept == 0) return text;
  const Entry& first = entries_[(noted_ - kept) % kKept];
  char line[160];
  for (std::size_t i = noted_ - kept; i < noted_; ++i) {
    const Entry& entry = entries_[i % kKept];
    const double ms = std::chrono::duration<double, std::milli>(entry.at - first.at).count();
    std::snprintf(line, sizeof line, "  +%.3f ms  %s  #%llu  %lld\n", ms, step_name(entry.step),
                  static_cast<unsigned long long>(entry.id), entry.value);
    text += line;
  }
  const Entry& last = entries_[(noted_ - 1) % kKept];
  const double since = std::chrono::duration<double, std::milli>(Clock::now() - last.at).count();
  std::snprintf(line, sizeof line, "  (the last step came %.3f ms ago)\n", since);
  text += line;
  return text;
}

}  // namespace quorvex::http::detail
