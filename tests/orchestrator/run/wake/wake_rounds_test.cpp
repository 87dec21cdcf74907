#include "orchestrator/run/wake/wake_rounds.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "orchestrator/driver/driver_tools.h"
#include "orchestrator/driver/wake_diagnostics.h"
#include "orchestrator/run/wake/wake_provider_fixture.h"

namespace quorvex::orchestrator::run {
namespace {

using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;
using namespace std::chrono_literals;

// One streamed reply that calls one tool.
ReplyScript calling(std::string name, Json arguments, std::string reasoning = "") {
  ReplyScript script;
  script.model("served/driver");
  if (!reasoning.empty()) script.reasoning(reasoning);
  script.text("On it.")
      .tool_call(0, "call_1", std::move(name), arguments.dump())
      .finish("tool_calls")
      .usage({{"prompt_tokens", 10}, {"completion_tokens", 4}, {"total_tokens", 14}})
      .done();
  return script;
}

// One streamed reply that calls several tools.
ReplyScript calling_all(const std::vector<std::pair<std::string, Json>>& calls) {
  ReplyScript script;
  script.model("served/driver");
  std::uint32_t index = 0;
  for (const auto& [name, arguments] : calls) {
    script.tool_call(index, "call_" + std::to_string(index + 1), name, arguments.dump());
    ++index;
  }
  return script.finish("tool_calls").done();
}

ReplyScript saying(std::string text) {
  return std::move(ReplyScript().model("served/driver").text(std::move(text)).finish("stop").done());
}

Json bailout_answer(const Json& arguments) {
  Json message = {{"role", "assistant"},
                  {"content", nullptr},
                  {"tool_calls", Json::array({{{"id", "b1"},
                                               {"type", "function"},
                                               {"function", {{"name", "roduzazed_reasoning_bailout"},
                                                             {"arguments", arguments.dump()}}}}})}};
  return Json{{"id", "r"},
              {"model", "vendor/driver"},
              {"choices", Json::array({{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}})}};
}

bool is_wake_request(const ProviderRequest& request) { return request.body.value("stream", false); }

struct Kept {
  std::mutex lock;
  std::vector<orchestrator::table::WakeRecord> records;
  std::vector<Json> items;
};

class WakeRoundsTest : public ::testing::Test, public wake_testing::WakeProviderFixture {
 protected:
  WakeRoundsTest() { session_.coding_thread_id = "thread-1"; }

  std::optional<Result<WakeDecision>> wake() {
    return run<Result<WakeDecision>>([this]() { return rounds(this); });
  }

  static runtime::Task<Result<WakeDecision>> rounds(WakeRoundsTest* self) {
    std::shared_ptr<Kept> kept = self->kept_;
    WakeFeed feed;
    feed.emit = [kept](const std::string&, const std::string&, const Json& item) {
      std::lock_guard lock(kept->lock);
      kept->items.push_back(item);
    };
    feed.job_id = "job-1";
    feed.thread_id = "thread-1";
    WakeProviderAccess access;
    access.provider = self->access();
    WakeRun run{.job_id = "job-1",
                .thread_id = "thread-1",
                .settings = self->settings(),
                .session = self->session_,
                .halt = self->halt_,
                .record_wake =
                    [kept](orchestrator::table::WakeRecord record) {
                      std::lock_guard lock(kept->lock);
                      kept->records.push_back(std::move(record));
                    },
                .feed = std::move(feed),
                .access = std::move(access)};
    run.messages = {llm::new_chat_message("system", "Drive the job."), llm::new_chat_message("user", "Go.")};
    run.read_tools = self->read_tools_;
    run.tools = build_orchestrator_tool_schemas(run.read_tools);
    run.assistant_id = wake_assistant_id("job-1", 3);
    co_return co_await run_wake_rounds(run);
  }

  std::vector<Json> items_of(std::string_view phase) {
    std::vector<Json> out;
    for (const Json& item : kept_->items)
      if (item["phase"] == phase) out.push_back(item);
    return out;
  }

