#include "orchestrator/designer/designer_fight.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "agent/start/driven_turn.h"
#include "agent/turn/prompt/design_stance.h"
#include "orchestrator/designer/design_system_file.h"
#include "orchestrator/designer/designer_finish.h"
#include "orchestrator/designer/designer_texts.h"
#include "orchestrator/table/job_baselines.h"
#include "records/turn_policy.h"
#include "support/text.h"

namespace quorvex::orchestrator::designer {
namespace {

// How one Coder turn ended for the fight.
struct CoderTurnEnd {
  bool completed = false;
  std::optional<std::string> error;  // the turn failed (or could not run)
};

// The Coder's turn: the user's own kind of turn on the chat (its message stored as an ordinary user
// message), in the job's window so the user watches it, stopped by the job's cancel token.
start::TurnLaunch coder_launch(const DesignerJob& job, const std::string& challenge) {
  const host::OrchestratorHostServices& services = *job.services;
  start::DrivenTurn turn;
  turn.job_id = job.job_id;
  turn.thread_id = job.chat_id;
  turn.text = coder_message(challenge);
  turn.llm = llm::roduzazed_llm_overlay(job.settings);
  turn.cancel = job.cancel;
  turn.policy = records::window_turn_policy();
  turn.workspace_root = job.project_folder;
  start::TurnLaunch launch = start::driven_turn_launch(services.windows.dispatch.routing(), std::move(turn));
  return launch;
}

runtime::Task<CoderTurnEnd> run_coder_turn(const DesignerJob& job, const std::string& challenge) {
  const host::OrchestratorHostServices& services = *job.services;
  start::TurnLaunch launch = coder_launch(job, challenge);
  Result<host_turn::TurnOutcome> ran = co_await services.starter.run(services.turn_services, std::move(launch));
  CoderTurnEnd end;
  if (!ran.ok()) {
    end.error = ran.error();
    co_return end;
  }
  switch (ran->status) {
    case host_turn::TurnStatus::Completed:
      end.completed = true;
      co_await orchestrator::table::refresh_job_disk_pulse(services.runtime, host::controller_context_of(services), job.job_id);
      break;
    case host_turn::TurnStatus::Failed:
      end.error = ran->error.value_or("the Coder's turn failed");
      break;
    case host_turn::TurnStatus::Stopped:
      // Stopped by the job's cancel: the next round ends the job as cancelled. Stopped at the chat
      // alone: the Coder did not answer the challenge.
      if (!job.cancel.is_cancelled()) end.error = ran->error.value_or("Stopped by you.");
      break;
  }
  co_return end;
}

std::string concat(std::string_view prefix, std::string_view text) { return std::string(prefix) + std::string(text); }

}  // namespace

std::string grow_design_text(const std::string& design_text, const DesignerVerdict& verdict) {
  std::string grown = design_text;
  if (!is_blank(verdict.stance)) grown = merge_design_stance(grown, verdict.stance);
  if (!is_blank(verdict.summary) && is_blank(grown)) {
    grown = turn::compose_design_system_text("", verdict.summary);
  }
  return grown;
}

runtime::Task<void> run_designer_fight(DesignerJob job) {
  const host::OrchestratorHostServices& services = *job.services;
  orchestrator::table::set_orchestrator_job_live_actor(host::controller_context_of(services), job.job_id,
                                          std::string(kDesignerLiveActor));
  co_await orchestrator::table::capture_job_baselines(services.runtime, *services.controller, job.job_id, job.project_folder);
  // Closures and records handed to an await are named: GCC 12 destroys temporaries of an await twice.
  auto read = [folder = job.project_folder] { return read_design_system_md(folder); };
  std::string design_text = co_await services.runtime.run_blocking(std::move(read));
  std::string last_challenge;
  std::uint32_t rounds = 0;
  bool later_wake = false;

  // A fight that the job's cancel stopped adds no end of its own, whichever step it was in when the
  // cancel came: the cancel settles and reports the job (as cancelled, never as a wake or Coder turn
  // that failed because it was cut short), and only the cancel cancels that token.
  auto end = [&](std::string_view status, std::string summary) {
    if (job.cancel.is_cancelled()) return;
    finish_designer_job(job, DesignerOutcome{std::string(status), std::move(summary), rounds, design_text});
  };

  for (;;) {
    if (job.cancel.is_cancelled()) co_return;
    if (rounds >= kDesignerRoundCeiling) {
      end("blocked", std::string(kRoundCeiling));
      co_return;
    }

    DesignerWakeTurn turn{!later_wake, design_text, last_challenge};
    Result<DesignerVerdict> woke = co_await run_designer_wake(job, std::move(turn));
    if (!woke.ok()) {
      end("failed", concat(kWakeFailedPrefix, woke.error()));
      co_return;
    }
    const DesignerVerdict verdict = std::move(woke).value();
    design_text = grow_design_text(design_text, verdict);
    last_challenge = verdict.challenge;

    if (verdict.signed_off) {
      auto write = [folder = job.project_folder, text = design_text] { return write_design_system_md(folder, text); };
      Status written = co_await services.runtime.run_blocking(std::move(write));
      if (!written.ok()) {
        end("failed", concat(kDesignSystemUnwritten, written.error()));
        co_return;
      }
      end("done", std::string(kSignedOff));
      co_return;
    }
    if (is_blank(last_challenge)) {
      end("blocked", std::string(kNoChallenge));
      co_return;
    }

    CoderTurnEnd coder = co_await run_coder_turn(job, last_challenge);
    if (coder.error) {
      end("failed", concat(kCoderFailedPrefix, *coder.error));
      co_return;
    }
    if (!coder.completed) continue;
    ++rounds;
    later_wake = true;
  }
}

}  // namespace quorvex::orchestrator::designer
