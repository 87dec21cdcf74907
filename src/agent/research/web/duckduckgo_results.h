#pragma once
// Reading DuckDuckGo's HTML result page: the results (title, target, snippet, shown address, date) and the
// cleaner that turns a page fragment into plain text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::tools {

struct WebSearchResult {
  std::string title;        // text of the result's main link; never empty
  std::string url;          // the redirect's decoded target, else the link itself; never empty
  std::string snippet;      // empty when the block has none
  std::string display_url;  // the address line shown under the title; empty when absent
  std::string date;         // empty when absent
  bool operator==(const WebSearchResult&) const = default;
};

// The search service's own hosts; results that link back to them are dropped.
inline constexpr std::string_view kDuckDuckGoHosts[] = {"duckduckgo.com", "html.duckduckgo.com",
                                                        "lite.duckduckgo.com"};

// The page's results in page order, at most `limit` of them (0 counts as 1, at most 25). Advertisements,
// blocks without a titled link and links back to the service are skipped.
std::vector<WebSearchResult> parse_duckduckgo_result_page(std::string_view page, std::size_t limit);

// The fragment without tags, with the common named and the numeric character references decoded and its
// white space runs folded to single spaces (ends trimmed). Unknown or broken references stay as written.
std::string html_fragment_to_text(std::string_view fragment);

}  // namespace quorvex::tools
