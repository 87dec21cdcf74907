#include "http/http_client.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "http/easy_transfer.h"
#include "http/http_form.h"
#include "http/http_text.h"
#include "support/text.h"

namespace quorvex::http {
namespace {

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "0.0.0"
#endif

using detail::Clock;
using detail::EasyTransfer;

struct MultiDeleter {
  const detail::CurlLibrary* curl = nullptr;
  void operator()(CURLM* multi) const { curl->multi_cleanup(multi); }
};

// Drives one easy handle on a multi handle of its own, so that a
// cancellation can wake the wait at once instead of at the next byte.
CURLcode run_transfer(CURLM* multi, EasyTransfer& transfer) {
  const detail::CurlLibrary& curl = transfer.curl();
  const HttpRequest& request = transfer.request();
  if (curl.multi_add_handle(multi, transfer.handle()) != CURLM_OK) return CURLE_FAILED_INIT;
  std::atomic<bool> cancel_flag{false};
  runtime::CancelRegistration registration;
  if (request.cancel) {
    registration = request.cancel->on_cancel([&cancel_flag, &curl, multi] {
      cancel_flag.store(true);
      curl.multi_wakeup(multi);
    });
  }
  transfer.mark_started(Clock::now());
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl.multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl.multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      }
      break;
    }
    if (cancel_flag.load()) {
      transfer.mark_cancelled();
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    const auto now = Clock::now();
    if (transfer.timed_out(now)) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    Clock::time_point deadline = now + std::chrono::seconds(1);
    if (auto next = transfer.next_deadline()) deadline = std::min(deadline, *next);
    long curl_wait = -1;
    curl.multi_timeout(multi, &curl_wait);
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    if (curl_wait >= 0) wait = std::min<long long>(wait, curl_wait);
    curl.multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(wait, 0)), nullptr);
  }
  registration.reset();
  curl.multi_remove_handle(multi, transfer.handle());
  return result;
}

}  // namespace

std::size_t HttpBodyPieces::size() const {
  std::size_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  return total;
}

const std::string* HttpResponse::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (ascii_equal_ignoring_case(header.name, name)) return &header.value;
  }
  return nullptr;
}

std::string default_user_agent() { return std::string("Quorvex/") + QUORVEX_VERSION; }

// libcurl is opened and started (and with it the TLS library) with the first exchange: EasyTransfer::prepare.
HttpClient::HttpClient() : user_agent_(default_user_agent()) {}

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
  HttpOutcome outcome = perform(request);
  if (!outcome.ok()) return Err(std::move(outcome.failure->text));
  return std::move(outcome.response);
}

HttpOutcome HttpClient::perform(const HttpRequest& request) const {
  if (request.cancel && request.cancel->is_cancelled()) {
    return HttpOutcome{{}, HttpFailure{HttpFailureKind::cancelled, "the request was cancelled"}};
  }
  EasyTransfer transfer(request);
  if (auto refused = transfer.prepare(user_agent_)) return HttpOutcome{{}, std::move(*refused)};
  std::unique_ptr<CURLM, MultiDeleter> multi(transfer.curl().multi_init(), MultiDeleter{&transfer.curl()});
  if (!multi) return HttpOutcome{{}, HttpFailure{HttpFailureKind::other, "could not start an HTTP transfer"}};
  const CURLcode code = run_transfer(multi.get(), transfer);
  return transfer.outcome(code);
}

HttpOutcome perform_form(const HttpRequest& request, std::vector<HttpFormPart> parts) {
  if (request.cancel && request.cancel->is_cancelled()) {
    return HttpOutcome{{}, HttpFailure{HttpFailureKind::cancelled, "the request was cancelled"}};
  }
  EasyTransfer transfer(request);
  transfer.set_form(std::move(parts));
  if (auto refused = transfer.prepare(default_user_agent())) return HttpOutcome{{}, std::move(*refused)};
  std::unique_ptr<CURLM, MultiDeleter> multi(transfer.curl().multi_init(), MultiDeleter{&transfer.curl()});
  if (!multi) return HttpOutcome{{}, HttpFailure{HttpFailureKind::other, "could not start an HTTP transfer"}};
  const CURLcode code = run_transfer(multi.get(), transfer);
  return transfer.outcome(code);
}

}  // namespace quorvex::http
