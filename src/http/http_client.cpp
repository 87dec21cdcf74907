#include "http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>

namespace quorvex::http {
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

using Clock = std::chrono::steady_clock;

struct Transfer {
  const HttpRequest* request = nullptr;
  CURL* curl = nullptr;
  HttpResponse response;
  std::size_t received = 0;
  std::size_t body_limit = 0;  // of the final response, known once its head is complete; 0: none
  bool too_large = false;
  bool sink_stopped = false;
  bool head_refused = false;
  bool head_complete = false;
  bool saw_location = false;
  bool cancelled = false;
  bool timed_out_head = false;
  bool timed_out_idle = false;
  Clock::time_point last_activity;
};

// The final head is complete at the blank line that ends a header block of a
// status of 200 or more that is not a redirect about to be followed.
bool complete_head(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return true;
  if (transfer.request->follow_redirects && status >= 300 && status < 400 && transfer.saw_location) return true;
  transfer.head_complete = true;
  transfer.last_activity = Clock::now();
  transfer.response.status = static_cast<int>(status);
  const HttpRequest& request = *transfer.request;
  const bool success = status >= 200 && status <= 299;
  transfer.body_limit = !success && request.max_error_body_bytes != 0 ? request.max_error_body_bytes
                                                                      : request.max_body_bytes;
  if (transfer.request->on_head && !transfer.request->on_head(transfer.response)) {
    transfer.head_refused = true;
    return false;
  }
  return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  transfer->last_activity = Clock::now();
  if (!transfer->head_complete && !complete_head(*transfer)) return 0;
  // Only the part within the limit is delivered; crossing it ends the transfer here.
  std::size_t taken = length;
  const std::size_t limit = transfer->body_limit;
  if (limit != 0 && length > limit - transfer->received) {
    taken = limit - transfer->received;
    transfer->too_large = true;
  }
  transfer->received += taken;
  if (taken > 0) {
    if (transfer->request->on_body) {
      if (!transfer->request->on_body(std::string_view(data, taken))) {
        transfer->sink_stopped = true;
        return 0;
      }
    } else {
      transfer->response.body.append(data, taken);
    }
  }
  return transfer->too_large ? 0 : length;  // 0 makes libcurl stop with a write error
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new response starts (after a redirect or an interim 1xx): keep only
    // the headers of the last one.
    transfer->response.headers.clear();
    transfer->saw_location = false;
    return length;
  }
  if (trim(line).empty()) {
    if (transfer->head_complete) return length;  // trailers end
    return complete_head(*transfer) ? length : 0;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  transfer->response.headers.push_back(
      {std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  if (iequals(transfer->response.headers.back().name, "Location")) transfer->saw_location = true;
  return length;
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

HttpFailureKind classify(CURLcode code, bool head_complete) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailureKind::timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return HttpFailureKind::connect;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_GOT_NOTHING:
      return head_complete ? HttpFailureKind::body : HttpFailureKind::other;
    default:
      return HttpFailureKind::other;
  }
}

// Drives one easy handle on a multi handle of its own, so that a
// cancellation can wake the wait at once instead of at the next byte.
CURLcode run_transfer(CURLM* multi, Transfer& transfer) {
  const HttpRequest& request = *transfer.request;
  if (curl_multi_add_handle(multi, transfer.curl) != CURLM_OK) return CURLE_FAILED_INIT;
  std::atomic<bool> cancel_flag{false};
  runtime::CancelRegistration registration;
  if (request.cancel) {
    registration = request.cancel->on_cancel([&cancel_flag, multi] {
      cancel_flag.store(true);
      curl_multi_wakeup(multi);
    });
  }
  const auto started = Clock::now();
  transfer.last_activity = started;
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
      break;
    }
    if (cancel_flag.load()) {
      transfer.cancelled = true;
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    const auto now = Clock::now();
    Clock::time_point deadline = now + std::chrono::seconds(1);
    if (!transfer.head_complete && request.head_timeout.count() > 0) {
      const auto head_deadline = started + request.head_timeout;
      if (now >= head_deadline) {
        transfer.timed_out_head = true;
        result = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      deadline = std::min(deadline, head_deadline);
    }
    if (transfer.head_complete && request.idle_timeout.count() > 0) {
      const auto idle_deadline = transfer.last_activity + request.idle_timeout;
      if (now >= idle_deadline) {
        transfer.timed_out_idle = true;
        result = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      deadline = std::min(deadline, idle_deadline);
    }
    long curl_wait = -1;
    curl_multi_timeout(multi, &curl_wait);
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    if (curl_wait >= 0) wait = std::min<long long>(wait, curl_wait);
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(wait, 0)), nullptr);
  }
  registration.reset();
  curl_multi_remove_handle(multi, transfer.curl);
  return result;
}

std::string millis_text(std::chrono::milliseconds duration) { return std::to_string(duration.count()) + " ms"; }

}  // namespace

