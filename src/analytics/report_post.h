#pragma once
// One report to a maker's service: a JSON body posted once, never retried, within its own time
// limit. Only https, or plain http to this computer, may carry a report; the address is checked
// when the reporter is built. A failure is worded as one diagnostic line says it: the status with
// its reason phrase and the first 240 characters of the reply body, or the sending error; neither
// the request's headers (which may carry a bearer token) nor its body are ever part of it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_client.h"
#include "support/result.h"

namespace quorvex::analytics {

// How much of a failed reply's body the failure text quotes, in characters.
inline constexpr std::size_t kQuotedBodyCharacters = 240;

// The address of `path` on the service `base` ("https://host[:port]", an optional final "/"); none
// when `base` is unset or blank. Fails with a text naming the address when it is not http(s), or
// is plain http to a host other than localhost, 127.0.0.0/8 or [::1].
Result<std::optional<std::string>> report_address(const std::optional<std::string>& base, std::string_view path);

struct ReportPost {
  std::string url;
  http::HttpHeaders headers;
  std::string body;
  std::chrono::milliseconds timeout{0};
};

// Posts the report; none when the status is 2xx, else the failure text: "<code> <reason phrase>:
// <first 240 characters of the body>" or the sending error's text.
std::optional<std::string> send_report(const ReportPost& report);

// The first `count` characters (code points) of the text; an ill-formed byte counts as one.
std::string first_characters(std::string_view text, std::size_t count);

}  // namespace quorvex::analytics
