#include "net/http_response_writing.h"

#include <boost/beast/http/status.hpp>

#include "support/text.h"

namespace quorvex::net {

namespace http = boost::beast::http;

namespace {

bool is_http_token_char(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_http_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_http_token_char(c)) return false;
  }
  return true;
}

bool is_safe_header_value(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

bool is_framing_header(std::string_view name) {
  const std::string lower = ascii_lower(name);
  return lower == "content-length" || lower == "transfer-encoding" || lower == "connection" ||
         lower == "content-type";
}

void append_head_line(std::string& head, std::string_view name, std::string_view value) {
  head.append(name);
  head.append(": ");
  head.append(value);
  head.append("\r\n");
}

}  // namespace

std::string http_head(const HttpHeadFields& fields) {
  std::string head;
  head.reserve(160);
  append_http_head(head, fields);
  return head;
}

void append_http_head(std::string& head, const HttpHeadFields& fields) {
  const unsigned status = fields.status >= 100 && fields.status <= 999 ? fields.status : 500;
  std::string_view reason = http::obsolete_reason(static_cast<http::status>(status));
  if (reason.empty() || reason.front() == '<') reason = "Unknown";
  head.append("HTTP/1.1 ");
  head.append(std::to_string(status));
  head.push_back(' ');
  head.append(reason);
  head.append("\r\n");
  if (!fields.content_type.empty() && is_safe_header_value(fields.content_type)) {
    append_head_line(head, "Content-Type", fields.content_type);
  }
  if (fields.content_length) append_head_line(head, "Content-Length", std::to_string(*fields.content_length));
  if (fields.headers != nullptr) {
    for (const HttpHeader& header : *fields.headers) {
      if (!is_http_token(header.name) || !is_safe_header_value(header.value) || is_framing_header(header.name)) continue;
      append_head_line(head, header.name, header.value);
    }
  }
  if (fields.close) {
    append_head_line(head, "Connection", "close");
  } else if (fields.keep_alive_header) {
    append_head_line(head, "Connection", "keep-alive");
  }
  head.append("\r\n");
}

bool asks_to_close(const std::vector<HttpHeader>& headers) {
  for (const HttpHeader& header : headers) {
    if (ascii_lower(header.name) == "connection" && ascii_lower(header.value).find("close") != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace quorvex::net