const std::string* HttpResponse::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (iequals(header.name, name)) return &header.value;
  }
  return nullptr;
}

std::string byte_count_text(std::size_t bytes) {
  constexpr std::size_t kKib = 1024;
  constexpr std::size_t kMib = kKib * 1024;
  if (bytes != 0 && bytes % kMib == 0) return std::to_string(bytes / kMib) + " MiB";
  if (bytes != 0 && bytes % kKib == 0) return std::to_string(bytes / kKib) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string default_user_agent() { return std::string("Quorvex/") + QUORVEX_VERSION; }

HttpClient::HttpClient() : user_agent_(default_user_agent()) { ensure_curl_initialised(); }

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  HttpOutcome outcome = perform(request);
  if (!outcome.ok()) return Err(std::move(outcome.failure->text));
  return std::move(outcome.response);
}

HttpOutcome HttpClient::perform(const HttpRequest& request) const {
  HttpOutcome outcome;
  auto fail = [&outcome](HttpFailureKind kind, std::string text) -> HttpOutcome {
    outcome.failure = HttpFailure{kind, std::move(text)};
    return std::move(outcome);
  };
  if (request.cancel && request.cancel->is_cancelled()) {
    return fail(HttpFailureKind::cancelled, "the request was cancelled");
  }
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!handle || !multi) return fail(HttpFailureKind::other, "could not start an HTTP transfer");
  CURL* curl = handle.get();

  Transfer transfer;
  transfer.request = &request;
  transfer.curl = curl;
  char error_detail[CURL_ERROR_SIZE] = {0};
  const char* protocols = request.https_only ? "https" : "http,https";
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A proxy's answer to CONNECT is not the response: keep it from the head sink.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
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
      return fail(HttpFailureKind::other, "invalid HTTP header: " + header.name);
    }
    if (iequals(header.name, "User-Agent")) has_user_agent = true;
    if (iequals(header.name, "Expect")) has_expect = true;
    // "Name;" is libcurl's way of sending a header with an empty value.
    append_header(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  if (!has_user_agent) append_header("User-Agent: " + user_agent_);
  if (!has_expect) append_header("Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header_list.get());

  const CURLcode code = run_transfer(multi.get(), transfer);
  if (code == CURLE_ABORTED_BY_CALLBACK && transfer.cancelled) {
    return fail(HttpFailureKind::cancelled, "the request was cancelled");
  }
  outcome.response = std::move(transfer.response);
  if (transfer.timed_out_head) {
    return fail(HttpFailureKind::timeout,
                "no response head within " + millis_text(request.head_timeout));
  }
  if (transfer.timed_out_idle) {
    return fail(HttpFailureKind::timeout,
                "no response data for " + millis_text(request.idle_timeout));
  }
  if (transfer.too_large) {
    const bool success = outcome.response.status >= 200 && outcome.response.status <= 299;
    return fail(HttpFailureKind::too_large, std::string(success ? "response" : "error response") +
                                                " body exceeds the limit of " +
                                                byte_count_text(transfer.body_limit));
  }
  if (transfer.sink_stopped) return fail(HttpFailureKind::body, "the response body was refused by its receiver");
  if (transfer.head_refused) return fail(HttpFailureKind::other, "the response was refused by its receiver");
  if (code != CURLE_OK) {
    std::string message = curl_easy_strerror(code);
    std::string_view detail = trim(error_detail);
    if (!detail.empty() && detail != message) message.append(": ").append(detail);
    return fail(classify(code, transfer.head_complete), std::move(message));
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  outcome.response.status = static_cast<int>(status);
  return outcome;
}

}  // namespace quorvex::http
