#pragma once
// The web research summary: the side call that compresses what a web research call found (the
// pages it read, the search results of every lookup) into one short brief with its sources, and
// the brief rendered as the research's answer. Its errors never reach the model: the research
// answers with its raw digest instead.

#include <string>
#include <vector>

#include "agent/research/side_call/research_side_call.h"
#include "agent/research/web/web_research_items.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::tools {

inline constexpr std::string_view kWebSummaryTitle = "WEB RESEARCH SUMMARY";
inline constexpr std::string_view kWebSummarySchemaName = "web_research_summary";
inline constexpr std::string_view kWebSummaryTag = "web-research-summary";

// The summarizer's seven lines of instructions.
std::string web_research_summary_system_message();

// "Lookups:" with the numbered lookups, a blank line, "Opened page text (JSON):" and the page
// cards {"pages": [...]}, a blank line, "Original SERP cards (JSON, fallback only):" and the
// search cards {"lookups": [...]}; the cards written with two-space indentation.
std::string web_research_summary_user_message(const std::vector<std::string>& lookups,
                                              const std::vector<tools::WebLookup>& serps,
                                              const std::vector<tools::WebResearchPage>& pages);

// The rendered brief, or the side call's error ("no model", "stopped", a provider or reading error).
runtime::Task<Result<std::string>> summarize_web_research(const std::vector<std::string>& lookups,
                                                          const std::vector<tools::WebLookup>& serps,
                                                          const std::vector<tools::WebResearchPage>& pages,
                                                          const ResearchSideCalls& calls);

}  // namespace quorvex::tools
