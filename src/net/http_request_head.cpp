#include "net/http_request_head.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include <boost/beast/http/field.hpp>

#include "support/text.h"

namespace quorvex::net {

namespace http = boost::beast::http;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters of a URI authority (host, optional port; IP literals in brackets, percent escapes),
// looked up once a character.
constexpr std::array<bool, 256> kAuthorityChars = [] {
  std::array<bool, 256> chars{};
  for (char c = 'a'; c <= 'z'; ++c) chars[static_cast<unsigned char>(c)] = true;
  for (char c = 'A'; c <= 'Z'; ++c) chars[static_cast<unsigned char>(c)] = true;
  for (char c = '0'; c <= '9'; ++c) chars[static_cast<unsigned char>(c)] = true;
  for (const char c : std::string_view("-._~!$&'()*+,;=:[]%")) chars[static_cast<unsigned char>(c)] = true;
  return chars;
}();

bool is_authority_char(char c) { return kAuthorityChars[static_cast<unsigned char>(c)]; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The codings of every Transfer-Encoding field, in order, lower-cased; empty members are skipped.
std::vector<std::string> transfer_codings(const http::request<http::string_body>& message) {
  std::vector<std::string> codings;
  const auto [first, last] = message.equal_range(http::field::transfer_encoding);
  for (auto field = first; field != last; ++field) {
    std::string_view value(field->value().data(), field->value().size());
    while (!value.empty()) {
      const auto comma = value.find(',');
      const std::string_view member = trim_blanks(value.substr(0, comma));
      // A coding's parameters (";q=...") do not name another coding.
      const std::string_view name = trim_blanks(member.substr(0, member.find(';')));
      if (!name.empty()) codings.push_back(ascii_lower(name));
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  return codings;
}

}  // namespace

RequestLineVersion serve_request_line_version(char* bytes, std::size_t size) {
  const std::string_view text(bytes, size);
  const auto end = text.find('\n');
  if (end == std::string_view::npos) return RequestLineVersion::kIncomplete;
  std::size_t line_end = end;
  if (line_end > 0 && text[line_end - 1] == '\r') --line_end;
  // "... HTTP/D.D" at the end of the line.
  constexpr std::string_view kPrefix = " HTTP/";
  constexpr std::size_t kVersionSize = kPrefix.size() + 3;
  if (line_end < kVersionSize) return RequestLineVersion::kServed;
  const std::size_t at = line_end - kVersionSize;
  if (text.substr(at, kPrefix.size()) != kPrefix) return RequestLineVersion::kServed;
  const char major = text[at + kPrefix.size()];
  const char dot = text[at + kPrefix.size() + 1];
  const std::size_t minor_at = at + kPrefix.size() + 2;
  const char minor = text[minor_at];
  if (!is_digit(major) || dot != '.' || !is_digit(minor)) return RequestLineVersion::kServed;
  if (major >= '2') return RequestLineVersion::kUnsupported;
  if (major == '1' && minor > '1') bytes[minor_at] = '1';
  return RequestLineVersion::kServed;
}

bool is_request_authority(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_authority_char);
}

std::optional<RequestHeadFault> check_request_head(const http::request<http::string_body>& message) {
  const auto [first_host, end_host] = message.equal_range(http::field::host);
  const auto hosts = std::distance(first_host, end_host);
  if (hosts > 1) return RequestHeadFault::kMalformed;
  if (hosts == 0 && message.version() >= 11) return RequestHeadFault::kMalformed;
  if (hosts == 1) {
    const auto value = first_host->value();
    if (!is_request_authority(std::string_view(value.data(), value.size()))) return RequestHeadFault::kMalformed;
  }
  if (!split_request_target(std::string_view(message.target().data(), message.target().size()))) {
    return RequestHeadFault::kMalformed;
  }
  const std::vector<std::string> codings = transfer_codings(message);
  if (message.count(http::field::transfer_encoding) > 0) {
    // The body's length is known only when chunked is applied last, and once.
    if (codings.empty() || codings.back() != "chunked") return RequestHeadFault::kMalformed;
    if (std::count(codings.begin(), codings.end(), "chunked") > 1) return RequestHeadFault::kMalformed;
    if (codings.size() > 1) return RequestHeadFault::kCodingNotImplemented;
  }
  return std::nullopt;
}

std::optional<RequestTargetParts> split_request_target(std::string_view target) {
  RequestTargetParts parts;
  const auto scheme_end = target.find("://");
  if (target.empty() || target.front() == '/' || target == "*" || scheme_end == std::string_view::npos) {
    parts.origin = std::string(target);
    return parts;
  }
  const std::string scheme = ascii_lower(target.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const std::string_view rest = target.substr(scheme_end + 3);
  const auto authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority.empty() || !is_request_authority(authority)) return std::nullopt;
  parts.authority = std::string(authority);
  const std::string_view origin = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (origin.empty() || origin.front() != '/') {
    parts.origin = "/" + std::string(origin);
  } else {
    parts.origin = std::string(origin);
  }
  return parts;
}

}  // namespace quorvex::net
