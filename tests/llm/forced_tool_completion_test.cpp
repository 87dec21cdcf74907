#include "llm/forced_tool_completion.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "llm_task_runner.h"
#include "testing/local_llm_provider.h"

namespace quorvex::llm {
namespace {

namespace gate = records::turn_gate;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;
using GateCompletion = StructuredCompletion<gate::QualityGateReply>;

constexpr const char* kGateAnswer =
    R"({"transition":"Looks done.","verdict":"redo","next_pass":"fix tests","agent_instruction":"Run them."})";

class LlmForcedToolCompletion : public ::testing::Test {
 protected:
  StructuredToolInputs inputs() {
    StructuredToolInputs in;
    in.call.api_key = "key-2";
    in.call.model = "vendor/gate-model";
    in.call.messages = {new_chat_message("system", "QUALITY GATE"), new_chat_message("user", "the turn")};
    in.call.tool_name = std::string(kQualityGateToolName);
    in.call.schema = Json{{"type", "object"}, {"additionalProperties", false}};
    in.call.thread_id = "thread-3";
    in.call.cancel = token_;
    in.call.retry.pause = std::chrono::milliseconds(1);
    in.call.endpoint = provider_.base_url();
    in.call.transfers = loop_.client();
    in.sink = [this](const StreamDelta& delta) {
      std::lock_guard<std::mutex> lock(mutex_);
      deltas_.push_back(delta);
    };
    return in;
  }

  std::optional<Result<GateCompletion>> run(StructuredToolInputs in) {
    return test_support::run_llm_task<Result<GateCompletion>>(runtime_,
                                                         [in]() { return structured_tool_completion(in); });
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::CancellationToken token_;
  std::mutex mutex_;
  std::vector<StreamDelta> deltas_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
};

TEST_F(LlmForcedToolCompletion, StreamedToolCallReadIntoGateReply) {
  const std::string answer = kGateAnswer;
  provider_.enqueue(ReplyScript()
                        .model("vendor/served")
                        .reasoning("checking")
                        .tool_call(0, "call_1", "vantor_quality_gate", answer.substr(0, 20))
                        .tool_call(0, "", "", answer.substr(20))
                        .finish("tool_calls")
                        .usage({{"prompt_tokens", 100}, {"completion_tokens", 20}, {"total_tokens", 120}})
                        .done());
  auto outcome = run(inputs());
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  const GateCompletion& done = outcome->value();
  EXPECT_EQ(done.reply.verdict, gate::GateVerdict::kRedo);
  EXPECT_EQ(done.reply.reply.next_pass, "fix tests");
  EXPECT_EQ(done.raw_text, answer);
  EXPECT_EQ(done.model, "vendor/served");
  EXPECT_EQ(done.reasoning, "checking");
  EXPECT_EQ(done.usage.prompt_tokens, 100u);

  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body["stream"], true);
  EXPECT_EQ(sent[0].body["tools"][0]["function"]["name"], "vantor_quality_gate");
  std::lock_guard<std::mutex> lock(mutex_);
  bool saw_tool_delta = false;
  for (const StreamDelta& delta : deltas_) saw_tool_delta = saw_tool_delta || std::holds_alternative<ToolCallDelta>(delta);
  EXPECT_TRUE(saw_tool_delta);
}

TEST_F(LlmForcedToolCompletion, ContentFallbacksOfTheReadingOrder) {
  const Json as_string = std::string(kGateAnswer);
  const std::string contents[] = {
      std::string("<think>plan</think>\n```json\n") + kGateAnswer + "\n```",
      as_string.dump(),
      std::string("Here is my verdict: ") + kGateAnswer + " Thanks.",
  };
  for (const std::string& content : contents) {
    provider_.enqueue(ReplyScript().text(content).finish("stop").done());
    auto outcome = run(inputs());
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->ok()) << content << ": " << outcome->error();
    EXPECT_EQ(outcome->value().reply.reply.transition, "Looks done.") << content;
  }
}

TEST_F(LlmForcedToolCompletion, UnreadableOrVerdictlessRepliesFailAfterThreeAttempts) {
  struct Case {
    std::string content;
    std::string expected_start;
    std::string expected_end;
  };
  const Case cases[] = {
      {"no json at all", "invalid structured output: ", " (14 bytes, finish_reason=stop)"},
      // A reply that reads but carries no verdict is a failed gate, never "acceptable".
      {R"({"transition":"ok","verdict":"  "})", "invalid structured output: quality gate reply has no verdict",
       " (34 bytes, finish_reason=stop)"},
  };
  for (const Case& c : cases) {
    LocalLlmProvider provider;
    for (int i = 0; i < 3; ++i) provider.enqueue(ReplyScript().text(c.content).finish("stop").done());
    StructuredToolInputs in = inputs();
    in.call.endpoint = provider.base_url();
    auto outcome = run(in);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->ok()) << c.content;
    EXPECT_EQ(outcome->error().rfind(c.expected_start, 0), 0u) << outcome->error();
    EXPECT_TRUE(outcome->error().ends_with(c.expected_end)) << outcome->error();
    EXPECT_EQ(provider.chat_requests().size(), 3u) << c.content;
  }
}

TEST_F(LlmForcedToolCompletion, BlankAnswerThenFinalError) {
  provider_.enqueue(ReplyScript().tool_call(0, "call_1", "vantor_quality_gate", "").finish("length").done());
  provider_.enqueue(ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})"));
  auto outcome = run(inputs());
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->ok());
  EXPECT_NE(outcome->error().find("401"), std::string::npos) << outcome->error();
  EXPECT_EQ(provider_.chat_requests().size(), 2u);

  StreamedCompletion blank;
  blank.finish_reason = "length";
  auto read = read_quality_gate_completion(blank);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "provider returned no structured response (finish_reason=length)");
}

}  // namespace
}  // namespace quorvex::llm
