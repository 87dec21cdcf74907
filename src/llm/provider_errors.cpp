#include "llm/provider_errors.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "http/http_status.h"
#include "support/json.h"
#include "support/text.h"

namespace quorvex::llm {
namespace {

bool text_starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool text_contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The length of a leading "vantor.<class>:" prefix, else 0.
std::size_t machine_prefix_length(std::string_view text) {
  constexpr std::string_view kStart = "vantor.";
  if (!text_starts_with(text, kStart)) return 0;
  std::size_t at = kStart.size();
  while (at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || text[at] == '_')) ++at;
  return at > kStart.size() && at < text.size() && text[at] == ':' ? at + 1 : 0;
}

// The ways a credential can be written in relayed text, longest first.
std::vector<std::string> credential_forms(std::string_view key) {
  std::string escaped = Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace);
  escaped = escaped.substr(1, escaped.size() - 2);
  std::string slash_escaped;
  for (char c : escaped) slash_escaped += c == '/' ? std::string("\\/") : std::string(1, c);
  std::vector<std::string> forms;
  for (const std::string& written : {std::string(key), escaped, slash_escaped}) {
    for (std::string form : {"Bearer " + written, written}) {
      if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
    }
  }
  std::stable_sort(forms.begin(), forms.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return forms;
}

}  // namespace

std::string mask_request_credentials(std::string_view text, std::string_view api_key) {
  const std::string_view key = trim_white_space(api_key);
  if (key.empty()) return std::string(text);
  const std::vector<std::string> forms = credential_forms(key);
  const std::size_t kept = machine_prefix_length(text);
  const auto appears = [&](const std::string& form) {
    return text.find(form, kept) != std::string_view::npos;
  };
  if (std::none_of(forms.begin(), forms.end(), appears)) return std::string(text);
  std::string out(text.substr(0, kept));
  out.reserve(text.size());
  // One pass from left to right: a mask put in is never searched again.
  for (std::size_t at = kept; at < text.size();) {
    const std::string_view rest = text.substr(at);
    const auto found = std::find_if(forms.begin(), forms.end(),
                                    [&](const std::string& form) { return rest.starts_with(form); });
    if (found == forms.end()) {
      out += text[at++];
      continue;
    }
    out += kCredentialMask;
    at += found->size();
  }
  return out;
}

std::string readable_provider_error(std::string_view error) {
  // The parser's account of a reply that did not fit its form ("missing field `x`", the bytes read)
  // says nothing to a person: what happened, and what to do.
  const std::string_view given = trim_white_space(error);
  if (given.starts_with(kInvalidStructuredOutputPrefix)) {
    return "The model's answer did not have the form this step asks for, so it could not be used. Try again, or "
           "pick another model.";
  }
  if (given.starts_with(std::string(kProviderBodyPrefix) + std::string(kUndecodableBody))) {
    return "The provider's answer was not the reply this step asks for, so it could not be read. Try again, or "
           "pick another model.";
  }
  const std::size_t prefix = machine_prefix_length(error);
  if (prefix == 0) return std::string(error);
  const std::string_view rest = trim_white_space(error.substr(prefix));
  // "<label>" or "<label>:<detail>": the provider, as a sentence names it.
  const auto provider = [rest] {
    const std::string_view label = rest.substr(0, rest.find(':'));
    if (label == kEndpointLabel) return std::string("The endpoint");
    return label.empty() ? std::string("The provider") : std::string(label);
  };
  if (text_starts_with(error, kCreditsRequiredPrefix)) {
    return provider() + " refused this call. The account has no remaining balance.";
  }
  if (text_starts_with(error, kNoEndpointsPrefix)) return provider() + " had no host that could serve this request.";
  if (text_starts_with(error, kStreamTruncatedPrefix)) return "The provider returned an incomplete response.";
  if (rest.empty()) return "The call to the provider failed.";
  return std::string(rest);
}

std::string_view provider_label(std::optional<std::string_view> endpoint) {
  return endpoint ? kEndpointLabel : kOpenRouterLabel;
}

