#include "agent/tools/web_research/web_research_arm.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/tool_cancel_tokens.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/job_entries/tool_job_entries.h"
#include "agent/research/side_call/research_side_call.h"
#include "agent/research/web/web_lookups.h"
#include "agent/research/web/web_research_gathering.h"
#include "agent/research/web/web_research_summary.h"
#include "agent/research/web/web_research_texts.h"
#include "agent/tools/shared/research_result/research_result.h"
#include "agent/tools/web_research/web_research_input.h"
#include "records/record_json.h"

namespace quorvex::tools {

ToolResult build_web_research_tool_result(const ToolCall& call, const std::vector<std::string>& lookups,
                                          const std::optional<std::string>& content,
                                          const std::optional<std::string>& error) {
  return research_tool_result(call, ResearchResult{"research", lookups, content.value_or(""), error});
}

Json build_web_research_observation(const std::vector<std::string>& lookups, std::vector<ToolJobEntry> jobs) {
  return records::to_json_value(ResearchObservation{.kind = "research.web",
                                                    .queries = lookups,
                                                    .query = lookups.empty() ? std::string() : lookups.front(),
                                                    .jobs = std::move(jobs),
                                                    .progress = research_done_progress(lookups)});
}
namespace {

constexpr std::string_view kNeedsQueries = "research.web requires queries.";

// The research's answer, or the error that ends the call.
runtime::Task<Result<std::string>> research(ToolRound& round, const std::vector<std::string>& lookups,
                                            const WebDomainRules& rules, const ResearchSideCalls& calls) {
  if (calls.cancel.is_cancelled()) co_return Err(std::string(kResearchCancelled));
  auto searching = search_web_lookups(round.host.runtime, round.host.services.duckduckgo_url, lookups);
  Result<std::vector<WebLookup>> searched = co_await std::move(searching);
  if (!searched.ok()) co_return Err(searched.error());
  std::vector<WebLookup> serps = std::move(searched).value();
  apply_web_domain_rules(serps, rules);

  auto reading = read_web_pages(round.host.page_reader.get(), merge_lookup_results(serps));
  std::vector<WebResearchPage> pages = co_await std::move(reading);

  auto summarizing = summarize_web_research(lookups, serps, pages, calls);
  Result<std::string> brief = co_await std::move(summarizing);
  if (brief.ok()) co_return std::move(brief).value();
  co_return build_web_research_input(lookups, pages, serps);
}

}  // namespace

runtime::Task<void> run_web_research(ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  const WebResearchInput input = read_tool_input_or_empty<WebResearchInput>(call.arguments);
  const std::vector<std::string> lookups = web_lookups_of(input);
  if (lookups.empty()) {
    const std::string message(kNeedsQueries);
    push_tool_error_receipt(output, call, build_web_research_tool_result(call, lookups, std::nullopt, message),
                            message);
    co_return;
  }
  const WebDomainRules rules = web_domain_rules_of(input);

  SideCallLedger ledger;
  ResearchSideCalls calls{tool_call_context(round.turn), round.host.provider, round.cancel.child(), &ledger};
  ToolCancelGuard filed = register_tool_cancel_token(round.turn.thread_id, call.id, calls.cancel);

  auto researching = research(round, lookups, rules, calls);
  Result<std::string> answer = co_await std::move(researching);
  if (answer.ok()) {
    const std::string& content = answer.value();
    std::vector<ToolJobEntry> jobs = completed_tool_jobs(call.id, lookups, content);
    const std::string label = tool_progress_label(ToolKind::WebResearch, lookups, jobs.size());
    push_tool_done_receipt(output, call, build_web_research_tool_result(call, lookups, content, std::nullopt), content,
                           build_web_research_observation(lookups, std::move(jobs)), label);
  } else {
    push_tool_error_receipt(output, call, build_web_research_tool_result(call, lookups, std::nullopt, answer.error()),
                            answer.error());
  }
  merge_research_ledger(ledger, output);
}

}  // namespace quorvex::tools
