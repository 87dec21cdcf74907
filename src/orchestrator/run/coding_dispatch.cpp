#include <limits>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "orchestrator/driver/coding_handoffs.h"
#include "orchestrator/run/coding_send.h"
#include "orchestrator/run/run_round_step.h"
#include "orchestrator/run/wake/ui_pipeline.h"
#include "orchestrator/run/wake/wake_pipeline_arms.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {
namespace {

// The decision's hand-offs, or its message as one for slot "a"; none when both are empty.
std::optional<std::vector<PendingHandoff>> decision_handoffs(const WakeDecision& decision) {
  if (auto handoffs = handoffs_of_action(WakeAction{decision.action, decision.handoffs})) return handoffs;
  if (!decision.message || is_blank(*decision.message)) return std::nullopt;
  return std::vector<PendingHandoff>{PendingHandoff{"a", trimmed(*decision.message)}};
}

RoundStep step_of(CodingSendResult result, JobRunProgress& progress) {
  if (auto* failed = std::get_if<CodingFailed>(&result)) return RunFailure{std::move(failed->message)};
  if (auto* stopped = std::get_if<CodingStopped>(&result)) return std::move(stopped->record);
  if (auto* paused = std::get_if<CodingPaused>(&result)) progress.pending_flight = std::move(paused->flight);
  return NextRound{};
}

bool is_message_action(const std::string& action) { return action == "message" || action == "parallel_message"; }

runtime::Task<CodingSendResult> send_handoffs(const JobRunJob& job, JobRunProgress& progress,
                                              std::vector<PendingHandoff> handoffs, bool record_user_turn) {
  CodingSendCall call{job, progress, record_user_turn};
  if (handoffs.size() == 1) {
    co_return co_await orchestrator_coding_send(call, std::move(handoffs[0].text), std::move(handoffs[0].slot));
  }
  co_return co_await orchestrator_parallel_coding_send(call, std::move(handoffs));
}

// The lookahead wake's decision (none when it failed or was stopped) and the records it made.
using Lookahead = WakeArmResult<std::optional<WakeDecision>, orchestrator::table::WakeRecord>;

// One pipelined wake, its records kept in the arm's list.
runtime::Task<std::optional<WakeDecision>> lookahead_wake(WakeTurnInputs& inputs,
                                                          std::vector<orchestrator::table::WakeRecord>& records) {
  PipelinedWake done = co_await run_pipelined_wake(std::move(inputs));
  records = std::move(done.records);
  if (!done.result.ok()) co_return std::nullopt;
  co_return std::move(done.result).value();
}

// A wake on copies of the session and receipt, its records kept in a list of its own.
runtime::Task<Lookahead> run_lookahead(const JobRunJob& job, OrchestratorSession session, PrepReceipt prep,
                                       std::uint32_t index) {
  WakeTurnInputs inputs{job.job_id, index,    job.settings,    job.brief, session,
                        prep,       job.host, job.tokens.halt, {},        job.wire_keep, job.map_keep};
  co_return co_await run_wake_pipeline_arm<std::optional<WakeDecision>, orchestrator::table::WakeRecord>(
      std::move(inputs), &lookahead_wake);
}

}  // namespace

std::uint32_t lookahead_wake_index(std::uint32_t rounds) {
  const std::uint64_t index = std::uint64_t{rounds} + 10000;
  const std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(index < most ? index : most);
}

runtime::Task<RoundStep> dispatch_decision(const JobRunJob& job, JobRunProgress& progress, WakeDecision decision) {
  std::optional<std::vector<PendingHandoff>> handoffs = decision_handoffs(decision);
  if (!handoffs) co_return RunFailure{kEmptyCodingSendError};
  collapse_handoffs_to_slot_a(*handoffs);
  if (handoffs->empty()) co_return RunFailure{kEmptyCodingSendError};

  const bool ui_surface = progress.prep.has_ui_surface;
  if (ui_surface && !progress.session.ui_chassis_dispatched) progress.session.ui_chassis_dispatched = true;
  const std::string in_flight = join_handoff_texts(*handoffs);

  auto executor = co_await boost::asio::this_coro::executor;
  auto lookahead =
      ui_surface
          ? boost::asio::co_spawn(executor,
                                  run_lookahead(job, progress.session, progress.prep, lookahead_wake_index(progress.rounds)),
                                  boost::asio::deferred)
          : boost::asio::co_spawn(
                executor, idle_wake_pipeline_arm<std::optional<WakeDecision>, orchestrator::table::WakeRecord>(),
                boost::asio::deferred);
  PendingHandoff first = std::move(handoffs->front());
  auto send = boost::asio::co_spawn(
      executor, send_handoffs(job, progress, std::vector<PendingHandoff>{std::move(first)}, true), boost::asio::deferred);
  auto [order, lookahead_failure, ahead, send_failure, sent] =
      co_await boost::asio::experimental::make_parallel_group(std::move(lookahead), std::move(send))
          .async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
  (void)order;
  if (send_failure) std::rethrow_exception(send_failure);
  if (lookahead_failure) std::rethrow_exception(lookahead_failure);

  for (orchestrator::table::WakeRecord& record : ahead.traces) {
    if (job.record_wake) job.record_wake(std::move(record));
  }
  if (!std::holds_alternative<CodingContinue>(sent)) co_return step_of(std::move(sent), progress);
  if (!ahead.outcome || !is_message_action(ahead.outcome->action)) co_return NextRound{};
  std::optional<std::vector<PendingHandoff>> proposed = decision_handoffs(*ahead.outcome);
  if (!proposed || proposed->empty()) co_return NextRound{};

  const OrchestratorSession& session = progress.session;
  Result<host::JoinArtifact> verdict = co_await job.host.gate_dispatch_join(
      job.job_id, session.coding_thread_id.value_or(""), job.brief.outcome_intent, progress.prep.responsibilities_map,
      progress.prep.polish_directives, session.latest_current_versions_content, in_flight,
      join_handoff_texts(*proposed), job.provider, job.tokens.halt);
  if (!verdict.ok() || !verdict->lookahead_still_valid) co_return NextRound{};
  if (!verdict->must_resolve_first.empty()) prepend_resolve_first_notice(*proposed, verdict->must_resolve_first);
  CodingSendResult fired = co_await send_handoffs(job, progress, std::move(*proposed), true);
  co_return step_of(std::move(fired), progress);
}

runtime::Task<RoundStep> resend_pending_flight(const JobRunJob& job, JobRunProgress& progress, PendingFlight flight) {
  std::vector<PendingHandoff> handoffs;
  if (auto* message = std::get_if<MessageFlight>(&flight)) {
    CodingSendCall call{job, progress, false};
    CodingSendResult sent = co_await orchestrator_coding_send(call, std::move(message->text), std::move(message->slot));
    co_return step_of(std::move(sent), progress);
  }
  CodingSendCall call{job, progress, false};
  CodingSendResult sent =
      co_await orchestrator_parallel_coding_send(call, std::move(std::get<ParallelFlight>(flight).handoffs));
  co_return step_of(std::move(sent), progress);
}

}  // namespace quorvex::orchestrator::run
