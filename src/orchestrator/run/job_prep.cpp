#include "orchestrator/run/job_prep.h"

#include <chrono>
#include <utility>

#include "orchestrator/driver/framework_scaffold.h"
#include "orchestrator/driver/research_plan.h"
#include "orchestrator/run/run_clock.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {
namespace {

using Clock = RunClock;


std::optional<std::string> salience_of(const PrepReceipt& receipt) {
  if (is_blank(receipt.salience_query)) return std::nullopt;
  return receipt.salience_query;
}

runtime::Task<void> mint_world_state(const JobPrepCall& call, const std::string& thread) {
  Result<std::string> map =
      co_await call.job.host.begin_prep(call.job.job_id, thread, salience_of(call.receipt), call.job.tokens.halt);
  if (map.ok() && !is_blank(map.value())) call.receipt.current_world_state = std::move(map).value();
}

orchestrator::table::WakeRecord prep_wake(const JobPrepCall& call, const char* actor, const std::string& thread,
                                const std::string& message) {
  orchestrator::table::WakeRecord wake = orchestrator::table::new_orchestrator_wake(call.job.job_id, actor, "");
  wake.messages.push_back(Json{{"role", "user"}, {"content", message}});
  wake.coding_thread_id = thread;
  return wake;
}

void file_prep_wake(const JobPrepCall& call, orchestrator::table::WakeRecord wake) {
  if (call.job.record_wake) call.job.record_wake(std::move(wake));
}

// Nothing when the preparation goes on, else the text it ends with.
runtime::Task<std::optional<std::string>> scaffold(const JobPrepCall& call, const std::string& thread) {
  if (call.receipt.modifying_existing) co_return std::nullopt;
  const std::optional<ScaffoldChoice> choice = select_scaffold_framework(call.groundwork);
  if (!choice) co_return std::nullopt;
  Result<std::string> command = framework_scaffold_command(choice->framework, choice->root_path);
  if (!command.ok()) co_return std::nullopt;

  const Clock::time_point start = Clock::now();
  orchestrator::table::WakeRecord wake =
      prep_wake(call, kPrepFoundationActor, thread, "Architecture framework scaffold: " + command.value());
  std::optional<std::string> last_error;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (call.job.tokens.halt.is_cancelled()) {
      wake.result = "cancelled";
      wake.error = "cancelled";
      wake.elapsed_ms = whole_ms_since(start);
      file_prep_wake(call, std::move(wake));
      co_return std::string("cancelled");
    }
    Result<host::PrepActivityOutcome> done =
        co_await call.job.host.prep_activity(call.job.job_id, thread, choice->framework, choice->root_path,
                                             command.value(), call.job.provider, call.job.tokens.halt);
    if (!done.ok()) {
      if (done.error() == "cancelled" || call.job.tokens.halt.is_cancelled()) {
        wake.result = "cancelled";
        wake.error = done.error();
        wake.elapsed_ms = whole_ms_since(start);
        file_prep_wake(call, std::move(wake));
        co_return done.error();
      }
      last_error = done.error();
      continue;
    }
    if (!done->has_source_files) {
      last_error = kScaffoldWithoutSources;
      continue;
    }
    wake.result = "ok";
    wake.result_summary = attempt == 1 ? done->result : "ok on retry: " + done->result;
    wake.elapsed_ms = whole_ms_since(start);
    file_prep_wake(call, std::move(wake));
    call.receipt.framework_install =
        FrameworkInstallReceipt{choice->framework, choice->root_path, command.value(), done->result, true};
    if (!is_blank(done->workspace_map)) call.receipt.current_world_state = done->workspace_map;
    call.receipt.workspace_had_source_files = true;
    if (salience_of(call.receipt)) co_await mint_world_state(call, thread);
    co_return std::nullopt;
  }
  const std::string error = last_error.value_or("Framework scaffold failed.");
  wake.result = "failed";
  wake.error = error;
  wake.result_summary = "Scaffold did not land; continuing. " + error;
  wake.elapsed_ms = whole_ms_since(start);
  file_prep_wake(call, std::move(wake));
  co_return std::nullopt;
}

