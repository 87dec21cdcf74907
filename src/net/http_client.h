#pragma once
// The program's one HTTP client (libcurl underneath). Blocking: call it from
// the runtime's blocking pool or a thread of its own.
//
//   net::HttpRequest request;
//   request.url = "https://example.com/api";
//   auto response = net::HttpClient().send(request);
//
// TLS is verified against the system's certificate store. Only http and
// https are spoken, on the first request and on redirects.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorvex::net {

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// Receives the response body piece by piece as it arrives; return false to
// abort the transfer.
using HttpBodySink = std::function<bool(std::string_view chunk)>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
  std::chrono::milliseconds timeout{0};              // whole exchange; 0: no limit
  std::chrono::milliseconds connect_timeout{15'000};  // 0: libcurl's default
  bool follow_redirects = true;                       // at most 10
  bool https_only = false;                            // refuse plain http, redirects included
  std::size_t max_body_bytes = 0;                     // 0: no limit; larger bodies fail
  // When set, the body is handed to the sink and HttpResponse::body stays empty.
  HttpBodySink on_body;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;  // of the final response (after redirects), in arrival order
  std::string body;

  // First header of that name (case-insensitive), or nullptr.
  const std::string* header(std::string_view name) const;
};

class HttpClient {
 public:
  HttpClient();

  // A transport failure (no connection, TLS, time-out, body too large) is an
  // error carrying libcurl's text; any HTTP status is a response.
  Result<HttpResponse> send(const HttpRequest& request) const;

 private:
  std::string user_agent_;
};

// The product's user agent: "Quorvex/<version>".
std::string default_user_agent();

}  // namespace quorvex::net
