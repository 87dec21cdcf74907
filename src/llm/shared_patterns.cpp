#include "llm/shared_patterns.h"

#include <string>
#include <utility>

#include "support/fatal.h"

namespace quorvex::llm {
namespace {

// Compiles a pattern; a failure stops the process with `failure` (or the compiler's error).
const re2::RE2& compiled(const char* pattern, const char* failure) {
  auto* regex = new re2::RE2(pattern, re2::RE2::Quiet);  // lives until the process ends
  if (!regex->ok()) {
    fatal(failure ? std::string(failure) : "regular expression failed to compile: " + regex->error());
  }
  return *regex;
}

}  // namespace

// Function-local statics are built once; concurrent first uses wait for that build.
const re2::RE2& tag_strip_pattern() {
  static const re2::RE2& regex = compiled(R"re((?is)<[^>]+>)re", "tag strip");
  return regex;
}

const re2::RE2& numeric_entity_pattern() {
  static const re2::RE2& regex = compiled(R"re(&#(x?[0-9a-fA-F]+);)re", "numeric entity");
  return regex;
}

const re2::RE2& result_date_pattern() {
  static const re2::RE2& regex = compiled(R"re((?is)<span>\s*&nbsp;\s*&nbsp;\s*([^<]+)</span>)re", "result date");
  return regex;
}

const re2::RE2& result_link_pattern() {
  static const re2::RE2& regex =
      compiled(R"re((?is)<a[^>]*\bresult__a\b[^>]*href="([^"]+)"[^>]*>(.*?)</a>)re", "result__a");
  return regex;
}

const re2::RE2& result_snippet_pattern() {
  static const re2::RE2& regex = compiled(R"re((?is)<a[^>]*\bresult__snippet\b[^>]*>(.*?)</a>)re", "result__snippet");
  return regex;
}

const re2::RE2& web_result_open_pattern() {
  static const re2::RE2& regex = compiled(R"re((?is)<div[^>]*\bweb-result\b[^>]*>)re", "web-result open");
  return regex;
}

const re2::RE2& result_url_pattern() {
  static const re2::RE2& regex = compiled(R"re((?is)<a[^>]*\bresult__url\b[^>]*>(.*?)</a>)re", "result__url");
  return regex;
}

const re2::RE2& framed_location_pattern() {
  static const re2::RE2& regex = compiled("\u256D\u2500\\[\\s*([^:\\]]+):(\\d+):(\\d+)\\s*\\]", nullptr);
  return regex;
}

const re2::RE2& arrow_location_pattern() {
  static const re2::RE2& regex = compiled(R"re(-->\s+(\S+):(\d+):(\d+))re", nullptr);
  return regex;
}

const re2::RE2& colon_location_pattern() {
  static const re2::RE2& regex = compiled(R"re((?m)([-A-Za-z0-9_./]+\.[A-Za-z0-9]+):(\d+):(\d+))re", nullptr);
  return regex;
}

const re2::RE2& parenthesised_location_pattern() {
  static const re2::RE2& regex = compiled(R"re((?m)([-A-Za-z0-9_./]+\.[A-Za-z0-9]+)\((\d+),(\d+)\))re", nullptr);
  return regex;
}

Result<http::HttpResponse> TimedHttpClient::send(http::HttpRequest request) const {
  request.timeout = timeout_;
  return client_.send(request);
}

const TimedHttpClient& long_http_client() {
  static const TimedHttpClient client(std::chrono::seconds(120));
  return client;
}

const TimedHttpClient& medium_http_client() {
  static const TimedHttpClient client(std::chrono::seconds(12));
  return client;
}

const TimedHttpClient& short_http_client() {
  static const TimedHttpClient client(std::chrono::seconds(8));
  return client;
}

}  // namespace quorvex::llm
