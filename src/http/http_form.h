#pragma once
// Multipart form uploads through the HTTP client: the request's method,
// address, headers, limits, time-outs and cancellation as HttpClient uses
// them, with form parts as the body (multipart/form-data, a random boundary
// in its Content-Type). Blocking, like HttpClient.
//
//   http::HttpRequest request;
//   request.method = "POST";
//   request.url = "https://example.com/upload";
//   auto outcome = http::perform_form(request, {{"file", "repo.zip", "application/zip", bytes}});

#include <string>
#include <vector>

#include "http/http_client.h"

namespace quorvex::http {

// One part of a multipart/form-data body.
struct HttpFormPart {
  std::string name;          // the form field's name
  std::string file_name;     // sent as the part's file name; empty: a plain field
  std::string content_type;  // the part's Content-Type; empty: none; a line break in it is refused
  std::string data;          // the part's bytes, sent as they are
};

// Sends the request with `parts` as its body (`request.body` is not sent).
HttpOutcome perform_form(const HttpRequest& request, std::vector<HttpFormPart> parts);

}  // namespace quorvex::http
