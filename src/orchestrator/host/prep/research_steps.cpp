#include "orchestrator/host/prep/research_steps.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <exception>
#include <functional>
#include <set>
#include <utility>

#include "agent/core/tool_unit.h"
#include "agent/research/side_call/research_side_call.h"
#include "agent/research/web/web_lookups.h"
#include "agent/research/web/web_research_gathering.h"
#include "agent/research/web/web_research_summary.h"
#include "agent/research/web/web_research_texts.h"
#include "agent/research/workspace/workspace_research.h"
#include "agent/tools/desktop_tool_executor.h"
#include "llm/research_llm_settings.h"
#include "orchestrator/host/host_reach.h"
#include "support/text.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::orchestrator::host::prep {
namespace {


tools::ResearchSideCalls side_calls_of(const tools::AgentToolHost& host, const llm::ResearchLlm& llm,
                                          const runtime::CancellationToken& token, tools::SideCallLedger& ledger) {
  tools::ToolCallContext context{llm.api_key, llm.model, llm.thread_id, llm.endpoint};
  return tools::ResearchSideCalls{std::move(context), host.provider, token.child(), &ledger, {}};
}

// One of the chat's workspace tools over its binding, run on the blocking pool.
std::function<runtime::Task<Result<std::string>>(Json)> workspace_tool_of(
    std::shared_ptr<const OrchestratorHostServices> services, tools::AgentToolHost host, lanes::ChatBinding binding,
    tools::WorkspaceRunRole tool) {
  return [services = std::move(services), host = std::move(host), binding = std::move(binding),
          tool](Json arguments) -> runtime::Task<Result<std::string>> {
    auto job = [host, binding, tool, arguments = std::move(arguments)]() -> Result<std::string> {
      if (!host.index_locks) return Err(std::string(kNoIndexLocks));
      try {
        auto ran = tools::execute_desktop_tool(workspace_tool_services(host), tool, arguments, {}, binding);
        if (!ran.ok()) return Err(ran.error());
        return std::move(ran->text);
      } catch (const std::exception& failure) {
        return Err(std::string(failure.what()));
      }
    };
    return services->runtime.run_blocking(std::move(job));
  };
}

// The chat's workspace search and read over its binding.
tools::WorkspaceToolRunner workspace_tools_of(const std::shared_ptr<const OrchestratorHostServices>& services,
                                              const tools::AgentToolHost& host, const lanes::ChatBinding& binding) {
  return {workspace_tool_of(services, host, binding, tools::WorkspaceRunRole::kContentSearch),
          workspace_tool_of(services, host, binding, tools::WorkspaceRunRole::kPathsRead)};
}

// Trimmed, blanks dropped, and a question that repeats an earlier one but for ASCII case dropped.
std::vector<std::string> distinct_questions(const std::vector<std::string>& questions) {
  std::vector<std::string> kept;
  std::set<std::string> seen;
  for (std::string& question : collect_nonempty_trimmed(questions)) {
    if (seen.insert(ascii_lower(question)).second) kept.push_back(std::move(question));
  }
  return kept;
}

using QuestionAnswer = std::optional<Result<tools::CodebaseResearchOutcome>>;

runtime::Task<QuestionAnswer> answer_question(std::string question, std::string folder_tree,
                                              const tools::ResearchSideCalls& calls,
                                              tools::WorkspaceToolRunner runner) {
  auto researching = tools::run_codebase_research(std::move(question), std::move(folder_tree), calls,
                                                     std::move(runner));
  co_return QuestionAnswer(co_await std::move(researching));
}

}  // namespace

