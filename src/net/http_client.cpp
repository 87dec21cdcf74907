#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace quorvex::net {
namespace {

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "0.0.0"
#endif

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResponse response;
  std::size_t received = 0;
  bool too_large = false;
  bool sink_stopped = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  transfer->received += length;
  const std::size_t limit = transfer->request->max_body_bytes;
  if (limit != 0 && transfer->received > limit) {
    transfer->too_large = true;
    return 0;  // makes libcurl stop with a write error
  }
  if (transfer->request->on_body) {
    if (!transfer->request->on_body(std::string_view(data, length))) {
      transfer->sink_stopped = true;
      return 0;
    }
  } else {
    transfer->response.body.append(data, length);
  }
  return length;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new response starts (after a redirect or an interim 1xx): keep only
    // the headers of the last one.
    transfer->response.headers.clear();
    return length;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  transfer->response.headers.push_back(
      {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  return length;
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

const std::string* HttpResponse::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (iequals(header.name, name)) return &header.value;
  }
  return nullptr;
}

std::string default_user_agent() { return std::string("Quorvex/") + QUORVEX_VERSION; }

HttpClient::HttpClient() : user_agent_(default_user_agent()) { ensure_curl_initialised(); }

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return Err("could not start an HTTP transfer");
  CURL* curl = handle.get();

  Transfer transfer;
  transfer.request = &request;
  char error_detail[CURL_ERROR_SIZE] = {0};

  const char* protocols = request.https_only ? "https" : "http,https";
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_detail);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (request.timeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  }
  if (request.connect_timeout.count() > 0) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  }

  std::string method = request.method.empty() ? "GET" : request.method;
  std::transform(method.begin(), method.end(), method.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (method != "GET" || !request.body.empty()) {
    if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  }

  // A header set by the caller replaces libcurl's own; an empty "Expect"
  // keeps libcurl from waiting for "100 Continue" on larger bodies.
  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  auto append_header = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(header_list.get(), line.c_str());
    if (next != nullptr) {
      (void)header_list.release();
      header_list.reset(next);
    }
  };
  bool has_user_agent = false;
  bool has_expect = false;
  for (const auto& header : request.headers) {
    if (header.name.find_first_of("\r\n:") != std::string::npos ||
        header.value.find_first_of("\r\n") != std::string::npos) {
      return Err("invalid HTTP header: " + header.name);
    }
    if (iequals(header.name, "User-Agent")) has_user_agent = true;
    if (iequals(header.name, "Expect")) has_expect = true;
    // "Name;" is libcurl's way of sending a header with an empty value.
    append_header(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  if (!has_user_agent) append_header("User-Agent: " + user_agent_);
  if (!has_expect) append_header("Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());

  const CURLcode code = curl_easy_perform(curl);
  if (transfer.too_large) {
    return Err("response body exceeds the limit of " + std::to_string(request.max_body_bytes) + " bytes");
  }
  if (transfer.sink_stopped) return Err("the response body was refused by its receiver");
  if (code != CURLE_OK) {
    std::string message = curl_easy_strerror(code);
    std::string_view detail = trim(error_detail);
    if (!detail.empty() && detail != message) message.append(": ").append(detail);
    return Err(message);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = static_cast<int>(status);
  return std::move(transfer.response);
}

}  // namespace quorvex::net
