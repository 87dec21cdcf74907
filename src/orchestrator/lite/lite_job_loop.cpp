#include "orchestrator/lite/lite_job_loop.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "orchestrator/lite/lite_coding_handoff.h"
#include "orchestrator/lite/lite_finish.h"
#include "orchestrator/lite/lite_handback_audit.h"
#include "orchestrator/lite/lite_handback_terms.h"
#include "orchestrator/lite/lite_intent_call.h"
#include "orchestrator/lite/lite_pause.h"
#include "orchestrator/lite/lite_prompts.h"
#include "orchestrator/lite/lite_proxy_turn.h"
#include "orchestrator/lite/lite_side_calls.h"
#include "orchestrator/lite/lite_wakes.h"
#include "orchestrator/table/job_baselines.h"
#include "orchestrator/table/lite_interjections.h"
#include "support/text.h"

namespace quorvex::orchestrator::lite {
namespace {

// How a step's failure leaves the loop after the checkpoint.
enum class AfterFailure { kAgain, kEnded };

// How the job ends when a step's error does not pause it: with the status and the prefix followed by
// the error, or with a summary of its own.
struct FinalFinish {
  std::string status = "failed";
  std::string prefix;
  std::optional<std::string> summary;

  LiteFinish of(const std::string& error) const {
    return LiteFinish{status, summary ? *summary : prefix + error, std::nullopt};
  }
};

class LiteRun {
 public:
  LiteRun(LiteJob job, LiteStanding standing)
      : job_(std::move(job)), standing_(std::move(standing)), halt_(job_.live.tokens.halt) {}
  LiteRun(const LiteRun&) = delete;
  LiteRun& operator=(const LiteRun&) = delete;
  // A job that ends (stopped from outside, or the app closing) before it got under way says so to a
  // start still waiting for it.
  ~LiteRun() { settle_start(kLiteEndedBeforeStart); }

  runtime::Task<void> run();

 private:
  const host::OrchestratorHostServices& services() const { return *job_.services; }
  orchestrator::table::OrchestratorHostController& controller() const { return *job_.services->controller; }
  const runtime::CancellationToken& cancel() const { return job_.live.tokens.cancel; }
  bool stopped() const { return cancel().is_cancelled() || halt_.is_cancelled(); }

  LiteCallScope scope() const {
    return LiteCallScope{host::controller_context_of(services()), job_.job_id, job_.thread_id, job_.project_folder,
                         job_.settings, halt_, lite_provider_access(services())};
  }
  void set_live_actor(const char* actor) const {
    orchestrator::table::set_orchestrator_job_live_actor(host::controller_context_of(services()), job_.job_id, std::string(actor));
  }
  void finish(LiteFinish finish) const {
    settle_start(finish.summary);
    finish_orchestrator_lite_job(services(), job_.job_id, finish, job_.thread_id, rounds_);
  }
  void settle_start(std::optional<std::string> failure) const {
    if (job_.start_watch) job_.start_watch->settle(std::move(failure));
  }
  void finish_cancelled() const { finish(LiteFinish{"cancelled", kLiteCancelledSummary, std::nullopt}); }
  // Ends the task of a job stopped from outside: whoever stopped it settles it.
  void abandon() const { orchestrator::table::abort_orchestrator_job_task(controller(), job_.job_id); }

  runtime::Task<CheckpointAnswer> checkpoint(std::string error) {
    LitePauseScope pause{services(), job_.live.live, job_.job_id, job_.thread_id, cancel(), halt_, retried_once_,
                         rounds_,  job_.start_watch.get()};
    co_return co_await lite_pause_checkpoint(pause, std::move(error));
  }
  // The checkpoint's answer to a failed step: again (the step runs once more), or the job ended with
  // `final_finish` for an error that does not pause.
  runtime::Task<AfterFailure> after_failure(std::string error, FinalFinish final_finish) {
    CheckpointAnswer answer = co_await checkpoint(std::move(error));
    switch (answer.kind) {
      case CheckpointKind::kRetryNow:
      case CheckpointKind::kResumed:
        co_return AfterFailure::kAgain;
      case CheckpointKind::kStopped:
        finish_cancelled();
        co_return AfterFailure::kEnded;
      case CheckpointKind::kFailed:
        finish(final_finish.of(answer.error));
        co_return AfterFailure::kEnded;
    }
    co_return AfterFailure::kEnded;
  }

