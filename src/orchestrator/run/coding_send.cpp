#include "orchestrator/run/coding_send.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "orchestrator/driver/brief_intake.h"
#include "orchestrator/driver/coding_handoffs.h"
#include "orchestrator/run/run_clock.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {
namespace {

using Clock = RunClock;

std::string normalize_slot_key(std::string_view text) { return ascii_lower(trim_white_space(text)); }


std::optional<std::string_view> stored_slot(const std::string& slot) {
  if (slot.empty()) return std::nullopt;
  return std::string_view(slot);
}

bool any_stop(const orchestrator::table::PauseGateTokens& tokens) {
  return tokens.halt.is_cancelled() || tokens.cancel.is_cancelled() || tokens.pause.is_cancelled() ||
         tokens.abort.is_cancelled();
}

orchestrator::table::WakeRecord coding_wake(const JobRunJob& job) {
  return orchestrator::table::new_orchestrator_wake(job.job_id, kCodingWakeActor, "");
}

void file_coding_wake(const JobRunJob& job, orchestrator::table::WakeRecord wake) {
  if (job.record_wake) job.record_wake(std::move(wake));
}

// A stop seen once the host turn(s) ended; `flight` is what is still to be sent.
CodingSendResult resolve_stop(const CodingSendCall& call, std::optional<PendingFlight> flight) {
  const JobRunJob& job = call.job;
  const JobReleaseInputs inputs = release_inputs(job, call.progress, call.progress.rounds, flight);
  StopDecision stop = stop_release_record(inputs, job.tokens.abort, job.tokens.cancel);
  if (auto* released = std::get_if<JobReleaseRecord>(&stop)) return CodingStopped{std::move(*released)};
  if (auto* error = std::get_if<StopRunError>(&stop)) return CodingFailed{error->message};
  if (job.pause_only()) return CodingPaused{std::move(flight)};
  return CodingStopped{ready_to_begin_status(call.progress.session, call.progress.rounds)};
}

// Held in an optional so that a joined pair of sends can hold it before it exists.
runtime::Task<std::optional<Result<CodingTurnOutcome>>> host_send(const CodingSendCall& call, std::string thread_id,
                                                                  std::string message, std::string slot) {
  const JobRunJob& job = call.job;
  const OrchestratorSession& session = call.progress.session;
  Result<CodingTurnOutcome> sent = co_await job.host.send_to_coding_thread(
      job.job_id, std::move(thread_id), std::move(message), std::move(slot), job.provider, job.tokens.halt,
      session.current_versions_deposit);
  // A turn that wrote or ran anything (or whose end is unknown) may have changed the folder: the next wake
  // lists it again.
  if (!sent.ok() || !sent->tree_stood) job.map_keep->drop();
  co_return std::optional<Result<CodingTurnOutcome>>(std::move(sent));
}

Json user_message_json(const std::string& text) { return Json{{"role", "user"}, {"content", text}}; }

void fill_reply_wake(orchestrator::table::WakeRecord& wake, const CodingTurnOutcome& outcome, const std::string& reply) {
  wake.result = outcome.failed() ? "failed" : "ok";
  wake.result_summary = reply;
  wake.turn_id = outcome.turn_id;
  wake.error = outcome.error;
  wake.usage = outcome.receipt.usage.value_or(llm::LlmUsage{});
}

}  // namespace

