#pragma once
// The error texts of failed model calls and the two tests callers run on them.
//
// Machine-readable failures start with a "vantor.<class>:" prefix; the user sees the text as it is.
//
// A provider's own text (an error body, a stream error event, a listing's message) may quote the
// request's credentials back; every call masks them in its error text before returning it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_client.h"
#include "support/credential_mask.h"

namespace quorvex::llm {

inline constexpr std::string_view kCreditsRequiredPrefix = "vantor.credits_required:";
inline constexpr std::string_view kNoEndpointsPrefix = "vantor.no_endpoints:";
inline constexpr std::string_view kProviderBodyPrefix = "vantor.provider_body:";
inline constexpr std::string_view kProviderTimeoutPrefix = "vantor.provider_timeout:";
inline constexpr std::string_view kProviderConnectPrefix = "vantor.provider_connect:";
inline constexpr std::string_view kProviderHttpPrefix = "vantor.provider_http:";
inline constexpr std::string_view kProviderStartTimeoutPrefix = "vantor.provider_start_timeout:";
inline constexpr std::string_view kStreamIdleTimeoutPrefix = "vantor.stream_idle_timeout:";
inline constexpr std::string_view kStreamTruncatedPrefix = "vantor.stream_truncated:";
// A structured reply that did not parse as its schema asks (structured_output.h).
inline constexpr std::string_view kInvalidStructuredOutputPrefix = "invalid structured output:";
// A whole reply whose body is not the JSON asked for (after kProviderBodyPrefix).
inline constexpr std::string_view kUndecodableBody = "error decoding response body:";

// The start of the texts of a streamed reply stopped at one of its limits (kMaxStreamedReplyBytes,
// kMaxStreamedReplyTime): the user reads them as they are, and a retry would only run into the
// limit again.
inline constexpr std::string_view kReplyLimitPrefix = "The model's reply exceeded the limit of ";

inline constexpr std::string_view kOpenRouterLabel = "OpenRouter";
inline constexpr std::string_view kEndpointLabel = "OpenAI-compatible endpoint";

// "OpenRouter" without an endpoint, "OpenAI-compatible endpoint" with one.
std::string_view provider_label(std::optional<std::string_view> endpoint);

// 404: "vantor.no_endpoints:<label>"; 402: "vantor.credits_required:<label>" (plus
// ":house_credits_empty" when the body says so); else "<label> error (<code> <phrase>): <body>".
std::string describe_provider_http_status(std::string_view label, std::uint16_t status, std::string_view body);

// The class of an HTTP client failure, in the order the classes are tested.
enum class ProviderRequestErrorKind {
  Body,     // reading or decoding the response body
  Timeout,  // a time-out anywhere in the failure's causes
  Connect,  // connecting or sending the request
  Other,
};

// The class prefix followed by the client's own description of the failure.
std::string describe_provider_request_error(ProviderRequestErrorKind kind, std::string_view client_text);
// The class of an HTTP client failure (a cancelled transfer counts as "other").
ProviderRequestErrorKind provider_request_error_kind(http::HttpFailureKind kind);
std::string describe_provider_request_error(const http::HttpFailure& failure);

// What stands in an error text where the request's credentials were: kCredentialMask
// (support/credential_mask.h), as in every text that leaves the core.

// `text` with the credentials a request sent replaced by kCredentialMask: the bearer header value
// ("Bearer <key>") and the key itself (trimmed, as sent), also in their JSON-escaped forms. A
// leading "vantor.<class>:" prefix is kept as it is, so the class stays readable whatever the key.
// A blank key changes nothing.
std::string mask_request_credentials(std::string_view text, std::string_view api_key);

// "The model's reply exceeded the limit of 8 MiB of text for one reply, so it was stopped."
std::string reply_size_limit_text(std::size_t bytes);
// "The model's reply exceeded the limit of 20 minutes for one reply, so it was stopped." (whole
// minutes, else whole seconds, else milliseconds).
std::string reply_time_limit_text(std::chrono::milliseconds limit);
// A time limit in seconds for the time-out texts: whole seconds as "30", anything finer as "0.25".
std::string limit_seconds_text(std::chrono::milliseconds duration);

// A failure text as a person reads it: without its "vantor.<class>:" prefix (peers and the window
// read the class; a person reads the sentence after it), and, for the classes whose text after the
// prefix is no sentence, one that says what happened: "<provider> refused this call. The account has
// no remaining balance." (credits), "<provider> had no host that could serve this request." (no
// endpoints), "The provider returned an incomplete response." (a truncated stream); a structured
// reply that did not parse ("invalid structured output: …") reads "The model's answer did not have the
// form this step asks for, so it could not be used. Try again, or pick another model.", and a whole
// reply that is not JSON (kUndecodableBody) "The provider's answer was not the reply this step asks for,
// so it could not be read. Try again, or pick another model.". Any other text is kept as it is.
std::string readable_provider_error(std::string_view error);

// Credits, missing endpoints, house key errors, the final 4xx statuses and a reply stopped at its
// limits: retrying cannot help.
bool is_non_retryable_provider_error(std::string_view error);
// The house endpoint ran out of credits or has no key for the request (never a passing outage).
bool is_house_credits_error(std::string_view error);

}  // namespace quorvex::llm
