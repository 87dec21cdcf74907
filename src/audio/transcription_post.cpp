#include "audio/transcription_post.h"

#include <utility>

#include "http/http_client.h"
#include "http/http_status.h"
#include "records/stored/transcription_wire.h"
#include "support/base64.h"
#include "support/credential_mask.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::audio {
namespace {

constexpr std::string_view kChatCompletionsSuffix = "/chat/completions";
constexpr std::string_view kTranscriptionsSuffix = "/audio/transcriptions";
constexpr std::string_view kApplicationTitle = "Quorvex";

// Every occurrence of `secret` in `text` replaced by the mask.
void mask_each(std::string& text, std::string_view secret) {
  if (secret.empty()) return;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kCredentialMask.size())) {
    text.replace(at, secret.size(), kCredentialMask);
  }
}

// A failure text as it may leave this request: the key, and any credentials written into the
// endpoint's address, never appear in it, whoever wrote the text.
Err failure(std::string text, const TranscriptionSettings& settings, std::string_view url) {
  mask_each(text, settings.api_key);
  if (auto userinfo = url_userinfo(url)) mask_each(text, *userinfo);
  return Err(std::move(text));
}

// The position just past the last "/v1" path segment of the address, or none.
std::optional<std::size_t> end_of_last_v1_segment(std::string_view url) {
  constexpr std::string_view kSegment = "/v1";
  for (std::size_t at = url.rfind(kSegment); at != std::string_view::npos; at = url.rfind(kSegment, at - 1)) {
    const std::size_t end = at + kSegment.size();
    const bool whole_segment = end == url.size() || url[end] == '/';
    const bool in_path = at > 0 && url[at - 1] != '/';  // not the "//" before a host
    if (whole_segment && in_path) return end;
    if (at == 0) break;
  }
  return std::nullopt;
}

std::string request_body(std::string_view model_json, std::string_view wav) {
  const std::string data = base64_encode(wav);
  std::string body;
  body.reserve(data.size() + model_json.size() + 64);
  body += R"({"model":)";
  body += model_json;
  body += R"(,"input_audio":{"data":")";
  body += data;
  body += R"(","format":"wav"}})";
  return body;
}

}  // namespace

std::string default_transcription_url(std::string_view openrouter_chat_completions_url) {
  std::string_view url = openrouter_chat_completions_url;
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  if (url.ends_with(kChatCompletionsSuffix)) {
    url.remove_suffix(kChatCompletionsSuffix.size());
  } else if (auto end = end_of_last_v1_segment(url)) {
    url = url.substr(0, *end);
  }
  return std::string(url) + std::string(kTranscriptionsSuffix);
}

Result<std::string> post_audio_transcription(const TranscriptionService& service, const TranscriptionSettings& settings,
                                             std::string_view wav, std::optional<runtime::CancellationToken> cancel) {
  if (wav.empty()) return std::string();
  const std::string url = settings.endpoint.empty() ? service.default_url : settings.endpoint;

  auto model_json = to_json_text(Json(settings.model));
  if (!model_json.ok()) return failure("Transcription request failed: model: " + model_json.error(), settings, url);

  http::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.timeout = kTranscriptionTimeout;
  request.follow_redirects = false;
  request.cancel = std::move(cancel);
  request.headers = {
      {"Authorization", "Bearer " + settings.api_key},
      {"Content-Type", "application/json"},
      {"HTTP-Referer", service.referer},
      {"X-OpenRouter-Title", std::string(kApplicationTitle)},
      {"X-Title", std::string(kApplicationTitle)},
  };
  request.body = request_body(*model_json, wav);

  http::HttpOutcome outcome = http::HttpClient().perform(request);
  if (!outcome.ok()) {
    const bool reply_unread =
        outcome.failure->kind == http::HttpFailureKind::body || outcome.failure->kind == http::HttpFailureKind::too_large;
    const std::string_view prefix =
        reply_unread ? "Transcription response was not JSON: " : "Transcription request failed: ";
    return failure(std::string(prefix) + outcome.failure->text, settings, url);
  }

  const http::HttpResponse& response = outcome.response;
  auto wire = records::stored::read_transcription_wire(response.body);
  if (!wire.ok()) return failure("Transcription response was not JSON: " + wire.error(), settings, url);

  if (response.status < 200 || response.status > 299) {
    if (wire->error && wire->error->message) return failure(std::move(*wire->error->message), settings, url);
    if (wire->message) return failure(std::move(*wire->message), settings, url);
    return failure("Transcription failed with " + std::to_string(response.status) + " " +
                       std::string(http::http_reason_phrase(response.status)) + ".",
                   settings, url);
  }
  return wire->text ? trimmed(*wire->text) : std::string();
}

}  // namespace quorvex::audio