void settle_research_plan(const JobPrepCall& call) {
  ResearchPlan plan = prepare_research_plan(call.groundwork, call.receipt.workspace_had_source_files);
  call.receipt.building_new_in_empty_repo = plan.building_new_in_empty_repo;
  call.receipt.building_new_in_existing_repo = plan.building_new_in_existing_repo;
  call.receipt.modifying_existing = plan.modifying_existing;
  call.receipt.paths_to_read = std::move(plan.paths_to_read);
  call.receipt.search_repo_for_strings = std::move(plan.search_repo_for_strings);
  call.receipt.web_queries = research_web_queries(call.groundwork);
}

}  // namespace

PrepReceipt start_prep_receipt(const records::stored::WorldRecon& groundwork, const std::string& workspace_map,
                               bool has_source_files) {
  PrepReceipt receipt;
  receipt.current_world_state = workspace_map;
  receipt.workspace_had_source_files = has_source_files;
  ResearchPlan plan = prepare_research_plan(groundwork, has_source_files);
  receipt.building_new_in_empty_repo = plan.building_new_in_empty_repo;
  receipt.building_new_in_existing_repo = plan.building_new_in_existing_repo;
  receipt.modifying_existing = plan.modifying_existing;
  receipt.paths_to_read = std::move(plan.paths_to_read);
  receipt.search_repo_for_strings = std::move(plan.search_repo_for_strings);
  receipt.web_queries = research_web_queries(groundwork);
  return receipt;
}

runtime::Task<Status> orchestrator_prep(JobPrepCall call) {
  if (!call.session.coding_thread_id) co_return Err("Roduzazed prep missing coding thread id.");
  const std::string thread = *call.session.coding_thread_id;

  co_await mint_world_state(call, thread);

  if (std::optional<std::string> stopped = co_await scaffold(call, thread)) co_return Err(*stopped);

  if (call.job.tokens.halt.is_cancelled()) co_return Err("cancelled");
  settle_research_plan(call);
  const PrepReceipt& receipt = call.receipt;
  if (call.skip_research ||
      (receipt.paths_to_read.empty() && receipt.search_repo_for_strings.empty() && receipt.web_queries.empty())) {
    co_return Status{};
  }

  const Clock::time_point start = Clock::now();
  const std::string instruction =
      render_prep_research_note(receipt.paths_to_read, receipt.search_repo_for_strings, receipt.web_queries);
  orchestrator::table::WakeRecord wake = prep_wake(call, kPrepResearchActor, thread, instruction);
  Result<host::WorkspaceResearch> research = co_await call.job.host.research_workspace(
      call.job.job_id, thread, receipt.paths_to_read, receipt.search_repo_for_strings, receipt.web_queries, {},
      call.job.provider, call.job.tokens.halt);
  wake.elapsed_ms = whole_ms_since(start);
  if (research.ok()) {
    refresh_session_current_versions(call.session, research->current_versions, std::nullopt, false);
    wake.result = "ok";
    wake.result_summary = research->text;
    file_prep_wake(call, std::move(wake));
    call.receipt.research = PrepStepReceipt{instruction, research->text, true};
    co_return Status{};
  }
  if (research.error() == "cancelled" || call.job.tokens.halt.is_cancelled()) {
    wake.result = "cancelled";
    wake.error = research.error();
    file_prep_wake(call, std::move(wake));
    co_return Err(research.error());
  }
  wake.result = "failed";
  wake.error = research.error();
  wake.result_summary = "Prep research did not land; continuing. " + research.error();
  file_prep_wake(call, std::move(wake));
  co_return Status{};
}

}  // namespace quorvex::orchestrator::run
