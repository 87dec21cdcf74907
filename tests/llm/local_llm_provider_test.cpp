// The scripted provider itself, seen through the program's real HTTP client.

#include "testing/local_llm_provider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "support/json.h"

namespace quorvex::testing {
namespace {

using namespace std::chrono_literals;

Result<http::HttpResponse> post_chat(const std::string& url, const Json& body,
                                    std::chrono::milliseconds timeout = 5000ms) {
  http::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "text/event-stream"},
                     {"Authorization", "Bearer sk-test"}};
  request.body = body.dump();
  request.timeout = timeout;
  return http::HttpClient().send(request);
}

// The JSON payloads of the data lines, "[DONE]" as a string.
std::vector<Json> data_payloads(const std::string& body) {
  std::vector<Json> out;
  std::size_t start = 0;
  while (start < body.size()) {
    auto end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    const std::string line = body.substr(start, end - start);
    start = end + 1;
    if (line.rfind("data: ", 0) != 0) continue;
    const std::string payload = line.substr(6);
    if (payload == "[DONE]") {
      out.emplace_back("[DONE]");
    } else {
      auto parsed = parse_json(payload);
      out.push_back(parsed ? parsed.value() : Json("<malformed>"));
    }
  }
  return out;
}

TEST(LocalLlmProviderTest, StreamsScriptedChunksAsServerSentEvents) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript()
                       .reasoning("think")
                       .text("Hel")
                       .pause(1ms)
                       .text("lo")
                       .tool_call(1, "call_9", "read_file", R"({"pa)")
                       .tool_call(1, "", "", R"(th":"a"})")
                       .finish("tool_calls")
                       .usage({{"prompt_tokens", 7}, {"completion_tokens", 2}})
                       .done());

  auto response = post_chat(provider.chat_url(), {{"model", "vendor/m1"}, {"stream", true}});
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  ASSERT_NE(response->header("Content-Type"), nullptr);
  EXPECT_EQ(*response->header("Content-Type"), "text/event-stream");
  ASSERT_NE(response->header("Transfer-Encoding"), nullptr);
  EXPECT_EQ(*response->header("Transfer-Encoding"), "chunked");

  const auto payloads = data_payloads(response->body);
  ASSERT_EQ(payloads.size(), 8u) << response->body;
  for (std::size_t i = 0; i + 1 < payloads.size(); ++i) {
    EXPECT_EQ(payloads[i]["model"], "vendor/m1");  // the request's model is echoed
    EXPECT_EQ(payloads[i]["object"], "chat.completion.chunk");
    EXPECT_EQ(payloads[i]["id"], payloads[0]["id"]);
  }
  EXPECT_EQ(payloads[0]["choices"][0]["delta"]["reasoning"], "think");
  EXPECT_EQ(payloads[1]["choices"][0]["delta"]["content"], "Hel");
  EXPECT_EQ(payloads[2]["choices"][0]["delta"]["content"], "lo");
  const Json first_call = payloads[3]["choices"][0]["delta"]["tool_calls"][0];
  EXPECT_EQ(first_call["index"], 1);
  EXPECT_EQ(first_call["id"], "call_9");
  EXPECT_EQ(first_call["type"], "function");
  EXPECT_EQ(first_call["function"]["name"], "read_file");
  EXPECT_EQ(first_call["function"]["arguments"], R"({"pa)");
  const Json second_call = payloads[4]["choices"][0]["delta"]["tool_calls"][0];
  EXPECT_FALSE(second_call.contains("id"));
  EXPECT_FALSE(second_call["function"].contains("name"));
  EXPECT_EQ(second_call["function"]["arguments"], R"(th":"a"})");
  EXPECT_EQ(payloads[5]["choices"][0]["finish_reason"], "tool_calls");
  EXPECT_EQ(payloads[6]["choices"], Json::array());
  EXPECT_EQ(payloads[6]["usage"]["prompt_tokens"], 7);
  EXPECT_EQ(payloads[7], "[DONE]");
  EXPECT_EQ(response->body.substr(response->body.size() - 14), "data: [DONE]\n\n");
}

TEST(LocalLlmProviderTest, RecordsRequestsWithHeadersAndParsedBody) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript().text("a").done());
  provider.enqueue(ReplyScript().text("b").done());

  ASSERT_TRUE(post_chat(provider.chat_url(), {{"model", "x"}, {"messages", Json::array()}}).ok());
  ASSERT_TRUE(post_chat(provider.openrouter_chat_url(), {{"model", "y"}}).ok());

  const auto requests = provider.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path(), "/chat/completions");
  EXPECT_EQ(requests[0].body["model"], "x");
  EXPECT_TRUE(requests[0].body["messages"].is_array());
  EXPECT_EQ(requests[0].header("authorization"), "Bearer sk-test");
  EXPECT_EQ(requests[0].header("Accept"), "text/event-stream");
  EXPECT_EQ(requests[1].path(), "/api/v1/chat/completions");
  EXPECT_EQ(requests[1].body["model"], "y");
  EXPECT_TRUE(provider.models_requests().empty());
}

TEST(LocalLlmProviderTest, QueuedScriptsAnswerInOrderThenTheQueueRunsDry) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript().text("first").done());
  provider.enqueue(ReplyScript::http_error(503, "busy", "text/plain"));
  EXPECT_EQ(provider.queued(), 2u);

  auto first = post_chat(provider.chat_url(), {{"model", "m"}});
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(data_payloads(first->body)[0]["choices"][0]["delta"]["content"], "first");

  auto second = post_chat(provider.chat_url(), {{"model", "m"}});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->status, 503);
  EXPECT_EQ(second->body, "busy");

  auto third = post_chat(provider.chat_url(), {{"model", "m"}});
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->status, 500);
  EXPECT_NE(third->body.find("no scripted reply left"), std::string::npos);
  EXPECT_EQ(provider.queued(), 0u);
}

