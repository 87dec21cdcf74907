// The driver's workspace tools as the host runs them in the chat's workspace: the repository search,
// the inspection of files into CURRENT VERSIONS, the codebase research and the hand-off of files to
// the coding agent. Only the research consults the job's token.

#include <exception>
#include <utility>

#include "agent/core/deposit_block_json.h"
#include "agent/current_versions/current_versions_reading.h"
#include "agent/tools/desktop_tool_executor.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/host/prep/coding_handoff.h"
#include "orchestrator/host/prep/repo_search.h"
#include "orchestrator/host/prep/research_steps.h"
#include "records/json_text_lists.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {
namespace {

constexpr std::string_view kNoSearchStrings = "No valid search strings.";
constexpr std::string_view kNoSealableBodies = "Inspection produced no sealable bodies.";

// The value under the first of the two keys that is present, whatever it is.
const Json* first_present_member(const Json& arguments, std::string_view first, std::string_view second) {
  if (!arguments.is_object()) return nullptr;
  if (const Json* value = find_member(arguments, first)) return value;
  return find_member(arguments, second);
}

std::vector<std::string> trimmed_strings_of(const Json* value) {
  if (!value || !value->is_array()) return {};
  return records::collect_trimmed_json_strings(*value);
}

// The questions of a research call: its question, its codebase understanding queries, its queries and its
// query, each text trimmed, blank ones and values that are no text dropped; the research drops the repeats.
std::vector<std::string> research_questions_of(const Json& arguments) {
  std::vector<std::string> questions;
  if (!arguments.is_object()) return questions;
  const auto text = [&](std::string_view key) {
    const Json* value = find_member(arguments, key);
    if (!value || !value->is_string()) return;
    if (std::string question = trimmed(value->get_ref<const std::string&>()); !question.empty()) {
      questions.push_back(std::move(question));
    }
  };
  const auto texts = [&](std::string_view key) {
    for (std::string& question : trimmed_strings_of(find_member(arguments, key))) questions.push_back(std::move(question));
  };
  text("question");
  texts("codebase_understanding_queries");
  texts("queries");
  text("query");
  return questions;
}

template <class F>
runtime::Task<Result<WorkspaceToolOutcome>> tool_on_blocking_pool(const OrchestratorHostServices& services, F work) {
  auto job = [work = std::move(work)]() -> Result<WorkspaceToolOutcome> {
    try {
      return work();
    } catch (const std::exception& failure) {
      return Err(std::string(failure.what()));
    }
  };
  co_return co_await services.runtime.run_blocking(std::move(job));
}

runtime::Task<Result<WorkspaceToolOutcome>> run_workspace_tool_body(std::shared_ptr<const OrchestratorHostServices> services,
                                                     std::string thread_id, std::string tool_name, Json arguments,
                                                     ProviderSettingsArg settings, runtime::CancellationToken token) {
  const std::string name = trimmed(tool_name);
  std::optional<Json> coverage;
  if (const Json* value = first_present_member(arguments, "hostPathCoverage", "host_path_coverage")) coverage = *value;
  const std::vector<std::string> paths = trimmed_strings_of(first_present_member(arguments, "paths", "Paths"));

  if (name == "search_repo") {
    const std::vector<std::string> strings = trimmed_strings_of(first_present_member(arguments, "queries", "Queries"));
    auto work = [services, thread_id, strings]() -> Result<WorkspaceToolOutcome> {
      auto searched = prep::gather_prep_research(*services, thread_id, strings);
      if (!searched.ok()) return Err(searched.error());
      WorkspaceToolOutcome outcome;
      outcome.result = is_blank(searched->text) ? std::string(kNoSearchStrings) : std::move(searched->text);
      return outcome;
    };
    auto working = tool_on_blocking_pool(*services, std::move(work));
    co_return co_await std::move(working);
  }
  if (name == "inspect_file") {
    auto work = [services, thread_id, paths, coverage]() -> Result<WorkspaceToolOutcome> {
      const tools::AgentToolHost host = host::agent_tool_host(*services);
      if (!host.index_locks) return Err(std::string(host::kNoIndexLocks));
      auto sealed = tools::seal_inspected_bodies(tools::workspace_paths_read(host::workspace_tool_services(host)), services->lanes,
                                                 trimmed(thread_id), paths, coverage);
      if (!sealed.ok()) return Err(sealed.error());
      WorkspaceToolOutcome outcome;
      outcome.result = is_blank(sealed->text) ? std::string(kNoSealableBodies) : std::move(sealed->text);
      outcome.current_versions = tools::write_sealed_blocks(sealed->blocks);
      return outcome;
    };
    auto working = tool_on_blocking_pool(*services, std::move(work));
    co_return co_await std::move(working);
  }
  if (name == "research_codebase" || name == "research.codebase") {
    auto researching = prep::run_orchestrator_codebase_research(
        services, thread_id, research_questions_of(arguments), std::move(token), std::move(settings));
    Result<std::string> answer = co_await std::move(researching);
    if (!answer.ok()) co_return Err(answer.error());
    WorkspaceToolOutcome outcome;
    outcome.result = std::move(answer).value();
    co_return outcome;
  }
  if (name == "files_to_pass_coding_agent_this_turn") {
    const prep::HandoffPaths handoff = prep::read_handoff_paths(arguments);
    auto work = [services, thread_id, handoff, coverage]() -> Result<WorkspaceToolOutcome> {
      auto carried = prep::carry_current_versions_handoff(*services, thread_id, handoff.existing,
                                                          handoff.new_files, coverage);
      if (!carried.ok()) return Err(carried.error());
      WorkspaceToolOutcome outcome;
      outcome.result = std::move(carried->report);
      outcome.current_versions = std::move(carried->inspections);
      outcome.paths = std::move(carried->carried_paths);
      outcome.reset = carried->nothing_carried;
      return outcome;
    };
    auto working = tool_on_blocking_pool(*services, std::move(work));
    co_return co_await std::move(working);
  }
  co_return Err("Unknown Roduzazed workspace tool: " + (name.empty() ? std::string("(empty)") : name));
}

}  // namespace

runtime::Task<Result<WorkspaceToolOutcome>> HostBackend::run_workspace_tool(std::string job_id, std::string thread_id,
                                                                            std::string tool_name, Json arguments,
                                                                            std::string tool_call_id,
                                                                            ProviderSettingsArg settings,
                                                                            runtime::CancellationToken token) const {
  (void)job_id;
  (void)tool_call_id;
  return run_workspace_tool_body(services_, std::move(thread_id), std::move(tool_name), std::move(arguments), std::move(settings),
                  std::move(token));
}

}  // namespace quorvex::orchestrator::host
