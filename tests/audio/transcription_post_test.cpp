#include "audio/transcription_post.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/base64.h"
#include "support/maker_site.h"
#include "testing/eventually.h"
#include "testing/local_http_server.h"

namespace quorvex::audio {
namespace {

using testing::HttpResponseWriter;
using testing::LocalHttpServer;
using testing::RecordedRequest;

constexpr std::string_view kTranscriptionsPath = "/api/v1/audio/transcriptions";
constexpr std::string_view kKey = "sk-or-v1-0123456789abcdef";

// A few bytes of a WAV file, with bytes that are not text.
std::string sample_wav() {
  std::string wav = "RIFF\x24\x00\x00\x00WAVEfmt ";
  wav.append(std::string("\x00\xff\x10\x80\x7f\x01\x00", 7));
  return wav;
}

TranscriptionService service_of(const LocalHttpServer& server) {
  return {.default_url = server.url(kTranscriptionsPath), .referer = std::string(kMakerSiteAddress)};
}

TranscriptionSettings settings_with(std::string endpoint = "") {
  return {.api_key = std::string(kKey), .model = "openai/whisper-1", .endpoint = std::move(endpoint)};
}

void answer_with(LocalHttpServer& server, int status, std::string body, std::string content_type = "application/json") {
  server.route("POST", std::string(kTranscriptionsPath),
               [status, body, content_type](const RecordedRequest&, HttpResponseWriter& out) {
                 out.respond(status, body, content_type);
               });
}

std::string outcome_text(const Result<std::string>& result) { return result.ok() ? "text: " + *result : result.error(); }

TEST(TranscriptionPost, SendsTheWavAsJsonWithTheHeadersInOrder) {
  LocalHttpServer server;
  answer_with(server, 200, R"({"text":"hello"})");
  const std::string wav = sample_wav();

  auto text = post_audio_transcription(service_of(server), settings_with(), wav);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "hello");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& sent = requests.front();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, kTranscriptionsPath);

  const std::vector<std::pair<std::string, std::string>> expected_headers = {
      {"Authorization", "Bearer " + std::string(kKey)},
      {"Content-Type", "application/json"},
      {"HTTP-Referer", "https://quorvex.dev"},
      {"X-OpenRouter-Title", "Quorvex"},
      {"X-Title", "Quorvex"},
  };
  std::vector<std::pair<std::string, std::string>> ours;
  for (const auto& header : sent.headers) {
    const bool named = std::any_of(expected_headers.begin(), expected_headers.end(),
                                   [&](const auto& expected) { return expected.first == header.first; });
    if (named) ours.push_back(header);
  }
  EXPECT_EQ(ours, expected_headers);

  const auto body = nlohmann::json::parse(sent.body);
  EXPECT_EQ(body, nlohmann::json::parse(R"({"model":"openai/whisper-1","input_audio":{"data":")" +
                                        base64_encode(wav) + R"(","format":"wav"}})"));
  EXPECT_EQ(base64_decode(body["input_audio"]["data"].get<std::string>()), wav);
  EXPECT_EQ(sent.body.find("\n"), std::string::npos);
}

TEST(TranscriptionPost, ReadsTheReplyByItsStatus) {
  struct Case {
    int status;
    std::string body;
    std::string outcome;
  };
  const Case cases[] = {
      {200, R"({"text":"  the words \n"})", "text: the words"},
      {200, R"({})", "text: "},
      {200, R"({"text":null,"usage":{"seconds":2}})", "text: "},
      {201, R"({"text":"made"})", "text: made"},
      {200, R"({"text":"kept","error":{"message":"ignored on success"}})", "text: kept"},
      {401, "Unauthorized", "Transcription response was not JSON: expected value at line 1 column 1"},
      {200, "", "Transcription response was not JSON: EOF while parsing a value at line 1 column 0"},
      {200, R"({"text":7})",
       "Transcription response was not JSON: invalid type: integer `7`, expected a string at line 1 column 9"},
      {400, R"({"error":"bad"})",
       "Transcription response was not JSON: invalid type: string \"bad\", expected struct TranscriptionWireError at "
       "line 1 column 14"},
      {500, R"({"error":{"message":"Provider down","code":500},"message":"second"})", "Provider down"},
      {500, R"({"error":{"code":500},"message":"Top-level text"})", "Top-level text"},
      {500, R"({"error":null,"message":"Top-level text"})", "Top-level text"},
      {500, R"({"error":{"message":""},"message":"second"})", ""},
      {500, R"({})", "Transcription failed with 500 Internal Server Error."},
      {401, R"({"text":"not used"})", "Transcription failed with 401 Unauthorized."},
      {429, R"([null,null,null])", "Transcription failed with 429 Too Many Requests."},
      {299, R"({"text":"edge"})", "text: edge"},
      {300, R"({"text":"past"})", "Transcription failed with 300 Multiple Choices."},
      {599, R"({})", "Transcription failed with 599 <unknown status code>."},
  };
  for (const auto& c : cases) {
    LocalHttpServer server;
    answer_with(server, c.status, c.body);
    auto outcome = post_audio_transcription(service_of(server), settings_with(), sample_wav());
    EXPECT_EQ(outcome_text(outcome), c.outcome) << c.status << " " << c.body;
  }
}

