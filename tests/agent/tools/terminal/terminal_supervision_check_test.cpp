// The terminal supervision checks against a scripted provider on 127.0.0.1: what each check sends,
// the verdict it reads back from the forced tool call, the retries of unreadable answers, final
// provider errors, and the trace every sent check leaves in the ledger and the window's feed.

#include "agent/tools/terminal/terminal_supervision_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "llm/llm_task_runner.h"
#include "testing/local_llm_provider.h"
#include "testing/side_call_fixture.h"
#include "records/record_json.h"

namespace quorvex::tools {
namespace {

using quorvex::testing::forced_tool_reply;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;
using quorvex::testing::SideCallFixture;

class TerminalSupervisionCheckTest : public ::testing::Test {
 protected:
  std::optional<Json> check(const std::string& kind, const Json& input,
                            const std::string& model = "side/model") {
    SideCallContext side = fixture_.context(provider_.chat_url(), model);
    auto verdict = llm::test_support::run_llm_task<std::optional<Json>>(
        runtime_, [side, kind, input]() { return run_terminal_supervision_check(side, kind, input); });
    EXPECT_TRUE(verdict.has_value()) << "the check did not finish; " << fixture_.loop_journal();
    return verdict ? *verdict : std::nullopt;
  }

  LocalLlmProvider provider_;
  SideCallFixture fixture_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
};

TEST_F(TerminalSupervisionCheckTest, EachCheckSendsItsPromptAndSchemaAndReadsItsVerdict) {
  const struct {
    std::string_view kind;
    const char* title;
    const char* schema_name;
    std::size_t prompt_bytes;
    const char* arguments;
    Json verdict;
  } cases[] = {
      {kTerminalBlockedDecision, "TERMINAL BLOCKED DECISION", "terminal_blocked_decision", 21,
       R"({"action":"send_input","input":"y\n"})", Json{{"action", "send_input"}, {"input", "y\n"}}},
      {kTerminalOutputCondense, "TERMINAL OUTPUT CONDENSE", "terminal_output_condense", 283,
       R"({"answer":"Built 40 pages.","suggested_next_command":""})",
       Json{{"answer", "Built 40 pages."}, {"suggested_next_command", ""}}},
      // A classification outside the enumeration and extra keys pass as written; missing fields are empty.
      {kTerminalPurposeSettlement, "TERMINAL PURPOSE SETTLEMENT", "terminal_purpose_settlement", 618,
       R"({"answer":"a.test.js:4 expected 2","result_classification":"flaky","extra":1})",
       Json{{"answer", "a.test.js:4 expected 2"},
            {"sanitized_command", ""},
            {"result_classification", "flaky"}}},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind));
    provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(c.schema_name, c.arguments)));
    const Json input{{"status", "blocked_for_input"}, {"command", "npm init"}};
    EXPECT_EQ(check(std::string(c.kind), input), c.verdict);

    const auto requests = provider_.chat_requests();
    ASSERT_EQ(requests.size(), ++sent);
    const Json& body = requests.back().body;
    EXPECT_EQ(body["model"], "side/model");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["temperature"], 0.0);
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    EXPECT_EQ(body["messages"][0]["content"].get<std::string>().size(), c.prompt_bytes);
    EXPECT_EQ(body["messages"][1]["role"], "user");
    EXPECT_EQ(body["messages"][1]["content"], R"({"command":"npm init","status":"blocked_for_input"})");
    EXPECT_EQ(body["tools"][0]["function"]["name"], c.schema_name);
    EXPECT_EQ(body["tools"][0]["function"]["parameters"],
              terminal_supervision_schema(*find_terminal_supervision_check(c.kind)));
    EXPECT_EQ(body["tool_choice"]["function"]["name"], c.schema_name);
    EXPECT_EQ(requests.back().header("Authorization"), "Bearer side-key");

    const Json trace = fixture_.shown().back();
    EXPECT_EQ(trace["sideCallTitle"], c.title);
    EXPECT_EQ(trace["sideCallSchemaName"], c.schema_name);
    EXPECT_EQ(trace["requestBody"]["model"], "side/model");  // the configured model, not the served one
    EXPECT_EQ(trace["content"], c.arguments);
    EXPECT_FALSE(trace.contains("error"));
  }
  EXPECT_EQ(records::to_json_value(fixture_.ledger->take_traces()), Json(fixture_.shown()));
  const llm::LlmUsage usage = fixture_.ledger->usage();
  EXPECT_EQ(usage.prompt_tokens, 90u);
  EXPECT_EQ(usage.completion_tokens, 15u);
  EXPECT_DOUBLE_EQ(usage.cost, 0.75);
}

TEST_F(TerminalSupervisionCheckTest, TheSchemasFollowTheCatalogue) {
  const Json blocked =
      terminal_supervision_schema(*find_terminal_supervision_check(kTerminalBlockedDecision));
  EXPECT_EQ(blocked,
            (Json{{"type", "object"},
                  {"additionalProperties", false},
                  {"required", {"action"}},
                  {"properties", {{"action", {{"type", "string"}}}, {"input", {{"type", "string"}}}}}}));
  const Json settlement =
      terminal_supervision_schema(*find_terminal_supervision_check(kTerminalPurposeSettlement));
  EXPECT_EQ(settlement["required"], Json::array({"answer", "sanitized_command", "result_classification"}));
  EXPECT_EQ(settlement["properties"]["result_classification"]["enum"].size(), 9u);
  EXPECT_EQ(settlement["properties"]["result_classification"]["enum"][2], "dependency_store_corruption");
  EXPECT_TRUE(settlement["properties"]["answer"]["description"].get<std::string>().starts_with(
      "The condensed actionable substance"));
}

