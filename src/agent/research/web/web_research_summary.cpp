#include "agent/research/web/web_research_summary.h"

#include <utility>

#include "agent/research/web/web_research_texts.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "records/replies/research_replies.h"

namespace quorvex::tools {
namespace {

std::string pretty(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string web_research_summary_system_message() {
  return join_lines(std::vector<std::string_view>{
      "You are Vantor's web research summarizer.",
      "Prefer opened page text as ground truth. Use SERP snippets only when a page failed or was not opened.",
      "Clean up and compress into one short factual brief a coding agent can act on.",
      "Strip nav chrome, cookie banners, and boilerplate — keep APIs, commands, constraints, versions, and "
      "concrete facts.",
      "Do not invent facts. When evidence is thin or off-topic, say so plainly.",
      "Prefer tight markdown sections or bullets; one section per lookup when multiple.",
      "Put the most relevant source URLs in sources (from the provided pages/SERP only).",
  });
}

std::string web_research_summary_user_message(const std::vector<std::string>& lookups,
                                              const std::vector<tools::WebLookup>& serps,
                                              const std::vector<tools::WebResearchPage>& pages) {
  std::string lookup_list = "Lookups:";
  for (std::size_t index = 0; index < lookups.size(); ++index) {
    lookup_list += "\n" + std::to_string(index + 1) + ". " + lookups[index];
  }
  const Json page_cards{{"pages", records::to_json_value(tools::build_web_research_page_items(pages, 0))}};
  const Json serp_cards{{"lookups", records::to_json_value(tools::build_web_research_results_item(serps))}};
  return join_lines(std::vector<std::string>{lookup_list, "", "Opened page text (JSON):", pretty(page_cards), "",
                                             "Original SERP cards (JSON, fallback only):", pretty(serp_cards)});
}

runtime::Task<Result<std::string>> summarize_web_research(const std::vector<std::string>& lookups,
                                                          const std::vector<tools::WebLookup>& serps,
                                                          const std::vector<tools::WebResearchPage>& pages,
                                                          const ResearchSideCalls& calls) {
  ResearchSideCallRequest request{kWebSummaryTitle, kWebSummarySchemaName, kWebSummaryTag,
                                  records::json_schema(describe(records::Tag<records::WebSummaryReply>{})),
                                  web_research_summary_system_message(),
                                  web_research_summary_user_message(lookups, serps, pages)};
  auto summarizing =
      run_research_side_call<records::WebSummaryReply>(calls, std::move(request), records::read_summary_json_reply);
  Result<records::WebSummaryReply> summary = co_await std::move(summarizing);
  if (!summary.ok()) co_return Err(summary.error());
  co_return tools::render_web_research_brief(lookups, summary->brief, summary->sources);
}

}  // namespace quorvex::tools