runtime::Task<CodingSendResult> orchestrator_coding_send(CodingSendCall call, std::string message, std::string slot) {
  const JobRunJob& job = call.job;
  OrchestratorSession& session = call.progress.session;
  const std::string normalized = normalize_slot_key(slot);
  PendingFlight flight = MessageFlight{message, normalized};

  const std::optional<std::string> thread = coding_thread_for_slot(session, normalized);
  if (!thread) co_return CodingFailed{"Roduzazed missing coding thread id for slot " + normalized + "."};

  if (call.record_user_turn) push_user_turn(session, message, stored_slot(normalized));

  const Clock::time_point start = Clock::now();
  orchestrator::table::WakeRecord wake = coding_wake(job);
  wake.messages.push_back(user_message_json(message));
  wake.coding_thread_id = *thread;

  Result<CodingTurnOutcome> sent = *co_await host_send(call, *thread, message, normalized);
  if (!sent.ok()) {
    wake.elapsed_ms = whole_ms_since(start);
    if (any_stop(job.tokens)) {
      wake.result = "cancelled";
      wake.error = "cancelled";
      file_coding_wake(job, std::move(wake));
      co_return resolve_stop(call, std::move(flight));
    }
    wake.result = "failed";
    wake.error = sent.error();
    file_coding_wake(job, std::move(wake));
    co_return CodingFailed{"Roduzazed message to coding backend failed: " + sent.error()};
  }

  CodingTurnOutcome& outcome = sent.value();
  if (outcome.status == CodingTurnStatus::kCancelled) {
    wake.result = "cancelled";
    wake.turn_id = outcome.turn_id;
    wake.elapsed_ms = whole_ms_since(start);
    file_coding_wake(job, std::move(wake));
    co_return resolve_stop(call, std::move(flight));
  }

  // The turn ran to its end: its reply is recorded whatever stop arrived meanwhile, and is not sent again.
  const std::string reply = step_too_large_warning(outcome);
  fill_reply_wake(wake, outcome, reply);
  wake.elapsed_ms = whole_ms_since(start);
  file_coding_wake(job, std::move(wake));
  record_coding_reply(session, reply, outcome.receipt, outcome.current_versions_content,
                      outcome.current_versions_deposit, stored_slot(normalized));

  const bool recorded[] = {true};
  std::optional<PendingFlight> kept = flight_to_keep_on_pause(std::move(flight), recorded);
  if (job.tokens.halt.is_cancelled() || job.tokens.cancel.is_cancelled() || job.tokens.abort.is_cancelled()) {
    co_return resolve_stop(call, std::move(kept));
  }
  if (job.pause_only()) co_return CodingPaused{std::move(kept)};
  co_return CodingContinue{};
}

std::vector<PendingHandoff> parallel_send_plan(const OrchestratorSession& session, std::vector<PendingHandoff> handoffs) {
  std::stable_sort(handoffs.begin(), handoffs.end(), [](const PendingHandoff& left, const PendingHandoff& right) {
    return normalize_slot_key(left.slot) < normalize_slot_key(right.slot);
  });
  // One per slot text, the last given; then one per coding thread, the first in slot order.
  std::vector<PendingHandoff> per_slot;
  for (std::size_t at = 0; at < handoffs.size(); ++at) {
    const std::string slot = normalize_slot_key(handoffs[at].slot);
    bool later = false;
    for (std::size_t next = at + 1; next < handoffs.size(); ++next) {
      if (normalize_slot_key(handoffs[next].slot) == slot) later = true;
    }
    if (!later) per_slot.push_back(std::move(handoffs[at]));
  }
  std::vector<PendingHandoff> plan;
  std::vector<std::string> threads;
  for (PendingHandoff& handoff : per_slot) {
    const std::optional<std::string> thread = coding_thread_for_slot(session, handoff.slot);
    if (thread) {
      if (std::find(threads.begin(), threads.end(), *thread) != threads.end()) continue;
      threads.push_back(*thread);
    }
    plan.push_back(std::move(handoff));
  }
  return plan;
}

