#pragma once
// What a web research call gathers before its summary: the DuckDuckGo searches of its lookups,
// all at once, and the text of the chosen result pages, one page after the other.

#include <string>
#include <vector>

#include "agent/core/page_text_reader.h"
#include "agent/research/web/web_lookups.h"
#include "agent/research/web/web_research_items.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::tools {

inline constexpr std::chrono::milliseconds kPageSettle{400};
inline constexpr std::size_t kPageTextLimit = 12'000;

// Searches every lookup that is not blank once cleaned of markup (6 results, 20 s each), all at
// the same time on the blocking pool, and gives the results in lookup order. Fails with
// "DuckDuckGo batch requires queries." when no lookup is left, and with the error of the first
// failed lookup (in lookup order) when any fails.
runtime::Task<Result<std::vector<tools::WebLookup>>> search_web_lookups(runtime::Runtime& runtime,
                                                                        std::string duckduckgo_url,
                                                                        std::vector<std::string> lookups);

// A read page as the research records it: on success the reader's URL (the requested one when it
// gives none), title and text; on failure the requested URL and the reader's error (its summary
// when it gives none).
tools::WebResearchPage web_page_read(const std::string& requested_url, tools::PageTextOutcome outcome);

// Reads the targets' pages one after the other (blank addresses skipped), every failure recorded.
// A missing reader fails every read.
runtime::Task<std::vector<tools::WebResearchPage>> read_web_pages(const tools::PageTextReader* reader,
                                                                  std::vector<tools::WebPageTarget> targets);

}  // namespace quorvex::tools