  runtime::Task<std::string> load_conversation();
  runtime::Task<void> wait_for_interjections();
  void refresh_from_table();
  // True when the job ended.
  runtime::Task<bool> hand_off(std::string instruction);

  LiteJob job_;
  LiteStanding standing_;
  runtime::CancellationToken halt_;
  bool retried_once_ = false;
  std::uint32_t rounds_ = 0;
  std::uint32_t empty_instructions_ = 0;
};

LiteFinish failed_with(std::string summary) { return LiteFinish{"failed", std::move(summary), std::nullopt}; }

runtime::Task<std::string> LiteRun::load_conversation() {
  const host::OrchestratorHostServices& host = services();
  if (!host.stores) co_return std::string();
  auto load = [&host, folder = job_.project_folder, thread = job_.thread_id] {
    Result<Json> thread_json = load_stored_chat_thread(host.paths, *host.stores, folder, thread);
    return thread_json.ok() ? lite_conversation_text(*thread_json) : std::string();
  };
  co_return co_await host.runtime.run_blocking(std::move(load));
}

runtime::Task<void> LiteRun::wait_for_interjections() {
  for (;;) {
    if (cancel().is_cancelled()) co_return;
    // Listening first: an answer that lands between the look and the wait still wakes the wait.
    const runtime::CancellationToken ticket = orchestrator::table::lite_interject_signal(controller(), job_.job_id)->listen();
    append_interjection_notes(standing_.appended_notes,
                              orchestrator::table::drain_lite_interjection_replies(controller(), job_.job_id));
    if (!orchestrator::table::has_pending_lite_interjection(controller(), job_.job_id)) co_return;
    const runtime::CancellationToken either = cancel().child();
    const runtime::CancelRegistration woken = ticket.on_cancel([either] { either.cancel(); });
    co_await either.cancelled();
  }
}

void LiteRun::refresh_from_table() {
  auto [intent, folder] = orchestrator::table::orchestrator_job_intent_and_folder(controller(), job_.job_id);
  if (!is_blank(intent)) standing_.outcome_intent = std::move(intent);
  std::string briefing = orchestrator::table::orchestrator_job_briefing(controller(), job_.job_id);
  if (!is_blank(briefing)) standing_.briefing = std::move(briefing);
}

runtime::Task<bool> LiteRun::hand_off(std::string instruction) {
  for (;;) {
    LiteLoopState state{job_, standing_, halt_, retried_once_, rounds_};
    HandoffOutcome outcome = co_await run_lite_coding_handoff(state, instruction);
    switch (outcome.kind) {
      case HandoffKind::kStopped:
        co_return true;
      case HandoffKind::kCompleted:
        if (std::optional<LiteFinish> pending = std::exchange(standing_.pending_finish, std::nullopt)) {
          finish(std::move(*pending));
          co_return true;
        }
        co_return false;
      case HandoffKind::kCancelled:
        if (stopped()) {
          abandon();
          co_return true;
        }
        if (orchestrator::table::take_lite_interrupt(controller(), job_.job_id)) {
          retried_once_ = false;
          co_return false;
        }
        finish_cancelled();
        co_return true;
      case HandoffKind::kFailed: {
        const FinalFinish failed;
        const AfterFailure after = co_await after_failure(std::move(outcome.error), failed);
        if (after == AfterFailure::kEnded) co_return true;
        break;
      }
      case HandoffKind::kNotRun: {
        const FinalFinish failed{"failed", kLiteCodingFailedPrefix, std::nullopt};
        const AfterFailure after = co_await after_failure(std::move(outcome.error), failed);
        if (after == AfterFailure::kEnded) co_return true;
        break;
      }
    }
  }
}

runtime::Task<void> LiteRun::run() {
  const host::OrchestratorHostServices& host = services();
  co_await orchestrator::table::capture_job_baselines(host.runtime, controller(), job_.job_id, job_.project_folder);
  set_live_actor("lite_intent");
  const std::string conversation = co_await load_conversation();

  const FinalFinish lite_failed{"failed", kLiteFailedPrefix, std::nullopt};
  for (;;) {
    const LiteCallScope calls = scope();
    Result<records::IntentMint> minted = co_await run_lite_intent_stage(calls, standing_, conversation);
    if (minted.ok()) {
      retried_once_ = false;
      settle_start(std::nullopt);
      break;
    }
    if (co_await after_failure(minted.error(), lite_failed) == AfterFailure::kEnded) co_return;
  }

  for (;;) {
    if (stopped()) co_return abandon();
    halt_ = orchestrator::table::clone_halt_token(*job_.live.live.gate);
    co_await wait_for_interjections();
    if (stopped()) co_return abandon();
    refresh_from_table();
    set_live_actor("lite_proxy");

    LiteProxyDecision decision;
    for (;;) {
      const LiteCallScope calls = scope();
      Result<LiteProxyDecision> decided = co_await run_lite_proxy_turn(calls, standing_);
      if (decided.ok()) {
        decision = std::move(decided).value();
        break;
      }
      if (co_await after_failure(decided.error(), lite_failed) == AfterFailure::kEnded) co_return;
    }

    std::string instruction;
    if (decision.delivered_summary) {
      const std::string delivered = *decision.delivered_summary;
      llm::add_llm_usage(standing_.usage, decision.usage);
      if (standing_.handback_checked) co_return finish(LiteFinish{"done", delivered, std::nullopt});
      const LiteCallScope calls = scope();
      Result<HandbackOutcome> audited = co_await run_lite_handback_audit(calls, standing_, delivered);
      if (!audited.ok()) {
        const FinalFinish handed_back{"done", "", delivered};
        const AfterFailure after = co_await after_failure(audited.error(), handed_back);
        if (after == AfterFailure::kEnded) co_return;
        continue;
      }
      if (LiteFinish* done = std::get_if<LiteFinish>(&*audited)) co_return finish(std::move(*done));
      retried_once_ = false;
      empty_instructions_ = 0;
      if (HandbackKeepWorking* more = std::get_if<HandbackKeepWorking>(&*audited)) {
        standing_.handback_focus = std::move(more->instruction);
        continue;
      }
      HandbackReceiptFix& fix = std::get<HandbackReceiptFix>(*audited);
      standing_.pending_finish = std::move(fix.finish);
      instruction = std::move(fix.instruction);
    } else {
      instruction = trimmed(decision.instruction);
      llm::add_llm_usage(standing_.usage, decision.usage);
      if (instruction.empty()) {
        if (empty_instructions_++ >= 1) co_return finish(failed_with(kLiteEmptyInstruction));
        continue;
      }
      empty_instructions_ = 0;
      retried_once_ = false;
    }
    // The proxy had its say on the last turn; it gets no further turn of the coding agent.
    if (rounds_ >= kMaxLiteRounds) co_return finish(failed_with(lite_rounds_exhausted_summary()));
    standing_.sent_instructions.push_back(instruction);
    if (co_await hand_off(std::move(instruction))) co_return;
  }
}

}  // namespace

std::string lite_rounds_exhausted_summary() {
  return "Roduzazed Lite stopped after " + std::to_string(kMaxLiteRounds) +
         " coding turns without the outcome marked delivered, so it sent no further instruction. "
         "The chat is yours again: read where it got to, then continue it or start a new takeover.";
}

void append_interjection_notes(std::string& notes, const std::vector<std::string>& guidance) {
  if (guidance.empty()) return;
  std::string joined;
  for (const std::string& text : guidance) {
    if (!joined.empty()) joined += "\n\n";
    joined += text;
  }
  if (!is_blank(notes)) {
    notes += "\n\n";
    notes += joined;
  } else {
    notes = std::move(joined);
  }
}

runtime::Task<void> run_orchestrator_lite_job(LiteJob job, LiteStanding standing) {
  LiteRun run(std::move(job), std::move(standing));
  co_await run.run();
}

}  // namespace quorvex::orchestrator::lite
