#pragma once
// One search on DuckDuckGo's HTML search page: the query posted as a form, the result page read
// into its results. Blocking (one fresh HTTP exchange): run it on the blocking pool. Uses no
// shared state, so many may run at once.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "agent/research/web/web_research_items.h"
#include "support/result.h"

namespace quorvex::tools {

inline constexpr std::size_t kDefaultDuckDuckGoResults = 6;
inline constexpr std::chrono::milliseconds kDefaultDuckDuckGoTimeout{20'000};
inline constexpr long kDuckDuckGoRedirects = 5;
inline constexpr std::string_view kDuckDuckGoUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36";
inline constexpr std::string_view kDuckDuckGoSource = "duckduckgo_html";

struct DuckDuckGoLookupRequest {
  std::string host_url;                              // the HTML search host ("https://html.duckduckgo.com"); a setting
  std::string query;                                 // cleaned of markup before it is sent
  std::optional<std::size_t> result_cap;             // none: 6; held within 1..25
  std::optional<std::chrono::milliseconds> timeout;  // the whole exchange; none: 20 s, 0: 1 ms
};

// POSTs q=<cleaned query> to <host>/html/ with a browser's User-Agent, "Accept: text/html", the
// host's root page as Referer and a form Content-Type, following at most five redirects, and reads
// the page's results. Errors: "DuckDuckGo search requires a query." (nothing left after
// cleaning), "DuckDuckGo request failed: <error>", "DuckDuckGo body read failed: <error>",
// "DuckDuckGo HTML search failed (<code> <reason>).".
Result<WebLookup> fetch_duckduckgo_lookup(const DuckDuckGoLookupRequest& request);

}  // namespace quorvex::tools