  OrchestratorSession session_;
  runtime::CancellationToken halt_;
  bool read_tools_ = false;
  std::shared_ptr<Kept> kept_ = std::make_shared<Kept>();
};

TEST_F(WakeRoundsTest, ACloseCallDecidesAndSealsTheWake) {
  struct Case {
    std::string tool;
    Json arguments;
    std::string action;
    std::string summary;
    std::optional<std::string> blocker;
  };
  for (const Case& c : {Case{"mark_outcome_as_fully_delivered", {{"summary", " All set "}}, "done", "All set", {}},
                        Case{"mark_outcome_as_fully_delivered", Json::object(), "done", "", {}},
                        Case{"blocked", {{"summary", "Need a key"}, {"blocker", "  "}}, "blocked", "Need a key", {}},
                        Case{"blocked", {{"summary", 3}, {"blocker", " No API key "}}, "blocked", "", "No API key"}}) {
    kept_ = std::make_shared<Kept>();
    provider_.enqueue(calling(c.tool, c.arguments, "weighing it"));
    auto outcome = wake();
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->ok()) << outcome->error();
    const WakeDecision& decision = outcome->value();
    EXPECT_EQ(decision.action, c.action);
    EXPECT_EQ(decision.summary, c.summary);
    EXPECT_EQ(decision.blocker, c.blocker);
    EXPECT_FALSE(decision.message);
    EXPECT_TRUE(decision.handoffs.empty());

    ASSERT_EQ(kept_->records.size(), 1u);
    const orchestrator::table::WakeRecord& record = kept_->records[0];
    EXPECT_EQ(record.actor, "roduzazed");
    EXPECT_EQ(record.job_id, "job-1");
    EXPECT_EQ(record.model, "served/driver");
    EXPECT_EQ(record.result, "ok");
    EXPECT_EQ(record.decision_action, c.action);
    EXPECT_EQ(record.result_summary, c.summary);
    EXPECT_EQ(record.reasoning, "weighing it");
    EXPECT_EQ(record.coding_thread_id, "thread-1");
    EXPECT_EQ(record.usage.prompt_tokens, 10u);
    ASSERT_EQ(record.tool_calls.size(), 1u);
    EXPECT_EQ(record.tool_calls[0]["function"]["name"], c.tool);
    EXPECT_EQ(record.messages.size(), 2u);

    std::vector<Json> seals = items_of("wake_seal");
    ASSERT_EQ(seals.size(), 1u);
    EXPECT_EQ(seals[0]["closeAction"], c.action);
    EXPECT_EQ(seals[0]["summary"], c.summary);
    EXPECT_EQ(seals[0]["content"], c.summary);
    EXPECT_EQ(seals[0]["reasoning"], "weighing it");
    EXPECT_EQ(seals[0]["assistantId"], "roduzazed:job-1:3");
    EXPECT_EQ(seals[0]["model"], "served/driver");
    std::vector<Json> starts = items_of("tool_start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["toolCallId"], "call_1");
    EXPECT_FALSE(items_of("assistant").empty());
  }
  for (const ProviderRequest& request : provider_.chat_requests()) {
    EXPECT_EQ(request.body["tool_choice"], "required");
    EXPECT_EQ(request.body["temperature"], 0.2);
    EXPECT_EQ(request.body["stream"], true);
    EXPECT_EQ(request.body["stream_options"], (Json{{"include_usage", true}}));
    ASSERT_EQ(request.body["tools"].size(), 3u);
    EXPECT_EQ(request.body["tools"][0]["function"]["name"], "files_to_pass_coding_agent_this_turn");
  }
}

TEST_F(WakeRoundsTest, AReplyWithoutAToolCallIsAskedAgainWithTheDiagnostic) {
  provider_.enqueue(saying("I would rather explain."));
  provider_.enqueue(calling("mark_outcome_as_fully_delivered", {{"summary", "ok"}}));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  EXPECT_EQ(outcome->value().action, "done");
  ASSERT_EQ(kept_->records.size(), 2u);
  EXPECT_EQ(kept_->records[0].result_summary, "tool_choice_required_miss");
  EXPECT_EQ(kept_->records[0].result, "ok");
  EXPECT_FALSE(kept_->records[0].decision_action);
  EXPECT_TRUE(kept_->records[0].tool_calls.empty());
  EXPECT_EQ(kept_->records[0].model, "served/driver");
  EXPECT_EQ(kept_->records[1].decision_action, "done");

  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  // The second round sends the reply and, among the system texts, the diagnostic.
  const Json& messages = sent[1].body["messages"];
  bool reply_sent = false;
  bool diagnostic_sent = false;
  for (const Json& message : messages) {
    if (message["role"] == "assistant" && message["content"] == "I would rather explain.") reply_sent = true;
    if (message["role"] == "system" && message["content"] == wake_tool_required_diagnostic().content)
      diagnostic_sent = true;
  }
  EXPECT_TRUE(reply_sent);
  EXPECT_TRUE(diagnostic_sent);
  EXPECT_EQ(messages.size(), 4u);
}

// A model that never chooses a step is not asked without end: the wake ends with the reason, and a miss
// after a chosen step starts the count again.
TEST_F(WakeRoundsTest, RepliesWithoutAToolCallEndTheWakeAtTheirBound) {
  for (std::uint32_t i = 1; i < kMaxMissesInARow; ++i) provider_.enqueue(saying("Thinking about it " + std::to_string(i)));
  provider_.enqueue(ReplyScript().model("served/driver").finish("stop").done());  // an empty completion counts too
  provider_.enqueue(calling("blocked", {{"summary", "never reached"}}));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->ok());
  EXPECT_EQ(outcome->error(), "Roduzazed decision failed: " + misses_in_a_row_error());
  EXPECT_NE(outcome->error().find(std::to_string(kMaxMissesInARow) + " times in a row"), std::string::npos);
  EXPECT_EQ(provider_.chat_requests().size(), kMaxMissesInARow);
  ASSERT_FALSE(kept_->records.empty());
  EXPECT_EQ(kept_->records.back().result, "failed");
  EXPECT_EQ(kept_->records.back().error, misses_in_a_row_error());
}

TEST_F(WakeRoundsTest, AChosenStepStartsTheCountOfMissesAgain) {
  for (std::uint32_t i = 1; i < kMaxMissesInARow; ++i) provider_.enqueue(saying("First " + std::to_string(i)));
  provider_.enqueue(calling("frobnicate", Json::object()));  // a call, answered in place
  for (std::uint32_t i = 1; i < kMaxMissesInARow; ++i) provider_.enqueue(saying("Again " + std::to_string(i)));
  provider_.enqueue(calling("mark_outcome_as_fully_delivered", {{"summary", "ok"}}));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  EXPECT_EQ(outcome->value().action, "done");
}

TEST_F(WakeRoundsTest, ToolCallsWrittenAsMarkupAreRecoveredOrStripped) {
  const std::string blocked = "<|DSML|function_calls><|DSML|invoke name=\"blocked\"><|DSML|parameter name=\"summary\">"
                              "stuck</|DSML|parameter></|DSML|invoke></|DSML|function_calls>";
  const std::string foreign = "<|DSML|function_calls><|DSML|invoke name=\"write_file\"><|DSML|parameter name=\"path\">"
                              "a</|DSML|parameter></|DSML|invoke></|DSML|function_calls>";
  provider_.enqueue(saying("Let me. " + foreign));
  provider_.enqueue(saying("Closing. " + blocked));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  EXPECT_EQ(outcome->value().action, "blocked");
  EXPECT_EQ(outcome->value().summary, "stuck");
  ASSERT_EQ(kept_->records.size(), 2u);
  EXPECT_EQ(kept_->records[0].result_summary, "tool_choice_required_miss_dsml_stripped");
  EXPECT_EQ(kept_->records[1].result_summary, "stuck");
  ASSERT_EQ(kept_->records[1].tool_calls.size(), 1u);
  EXPECT_EQ(kept_->records[1].tool_calls[0]["id"], "dsml-recovered-1");
}

class WakeProviderFailureTest : public WakeRoundsTest, public ::testing::WithParamInterface<std::pair<int, std::size_t>> {};

// A retryable status is tried three times in all, an HTTP 401 once.
TEST_P(WakeProviderFailureTest, AProviderFailureEndsTheWakeAfterTheAttemptsItAllows) {
  const auto [status, requests] = GetParam();
  for (int i = 0; i < 3; ++i) provider_.enqueue(ReplyScript::http_error(status, R"({"error":{"message":"no luck"}})"));
  provider_.enqueue(calling("blocked", {{"summary", "never reached"}}));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->ok());
  EXPECT_TRUE(outcome->error().starts_with("Roduzazed decision failed: ")) << outcome->error();
  EXPECT_NE(outcome->error().find("error (" + std::to_string(status) + " "), std::string::npos) << outcome->error();
  EXPECT_EQ(provider_.chat_requests().size(), requests);
  ASSERT_EQ(kept_->records.size(), 1u);
  EXPECT_EQ(kept_->records[0].result, "failed");
  EXPECT_EQ("Roduzazed decision failed: " + kept_->records[0].error.value_or(""), outcome->error());
  EXPECT_EQ(kept_->records[0].model, "vendor/driver");
  EXPECT_EQ(outcome->error().find("key-1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Statuses, WakeProviderFailureTest,
                         ::testing::Values(std::pair<int, std::size_t>{500, 3}, std::pair<int, std::size_t>{401, 1}));

TEST_F(WakeRoundsTest, AStoppedJobEndsTheWakeBeforeOrDuringItsRound) {
  halt_.cancel();
  auto before = wake();
  ASSERT_TRUE(before.has_value());
  ASSERT_FALSE(before->ok());
  EXPECT_EQ(before->error(), "Roduzazed decision failed: stopped");
  EXPECT_TRUE(provider_.chat_requests().empty());
  ASSERT_EQ(kept_->records.size(), 1u);
  EXPECT_EQ(kept_->records[0].result, "cancelled");
  EXPECT_EQ(kept_->records[0].error, "stopped");
  EXPECT_EQ(kept_->records[0].result_summary, "");
  EXPECT_EQ(kept_->records[0].model, "vendor/driver");

  halt_ = runtime::CancellationToken();
  kept_ = std::make_shared<Kept>();
  provider_.enqueue(ReplyScript().text("Thinking about it").stall());
  std::thread stopper([this] {
    if (provider_.wait_for_chat_requests(1)) halt_.cancel();
  });
  auto during = wake();
  stopper.join();
  ASSERT_TRUE(during.has_value());
  ASSERT_FALSE(during->ok());
  EXPECT_EQ(during->error(), "Roduzazed decision failed: stopped");
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  ASSERT_EQ(kept_->records.size(), 1u);
  EXPECT_EQ(kept_->records[0].result, "cancelled");
  EXPECT_EQ(kept_->records[0].error, "stopped");
}

TEST_F(WakeRoundsTest, RunawayReasoningIsCutOffAndTheNextRoundGetsTheCondensedNotice) {
  const std::string runaway(33'000, 'r');
  int wakes = 0;
  provider_.set_chooser([&wakes, runaway](const ProviderRequest& request) {
    if (!is_wake_request(request))
      return ReplyScript::json_reply(bailout_answer({{"decisions", "Use SQLite"}, {"next_move", "Hand off the schema"}}));
    if (++wakes == 1) return std::move(ReplyScript().reasoning(runaway).stall());
    return calling("mark_outcome_as_fully_delivered", {{"summary", "done"}});
  });
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  EXPECT_EQ(outcome->value().action, "done");
  ASSERT_EQ(kept_->records.size(), 2u);
  const orchestrator::table::WakeRecord& bailout = kept_->records[0];
  EXPECT_EQ(bailout.result, "ok");
  EXPECT_EQ(bailout.result_summary, "reasoning_bailout_condensed");
  EXPECT_EQ(bailout.reasoning, runaway);
  EXPECT_EQ(bailout.usage, llm::LlmUsage{});
  EXPECT_EQ(bailout.model, "vendor/driver");
  const std::string notice = format_bailout_notice("Use SQLite", "Hand off the schema");
  ASSERT_FALSE(bailout.messages.empty());
  EXPECT_EQ(bailout.messages.back()["content"], notice);

  auto sent = provider_.chat_requests();
  std::vector<ProviderRequest> wake_requests;
  for (const ProviderRequest& request : sent)
    if (is_wake_request(request)) wake_requests.push_back(request);
  ASSERT_EQ(wake_requests.size(), 2u);
  const Json& last = wake_requests[1].body["messages"].back();
  EXPECT_EQ(last["role"], "user");
  EXPECT_EQ(last["content"], notice);
}

TEST_F(WakeRoundsTest, WithoutACondensedAnswerTheNoticeIsTheGenericText) {
  int wakes = 0;
  provider_.set_chooser([&wakes](const ProviderRequest& request) {
    if (!is_wake_request(request)) return ReplyScript::http_error(500, R"({"error":{"message":"down"}})");
    if (++wakes == 1) return std::move(ReplyScript().reasoning(std::string(34'000, 'x')).stall());
    return calling("blocked", {{"summary", "s"}});
  });
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  ASSERT_EQ(kept_->records.size(), 2u);
  EXPECT_EQ(kept_->records[0].result_summary, "reasoning_bailout_generic");
  EXPECT_EQ(kept_->records[0].messages.back()["content"], std::string(bailout_closing_paragraph()));
}

TEST_F(WakeRoundsTest, AfterTwoBailOutsTheReasoningRunsUnchecked) {
  const std::string runaway(33'500, 'q');
  int wakes = 0;
  provider_.set_chooser([&wakes, runaway](const ProviderRequest& request) {
    if (!is_wake_request(request)) return ReplyScript::http_error(500, R"({"error":{"message":"down"}})");
    if (++wakes <= 2) return std::move(ReplyScript().reasoning(runaway).stall());
    return calling("mark_outcome_as_fully_delivered", {{"summary", "made it"}}, runaway);
  });
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  EXPECT_EQ(outcome->value().summary, "made it");
  ASSERT_EQ(kept_->records.size(), 3u);
  EXPECT_EQ(kept_->records[0].result_summary, "reasoning_bailout_generic");
  EXPECT_EQ(kept_->records[1].result_summary, "reasoning_bailout_generic");
  EXPECT_EQ(kept_->records[2].decision_action, "done");
  EXPECT_EQ(kept_->records[2].reasoning, runaway);
}

TEST_F(WakeRoundsTest, AnAttemptAfterACutStreamStartsFromAClearedLiveMessage) {
  // The pause puts the reasoning past the throttle interval that the attempt's start opened.
  provider_.enqueue(
      std::move(ReplyScript().pause(100ms).reasoning("half a thought").text("Half an answer").drop()));
  provider_.enqueue(calling("mark_outcome_as_fully_delivered", {{"summary", "whole"}}));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
  // The second attempt's start clears what the first one showed.
  std::vector<Json> snapshots = items_of("assistant");
  bool cleared = false;
  for (const Json& item : snapshots)
    if (item["reasoningReplace"] == true && item["reasoningFragment"] == "") cleared = true;
  EXPECT_TRUE(cleared) << Json(snapshots).dump();
  ASSERT_EQ(kept_->records.size(), 1u);
  EXPECT_EQ(kept_->records[0].decision_action, "done");
}

TEST_F(WakeRoundsTest, ACloseCallBesideAHandOffWithInstructionsIsIgnored) {
  provider_.enqueue(calling_all({{"blocked", {{"summary", "stop"}}},
                                 {"files_to_pass_coding_agent_this_turn",
                                  {{"instructions_to_coding_agent_this_turn", " Build the page "}}}}));
  provider_.enqueue(calling("mark_outcome_as_fully_delivered", {{"summary", "fine"}}));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  EXPECT_EQ(outcome->value().action, "done");

  std::vector<Json> results = items_of("tool_result");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["toolName"], "blocked");
  EXPECT_EQ(results[0]["ignored"], true);
  EXPECT_EQ(results[0]["reason"], "handoff_in_same_batch");
  EXPECT_EQ(results[0]["ok"], false);
  EXPECT_EQ(results[0]["resultText"],
            "`blocked` is not valid in the same turn as `files_to_pass_coding_agent_this_turn` with "
            "instructions_to_coding_agent_this_turn. Ignored. The coding handoff is the only outcome of this turn.");
  // No host here to apply the files: the hand-off fails and is not recorded, so the wake asks again.
  EXPECT_EQ(results[1]["toolName"], "files_to_pass_coding_agent_this_turn");
  EXPECT_EQ(results[1]["ok"], false);
  EXPECT_TRUE(results[1]["resultText"].get<std::string>().starts_with("Tool `files_to_pass_coding_agent_this_turn` failed: "));
  ASSERT_EQ(kept_->records.size(), 2u);
  EXPECT_EQ(kept_->records[0].result_summary, "blocked, files_to_pass_coding_agent_this_turn");
  EXPECT_FALSE(kept_->records[0].decision_action);

  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  const Json& messages = sent[1].body["messages"];
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[messages.size() - 3]["role"], "assistant");
  EXPECT_EQ(messages[messages.size() - 2]["tool_call_id"], "call_1");
  EXPECT_EQ(messages[messages.size() - 1]["tool_call_id"], "call_2");
}

TEST_F(WakeRoundsTest, AHandOffWithoutInstructionsLeavesTheCloseCallToDecide) {
  provider_.enqueue(calling_all({{"files_to_pass_coding_agent_this_turn",
                                  {{"instructions_to_coding_agent_this_turn", nullptr}, {"message", "ignored"}}},
                                 {"blocked", {{"summary", "no way"}}},
                                 {"search_repo", {{"query", "x"}}}}));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  EXPECT_EQ(outcome->value().action, "blocked");
  std::vector<Json> results = items_of("tool_result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["resultText"],
            "`files_to_pass_coding_agent_this_turn` requires non-empty instructions_to_coding_agent_this_turn. Files "
            "not applied. Call again with existing_files_to_edit, new_files_to_create, and "
            "instructions_to_coding_agent_this_turn.");
}

TEST_F(WakeRoundsTest, ReadToolsOutsideTheCatalogAndUnknownToolsAreAnsweredInPlace) {
  provider_.enqueue(calling_all({{"research_codebase", {{"question", "where?"}}}, {"frobnicate", Json::object()}}));
  provider_.enqueue(calling("mark_outcome_as_fully_delivered", {{"summary", "x"}}));
  auto outcome = wake();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->ok()) << outcome->error();
  std::vector<Json> results = items_of("tool_result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["toolName"], "research.codebase");
  EXPECT_EQ(results[0]["resultText"], "Tool `research.codebase` is not available in the current catalog.");
  auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  const Json& messages = sent[1].body["messages"];
  EXPECT_EQ(messages.back()["content"],
            "Unknown tool `frobnicate`. Available: files_to_pass_coding_agent_this_turn, "
            "mark_outcome_as_fully_delivered, or blocked.");
}

}  // namespace
}  // namespace quorvex::orchestrator::run
