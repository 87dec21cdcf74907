#include "llm/chat_once.h"

#include <utility>

#include "llm/provider_errors.h"
#include "llm/provider_settings.h"
#include "llm/provider_transfer.h"
#include "support/json_dump.h"

namespace quorvex::llm {

namespace {

boost::asio::awaitable<Result<Json>> chat_once_unmasked(ChatOnceRequest request) {
  const std::optional<std::string_view> endpoint =
      request.endpoint ? std::optional<std::string_view>(*request.endpoint) : std::nullopt;
  const std::string label(provider_label(endpoint));
  const std::string openrouter_url =
      request.openrouter_url ? *request.openrouter_url : provider_endpoints().openrouter_chat_completions_url;
  const runtime::CancellationToken cancel = request.cancel;
  if (cancel.is_cancelled()) co_return Err("stopped");

  std::string body_text;
  append_json_dump(body_text, request.body);
  http::HttpRequest http_request =
      build_provider_request(std::move(body_text), request.api_key, request.thread_id, request.endpoint,
                             openrouter_url, request.referer, /*streaming=*/false);
  ProviderTransfer transfer(request.transfers, std::move(http_request));

  // Sending: until the head arrives or the exchange fails.
  int status = 0;
  for (;;) {
    auto next = transfer.next(cancel, std::nullopt);
    TransferWait waited = co_await std::move(next);
    if (cancel.is_cancelled()) co_return Err("stopped");
    if (!waited.event) co_return Err(describe_provider_request_error(ProviderRequestErrorKind::Other,
                                                                     "the exchange ended without a response"));
    if (waited.event->kind == TransferEvent::Kind::failure) {
      co_return Err(describe_transfer_failure(waited.event->failure));
    }
    if (waited.event->kind == TransferEvent::Kind::head) {
      status = waited.event->status;
      break;
    }
  }
  if (cancel.is_cancelled()) co_return Err("stopped");

  if (status < 200 || status > 299) {
    auto read_error = read_error_body_text(transfer, cancel);
    std::string error_body = co_await std::move(read_error);
    co_return Err(describe_provider_http_status(label, static_cast<std::uint16_t>(status), error_body));
  }
  auto read = read_response_text(transfer, cancel);
  Result<std::string> text = co_await std::move(read);
  if (cancel.is_cancelled()) co_return Err("stopped");
  if (!text.ok()) co_return Err(text.error());
  Result<Json> document = parse_json(text.value());
  if (!document.ok()) {
    co_return Err(describe_provider_request_error(ProviderRequestErrorKind::Body,
                                                  std::string(kUndecodableBody) + " " + document.error()));
  }
  if (cancel.is_cancelled()) co_return Err("stopped");
  co_return std::move(document).value();
}

}  // namespace

boost::asio::awaitable<Result<Json>> openrouter_chat_once(ChatOnceRequest request) {
  const std::string api_key = request.api_key;
  auto call = chat_once_unmasked(std::move(request));
  Result<Json> reply = co_await std::move(call);
  if (!reply.ok()) co_return Err(mask_request_credentials(reply.error(), api_key));
  co_return reply;
}

}  // namespace quorvex::llm
