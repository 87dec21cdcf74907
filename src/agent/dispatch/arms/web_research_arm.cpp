#include "agent/dispatch/arms/web_research_arm.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/tools/research_side_call/research_side_call.h"
#include "agent/tools/web_research/web_research_gathering.h"
#include "agent/tools/web_research/web_research_summary.h"
#include "agent/core/round/tool_cancel_tokens.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/job_entries/tool_job_entries.h"
#include "agent/tools/web_research/web_lookups.h"
#include "agent/tools/web_research/web_research_texts.h"

namespace quorvex::dispatch {
namespace {

constexpr std::string_view kNeedsQueries = "research.web requires queries.";

// The research's answer, or the error that ends the call.
runtime::Task<Result<std::string>> research(tools::ToolRound& round, const std::vector<std::string>& lookups,
                                            const tools::WebDomainRules& rules, const tools::ResearchSideCalls& calls) {
  if (calls.cancel.is_cancelled()) co_return Err(std::string(tools::kResearchCancelled));
  auto searching = tools::search_web_lookups(round.host.runtime, round.host.services.duckduckgo_url, lookups);
  Result<std::vector<tools::WebLookup>> searched = co_await std::move(searching);
  if (!searched.ok()) co_return Err(searched.error());
  std::vector<tools::WebLookup> serps = std::move(searched).value();
  tools::apply_web_domain_rules(serps, rules);

  auto reading = tools::read_web_pages(round.host.page_reader.get(), tools::merge_lookup_results(serps));
  std::vector<tools::WebResearchPage> pages = co_await std::move(reading);

  auto summarizing = tools::summarize_web_research(lookups, serps, pages, calls);
  Result<std::string> brief = co_await std::move(summarizing);
  if (brief.ok()) co_return std::move(brief).value();
  co_return tools::build_web_research_input(lookups, pages, serps);
}

}  // namespace

runtime::Task<void> run_web_research(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  const std::vector<std::string> lookups = tools::parse_web_lookups(call.arguments);
  if (lookups.empty()) {
    const std::string message(kNeedsQueries);
    tools::push_tool_error_receipt(
        output, call, tools::build_web_research_tool_result(call, lookups, std::nullopt, message), message);
    co_return;
  }
  const tools::WebDomainRules rules = tools::parse_web_domain_rules(call.arguments);

  tools::SideCallLedger ledger;
  tools::ResearchSideCalls calls{tools::tool_call_context(round.turn), round.host.provider, round.cancel.child(),
                                 &ledger};
  tools::ToolCancelGuard filed = tools::register_tool_cancel_token(round.turn.thread_id, call.id, calls.cancel);

  auto researching = research(round, lookups, rules, calls);
  Result<std::string> answer = co_await std::move(researching);
  if (answer.ok()) {
    const std::string& content = answer.value();
    std::vector<Json> jobs = tools::completed_tool_event(call.id, lookups, content);
    const std::string label = tools::tool_progress_label(tools::ToolKind::Research, lookups, jobs.size());
    tools::push_tool_done_receipt(output, call,
                                  tools::build_web_research_tool_result(call, lookups, content, std::nullopt), content,
                                  tools::build_web_research_observation(lookups, std::move(jobs)), label);
  } else {
    tools::push_tool_error_receipt(output, call,
                                   tools::build_web_research_tool_result(call, lookups, std::nullopt, answer.error()),
                                   answer.error());
  }
  tools::merge_research_ledger(ledger, output);
}

}  // namespace quorvex::dispatch