TEST(TranscriptionPost, AnEndpointSettingIsUsedUnchanged) {
  LocalHttpServer server;
  server.route("POST", "/custom/whisper", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, R"({"text":"from custom"})", "application/json");
  });
  answer_with(server, 200, R"({"text":"from default"})");

  auto text = post_audio_transcription(service_of(server), settings_with(server.url("/custom/whisper?region=eu")),
                                       sample_wav());
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "from custom");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front().target, "/custom/whisper?region=eu");
}

TEST(TranscriptionPost, AnEmptyWavSendsNothing) {
  LocalHttpServer server;
  answer_with(server, 500, R"({})");
  for (const auto& endpoint : {std::string(), server.url("/elsewhere")}) {
    auto text = post_audio_transcription(service_of(server), settings_with(endpoint), "");
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, "");
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(TranscriptionPost, SettingsThatCannotBeSentAreRefusedBeforeSending) {
  LocalHttpServer server;
  answer_with(server, 200, R"({"text":"sent"})");
  TranscriptionSettings split_key = settings_with();
  split_key.api_key = std::string(kKey) + "\r\nX-Injected: 1";
  TranscriptionSettings unreadable_model = settings_with();
  unreadable_model.model = "whisper-\xff";

  struct Case {
    TranscriptionSettings settings;
    std::string outcome;
  };
  const Case cases[] = {
      {split_key, "Transcription request failed: invalid HTTP header: Authorization"},
      {unreadable_model, "Transcription request failed: model: invalid UTF-8 byte at index 8: 0xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome_text(post_audio_transcription(service_of(server), c.settings, sample_wav())), c.outcome);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(TranscriptionPost, AClosedPortFailsTheRequest) {
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + "/t";
  auto outcome = post_audio_transcription({.default_url = endpoint, .referer = "https://quorvex.dev"}, settings_with(),
                                          sample_wav());
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.error().starts_with("Transcription request failed: ")) << outcome.error();
  EXPECT_GT(outcome.error().size(), std::string_view("Transcription request failed: ").size());
}

TEST(TranscriptionPost, ARedirectIsNotFollowed) {
  LocalHttpServer server;
  server.route("POST", std::string(kTranscriptionsPath), [&server](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Location", server.url("/elsewhere"));
    out.respond(307, R"({})", "application/json");
  });
  server.route("*", "/elsewhere", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, R"({"text":"should not be read"})", "application/json");
  });

  auto outcome = post_audio_transcription(service_of(server), settings_with(), sample_wav());
  EXPECT_EQ(outcome_text(outcome), "Transcription failed with 307 Temporary Redirect.");
  EXPECT_EQ(server.request_count("/elsewhere"), 0u);
}

TEST(TranscriptionPost, CancellationEndsTheRequest) {
  LocalHttpServer server;
  server.route("POST", std::string(kTranscriptionsPath), [](const RecordedRequest&, HttpResponseWriter& out) {
    out.pause(std::chrono::minutes(5));  // the server's stop cuts it short
    out.respond(200, R"({"text":"too late"})", "application/json");
  });

  runtime::CancellationToken already;
  already.cancel();
  auto refused = post_audio_transcription(service_of(server), settings_with(), sample_wav(), already);
  EXPECT_EQ(outcome_text(refused), "Transcription request failed: the request was cancelled");
  EXPECT_TRUE(server.requests().empty());

  runtime::CancellationToken token;
  auto pending = std::async(std::launch::async, [&] {
    return post_audio_transcription(service_of(server), settings_with(), sample_wav(), token);
  });
  ASSERT_TRUE(testing::eventually([&] { return server.request_count(kTranscriptionsPath) == 1; }));
  token.cancel();
  auto outcome = pending.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_TRUE(outcome.error().starts_with("Transcription request failed: ")) << outcome.error();
}

