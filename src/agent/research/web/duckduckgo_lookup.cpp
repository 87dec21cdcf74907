#include "agent/research/web/duckduckgo_lookup.h"

#include <algorithm>
#include <utility>

#include "agent/research/web/duckduckgo_results.h"
#include "agent/research/web/url_percent_encoding.h"
#include "http/http_client.h"
#include "http/http_status.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// A result page is tens of kilobytes; anything near this is not one.
constexpr std::size_t kMaxResultPageBytes = std::size_t{4} << 20;

// The host address without a closing "/".
std::string host_root(std::string_view host_url) {
  std::string_view root = trim_white_space(host_url);
  while (root.ends_with('/')) root.remove_suffix(1);
  return std::string(root);
}

}  // namespace

Result<WebLookup> fetch_duckduckgo_lookup(const DuckDuckGoLookupRequest& request) {
  std::string query = html_fragment_to_text(request.query);
  if (query.empty()) return Err("DuckDuckGo search requires a query.");
  const std::size_t cap = std::clamp<std::size_t>(request.result_cap.value_or(kDefaultDuckDuckGoResults), 1, 25);
  const std::chrono::milliseconds timeout =
      std::max(request.timeout.value_or(kDefaultDuckDuckGoTimeout), std::chrono::milliseconds(1));

  const std::string root = host_root(request.host_url);
  http::HttpRequest post;
  post.method = "POST";
  post.url = root + "/html/";
  post.headers = {{"User-Agent", std::string(kDuckDuckGoUserAgent)},
                  {"Accept", "text/html"},
                  {"Referer", root + "/"},
                  {"Content-Type", "application/x-www-form-urlencoded"}};
  post.body = "q=" + percent_encode(query);
  post.timeout = timeout;
  post.max_redirects = kDuckDuckGoRedirects;
  post.max_body_bytes = kMaxResultPageBytes;

  http::HttpOutcome outcome = http::HttpClient().perform(post);
  if (!outcome.ok()) {
    const http::HttpFailure& failure = *outcome.failure;
    const bool body = failure.kind == http::HttpFailureKind::body || failure.kind == http::HttpFailureKind::too_large;
    return Err((body ? "DuckDuckGo body read failed: " : "DuckDuckGo request failed: ") + failure.text);
  }
  const int status = outcome.response.status;
  if (status < 200 || status > 299) {
    return Err("DuckDuckGo HTML search failed (" + std::to_string(status) + " " +
               std::string(http::http_reason_phrase(status)) + ").");
  }
  const std::string page = to_valid_utf8(outcome.response.body);
  return WebLookup{std::move(query), parse_duckduckgo_result_page(page, cap)};
}

}  // namespace quorvex::tools