TEST_F(TerminalSupervisionCheckTest, UnknownKindsAndABlankModelSendNothing) {
  for (const std::string kind :
       {"TERMINAL-BLOCKED-DECISION", "terminal-blocked-decision ", "terminal-mid-flight"}) {
    EXPECT_EQ(check(kind, Json::object()), std::nullopt) << kind;
  }
  EXPECT_EQ(check(std::string(kTerminalBlockedDecision), Json::object(), "  "), std::nullopt);
  EXPECT_TRUE(provider_.chat_requests().empty());
  EXPECT_TRUE(fixture_.shown().empty());
  EXPECT_TRUE(fixture_.ledger->take_traces().empty());
}

TEST_F(TerminalSupervisionCheckTest, AnUnreadableAnswerIsAskedAgainAndOnlyTheReadAttemptCounts) {
  provider_.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json(
      "I would type yes.", "vendor/served", Json{{"prompt_tokens", 100}, {"completion_tokens", 100}})));
  provider_.enqueue(ReplyScript::json_reply(
      forced_tool_reply("terminal_blocked_decision", R"({"action":"send_input","input":"yes\n"})")));
  EXPECT_EQ(check(std::string(kTerminalBlockedDecision), Json("a string input")),
            (Json{{"action", "send_input"}, {"input", "yes\n"}}));
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body["messages"][1]["content"], "\"a string input\"");
  ASSERT_EQ(fixture_.shown().size(), 1u);
  EXPECT_EQ(fixture_.ledger->usage().prompt_tokens, 30u);
}

TEST_F(TerminalSupervisionCheckTest, ThreeUnreadableAnswersEndWithAFailureTrace) {
  for (int i = 0; i < 3; ++i)
    provider_.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json("nope")));
  EXPECT_EQ(check(std::string(kTerminalOutputCondense), Json(12)), std::nullopt);
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
  EXPECT_EQ(provider_.chat_requests()[2].body["messages"][1]["content"], "12");
  const auto shown = fixture_.shown();
  ASSERT_EQ(shown.size(), 1u);
  const std::string error = shown[0]["error"].get<std::string>();
  EXPECT_TRUE(error.starts_with("invalid structured output: ")) << error;
  EXPECT_TRUE(error.ends_with("(4 bytes) (finish_reason=stop)")) << error;
  EXPECT_EQ(shown[0]["content"], "");
  EXPECT_EQ(fixture_.ledger->usage(), llm::LlmUsage{});
}

TEST_F(TerminalSupervisionCheckTest, AFinalProviderErrorIsNotRetriedAndATransientOneIs) {
  provider_.enqueue(ReplyScript::http_error(402, R"({"error":{"message":"no credits"}})"));
  EXPECT_EQ(check(std::string(kTerminalPurposeSettlement), Json::object()), std::nullopt);
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  ASSERT_EQ(fixture_.shown().size(), 1u);
  EXPECT_TRUE(fixture_.shown()[0]["error"].get<std::string>().starts_with("vantor.credits_required:"));

  provider_.enqueue(ReplyScript::http_error(503, "busy"));
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "terminal_purpose_settlement",
      R"({"answer":"a.ts:3 missing name","sanitized_command":"tsc","result_classification":"type_error"})")));
  const auto verdict = check(std::string(kTerminalPurposeSettlement), Json::object());
  ASSERT_TRUE(verdict);
  EXPECT_EQ((*verdict)["result_classification"], "type_error");
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
  EXPECT_EQ(fixture_.shown().size(), 2u);
}

TEST_F(TerminalSupervisionCheckTest, ChecksAtOnceShareTheLedger) {
  for (int i = 0; i < 2; ++i) {
    provider_.enqueue(ReplyScript::json_reply(
        forced_tool_reply("terminal_blocked_decision", R"({"action":"wait","input":""})")));
  }
  std::optional<Json> first;
  std::thread other([&] { first = check(std::string(kTerminalBlockedDecision), Json::object()); });
  const std::optional<Json> second = check(std::string(kTerminalBlockedDecision), Json::object());
  other.join();
  EXPECT_EQ(first, second);
  EXPECT_EQ(fixture_.ledger->take_traces().size(), 2u);
  EXPECT_EQ(fixture_.ledger->usage().total_tokens, 70u);
  EXPECT_EQ(fixture_.shown().size(), 2u);
}

TEST_F(TerminalSupervisionCheckTest, AStoppedTurnEndsTheCheckWithAStoppedTrace) {
  fixture_.cancel.cancel();
  EXPECT_EQ(check(std::string(kTerminalBlockedDecision), Json::object()), std::nullopt);
  EXPECT_TRUE(provider_.chat_requests().empty());
  ASSERT_EQ(fixture_.shown().size(), 1u);
  EXPECT_EQ(fixture_.shown()[0]["error"], "stopped");
}

}  // namespace
}  // namespace quorvex::tools
