#include "llm/structured_completion.h"

#include <gtest/gtest.h>

#include <thread>

#include "llm/provider_errors.h"
#include "llm_task_runner.h"
#include "testing/local_llm_provider.h"

namespace quorvex::llm {
namespace {

namespace gate = records::turn_gate;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;
using Completion = StructuredCompletion<gate::CondenseReply>;

Json tool_call_reply(std::string_view arguments, const Json& extra_message = Json::object()) {
  Json message = {{"role", "assistant"},
                  {"content", nullptr},
                  {"tool_calls", Json::array({{{"id", "call_1"},
                                               {"type", "function"},
                                               {"function", {{"name", "vantor_reasoning_condense"},
                                                             {"arguments", std::string(arguments)}}}}})}};
  message.update(extra_message);
  return Json{{"id", "r1"},
              {"model", "vendor/served-model"},
              {"choices", Json::array({{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}})},
              {"usage", {{"prompt_tokens", 40}, {"completion_tokens", 7}, {"total_tokens", 47}}}};
}

class LlmStructuredCompletion : public ::testing::Test {
 protected:
  StructuredCallInputs inputs(std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    StructuredCallInputs in;
    in.api_key = "key-1";
    in.model = "vendor/model";
    in.messages = {new_chat_message("system", "Condense."), new_chat_message("user", "long reasoning")};
    in.tool_name = "vantor_reasoning_condense";
    in.schema = Json{{"type", "object"},
                     {"properties", {{"condensed", {{"type", "string"}}}}},
                     {"required", {"condensed"}},
                     {"additionalProperties", false}};
    in.temperature = 0.2;
    in.thread_id = "thread-9";
    in.referer = "https://example.test";
    in.title = "Quorvex";
    in.cancel = token_;
    in.retry.pause = pause;
    in.openrouter_url = provider_.openrouter_chat_url();
    in.transfers = loop_.client();
    return in;
  }

  std::optional<Result<Completion>> run(StructuredCallInputs in) {
    return test_support::run_llm_task<Result<Completion>>(runtime_, [in]() {
      return structured_json_completion<gate::CondenseReply>(in, parse_condense_output);
    });
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::CancellationToken token_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
};

TEST_F(LlmStructuredCompletion, ForcedToolArgumentsReadIntoRecord) {
  provider_.enqueue(ReplyScript::json_reply(
      tool_call_reply(R"({"condensed":"short"})", Json{{"reasoning", " thought "}})));
  auto outcome = run(inputs());
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  const Completion& done = outcome->value();
  EXPECT_EQ(done.reply.condensed, "short");
  EXPECT_EQ(done.raw_text, R"({"condensed":"short"})");
  EXPECT_EQ(done.model, "vendor/served-model");
  EXPECT_EQ(done.reasoning, "thought");
  EXPECT_EQ(done.usage.prompt_tokens, 40u);
  EXPECT_EQ(done.usage.completion_tokens, 7u);

  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body["stream"], false);
  EXPECT_EQ(sent[0].body["tools"][0]["function"]["name"], "vantor_reasoning_condense");
  EXPECT_EQ(sent[0].body["tools"][0]["function"]["parameters"], inputs().schema);
  EXPECT_EQ(sent[0].body["session_id"], "thread-9");
  EXPECT_FALSE(sent[0].body.contains("response_format"));
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer key-1");
}

TEST_F(LlmStructuredCompletion, ContentAnswerAndReportedModel) {
  struct Case {
    Json model;  // null: no "model" member
    std::string expected;
  };
  for (const Case& c : {Case{nullptr, "vendor/model"}, Case{"", ""}}) {
    Json reply = ReplyScript::chat_completion_json("```json\n{\"condensed\":\"from content\"}\n```");
    if (c.model.is_null()) reply.erase("model"); else reply["model"] = c.model;
    provider_.enqueue(ReplyScript::json_reply(reply));
    auto outcome = run(inputs());
    ASSERT_TRUE(outcome.has_value() && outcome->ok()) << (outcome ? outcome->error() : "hung");
    EXPECT_EQ(outcome->value().reply.condensed, "from content");
    EXPECT_EQ(outcome->value().model, c.expected);
  }
}

TEST_F(LlmStructuredCompletion, RetriesTransportFailureThenSucceeds) {
  provider_.enqueue(ReplyScript::http_error(500, R"({"error":"boom"})"));
  provider_.enqueue(ReplyScript::json_reply(tool_call_reply(R"({"condensed":"second"})")));
  auto outcome = run(inputs());
  ASSERT_TRUE(outcome.has_value() && outcome->ok()) << (outcome ? outcome->error() : "hung");
  EXPECT_EQ(outcome->value().reply.condensed, "second");
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
}

TEST_F(LlmStructuredCompletion, FinalErrorsAreNotRetried) {
  for (int status : {401, 402}) {
    LocalLlmProvider provider;
    provider.enqueue(ReplyScript::http_error(status, R"({"error":{"message":"no"}})"));
    StructuredCallInputs in = inputs(std::chrono::hours(1));
    in.openrouter_url = provider.openrouter_chat_url();
    auto outcome = run(in);
    ASSERT_TRUE(outcome.has_value()) << status;
    ASSERT_FALSE(outcome->ok()) << status;
    EXPECT_TRUE(is_non_retryable_provider_error(outcome->error())) << outcome->error();
    EXPECT_EQ(provider.chat_requests().size(), 1u) << status;
  }
}

TEST_F(LlmStructuredCompletion, UnreadableAnswerOnEveryAttempt) {
  Json no_finish = ReplyScript::chat_completion_json("no json here");
  no_finish["choices"][0].erase("finish_reason");
  for (int i = 0; i < 3; ++i) provider_.enqueue(ReplyScript::json_reply(no_finish));
  auto outcome = run(inputs());
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->ok());
  EXPECT_EQ(outcome->error().rfind("invalid structured output: ", 0), 0u) << outcome->error();
  EXPECT_NE(outcome->error().find(" (12 bytes) (finish_reason=missing)"), std::string::npos) << outcome->error();
  EXPECT_EQ(provider_.chat_requests().size(), 3u);

