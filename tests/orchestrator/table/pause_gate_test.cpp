#include "orchestrator/table/pause_gate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/runtime.h"

namespace quorvex::orchestrator::table {
namespace {

using runtime::CancellationToken;
using runtime::Task;

// A bound on waits for work that must finish; it only keeps a lost wake-up from hanging the run.
constexpr auto kHangGuard = std::chrono::seconds(60);

LiveJobRegistration registered(LivePauseGates& gates, const std::string& job_id) {
  Result<LiveJobRegistration> registration = register_live_orchestrator_job(gates, job_id);
  EXPECT_TRUE(registration.ok()) << job_id;
  return std::move(registration).value();
}

TEST(PauseGateTest, PauseTwiceThenParkAndResumeRenewsThePauseAndHaltTokens) {
  LivePauseGates gates("test gates");
  LiveJobRegistration job = registered(gates, "job-1");
  PauseGate& gate = *job.live.gate;
  const CancellationToken pause_before = clone_pause_token(gate);
  const CancellationToken halt_before = clone_halt_token(gate);

  EXPECT_EQ(pause_job_gate(gates, "job-1"), 0);
  EXPECT_EQ(pause_job_gate(gates, "job-1"), 1);
  EXPECT_EQ(pause_gate_state_for_job(gates, "job-1"), kGatePauseRequested);
  EXPECT_TRUE(job.tokens.pause.is_cancelled());
  EXPECT_TRUE(job.tokens.halt.is_cancelled());
  EXPECT_FALSE(job.tokens.cancel.is_cancelled());

  park_pause_gate(gate);
  EXPECT_EQ(pause_gate_state(gate), kGatePaused);
  EXPECT_EQ(pause_job_gate(gates, "job-1"), 2);
  EXPECT_TRUE(pause_gate_wait_ticket(job.live).has_value());

  EXPECT_EQ(resume_job_gate(gates, "job-1"), 0);
  EXPECT_EQ(pause_gate_state(gate), kGateRunning);
  EXPECT_TRUE(pause_before.is_cancelled());
  EXPECT_TRUE(halt_before.is_cancelled());
  EXPECT_FALSE(clone_pause_token(gate).is_cancelled());
  EXPECT_FALSE(clone_halt_token(gate).is_cancelled());
  EXPECT_FALSE(pause_gate_wait_ticket(job.live).has_value());
}

TEST(PauseGateTest, ResumeOfARunningOrCancelledJob) {
  LivePauseGates gates("test gates");
  LiveJobRegistration job = registered(gates, "job-1");
  const CancellationToken halt = clone_halt_token(*job.live.gate);
  EXPECT_EQ(resume_job_gate(gates, "job-1"), 1);
  EXPECT_FALSE(halt.is_cancelled());
  halt.cancel();  // renewing nothing: the gate still holds the same token
  EXPECT_TRUE(clone_halt_token(*job.live.gate).is_cancelled());

  EXPECT_EQ(cancel_job_gate(gates, "job-1"), 0);
  EXPECT_EQ(cancel_job_gate(gates, "job-1"), 1);
  EXPECT_EQ(resume_job_gate(gates, "job-1"), 3);
  EXPECT_EQ(pause_job_gate(gates, "job-1"), 3);
  park_pause_gate(*job.live.gate);
  EXPECT_EQ(pause_gate_state(*job.live.gate), kGateCancelled);
}

TEST(PauseGateTest, CancelOfAPausedJobWakesItsWaiter) {
  LivePauseGates gates("test gates");
  LiveJobRegistration job = registered(gates, "job-1");
  EXPECT_EQ(pause_job_gate(gates, "job-1"), 0);
  park_pause_gate(*job.live.gate);
  std::optional<CancellationToken> ticket = pause_gate_wait_ticket(job.live);
  ASSERT_TRUE(ticket.has_value());
  EXPECT_FALSE(ticket->is_cancelled());

  EXPECT_EQ(cancel_job_gate(gates, "job-1"), 0);
  EXPECT_TRUE(ticket->is_cancelled());
  EXPECT_EQ(pause_gate_state(*job.live.gate), kGateCancelled);
  EXPECT_TRUE(job.tokens.cancel.is_cancelled());
  EXPECT_TRUE(job.tokens.halt.is_cancelled());
  EXPECT_FALSE(pause_gate_wait_ticket(job.live).has_value());
}

TEST(PauseGateTest, AWaiterBetweenItsCheckAndItsWaitIsStillWoken) {
  for (const bool by_resume : {true, false}) {
    LivePauseGates gates("test gates");
    LiveJobRegistration job = registered(gates, "job-1");
    park_pause_gate(*job.live.gate);
    // The waiter has checked the gate and holds its ticket but has not awaited it yet.
    std::optional<CancellationToken> ticket = pause_gate_wait_ticket(job.live);
    ASSERT_TRUE(ticket.has_value());
    if (by_resume) {
      EXPECT_EQ(resume_job_gate(gates, "job-1"), 0);
    } else {
      EXPECT_EQ(abort_all_pause_gates(gates), std::vector<std::string>{"job-1"});
    }
    EXPECT_TRUE(ticket->is_cancelled());
    // A listener that comes after the wake-up is not woken by it.
    EXPECT_FALSE(job.live.notifier->listen().is_cancelled());
  }
}

TEST(PauseGateTest, APauseRightAfterAResumeSendsTheWokenWaiterBackToParkAgain) {
  // The user resumes and pauses again before the woken job looked at its gate: the job must leave
  // its wait and park for the new pause, or the pause would wait for a park that never comes.
  LivePauseGates gates("test gates");
  LiveJobRegistration job = registered(gates, "job-1");
  EXPECT_EQ(pause_job_gate(gates, "job-1"), 0);
  park_pause_gate(*job.live.gate);
  std::optional<CancellationToken> ticket = pause_gate_wait_ticket(job.live);
  ASSERT_TRUE(ticket.has_value());

  EXPECT_EQ(resume_job_gate(gates, "job-1"), 0);
  EXPECT_EQ(pause_job_gate(gates, "job-1"), 0);
  EXPECT_TRUE(ticket->is_cancelled());
  EXPECT_EQ(pause_gate_state(*job.live.gate), kGatePauseRequested);
  EXPECT_FALSE(pause_gate_wait_ticket(job.live).has_value());
  EXPECT_TRUE(clone_halt_token(*job.live.gate).is_cancelled());

  park_pause_gate(*job.live.gate);
  EXPECT_EQ(pause_gate_state_for_job(gates, "job-1"), kGatePaused);
  EXPECT_TRUE(pause_gate_wait_ticket(job.live).has_value());
}

TEST(PauseGateTest, AbortAllSkipsCancelledGates) {
  LivePauseGates gates("test gates");
  LiveJobRegistration running = registered(gates, "running");
  LiveJobRegistration cancelled = registered(gates, "cancelled");
  LiveJobRegistration paused = registered(gates, "paused");
  EXPECT_EQ(cancel_job_gate(gates, "cancelled"), 0);
  park_pause_gate(*paused.live.gate);

  std::vector<std::string> aborted = abort_all_pause_gates(gates);
  std::sort(aborted.begin(), aborted.end());
  EXPECT_EQ(aborted, (std::vector<std::string>{"paused", "running"}));
  EXPECT_EQ(pause_gate_state_for_job(gates, "running"), kGatePauseRequested);
  EXPECT_EQ(pause_gate_state_for_job(gates, "paused"), kGatePaused);
  EXPECT_EQ(pause_gate_state_for_job(gates, "cancelled"), kGateCancelled);
  for (LiveJobRegistration* job : {&running, &paused}) {
    EXPECT_TRUE(job->tokens.abort.is_cancelled());
    EXPECT_TRUE(job->tokens.halt.is_cancelled());
    EXPECT_TRUE(is_abort_requested(*job->live.gate));
    EXPECT_FALSE(job->tokens.pause.is_cancelled());
  }
  EXPECT_FALSE(cancelled.tokens.abort.is_cancelled());
  EXPECT_FALSE(is_abort_requested(*cancelled.live.gate));
  EXPECT_FALSE(pause_gate_wait_ticket(paused.live).has_value());
}

TEST(PauseGateTest, AJobWithoutAGateAnswersNoGate) {
  LivePauseGates gates("test gates");
  const auto expect_no_gate = [&](const std::string& job_id) {
    EXPECT_EQ(pause_gate_state_for_job(gates, job_id), kNoGateState) << job_id;
    EXPECT_EQ(pause_job_gate(gates, job_id), 4) << job_id;
    EXPECT_EQ(cancel_job_gate(gates, job_id), 2) << job_id;
    EXPECT_EQ(resume_job_gate(gates, job_id), 2) << job_id;
    EXPECT_FALSE(find_pause_gate(gates, job_id).has_value()) << job_id;
  };
  expect_no_gate("never");
  LiveJobRegistration job = registered(gates, "gone");
  ASSERT_TRUE(find_pause_gate(gates, "gone").has_value());
  EXPECT_EQ(find_pause_gate(gates, "gone")->gate, job.live.gate);
  remove_pause_gate(gates, "gone");
  expect_no_gate("gone");
  // The job's own copies live on.
  EXPECT_EQ(pause_gate_state(*job.live.gate), kGateRunning);
  remove_pause_gate(gates, "gone");
}

TEST(PauseGateTest, RegistrationRefusesALiveIdAndAPoisonedTable) {
  LivePauseGates gates("test gates");
  LiveJobRegistration job = registered(gates, "job-1");
  Result<LiveJobRegistration> again = register_live_orchestrator_job(gates, "job-1");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Roduzazed job already live: job-1");
  // The gate holds copies of the job's tokens.
  job.tokens.halt.cancel();
  EXPECT_TRUE(clone_halt_token(*job.live.gate).is_cancelled());

  try {
    auto table = gates.lock();
    ASSERT_TRUE(table.ok());
    throw std::runtime_error("fails while holding the table");
  } catch (const std::runtime_error&) {
  }
  Result<LiveJobRegistration> poisoned = register_live_orchestrator_job(gates, "job-2");
  ASSERT_FALSE(poisoned.ok());
  EXPECT_EQ(poisoned.error(), "Roduzazed live-job registry lock failed.");
  EXPECT_EQ(pause_gate_state_for_job(gates, "job-1"), kNoGateState);
  EXPECT_EQ(pause_job_gate(gates, "job-1"), 4);
  EXPECT_EQ(cancel_job_gate(gates, "job-1"), 2);
  EXPECT_EQ(resume_job_gate(gates, "job-1"), 2);
  EXPECT_TRUE(abort_all_pause_gates(gates).empty());
  EXPECT_EQ(pause_gate_state(*job.live.gate), kGateRunning);
}

// The id is the key as given; the job's four tokens and the gate's are one flag each, seen from
// either side.
TEST(PauseGateTest, RegistrationKeysByTheIdAsGivenAndSharesEachToken) {
  LivePauseGates gates("test gates");
  LiveJobRegistration trimmed_job = registered(gates, "job-1");
  LiveJobRegistration padded_job = registered(gates, " job-1 ");
  EXPECT_NE(trimmed_job.live.gate, padded_job.live.gate);
  EXPECT_EQ(cancel_job_gate(gates, " job-1 "), 0);
  EXPECT_EQ(pause_gate_state_for_job(gates, "job-1"), kGateRunning);
  EXPECT_TRUE(padded_job.tokens.cancel.is_cancelled());
  EXPECT_FALSE(trimmed_job.tokens.cancel.is_cancelled());

  struct Handles {
    const char* name;
    CancellationToken PauseGateTokens::*token;
    CancellationToken (*gate_side)(PauseGate&);
  };
  const Handles handles[] = {{"cancel", &PauseGateTokens::cancel, clone_cancel_token},
                             {"pause", &PauseGateTokens::pause, clone_pause_token},
                             {"abort", &PauseGateTokens::abort, clone_abort_token},
                             {"halt", &PauseGateTokens::halt, clone_halt_token}};
  for (const Handles& h : handles) {
    LiveJobRegistration from_job = registered(gates, std::string("job-side-") + h.name);
    (from_job.tokens.*h.token).cancel();
    EXPECT_TRUE(h.gate_side(*from_job.live.gate).is_cancelled()) << h.name;
    LiveJobRegistration from_gate = registered(gates, std::string("gate-side-") + h.name);
    h.gate_side(*from_gate.live.gate).cancel();
    EXPECT_TRUE((from_gate.tokens.*h.token).is_cancelled()) << h.name;
  }
}

// The job side never takes the table's lock: with the table held by another thread, every job-side
// operation still completes (taking it would invert the lock order with the table operations).
TEST(PauseGateTest, JobSideOperationsDoNotNeedTheTableLock) {
  LivePauseGates gates("test gates");
  LiveJobRegistration job = registered(gates, "job-1");
  auto table = gates.lock();
  ASSERT_TRUE(table.ok());
  std::future<bool> done = std::async(std::launch::async, [live = job.live] {
    park_pause_gate(*live.gate);
    const bool parked = pause_gate_state(*live.gate) == kGatePaused;
    (void)clone_cancel_token(*live.gate);
    (void)clone_pause_token(*live.gate);
    (void)clone_abort_token(*live.gate);
    (void)clone_halt_token(*live.gate);
    return parked && !is_abort_requested(*live.gate) && pause_gate_wait_ticket(live).has_value();
  });
  ASSERT_EQ(done.wait_for(kHangGuard), std::future_status::ready);
  EXPECT_TRUE(done.get());
}

enum class RunEnd { Cancelled, Aborted };

// A run task as the job runner drives it: works until its halt token stops it, parks and waits at
// the gate, then ends on a cancel or an abort and otherwise takes fresh copies and runs on.
Task<void> run_until_stopped(LivePauseGate live, std::promise<RunEnd>& ended, std::atomic<int>& resumes) {
  for (;;) {
    const CancellationToken halt = clone_halt_token(*live.gate);
    co_await halt.cancelled();
    park_pause_gate(*live.gate);
    co_await wait_at_pause_gate(live);
    if (clone_cancel_token(*live.gate).is_cancelled()) {
      ended.set_value(RunEnd::Cancelled);
      co_return;
    }
    if (is_abort_requested(*live.gate)) {
      ended.set_value(RunEnd::Aborted);
      co_return;
    }
    resumes.fetch_add(1);
  }
}

struct RaceTally {
  std::atomic<int> cancels_now{0};
  std::atomic<int> aborts{0};
};

// Several threads pause and resume at random, and (when asked) cancel and abort, while the run task
// works and waits.
void race(LivePauseGates& gates, const std::string& job_id, bool with_stops, unsigned seed, RaceTally& tally) {
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(seed * 31 + t);
      for (int i = 0; i < 300; ++i) {
        const unsigned pick = random() % (with_stops ? 100 : 2);
        if (pick % 2 == 0 && pick < 98) {
          pause_job_gate(gates, job_id);
        } else if (pick < 98) {
          resume_job_gate(gates, job_id);
        } else if (pick == 98) {
          if (cancel_job_gate(gates, job_id) == 0) tally.cancels_now.fetch_add(1);
        } else {
          tally.aborts.fetch_add(static_cast<int>(abort_all_pause_gates(gates).size()));
        }
        if (i % 16 == 0) (void)pause_gate_state_for_job(gates, job_id);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

TEST(PauseGateTest, RacingPauseResumeCancelAndAbortNeverLoseTheWakeUp) {
  runtime::Runtime runtime({.worker_threads = 3});
  for (unsigned round = 0; round < 24; ++round) {
    const bool with_stops = round % 2 == 1;
    LivePauseGates gates("test gates");
    const std::string job_id = "job-" + std::to_string(round);
    LiveJobRegistration job = registered(gates, job_id);
    std::promise<RunEnd> ended;
    std::future<RunEnd> end = ended.get_future();
    std::atomic<int> resumes{0};
    runtime.spawn([live = job.live, &ended, &resumes]() { return run_until_stopped(live, ended, resumes); });

    RaceTally tally;
    race(gates, job_id, with_stops, round, tally);
    // However the race ended, a cancel now must reach the run task wherever it is.
    const std::uint8_t last_cancel = cancel_job_gate(gates, job_id);
    if (last_cancel == 0) tally.cancels_now.fetch_add(1);
    EXPECT_EQ(tally.cancels_now.load(), 1) << "round " << round;
    ASSERT_EQ(end.wait_for(kHangGuard), std::future_status::ready) << "round " << round;
    const RunEnd how = end.get();
    EXPECT_EQ(pause_gate_state_for_job(gates, job_id), kGateCancelled) << "round " << round;
    if (tally.aborts.load() == 0) {
      EXPECT_EQ(how, RunEnd::Cancelled) << "round " << round;
    }
  }
  runtime.shutdown();
}

}  // namespace
}  // namespace quorvex::orchestrator::table
