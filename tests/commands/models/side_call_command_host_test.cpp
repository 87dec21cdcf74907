// The window's own model calls through the headless test host, against an OpenAI-compatible provider
// on 127.0.0.1: the core sends the call with the turn's LLM settings and answers the whole reply, and
// the OpenRouter key check reaches OpenRouter at its configured address. Neither puts a key into an
// answer or onto standard error.
#include <gtest/gtest.h>

#include <string>

#include "support/json.h"
#include "testing/host_test.h"
#include "testing/local_http_server.h"
#include "testing/local_llm_provider.h"

namespace quorvex::commands {
namespace {

using testing::answer_error;
using testing::answer_value;
using testing::LocalHttpServer;
using testing::LocalLlmProvider;
using testing::ReplyScript;

const Json kReviewFormat = Json::parse(
    R"({"type":"json_schema","json_schema":{"name":"roduzazed_brief_review","strict":true,"schema":{"type":"object"}}})");

Json side_call(const std::string& endpoint, const std::string& model, const std::string& key = "") {
  Json request{{"llm", {{"provider", "openai_compatible"}, {"endpoint", endpoint}, {"model", model}, {"apiKey", key}}},
               {"messages", Json::array({{{"role", "system"}, {"content", "Roduzazed brief review\n\nOUTCOME DRAFT:\nlogin"}}})},
               {"responseFormat", kReviewFormat},
               {"maxTokens", 400}};
  return Json{{"request", std::move(request)}};
}

class SideCallHost : public testing::HostTest {};

TEST_F(SideCallHost, TheCoreMakesThePagesCallAndAnswersTheWholeReply) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript()
                       .reasoning("Clear enough.")
                       .text(R"({"ready":true,)")
                       .text(R"("sharpened_outcome":"A login page."})")
                       .finish("stop")
                       .usage({{"prompt_tokens", 40}, {"completion_tokens", 9}, {"total_tokens", 49}})
                       .done());
  const Json answer = answer_value(host().call("vantor_llm_side_call", side_call(provider.base_url() + "/v1", "qwen", "sk-local-1")));
  EXPECT_EQ(answer["content"], R"({"ready":true,"sharpened_outcome":"A login page."})");
  EXPECT_EQ(answer["reasoning"], "Clear enough.");
  EXPECT_EQ(answer["finishReason"], "stop");
  EXPECT_EQ(answer["usage"]["promptTokens"], 40);
  EXPECT_EQ(answer["usage"]["totalTokens"], 49);

  const auto sent = provider.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path(), "/v1/chat/completions");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer sk-local-1");
  EXPECT_EQ(sent[0].body["model"], "qwen");
  EXPECT_EQ(sent[0].body["stream"], true);
  EXPECT_EQ(sent[0].body["response_format"], kReviewFormat);
  EXPECT_EQ(sent[0].body["max_tokens"], 400);
  EXPECT_FALSE(sent[0].body.contains("tools"));
  EXPECT_EQ(sent[0].body["messages"], Json::parse(R"([{"role":"system","content":"Roduzazed brief review\n\nOUTCOME DRAFT:\nlogin"}])"));
}

TEST_F(SideCallHost, FailuresSayWhatFailedWithoutTheKey) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript::http_error(500, R"({"error":{"message":"upstream down for {{api_key}}"}})"));
  const std::string key = "sk-local-secret-7";
  const std::string refused = answer_error(host().call("vantor_llm_side_call", side_call(provider.base_url() + "/v1", "qwen", key)));
  EXPECT_NE(refused.find("upstream down"), std::string::npos) << refused;
  EXPECT_EQ(refused.find(key), std::string::npos) << refused;

  // Nothing listens on port 9 of this computer.
  const std::string unreachable = answer_error(host().call("vantor_llm_side_call", side_call("http://127.0.0.1:9/v1", "qwen")));
  EXPECT_EQ(unreachable.rfind("vantor.provider_connect:", 0), 0u) << unreachable;

  struct Case {
    const char* name;
    Json request;
    std::string error;
  };
  const Case refusals[] = {
      {"no model", side_call("http://127.0.0.1:9/v1", ""),
       "Connect an OpenRouter key or OpenAI-compatible endpoint and choose a model."},
      {"no messages", Json{{"request", {{"llm", side_call("http://127.0.0.1:9/v1", "qwen")["request"]["llm"]}, {"messages", Json::array()}}}},
       "A model call needs at least one message."},
      {"no settings", Json{{"request", {{"messages", Json::array()}}}},
       "invalid args `request` for command `vantor_llm_side_call`: missing field `llm`"},
  };
  for (const Case& c : refusals) EXPECT_EQ(answer_error(host().call("vantor_llm_side_call", c.request)), c.error) << c.name;
  EXPECT_EQ(host().close_and_wait().err.find(key), std::string::npos);
}

// OpenRouter's key check, at "/key" beside the configured chat-completions address.
class KeyCheckHost : public testing::HostTest {
 protected:
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = HostTest::host_options();
    options.env["QUORVEX_OPENROUTER_URL"] = openrouter_url;
    return options;
  }
  std::string openrouter_url;
};

TEST_F(KeyCheckHost, TheKeyIsCheckedWithOpenRouterAndAFailureSaysWhy) {
  LocalHttpServer openrouter;
  openrouter.route("GET", "/api/v1/key", [](const testing::RecordedRequest& request, testing::HttpResponseWriter& out) {
    const std::string auth = request.header("Authorization");
    if (auth == "Bearer sk-or-v1-good") {
      out.respond(200, R"({"data":{"label":"sk-or-v1-goo...ood","limit":null}})", "application/json");
    } else if (auth == "Bearer sk-or-v1-odd") {
      out.respond(200, R"({"data":null})", "application/json");
    } else {
      out.respond(401, R"({"error":{"message":"No auth credentials found for )" + auth.substr(7) + R"(","code":401}})",
                  "application/json");
    }
  });
  openrouter_url = openrouter.base_url() + "/api/v1/chat/completions";
  EXPECT_EQ(answer_value(host().call("vantor_openrouter_key_check", {{"key", " sk-or-v1-good "}})),
            (Json{{"label", "sk-or-v1-goo...ood"}, {"limit", nullptr}}));
  const std::string refused = answer_error(host().call("vantor_openrouter_key_check", {{"key", "sk-or-v1-bad"}}));
  EXPECT_EQ(refused.find("sk-or-v1-bad"), std::string::npos) << refused;
  EXPECT_EQ(refused.rfind("No auth credentials found for ", 0), 0u) << refused;
  EXPECT_EQ(answer_error(host().call("vantor_openrouter_key_check", {{"key", "sk-or-v1-odd"}})),
            "OpenRouter did not return key details for this key.");
  ASSERT_EQ(openrouter.requests().size(), 3u);
  EXPECT_EQ(openrouter.requests()[0].header("Authorization"), "Bearer sk-or-v1-good");
}

TEST_F(KeyCheckHost, AnOpenRouterThatCannotBeReachedIsAConnectFailure) {
  openrouter_url = "http://127.0.0.1:9/api/v1/chat/completions";
  const std::string error = answer_error(host().call("vantor_openrouter_key_check", {{"key", "sk-or-v1-any"}}));
  EXPECT_EQ(error.rfind("vantor.provider_connect:", 0), 0u) << error;
}

}  // namespace
}  // namespace quorvex::commands