  Json empty = ReplyScript::chat_completion_json("");
  empty["choices"][0]["message"]["content"] = nullptr;
  empty["choices"][0]["finish_reason"] = "length";
  for (int i = 0; i < 3; ++i) provider_.enqueue(ReplyScript::json_reply(empty));
  auto blank = run(inputs());
  ASSERT_TRUE(blank.has_value() && !blank->ok());
  EXPECT_EQ(blank->error(), "provider returned no structured response (finish_reason=length)");
}

TEST_F(LlmStructuredCompletion, CancellationStopsWithoutFurtherRequests) {
  // Cancelled before the first attempt: nothing is sent.
  {
    StructuredCallInputs in = inputs();
    runtime::CancellationToken fired;
    fired.cancel();
    in.cancel = fired;
    auto outcome = run(in);
    ASSERT_TRUE(outcome.has_value() && !outcome->ok());
    EXPECT_EQ(outcome->error(), "stopped");
    EXPECT_EQ(provider_.chat_requests().size(), 0u);
  }
  // Cancelled after the first failure, while the (long) pause runs.
  provider_.enqueue(ReplyScript::http_error(503, "busy"));
  StructuredCallInputs in = inputs(std::chrono::hours(1));
  std::jthread canceller([this] {
    for (int i = 0; i < 2000 && provider_.chat_requests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    token_.cancel();
  });
  auto outcome = run(in);
  ASSERT_TRUE(outcome.has_value()) << "the pause ignored the token";
  ASSERT_FALSE(outcome->ok());
  EXPECT_EQ(outcome->error(), "stopped");
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

// The callers' deadline drops the call where it stands: a provider that never answers gives the
// caller its time-out, not an error text.
TEST_F(LlmStructuredCompletion, CallersDeadlineDropsTheCall) {
  provider_.enqueue(ReplyScript().stall_before_head());
  StructuredCallInputs in = inputs();
  auto outcome = test_support::run_llm_task<std::optional<Result<Completion>>>(runtime_, [in]() {
    return runtime::with_timeout(structured_json_completion<gate::CondenseReply>(in, parse_condense_output),
                                 std::chrono::milliseconds(100));
  });
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->has_value());
}

// A bounded call gives up on an attempt the provider leaves unanswered and tries again; the
// time-out names the provider and the limit.
TEST_F(LlmStructuredCompletion, BoundedAttemptsTimeOutAndAreRetried) {
  provider_.enqueue(ReplyScript().stall_before_head());
  provider_.enqueue(ReplyScript::json_reply(tool_call_reply(R"({"condensed":"second"})")));
  StructuredCallInputs in = inputs();
  in.attempt_time_limit = std::chrono::milliseconds(250);
  auto outcome = test_support::run_llm_task<Result<Completion>>(runtime_, [in]() {
    return bounded_structured_json_completion<gate::CondenseReply>(in, parse_condense_output);
  });
  ASSERT_TRUE(outcome.has_value() && outcome->ok()) << (outcome ? outcome->error() : "hung");
  EXPECT_EQ(outcome->value().reply.condensed, "second");
  EXPECT_EQ(provider_.chat_requests().size(), 2u);

  for (int i = 0; i < 3; ++i) provider_.enqueue(ReplyScript().stall_before_head());
  auto timed_out = test_support::run_llm_task<Result<Completion>>(runtime_, [in]() {
    return bounded_structured_json_completion<gate::CondenseReply>(in, parse_condense_output);
  });
  ASSERT_TRUE(timed_out.has_value());
  ASSERT_FALSE(timed_out->ok());
  EXPECT_EQ(timed_out->error(), "vantor.provider_timeout:OpenRouter did not answer within 0.25s.");
  EXPECT_EQ(structured_attempt_timeout_text(std::string_view("http://127.0.0.1:1"), kStructuredAttemptTimeLimit),
            "vantor.provider_timeout:OpenAI-compatible endpoint did not answer within 180s.");
}

TEST(LlmStructuredOutputParsers, BailoutReplyFromToolArguments) {
  const Json reply = tool_call_reply(R"({"decisions":"kept the parser","next_move":"write the test"})");
  auto parsed = parse_bailout_output(reply);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->reply.decisions, "kept the parser");
  EXPECT_EQ(parsed->reply.next_move, "write the test");
}

}  // namespace
}  // namespace quorvex::llm
