#pragma once
// Process-wide values built once on first use and shared read-only afterwards: the regular
// expressions of the web search results reader and of the build-output location reader, and the
// HTTP clients with fixed time-outs of the background tasks.
//
// A pattern that does not compile stops the process; all of them compile in a correct build.

#include <chrono>

#include <re2/re2.h>

#include "http/http_client.h"
#include "support/result.h"

namespace quorvex::llm {

// Web search results page (captures in brackets).
const re2::RE2& tag_strip_pattern();        // one HTML tag
const re2::RE2& numeric_entity_pattern();   // [1] the number, hexadecimal when it starts with "x"
const re2::RE2& result_date_pattern();      // [1] the date text of a result
const re2::RE2& result_link_pattern();      // result__a: [1] link target, [2] title HTML
const re2::RE2& result_snippet_pattern();   // result__snippet: [1] snippet HTML
const re2::RE2& web_result_open_pattern();  // the opening tag of one result block
const re2::RE2& result_url_pattern();       // result__url: [1] displayed address HTML

// Source locations in compiler and build-tool output, in the order they are tried; each captures
// [1] file, [2] line, [3] column.
const re2::RE2& framed_location_pattern();          // ╭─[ file:line:col ]
const re2::RE2& arrow_location_pattern();           // --> file:line:col
const re2::RE2& colon_location_pattern();           // file.ext:line:col
const re2::RE2& parenthesised_location_pattern();   // file.ext(line,col)

// The HTTP client's default settings plus a time-out on the whole request.
class TimedHttpClient {
 public:
  explicit TimedHttpClient(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  std::chrono::milliseconds timeout() const { return timeout_; }
  // Sends the request with this client's time-out in place of the request's own.
  Result<http::HttpResponse> send(http::HttpRequest request) const;

 private:
  http::HttpClient client_;
  std::chrono::milliseconds timeout_;
};

const TimedHttpClient& long_http_client();    // 120 s: audio transcription
const TimedHttpClient& medium_http_client();  // 12 s: install referral
const TimedHttpClient& short_http_client();   // 8 s: analytics events

}  // namespace quorvex::llm
