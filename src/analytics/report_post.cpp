#include "analytics/report_post.h"

#include <utility>

#include "http/http_status.h"
#include "http/url_parts.h"
#include "support/loopback_host.h"
#include "support/text.h"

namespace quorvex::analytics {
namespace {

// More than the quoted characters can take in any encoding; the rest of a long reply is not read.
constexpr std::size_t kReplyBodyLimit = 64 * 1024;

std::string status_text(int status, std::string_view body) {
  return std::to_string(status) + " " + std::string(http::http_reason_phrase(status)) + ": " +
         first_characters(body, kQuotedBodyCharacters);
}

}  // namespace

Result<std::optional<std::string>> report_address(const std::optional<std::string>& base, std::string_view path) {
  std::string text = base ? trimmed(*base) : std::string();
  if (text.empty()) return std::optional<std::string>();
  const auto parts = http::split_url(text);
  const bool web = parts && (parts->scheme == "http" || parts->scheme == "https") && !parts->host.empty() &&
                   parts->userinfo.empty() && (parts->path.empty() || parts->path == "/");
  if (!web) return Err("the report address must be https://host[:port]: " + text);
  if (parts->scheme == "http" && !is_loopback_host(parts->host)) {
    return Err("refused plain-http report address (only https, or http to this computer): " + text);
  }
  while (!text.empty() && text.back() == '/') text.pop_back();
  return std::optional<std::string>(text + std::string(path));
}

std::optional<std::string> send_report(const ReportPost& report) {
  http::HttpRequest request;
  request.method = "POST";
  request.url = report.url;
  request.headers = report.headers;
  request.body = report.body;
  request.timeout = report.timeout;
  // A report goes to the address it names and nowhere else.
  request.follow_redirects = false;
  request.https_only = report.url.rfind("https://", 0) == 0;
  request.max_body_bytes = kReplyBodyLimit;
  http::HttpOutcome outcome = http::HttpClient().perform(request);
  if (outcome.failure) {
    // A reply too long to read whole still has its head and first bytes: it is worded by its status.
    const bool replied = outcome.response.status != 0 && (outcome.failure->kind == http::HttpFailureKind::too_large ||
                                                          outcome.failure->kind == http::HttpFailureKind::body);
    if (!replied) return outcome.failure->text;
    if (outcome.response.status >= 200 && outcome.response.status <= 299) return std::nullopt;
    const bool body_read = outcome.failure->kind == http::HttpFailureKind::too_large;
    return status_text(outcome.response.status, body_read ? outcome.response.body : std::string());
  }
  if (outcome.response.status >= 200 && outcome.response.status <= 299) return std::nullopt;
  return status_text(outcome.response.status, outcome.response.body);
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count && end < text.size(); ++taken) {
    char32_t code_point = 0;
    const std::size_t length = decode_utf8_at(text, end, code_point);
    end += length == 0 ? 1 : length;
  }
  return std::string(text.substr(0, end));
}

}  // namespace quorvex::analytics
