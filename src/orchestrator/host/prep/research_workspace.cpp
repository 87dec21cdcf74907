// The workspace research the job asks the host for: the chat's preparation research (paths to read,
// strings to search for), the web research and the codebase research side by side, joined into one
// text, and the CURRENT VERSIONS entries of every path the research nominated.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <utility>

#include "agent/core/deposit_block_json.h"
#include "agent/current_versions/current_versions_reading.h"
#include "agent/tools/desktop_tool_executor.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/host/host_reach.h"
#include "orchestrator/host/prep/prep_activity_notice.h"
#include "orchestrator/host/prep/repo_search.h"
#include "records/record_json.h"
#include "orchestrator/host/prep/research_steps.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {
namespace {

constexpr std::string_view kWebHeader = "━━━ WEB RESEARCH ━━━\n";
constexpr std::string_view kCodebaseHeader = "━━━ CODEBASE RESEARCH ━━━\n";

struct ResearchInputs {
  std::string job_id;
  std::string thread_id;
  std::vector<std::string> paths_to_read;
  std::vector<std::string> search_strings;
  std::vector<std::string> web_queries;
  std::vector<std::string> codebase_questions;
  ProviderSettingsArg settings;
  runtime::CancellationToken token;
};

// The research step's notice in the phase; the paths read and the strings sought when given.
Json research_notice(const ResearchInputs& inputs, std::string_view phase,
                     std::optional<std::vector<std::string>> paths_to_read = std::nullopt,
                     std::optional<std::vector<std::string>> search_strings = std::nullopt) {
  return records::to_json_value(PrepActivityNotice{inputs.job_id, inputs.thread_id, "research", std::string(phase),
                                                   std::nullopt, std::move(paths_to_read), std::move(search_strings)});
}

using PrepBranch = std::optional<Result<prep::PrepResearchResult>>;
using TextBranch = std::optional<Result<std::string>>;

runtime::Task<PrepBranch> prep_branch(std::shared_ptr<const OrchestratorHostServices> services,
                                      const ResearchInputs& inputs) {
  if (inputs.paths_to_read.empty() && inputs.search_strings.empty()) {
    co_return PrepBranch(prep::PrepResearchResult{});
  }
  host::notify_window(*services, "prep_activity",
                      research_notice(inputs, "running", inputs.paths_to_read, inputs.search_strings));
  auto job = [services, &inputs]() -> Result<prep::PrepResearchResult> {
    try {
      return prep::run_prep_research_for_thread(*services, inputs.thread_id, inputs.paths_to_read,
                                                inputs.search_strings);
    } catch (const std::exception& failure) {
      return Err(std::string(failure.what()));
    }
  };
  Result<prep::PrepResearchResult> researched = co_await services->runtime.run_blocking(std::move(job));
  if (researched.ok()) {
    host::notify_window(*services, "prep_activity",
                        research_notice(inputs, "done", researched->paths_to_seal, inputs.search_strings));
  } else {
    host::notify_window(*services, "prep_activity", research_notice(inputs, "error"));
  }
  co_return PrepBranch(std::move(researched));
}

runtime::Task<TextBranch> web_branch(std::shared_ptr<const OrchestratorHostServices> services,
                                     const ResearchInputs& inputs) {
  if (collect_nonempty_trimmed(inputs.web_queries).empty()) co_return TextBranch(std::string());
  auto researching = prep::run_orchestrator_web_research(services, inputs.web_queries, inputs.token, inputs.thread_id,
                                                      inputs.settings);
  co_return TextBranch(co_await std::move(researching));
}

runtime::Task<TextBranch> codebase_branch(std::shared_ptr<const OrchestratorHostServices> services,
                                          const ResearchInputs& inputs) {
  if (collect_nonempty_trimmed(inputs.codebase_questions).empty()) co_return TextBranch(std::string());
  auto researching = prep::run_orchestrator_codebase_research(services, inputs.thread_id, inputs.codebase_questions,
                                                           inputs.token, inputs.settings);
  co_return TextBranch(co_await std::move(researching));
}

void add_section(std::vector<std::string>& sections, std::string_view header, const Result<std::string>& research) {
  if (!research.ok()) {
    sections.push_back(std::string(header) + research.error());
  } else if (!is_blank(*research)) {
    sections.push_back(std::string(header) + trimmed(*research));
  }
}

runtime::Task<Result<WorkspaceResearch>> run_research_workspace(std::shared_ptr<const OrchestratorHostServices> services,
                                                                ResearchInputs inputs) {
  auto executor = co_await boost::asio::this_coro::executor;
  auto branches = boost::asio::experimental::make_parallel_group(
      boost::asio::co_spawn(executor, prep_branch(services, inputs), boost::asio::deferred),
      boost::asio::co_spawn(executor, web_branch(services, inputs), boost::asio::deferred),
      boost::asio::co_spawn(executor, codebase_branch(services, inputs), boost::asio::deferred));
  auto [order, prep_failure, prep_result, web_failure, web_result, codebase_failure, codebase_result] =
      co_await branches.async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
  (void)order;
  for (const std::exception_ptr& failure : {prep_failure, web_failure, codebase_failure}) {
    if (failure) std::rethrow_exception(failure);
  }
  if (!prep_result->ok()) co_return Err(prep_result->error());
  const prep::PrepResearchResult& prepared = prep_result->value();

  std::vector<std::string> sections;
  if (!is_blank(prepared.text)) sections.push_back(trimmed(prepared.text));
  add_section(sections, kWebHeader, *web_result);
  add_section(sections, kCodebaseHeader, *codebase_result);

  WorkspaceResearch research;
  research.text = sections.empty() ? std::string(prep::kPrepComplete)
                                   : join_texts(sections, prep::kResearchSectionSeparator);
  // A path that leads out of the workspace is dropped here, as the research drops it, so that it cannot
  // fail the inspection of all the others.
  std::vector<std::string> nominated = prep::normalize_paths_to_read(inputs.paths_to_read);
  nominated.insert(nominated.end(), prepared.path_hits.begin(), prepared.path_hits.end());
  nominated.insert(nominated.end(), prepared.paths_to_seal.begin(), prepared.paths_to_seal.end());
  if (!nominated.empty()) {
    auto job = [services, thread = trimmed(inputs.thread_id), nominated = std::move(nominated)]() -> std::vector<Json> {
      try {
        const tools::AgentToolHost host = host::agent_tool_host(*services);
        if (!host.index_locks) return {};
        auto sealed = tools::seal_inspected_bodies(tools::workspace_paths_read(host::workspace_tool_services(host)), services->lanes, thread,
                                                   nominated, std::nullopt);
        if (!sealed.ok()) return {};
        return tools::write_sealed_blocks(sealed->blocks);
      } catch (const std::exception&) {
        return {};
      }
    };
    research.current_versions = co_await services->runtime.run_blocking(std::move(job));
  }
  co_return research;
}

}  // namespace

runtime::Task<Result<WorkspaceResearch>> HostBackend::research_workspace(
    std::string job_id, std::string thread_id, std::vector<std::string> paths_to_read,
    std::vector<std::string> search_strings, std::vector<std::string> web_queries,
    std::vector<std::string> codebase_questions, ProviderSettingsArg settings,
    runtime::CancellationToken token) const {
  ResearchInputs inputs{std::move(job_id),           std::move(thread_id),   std::move(paths_to_read),
                        std::move(search_strings),   std::move(web_queries), std::move(codebase_questions),
                        std::move(settings),         std::move(token)};
  return run_research_workspace(services_, std::move(inputs));
}

}  // namespace quorvex::orchestrator::host
