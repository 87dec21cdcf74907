#include "orchestrator/run/wake/reasoning_condenser.h"

#include <gtest/gtest.h>

#include "agent/loop/wake/reasoning_bailout.h"
#include "orchestrator/run/wake/wake_provider_fixture.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {
namespace {

using quorvex::testing::ReplyScript;
using namespace std::chrono_literals;

Json bailout_reply(const Json& arguments) {
  Json message = {{"role", "assistant"},
                  {"content", nullptr},
                  {"tool_calls", Json::array({{{"id", "call_1"},
                                               {"type", "function"},
                                               {"function", {{"name", "roduzazed_reasoning_bailout"},
                                                             {"arguments", arguments.dump()}}}}})}};
  return Json{{"id", "r1"},
              {"model", "vendor/driver"},
              {"choices", Json::array({{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}})}};
}

class ReasoningCondenserTest : public ::testing::Test, public wake_testing::WakeProviderFixture {
 protected:
  std::optional<std::optional<CondensedReasoning>> condense(std::string reasoning, llm::RoduzazedLlmSettings s,
                                                           std::chrono::milliseconds deadline = kCondenserDeadline) {
    tools::ProviderAccess provider = access();
    runtime::CancellationToken halt = halt_;
    return run<std::optional<CondensedReasoning>>([=]() {
      return condense_wake_reasoning(reasoning, s, "thread-7", halt, provider, deadline);
    });
  }
  runtime::CancellationToken halt_;
};

TEST_F(ReasoningCondenserTest, AnAnswerGivesItsTrimmedTextsAndTheRequestCarriesTheReasoningAsItIs) {
  provider_.enqueue(ReplyScript::json_reply(bailout_reply({{"decisions", " use a map "}, {"next_move", "edit a.ts\n"}})));
  auto outcome = condense("I keep going round   ", settings());
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->has_value());
  EXPECT_EQ((*outcome)->decisions, "use a map");
  EXPECT_EQ((*outcome)->next_move, "edit a.ts");
  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& messages = sent[0].body["messages"];
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]["role"], "system");
  EXPECT_EQ(messages[1]["role"], "user");
  EXPECT_EQ(messages[1]["content"], "I keep going round   ");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer key-1");
  const std::string prompt = messages[0]["content"].get<std::string>();
  EXPECT_EQ(prompt, host_turn::bailout_condenser_prompt());
  EXPECT_EQ(prompt.size(), 679u);
  EXPECT_EQ(prompt.substr(prompt.size() - 45), "No commentary. Call vantor_reasoning_bailout.");
}

TEST_F(ReasoningCondenserTest, AnswersWithNothingToSayGiveNothing) {
  struct Case {
    Json arguments;
    bool answered;
    std::string decisions;
    std::string next_move;
  };
  for (const Case& c : {Case{{{"decisions", "   "}, {"next_move", ""}}, false, "", ""},
                        Case{{{"decisions", ""}, {"next_move", "  call blocked  "}}, true, "", "call blocked"}}) {
    provider_.enqueue(ReplyScript::json_reply(bailout_reply(c.arguments)));
    auto outcome = condense("r", settings());
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(outcome->has_value(), c.answered) << c.arguments.dump();
    if (c.answered) {
      EXPECT_EQ((*outcome)->decisions, c.decisions);
      EXPECT_EQ((*outcome)->next_move, c.next_move);
    }
  }
}

TEST_F(ReasoningCondenserTest, MissingSettingsOrAStoppedJobMakeNoRequest) {
  llm::RoduzazedLlmSettings no_key = settings();
  no_key.api_key = "  ";
  llm::RoduzazedLlmSettings no_model = settings();
  no_model.model = "";
  for (const auto& s : {no_key, no_model}) {
    auto outcome = condense("r", s);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->has_value());
  }
  halt_.cancel();
  auto outcome = condense("r", settings());
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->has_value());
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(ReasoningCondenserTest, AProviderErrorIsNotRetriedAndGivesNothing) {
  provider_.enqueue(ReplyScript::http_error(500, R"({"error":{"message":"boom"}})"));
  provider_.enqueue(ReplyScript::json_reply(bailout_reply({{"decisions", "d"}, {"next_move", "n"}})));
  auto outcome = condense("r", settings());
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->has_value());
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

TEST_F(ReasoningCondenserTest, AProviderThatDoesNotAnswerByTheDeadlineGivesNothing) {
  provider_.enqueue(ReplyScript::json_reply(bailout_reply({{"decisions", "d"}, {"next_move", "n"}})).stall_before_head());
  auto outcome = condense("r", settings(), 200ms);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->has_value());
}

}  // namespace
}  // namespace quorvex::orchestrator::run