runtime::Task<Result<std::string>> run_orchestrator_web_research(std::shared_ptr<const OrchestratorHostServices> services,
                                                              std::vector<std::string> queries,
                                                              runtime::CancellationToken token,
                                                              std::string thread_id, ProviderSettingsArg settings) {
  if (token.is_cancelled()) co_return Err(std::string(kPrepCancelled));
  auto llm = llm::resolve_research_model(settings, thread_id, "web");
  if (!llm.ok()) co_return Err(llm.error());
  const tools::AgentToolHost host = agent_tool_host(*services);
  tools::SideCallLedger ledger;
  const tools::ResearchSideCalls calls = side_calls_of(host, *llm, token, ledger);

  auto searching = tools::search_web_lookups(services->runtime, host.services.duckduckgo_url, queries);
  Result<std::vector<tools::WebLookup>> searched = co_await std::move(searching);
  if (!searched.ok()) co_return Err(searched.error());
  const std::vector<tools::WebLookup> serps = std::move(searched).value();
  auto reading = tools::read_web_pages(host.page_reader.get(), tools::merge_lookup_results(serps));
  const std::vector<tools::WebResearchPage> pages = co_await std::move(reading);
  auto summarizing = tools::summarize_web_research(queries, serps, pages, calls);
  Result<std::string> brief = co_await std::move(summarizing);
  if (brief.ok()) co_return std::move(brief).value();
  co_return tools::build_web_research_input(queries, pages, serps);
}

runtime::Task<Result<std::string>> run_orchestrator_codebase_research(
    std::shared_ptr<const OrchestratorHostServices> services, std::string thread_id, std::vector<std::string> questions,
    runtime::CancellationToken token, ProviderSettingsArg settings) {
  if (token.is_cancelled()) co_return Err(std::string(kPrepCancelled));
  auto llm = llm::resolve_research_model(settings, thread_id, "codebase");
  if (!llm.ok()) co_return Err(llm.error());
  const std::string thread = trimmed(thread_id);
  if (thread.empty()) co_return Err(std::string(kCodebaseNeedsThread));
  auto binding = workspace::require_chat_binding(services->lanes, thread);
  if (!binding.ok()) co_return Err(binding.error());

  auto minting = host::await_chat_workspace_map(*services, thread, "");
  Result<workspace::WorkspaceMap> map = co_await std::move(minting);
  if (!map.ok()) co_return Err(map.error());
  const std::vector<std::string> asked = distinct_questions(questions);
  if (asked.empty()) co_return Err(std::string(tools::kCodebaseResearchNeedsQuestion));

  const tools::AgentToolHost host = agent_tool_host(*services);
  const tools::WorkspaceToolRunner runner = workspace_tools_of(services, host, *binding);
  if (asked.size() == 1) {
    tools::SideCallLedger ledger;
    const tools::ResearchSideCalls calls = side_calls_of(host, *llm, token, ledger);
    auto researching = tools::run_codebase_research(asked.front(), map->folder_tree, calls, runner);
    Result<tools::CodebaseResearchOutcome> outcome = co_await std::move(researching);
    if (!outcome.ok()) co_return Err(outcome.error());
    co_return std::move(outcome->content);
  }

  // Every question at once, each with a ledger of its own; the answers in question order.
  std::deque<tools::SideCallLedger> ledgers(asked.size());
  std::vector<tools::ResearchSideCalls> calls;
  calls.reserve(asked.size());
  for (tools::SideCallLedger& ledger : ledgers) calls.push_back(side_calls_of(host, *llm, token, ledger));
  auto executor = co_await boost::asio::this_coro::executor;
  using Spawned = decltype(boost::asio::co_spawn(executor, answer_question({}, {}, calls.front(), runner),
                                                 boost::asio::deferred));
  std::vector<Spawned> researches;
  researches.reserve(asked.size());
  for (std::size_t at = 0; at < asked.size(); ++at) {
    researches.push_back(boost::asio::co_spawn(executor, answer_question(asked[at], map->folder_tree, calls[at], runner),
                                               boost::asio::deferred));
  }
  auto batch = boost::asio::experimental::make_parallel_group(std::move(researches));
  auto [order, failures, answers] =
      co_await batch.async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
  (void)order;
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  std::vector<std::string> sections;
  for (std::size_t at = 0; at < asked.size(); ++at) {
    const Result<tools::CodebaseResearchOutcome>& answer = *answers[at];
    const std::string body = answer.ok() ? answer->content : "Workspace research failed: " + answer.error();
    sections.push_back("## " + asked[at] + "\n\n" + body);
  }
  co_return join_texts(sections, kResearchSectionSeparator);
}

}  // namespace quorvex::orchestrator::host::prep
