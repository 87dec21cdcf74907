#include "llm/provider_errors.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::llm {
namespace {

TEST(LlmProviderErrors, HttpStatusTexts) {
  EXPECT_EQ(describe_provider_http_status(kEndpointLabel, 402, R"({"error":"house_credits_empty"})"),
            "vantor.credits_required:OpenAI-compatible endpoint:house_credits_empty");
  EXPECT_EQ(describe_provider_http_status(kOpenRouterLabel, 402, "no money"), "vantor.credits_required:OpenRouter");
  EXPECT_EQ(describe_provider_http_status(kOpenRouterLabel, 404, "body"), "vantor.no_endpoints:OpenRouter");
  EXPECT_EQ(describe_provider_http_status(kOpenRouterLabel, 500, "B"), "OpenRouter error (500 Internal Server Error): B");
  EXPECT_EQ(describe_provider_http_status(kEndpointLabel, 429, ""),
            "OpenAI-compatible endpoint error (429 Too Many Requests): ");
  EXPECT_EQ(describe_provider_http_status(kOpenRouterLabel, 599, "x"), "OpenRouter error (599 <unknown status code>): x");
}

TEST(LlmProviderErrors, LabelFollowsTheEndpoint) {
  EXPECT_EQ(provider_label(std::nullopt), "OpenRouter");
  EXPECT_EQ(provider_label("https://x.test/api/house/v1"), "OpenAI-compatible endpoint");
}

TEST(LlmProviderErrors, RequestErrorPrefixes) {
  EXPECT_EQ(describe_provider_request_error(ProviderRequestErrorKind::Body, "bad gzip"), "vantor.provider_body:bad gzip");
  EXPECT_EQ(describe_provider_request_error(ProviderRequestErrorKind::Timeout, "t"), "vantor.provider_timeout:t");
  EXPECT_EQ(describe_provider_request_error(ProviderRequestErrorKind::Connect, "c"), "vantor.provider_connect:c");
  EXPECT_EQ(describe_provider_request_error(ProviderRequestErrorKind::Other, "o"), "vantor.provider_http:o");

  using http::HttpFailureKind;
  EXPECT_EQ(describe_provider_request_error(http::HttpFailure{HttpFailureKind::too_large, "l"}), "vantor.provider_body:l");
  EXPECT_EQ(describe_provider_request_error(http::HttpFailure{HttpFailureKind::body, "b"}), "vantor.provider_body:b");
  EXPECT_EQ(describe_provider_request_error(http::HttpFailure{HttpFailureKind::timeout, "t"}), "vantor.provider_timeout:t");
  EXPECT_EQ(describe_provider_request_error(http::HttpFailure{HttpFailureKind::connect, "c"}), "vantor.provider_connect:c");
  EXPECT_EQ(describe_provider_request_error(http::HttpFailure{HttpFailureKind::cancelled, "x"}), "vantor.provider_http:x");
  EXPECT_EQ(describe_provider_request_error(http::HttpFailure{HttpFailureKind::other, "o"}), "vantor.provider_http:o");
}

TEST(LlmProviderErrors, ReadableTextsLoseTheMachineClass) {
  const struct {
    std::string error;
    std::string readable;
  } cases[] = {
      {"vantor.provider_connect:Couldn't connect to server: Failed to connect to 127.0.0.1 port 9",
       "Couldn't connect to server: Failed to connect to 127.0.0.1 port 9"},
      {"vantor.provider_timeout:OpenRouter did not answer within 30s.", "OpenRouter did not answer within 30s."},
      {"vantor.stream_idle_timeout: x stalled ", "x stalled"},
      {"vantor.credits_required:OpenRouter", "OpenRouter refused this call. The account has no remaining balance."},
      {"vantor.credits_required:OpenAI-compatible endpoint:house_credits_empty",
       "The endpoint refused this call. The account has no remaining balance."},
      {"vantor.no_endpoints:OpenRouter", "OpenRouter had no host that could serve this request."},
      {"vantor.stream_truncated:content_chars=0;tool_deltas=0;finish=stop",
       "The provider returned an incomplete response."},
      {"vantor.provider_http:", "The call to the provider failed."},
      // Texts without a machine class stay as they are.
      {"OpenRouter error (500 Internal Server Error): B", "OpenRouter error (500 Internal Server Error): B"},
      {"vantor.Provider:x", "vantor.Provider:x"},
      {"vantor.:x", "vantor.:x"},
      {"A prompt is required.", "A prompt is required."},
      {"invalid structured output: missing field `outcome_intent` at line 1 column 2 (2 bytes)",
       "The model's answer did not have the form this step asks for, so it could not be used. Try again, or pick "
       "another model."},
      {"vantor.provider_body:error decoding response body: [json.exception.parse_error.101] syntax error",
       "The provider's answer was not the reply this step asks for, so it could not be read. Try again, or pick "
       "another model."},
  };
  for (const auto& c : cases) EXPECT_EQ(readable_provider_error(c.error), c.readable) << c.error;
}

TEST(LlmProviderErrors, ReplyLimitTexts) {
  EXPECT_EQ(reply_size_limit_text(std::size_t{8} << 20),
            "The model's reply exceeded the limit of 8 MiB of text for one reply, so it was stopped.");
  EXPECT_EQ(reply_time_limit_text(std::chrono::minutes(20)),
            "The model's reply exceeded the limit of 20 minutes for one reply, so it was stopped.");
  EXPECT_EQ(reply_time_limit_text(std::chrono::minutes(1)),
            "The model's reply exceeded the limit of 1 minute for one reply, so it was stopped.");
  EXPECT_EQ(reply_time_limit_text(std::chrono::seconds(90)),
            "The model's reply exceeded the limit of 90 seconds for one reply, so it was stopped.");
  EXPECT_EQ(reply_time_limit_text(std::chrono::milliseconds(1500)),
            "The model's reply exceeded the limit of 1500 milliseconds for one reply, so it was stopped.");
}

TEST(LlmProviderErrors, Classifiers) {
  struct Case {
    std::string text;
    bool final;
    bool house_credits;
  };
  const Case cases[] = {
      {describe_provider_http_status(kEndpointLabel, 402, "house_credits_empty"), true, true},
      {describe_provider_http_status(kOpenRouterLabel, 402, "other"), true, false},
      {describe_provider_http_status(kOpenRouterLabel, 404, ""), true, false},
      {describe_provider_http_status(kEndpointLabel, 401, R"({"code":"house_key_missing"})"), true, true},
      {describe_provider_http_status(kOpenRouterLabel, 413, ""), true, false},
      {describe_provider_http_status(kOpenRouterLabel, 422, ""), true, false},
      {describe_provider_http_status(kOpenRouterLabel, 429, ""), false, false},
      {describe_provider_http_status(kOpenRouterLabel, 500, ""), false, false},
      // A passing outage of the house endpoint is retried, and billing stays where it was.
      {describe_provider_http_status(kEndpointLabel, 503, "upstream down"), false, false},
      {"proxy error (402 Payment Required): x", true, true},
      {"vantor.provider_timeout:operation timed out", false, false},
      {"stopped", false, false},
      // A reply stopped at its limits would only run into them again.
      {reply_size_limit_text(std::size_t{8} << 20), true, false},
      {reply_time_limit_text(std::chrono::minutes(20)), true, false},
      // The prefix counts only at the start; in the middle only the containment rules apply.
      {"wrapped: vantor.credits_required:OpenRouter", false, false},
      {"wrapped: vantor.credits_required:OpenRouter:house", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_non_retryable_provider_error(c.text), c.final) << c.text;
    EXPECT_EQ(is_house_credits_error(c.text), c.house_credits) << c.text;
  }
}

}  // namespace
}  // namespace quorvex::llm
