#include "agent/research/web/http_page_text_reader.h"

#include <algorithm>
#include <utility>

#include "agent/research/web/page_html_text.h"
#include "http/http_client.h"
#include "http/http_status.h"
#include "http/url_parts.h"
#include "support/text.h"
#include "support/text_clip.h"

namespace quorvex::tools {
namespace {

// The address to fetch, or none when it is not an http(s) address with a host.
std::optional<std::string> fetch_address(std::string_view url) {
  std::string address = trimmed(url);
  if (address.find("://") == std::string::npos) address = "https://" + address;
  const std::optional<http::UrlParts> parts = http::split_url(address);
  if (!parts || parts->host.empty() || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
  return address;
}

bool is_html(std::string_view media_type) { return media_type == "text/html" || media_type == "application/xhtml+xml"; }

// The media type of a Content-Type value, lower-cased and without parameters.
std::string media_type_of(const std::string* content_type) {
  if (content_type == nullptr) return {};
  std::string_view value = *content_type;
  return ascii_lower(trim_white_space(value.substr(0, value.find(';'))));
}

}  // namespace

PageTextOutcome fetch_page_text(const std::string& url, std::size_t limit) {
  const std::optional<std::string> address = fetch_address(url);
  if (!address) return page_text_failure("Only http and https pages can be read: " + trimmed(url));

  http::HttpRequest get;
  get.url = *address;
  get.headers = {{"Accept", "text/html,application/xhtml+xml,text/plain;q=0.9,*/*;q=0.5"}};
  get.timeout = kPageFetchTimeout;
  get.max_redirects = kPageFetchRedirects;
  get.max_body_bytes = kMaxPageFetchBytes;
  http::HttpOutcome outcome = http::HttpClient().perform(get);
  // A page larger than the bound is read as far as it arrived.
  if (!outcome.ok() && outcome.failure->kind != http::HttpFailureKind::too_large) {
    return page_text_failure(outcome.failure->text);
  }
  const http::HttpResponse& response = outcome.response;
  if (response.status < 200 || response.status > 299) {
    return page_text_failure("Page answered HTTP " + std::to_string(response.status) + " " +
                             std::string(http::http_reason_phrase(response.status)) + ".");
  }
  const std::string media_type = media_type_of(response.header("Content-Type"));
  const bool html = media_type.empty() || is_html(media_type);
  if (!html && media_type != "text/plain") return page_text_failure("Page is not text: " + media_type);

  const std::string body = to_valid_utf8(response.body);
  std::string title = html ? page_html_title(body) : std::string();
  std::string text = html ? page_html_text(body) : trimmed(body);
  const std::size_t chars = std::clamp(limit, kMinPageTextChars, kMaxPageTextChars);
  text = trimmed(first_chars(text, chars));
  return page_text_read(*address, std::move(title), std::move(text));
}

runtime::Task<PageTextOutcome> HttpPageTextReader::read_page_text(std::string url, std::chrono::milliseconds,
                                                                  std::size_t limit) const {
  auto job = [url = std::move(url), limit] { return fetch_page_text(url, limit); };
  co_return co_await runtime_.run_blocking(std::move(job));
}

}  // namespace quorvex::tools