TEST(TranscriptionPost, RequestsInFlightTogetherEachGetTheirOwnReply) {
  LocalHttpServer server;
  server.route("POST", std::string(kTranscriptionsPath), [](const RecordedRequest& request, HttpResponseWriter& out) {
    const auto body = nlohmann::json::parse(request.body);
    const auto wav = base64_decode(body["input_audio"]["data"].get<std::string>()).value_or("?");
    out.pause(std::chrono::milliseconds(50));
    out.respond(200, nlohmann::json{{"text", "chunk " + wav}}.dump(), "application/json");
  });

  std::vector<std::future<Result<std::string>>> pending;
  for (int i = 0; i < 8; ++i) {
    pending.push_back(std::async(std::launch::async, [&server, i] {
      return post_audio_transcription(service_of(server), settings_with(), std::to_string(i));
    }));
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(outcome_text(pending[i].get()), "text: chunk " + std::to_string(i));
}

TEST(TranscriptionPost, NoFailureTextHoldsTheKey) {
  LocalHttpServer server;
  server.route("POST", "/echo-key", [](const RecordedRequest& request, HttpResponseWriter& out) {
    const std::string message = "Key " + request.header("Authorization") + " is not valid";
    out.respond(401, nlohmann::json{{"error", {{"message", message}}}}.dump(), "application/json");
  });
  server.route("POST", "/echo-top", [](const RecordedRequest& request, HttpResponseWriter& out) {
    out.respond(403, nlohmann::json{{"message", request.header("Authorization")}}.dump(), "application/json");
  });
  server.route("POST", "/echo-text", [](const RecordedRequest& request, HttpResponseWriter& out) {
    out.respond(401, "Invalid key " + request.header("Authorization"), "text/plain");
  });
  const std::string closed = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + "/" + std::string(kKey);

  struct Case {
    std::string endpoint;
    std::string outcome;
  };
  const Case cases[] = {
      {server.url("/echo-key"), "Key Bearer [redacted] is not valid"},
      {server.url("/echo-top"), "Bearer [redacted]"},
      {server.url("/echo-text"), "Transcription response was not JSON: expected value at line 1 column 1"},
      {closed, ""},
      {server.url("/missing"), "Transcription response was not JSON: expected ident at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto outcome = post_audio_transcription(service_of(server), settings_with(c.endpoint), sample_wav());
    ASSERT_FALSE(outcome.ok()) << c.endpoint;
    EXPECT_EQ(outcome.error().find(kKey), std::string::npos) << outcome.error();
    if (!c.outcome.empty()) {
      EXPECT_EQ(outcome.error(), c.outcome);
    }
  }
}

TEST(TranscriptionPost, DefaultUrlFromTheChatCompletionsUrl) {
  struct Case {
    std::string chat_url;
    std::string transcription_url;
  };
  const Case cases[] = {
      {"https://openrouter.ai/api/v1/chat/completions", "https://openrouter.ai/api/v1/audio/transcriptions"},
      {"https://openrouter.ai/api/v1/chat/completions/", "https://openrouter.ai/api/v1/audio/transcriptions"},
      {"http://127.0.0.1:8080/api/v1/chat/completions", "http://127.0.0.1:8080/api/v1/audio/transcriptions"},
      {"https://proxy.example/api/v1/responses", "https://proxy.example/api/v1/audio/transcriptions"},
      {"https://proxy.example/v1", "https://proxy.example/v1/audio/transcriptions"},
      {"https://proxy.example/v1/x/v1/y", "https://proxy.example/v1/x/v1/audio/transcriptions"},
      {"https://proxy.example/v10/models", "https://proxy.example/v10/models/audio/transcriptions"},
      {"https://v1.example.com", "https://v1.example.com/audio/transcriptions"},
      {"https://openrouter.ai/api", "https://openrouter.ai/api/audio/transcriptions"},
  };
  for (const auto& c : cases) EXPECT_EQ(default_transcription_url(c.chat_url), c.transcription_url) << c.chat_url;
}

}  // namespace
}  // namespace quorvex::audio