std::string describe_provider_http_status(std::string_view label, std::uint16_t status, std::string_view body) {
  if (status == 404) return std::string(kNoEndpointsPrefix) + std::string(label);
  if (status == 402) {
    std::string text = std::string(kCreditsRequiredPrefix) + std::string(label);
    if (text_contains(body, "house_credits_empty")) text += ":house_credits_empty";
    return text;
  }
  std::string text(label);
  text += " error (";
  text += std::to_string(status);
  text += ' ';
  text += http::http_reason_phrase(status);
  text += "): ";
  text += body;
  return text;
}

std::string describe_provider_request_error(ProviderRequestErrorKind kind, std::string_view client_text) {
  std::string_view prefix = kProviderHttpPrefix;
  switch (kind) {
    case ProviderRequestErrorKind::Body: prefix = kProviderBodyPrefix; break;
    case ProviderRequestErrorKind::Timeout: prefix = kProviderTimeoutPrefix; break;
    case ProviderRequestErrorKind::Connect: prefix = kProviderConnectPrefix; break;
    case ProviderRequestErrorKind::Other: break;
  }
  return std::string(prefix) + std::string(client_text);
}

ProviderRequestErrorKind provider_request_error_kind(http::HttpFailureKind kind) {
  switch (kind) {
    case http::HttpFailureKind::too_large:
    case http::HttpFailureKind::body: return ProviderRequestErrorKind::Body;
    case http::HttpFailureKind::timeout: return ProviderRequestErrorKind::Timeout;
    case http::HttpFailureKind::connect: return ProviderRequestErrorKind::Connect;
    case http::HttpFailureKind::cancelled:
    case http::HttpFailureKind::other: break;
  }
  return ProviderRequestErrorKind::Other;
}

std::string describe_provider_request_error(const http::HttpFailure& failure) {
  return describe_provider_request_error(provider_request_error_kind(failure.kind), failure.text);
}

std::string reply_size_limit_text(std::size_t bytes) {
  return std::string(kReplyLimitPrefix) + http::byte_count_text(bytes) + " of text for one reply, so it was stopped.";
}

std::string limit_seconds_text(std::chrono::milliseconds duration) {
  const auto millis = duration.count();
  std::string text = std::to_string(millis / 1000);
  if (millis % 1000 != 0) {
    std::string fraction = std::to_string(1000 + millis % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

std::string reply_time_limit_text(std::chrono::milliseconds limit) {
  const auto count = limit.count();
  std::string amount;
  if (count != 0 && count % 60'000 == 0) {
    amount = std::to_string(count / 60'000) + (count == 60'000 ? " minute" : " minutes");
  } else if (count != 0 && count % 1000 == 0) {
    amount = std::to_string(count / 1000) + (count == 1000 ? " second" : " seconds");
  } else {
    amount = std::to_string(count) + (count == 1 ? " millisecond" : " milliseconds");
  }
  return std::string(kReplyLimitPrefix) + amount + " for one reply, so it was stopped.";
}

bool is_non_retryable_provider_error(std::string_view error) {
  if (text_starts_with(error, kCreditsRequiredPrefix) || text_starts_with(error, kNoEndpointsPrefix) ||
      text_starts_with(error, kReplyLimitPrefix)) {
    return true;
  }
  static constexpr std::array<std::string_view, 10> kFinal = {
      "house_credits_empty", "house_key_missing", "error (400 ", "error (401 ", "error (402 ",
      "error (403 ",         "error (404 ",       "error (409 ", "error (413 ", "error (422 ",
  };
  for (std::string_view part : kFinal) {
    if (text_contains(error, part)) return true;
  }
  return false;
}

bool is_house_credits_error(std::string_view error) {
  // A 503 is a passing outage of the house endpoint: it must not move billing to the user's own key.
  return text_contains(error, "house_credits_empty") || text_contains(error, "house_key_missing") ||
         (text_contains(error, kCreditsRequiredPrefix) && text_contains(error, ":house")) || text_contains(error, "error (402 ");
}

}  // namespace quorvex::llm
