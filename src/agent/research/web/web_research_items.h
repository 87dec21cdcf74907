#pragma once
// The entries of a web research run: the lookups and pages the summary side call reads (its
// `lookups` and `pages`).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "agent/research/web/duckduckgo_results.h"
#include "records/description.h"

namespace quorvex::tools {

// One web search and what it found.
struct WebLookup {
  std::string query;
  std::vector<WebSearchResult> results;
};

// One page the run fetched.
struct WebResearchPage {
  std::string url;
  std::string title;
  std::string text;
  std::optional<std::string> error;
  bool ok = false;
};

// One search result the summary side call reads.
struct WebResultCard {
  std::size_t index = 0;  // from 1 in each lookup
  std::string title;
  std::string url;
  std::string display_url;
  std::string date;
  std::string snippet;
};
const records::RecordDescription<WebResultCard>& describe(records::Tag<WebResultCard>);

// One lookup the summary side call reads.
struct WebLookupCard {
  std::string query;
  std::vector<WebResultCard> results;
};
const records::RecordDescription<WebLookupCard>& describe(records::Tag<WebLookupCard>);

// Per lookup {"query", "results": [{"index" (from 1 in each lookup), "title", "url", "displayUrl",
// "date", "snippet"}]}.
std::vector<WebLookupCard> build_web_research_results_item(const std::vector<WebLookup>& lookups);

// The entry of one page the summary side call reads; every member is written, none as null.
struct WebResearchPageCard {
  std::size_t index = 0;
  bool ok = false;
  std::optional<std::string> query;  // never given: pages are not told apart by lookup
  std::string title;
  std::string url;
  std::optional<std::string> error;
  std::optional<std::string> text;
};
const records::RecordDescription<WebResearchPageCard>& describe(records::Tag<WebResearchPageCard>);

// Per page {"index" (already_listed + position from 1), "ok", "query": null, "title", "url", "error"
// (or null), "text" (null unless ok)}.
std::vector<WebResearchPageCard> build_web_research_page_items(const std::vector<WebResearchPage>& pages, std::size_t already_listed);

}  // namespace quorvex::tools