TEST(LocalLlmProviderTest, ChooserPicksTheReplyFromTheRequest) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript().text("never used").done());
  provider.set_chooser([](const ProviderRequest& request) {
    return ReplyScript().model("chosen/model").text(request.body.value("model", "?")).done();
  });

  auto response = post_chat(provider.chat_url(), {{"model", "echo-me"}});
  ASSERT_TRUE(response.ok());
  const auto payloads = data_payloads(response->body);
  EXPECT_EQ(payloads[0]["choices"][0]["delta"]["content"], "echo-me");
  EXPECT_EQ(payloads[0]["model"], "chosen/model");
  EXPECT_EQ(provider.queued(), 1u);
}

TEST(LocalLlmProviderTest, WholeRepliesCarryStatusBodyAndContentType) {
  struct Case {
    ReplyScript script;
    int status;
    std::string body_part;
    std::string content_type;
  };
  const std::vector<Case> cases = {
      {ReplyScript::http_error(400, R"({"error":{"message":"bad"}})"), 400, "bad", "application/json"},
      {ReplyScript::http_error(401, "no key", "text/plain"), 401, "no key", "text/plain"},
      {ReplyScript::house_credits_empty(), 402, "house_credits_empty", "application/json"},
      {ReplyScript::http_error(404, "{}"), 404, "{}", "application/json"},
      {ReplyScript::http_error(429, "slow"), 429, "slow", "application/json"},
      {ReplyScript::http_error(500, ""), 500, "", "application/json"},
      {ReplyScript::json_reply(ReplyScript::chat_completion_json("Hi there", "m", {{"prompt_tokens", 3}})), 200,
       R"("content":"Hi there")", "application/json"},
  };
  LocalLlmProvider provider;
  for (const auto& c : cases) provider.enqueue(c.script);
  for (const auto& c : cases) {
    auto response = post_chat(provider.chat_url(), {{"model", "m"}, {"stream", false}});
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, c.status);
    EXPECT_NE(response->body.find(c.body_part), std::string::npos) << response->body;
    ASSERT_NE(response->header("Content-Type"), nullptr);
    EXPECT_EQ(*response->header("Content-Type"), c.content_type);
    EXPECT_NE(response->header("Content-Length"), nullptr);
  }
}

TEST(LocalLlmProviderTest, RawAndMalformedLinesAreSentAsWritten) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript()
                       .raw(": keep-alive\n\n")
                       .malformed()
                       .raw("data: {\"choices\":[{\"delta\":{\"content\":\"sp")
                       .raw("lit\"}}]}\r\n\r\n")
                       .error_event({{"message", "overloaded"}})
                       .done());
  auto response = post_chat(provider.chat_url(), {{"model", "m"}});
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->body,
            ": keep-alive\n\n"
            "data: {\"choices\": [{\"delta\": \n\n"
            "data: {\"choices\":[{\"delta\":{\"content\":\"split\"}}]}\r\n\r\n"
            "data: {\"error\":{\"message\":\"overloaded\"}}\n\n"
            "data: [DONE]\n\n");
}

TEST(LocalLlmProviderTest, DroppedConnectionsFailTheTransfer) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript().text("partial").drop().text("never"));
  provider.enqueue(ReplyScript::dropped());

  auto mid_stream = post_chat(provider.chat_url(), {{"model", "m"}});
  EXPECT_FALSE(mid_stream.ok());
  auto before_head = post_chat(provider.chat_url(), {{"model", "m"}});
  EXPECT_FALSE(before_head.ok());
  EXPECT_EQ(provider.chat_requests().size(), 2u);
}

TEST(LocalLlmProviderTest, StallsHoldTheClientUntilItsTimeoutAndStopEndsThem) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript().stall_before_head());
  provider.enqueue(ReplyScript().text("a").stall());

  auto no_head = post_chat(provider.chat_url(), {{"model", "m"}}, 200ms);
  EXPECT_FALSE(no_head.ok());
  auto mid = post_chat(provider.chat_url(), {{"model", "m"}}, 200ms);
  EXPECT_FALSE(mid.ok());
  provider.stop();  // returns although both replies still stall
  EXPECT_EQ(provider.chat_requests().size(), 2u);
}

TEST(LocalLlmProviderTest, ModelsListingAnswersOnEveryBasePath) {
  LocalLlmProvider provider;
  http::HttpRequest request;
  request.url = provider.models_url();
  auto default_listing = http::HttpClient().send(request);
  ASSERT_TRUE(default_listing.ok());
  EXPECT_EQ(default_listing->status, 200);
  EXPECT_NE(default_listing->body.find("\"data\""), std::string::npos);

  provider.set_models({{"data", Json::array({Json{{"id", "a/b"}, {"context_length", 8192}}})}});
  request.url = provider.base_url() + "/v1/models";
  auto listing = http::HttpClient().send(request);
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(parse_json(listing->body).value()["data"][0]["id"], "a/b");

  provider.set_models_reply(401, R"({"error":{"message":"bad key"}})");
  request.url = provider.base_url() + "/api/v1/models";
  auto refused = http::HttpClient().send(request);
  ASSERT_TRUE(refused.ok());
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(provider.models_requests().size(), 3u);
  EXPECT_TRUE(provider.chat_requests().empty());
}

}  // namespace
}  // namespace quorvex::testing