runtime::Task<CodingSendResult> orchestrator_parallel_coding_send(CodingSendCall call,
                                                               std::vector<PendingHandoff> handoffs) {
  const JobRunJob& job = call.job;
  OrchestratorSession& session = call.progress.session;
  if (handoffs.empty()) co_return CodingFailed{"Roduzazed parallel_message with no handoffs."};
  if (handoffs.size() == 1) {
    co_return co_await orchestrator_coding_send(call, std::move(handoffs[0].text), std::move(handoffs[0].slot));
  }
  std::vector<PendingHandoff> plan = parallel_send_plan(session, std::move(handoffs));
  if (plan.size() == 1) co_return co_await orchestrator_coding_send(call, std::move(plan[0].text), std::move(plan[0].slot));

  PendingFlight flight = ParallelFlight{plan};
  if (call.record_user_turn) {
    for (const PendingHandoff& handoff : plan) {
      const std::string normalized = normalize_slot_key(handoff.slot);
      push_user_turn(session, handoff.text, stored_slot(normalized));
    }
  }

  const Clock::time_point start = Clock::now();
  const std::string slot_a = normalize_slot_key(plan[0].slot);
  const std::string slot_b = normalize_slot_key(plan[1].slot);
  const std::optional<std::string> thread_a = coding_thread_for_slot(session, slot_a);
  if (!thread_a) co_return CodingFailed{"Roduzazed missing coding thread id for slot " + slot_a + "."};
  const std::optional<std::string> thread_b = coding_thread_for_slot(session, slot_b);
  if (!thread_b) co_return CodingFailed{"Roduzazed missing coding thread id for slot " + slot_b + "."};

  auto executor = co_await boost::asio::this_coro::executor;
  auto send_a = boost::asio::co_spawn(executor, host_send(call, *thread_a, plan[0].text, slot_a), boost::asio::deferred);
  auto send_b = boost::asio::co_spawn(executor, host_send(call, *thread_b, plan[1].text, slot_b), boost::asio::deferred);
  auto [order, failure_a, sent_a, failure_b, sent_b] =
      co_await boost::asio::experimental::make_parallel_group(std::move(send_a), std::move(send_b))
          .async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
  (void)order;
  if (failure_a) std::rethrow_exception(failure_a);
  if (failure_b) std::rethrow_exception(failure_b);

  const bool stopped = any_stop(job.tokens);
  Result<CodingTurnOutcome>* results[] = {&*sent_a, &*sent_b};
  const std::string slots[] = {slot_a, slot_b};
  std::vector<CodingReply> replies;
  std::vector<bool> recorded(plan.size(), false);
  bool cancelled_turn = false;
  for (std::size_t at = 0; at < 2; ++at) {
    Result<CodingTurnOutcome>& result = *results[at];
    if (!result.ok()) {
      if (stopped) continue;
      co_return CodingFailed{"Roduzazed parallel coding slot " + slots[at] + " failed: " + result.error()};
    }
    CodingTurnOutcome& outcome = result.value();
    if (outcome.status == CodingTurnStatus::kCancelled) {
      cancelled_turn = true;
      continue;
    }
    const std::string reply = step_too_large_warning(outcome);
    orchestrator::table::WakeRecord wake = coding_wake(job);
    wake.coding_thread_id = outcome.thread_id;
    fill_reply_wake(wake, outcome, reply);
    wake.elapsed_ms = whole_ms_since(start);
    file_coding_wake(job, std::move(wake));
    replies.push_back(CodingReply{std::move(outcome.receipt), reply, std::move(outcome.current_versions_content),
                                  std::move(outcome.current_versions_deposit), slots[at]});
    recorded[at] = true;
  }
  if (!replies.empty()) record_parallel_coding_replies(session, std::move(replies));

  const std::unique_ptr<bool[]> flags(new bool[recorded.size()]());
  for (std::size_t at = 0; at < recorded.size(); ++at) flags[at] = recorded[at];
  std::optional<PendingFlight> kept =
      flight_to_keep_on_pause(std::move(flight), std::span<const bool>(flags.get(), recorded.size()));
  const bool hard_stop =
      job.tokens.halt.is_cancelled() || job.tokens.cancel.is_cancelled() || job.tokens.abort.is_cancelled();
  if (cancelled_turn || (stopped && hard_stop)) co_return resolve_stop(call, std::move(kept));
  if (job.pause_only()) co_return CodingPaused{std::move(kept)};
  co_return CodingContinue{};
}

}  // namespace quorvex::orchestrator::run
