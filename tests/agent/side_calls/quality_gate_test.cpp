// The quality gate against a scripted provider on 127.0.0.1: the verdicts a model gives and what
// reaches the window for each, the failures that judge "acceptable", the ones that do not judge,
// and the turn's settlement of each result.

#include "agent/side_calls/quality_gate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "http/transfer_loop.h"
#include "runtime/run_task.h"
#include "testing/local_llm_provider.h"

namespace quorvex::gates {
namespace {

using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;
using turn::GateVerdict;

constexpr const char* kCloser = "All done: the cache is keyed by user.";

ReplyScript gate_reply(const Json& arguments) {
  return ReplyScript()
      .tool_call(0, "call_1", "vantor_quality_gate", arguments.dump())
      .finish("tool_calls")
      .usage({{"prompt_tokens", 300}, {"completion_tokens", 40}, {"total_tokens", 340}, {"cost", 0.25}})
      .done();
}

Json gate_answer(const std::string& transition, const std::string& verdict, const std::string& next_pass = "",
                 const std::string& instruction = "") {
  return Json{{"transition", transition}, {"verdict", verdict}, {"next_pass", next_pass},
              {"agent_instruction", instruction}};
}

class QualityGateTest : public ::testing::Test {
 protected:
  QualityGateInput input() {
    QualityGateInput in;
    in.emit = [this](const std::optional<std::string>& window, const std::string& event, const Json& payload) {
      std::lock_guard lock(mutex_);
      EXPECT_EQ(window, "main");
      EXPECT_EQ(event, "vantor://host-turn-feed");
      records_.push_back(payload);
    };
    in.feed_owner = &tasks_;
    in.closer = kCloser;
    in.user_request = "Key the cache by user.";
    in.edited_paths = {"src/cache.ts"};
    in.window_label = "main";
    records::HostTurnLlmOverlay overlay;
    overlay.provider = "openrouter";
    overlay.model = "vendor/gate";
    overlay.api_key = "never-in-an-event";
    in.llm = overlay;
    in.session_id = "session-1";
    in.thread_id = "chat-1";
    in.turn_id = "turn-1";
    in.conversation = {llm::new_chat_message("system", "You are the agent."),
                       llm::new_chat_message("user", "Key the cache by user.")};
    in.model = "vendor/gate";
    in.api_key = "key-1";
    in.endpoint = provider_.base_url();
    in.provider.transfers = loop_.client();
    in.cancel = token_;
    in.wake_index = 3;
    return in;
  }

  QualityGateResult run(QualityGateInput in) {
    return runtime::testing::run_task<QualityGateResult>(
        runtime_, [in]() { return run_quality_gate(in); }, std::chrono::seconds(30));
  }

  std::vector<Json> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // The gate's own events, by their delta kind.
  std::vector<std::string> event_kinds() {
    std::vector<std::string> kinds;
    for (const Json& record : records()) {
      const std::string kind = record["delta"].value("kind", "");
      if (kind != "assistant") kinds.push_back(kind);
    }
    return kinds;
  }
  std::optional<Json> event_of(const std::string& kind) {
    for (const Json& record : records()) {
      if (record["delta"].value("kind", "") == kind) return record;
    }
    return std::nullopt;
  }
  // The assistant text the window was shown through the gate's feed.
  std::string shown() {
    std::string text;
    for (const Json& record : records()) {
      const Json& delta = record["delta"];
      if (delta.value("kind", "") != "assistant") continue;
      const std::string content = delta.value("content", "");
      text = delta.value("fragment", false) ? text + content : content;
    }
    return text;
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::CancellationToken token_;
  std::mutex mutex_;
  std::vector<Json> records_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
  runtime::TaskGroup tasks_{runtime_, "quality gate test"};
};

TEST_F(QualityGateTest, TheVerdictsOfAModelAndWhatTheUserIsShown) {
  struct Case {
    const char* name;
    Json answer;
    GateVerdict verdict;
    std::string effective;
    std::string shown;  // the hand-back text, or nothing when the closer is withheld
  };
  const std::string check = "I am checking that the cache keys really hold the user.";
  const std::string offer = "On a next polish pass, I'd like to add eviction. Would you like me to proceed?";
  const std::vector<Case> cases = {
      {"acceptable", gate_answer(" " + check + " ", "acceptable"), GateVerdict::kAcceptable, "acceptable",
       check + "\n\n" + kCloser},
      {"polish only", gate_answer(check, "Polish-Only", offer), GateVerdict::kPolishOnly, "polish_only",
       check + "\n\n" + kCloser + "\n\n" + offer},
      {"polish only without its paragraph", gate_answer(check, "polish_only", "  "), GateVerdict::kPolishOnly,
       "acceptable", check + "\n\n" + kCloser},
      {"redo", gate_answer(check, "redo before handback", "", "Key the cache by user id, not name."),
       GateVerdict::kRedo, "redo", ""},
      {"redo without an instruction", gate_answer(check, "redo", "", " "), GateVerdict::kRedo, "acceptable",
       check + "\n\n" + kCloser},
      {"an unknown word", gate_answer(check, "splendid"), GateVerdict::kAcceptable, "acceptable",
       check + "\n\n" + kCloser},
  };
  for (const Case& c : cases) {
    records_.clear();
    provider_.enqueue(gate_reply(c.answer));
    QualityGateResult result = run(input());
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
    ASSERT_TRUE(result->has_value()) << c.name;
    const QualityGateJudgement& judged = **result;
    EXPECT_EQ(judged.outcome.verdict, c.verdict) << c.name;
    EXPECT_EQ(judged.outcome.transition, check) << c.name;
    EXPECT_EQ(judged.usage.prompt_tokens, 300u) << c.name;
    EXPECT_EQ(judged.trace.side_call_title, "QUALITY GATE") << c.name;
    EXPECT_EQ(judged.trace.side_call_schema_name, "vantor_quality_gate") << c.name;
    EXPECT_EQ(judged.trace.response.content, c.answer.dump()) << c.name;
    EXPECT_EQ(shown(), c.shown) << c.name;
    EXPECT_EQ(event_kinds(), (std::vector<std::string>{"minted_request", "triage_model_response"})) << c.name;
    const Json response = event_of("triage_model_response").value();
    EXPECT_EQ(response["delta"]["qualityGate"]["verdict"], c.effective) << c.name;
    EXPECT_EQ(response["delta"]["qualityGate"]["transition"], check) << c.name;
    EXPECT_EQ(response["delta"]["content"], c.answer.dump()) << c.name;
    EXPECT_EQ(response["delta"]["usage"]["prompt_tokens"], 300) << c.name;
    EXPECT_EQ(response["delta"]["triageMode"], "quality_gate") << c.name;
    EXPECT_EQ(response["jobId"], "") << c.name;
    EXPECT_EQ(response["wakeIndex"], 3) << c.name;
    EXPECT_EQ(response["llm"]["model"], "vendor/gate") << c.name;
    EXPECT_FALSE(response["llm"].contains("apiKey")) << c.name;
  }
}

TEST_F(QualityGateTest, TheRequestForcesTheGateFunctionWithTheGateInstruction) {
  provider_.enqueue(gate_reply(gate_answer("Checking.", "acceptable")));
  QualityGateResult result = run(input());
  ASSERT_TRUE(result.ok() && result->has_value());
  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["model"], "vendor/gate");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body["tools"][0]["function"]["name"], "vantor_quality_gate");
  const Json& messages = body["messages"];
  ASSERT_GE(messages.size(), 3u);
  // The closer is shown to the gate as the assistant's, then the gate's instruction.
  bool closer_seen = false;
  std::string instruction;
  for (const Json& message : messages) {
    if (message["role"] == "assistant" && message["content"] == kCloser) closer_seen = true;
    if (message["role"] == "system" && message["content"].get<std::string>().starts_with("You are about to mark")) {
      instruction = message["content"].get<std::string>();
    }
  }
  EXPECT_TRUE(closer_seen);
  EXPECT_NE(instruction.find("User expects: Key the cache by user.\nEdited this turn:\n- src/cache.ts"),
            std::string::npos)
      << instruction;
  const Json minted = event_of("minted_request").value();
  EXPECT_EQ(minted["delta"], (Json{{"kind", "minted_request"}, {"model", "vendor/gate"}, {"triage", true},
                                   {"triageMode", "quality_gate"}}));
}

TEST_F(QualityGateTest, AMalformedReplyIsAskedAgain) {
  provider_.enqueue(ReplyScript().text("I think it is fine.").finish("stop").done());
  provider_.enqueue(gate_reply(gate_answer("Checking the keys.", "acceptable")));
  QualityGateResult result = run(input());
  ASSERT_TRUE(result.ok()) << result.error();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->outcome.transition, "Checking the keys.");
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
}

TEST_F(QualityGateTest, FailedCallsJudgeAcceptableWithWhatWasStreamed) {
  struct Case {
    const char* name;
    std::vector<ReplyScript> replies;
    std::chrono::milliseconds time_limit;
    std::string transition;       // of the outcome, and what the window is shown
    std::string error_start;      // of the trace
    bool timed_out;
  };
  const std::string streamed = R"({"transition":"I am checking the cache keys."})";
  std::vector<Case> cases;
  cases.push_back({"a final provider error",
                   {ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})")},
                   std::chrono::seconds(30),
                   "",
                   "",
                   false});
  cases.push_back({"no reply in time", {ReplyScript().stall_before_head()}, std::chrono::milliseconds(300), "",
                   "quality_gate_timeout", true});
  cases.push_back({"no verdict in time after a streamed transition",
                   {ReplyScript().text(streamed).stall()},
                   std::chrono::milliseconds(1500),
                   "I am checking the cache keys.",
                   "quality_gate_timeout",
                   true});
  for (Case& c : cases) {
    records_.clear();
    LocalLlmProvider provider;
    for (ReplyScript& reply : c.replies) provider.enqueue(std::move(reply));
    QualityGateInput in = input();
    in.endpoint = provider.base_url();
    in.time_limit = c.time_limit;
    QualityGateResult result = run(in);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
    ASSERT_TRUE(result->has_value()) << c.name;
    const QualityGateJudgement& judged = **result;
    EXPECT_EQ(judged.outcome.verdict, GateVerdict::kAcceptable) << c.name;
    EXPECT_EQ(judged.outcome.transition, c.transition) << c.name;
    EXPECT_EQ(judged.usage, llm::LlmUsage{}) << c.name;
    ASSERT_TRUE(judged.trace.error.has_value()) << c.name;
    const std::string error = *judged.trace.error;
    if (c.error_start.empty()) {
      EXPECT_NE(error.find("401"), std::string::npos) << c.name << ": " << error;
    } else {
      EXPECT_EQ(error, c.error_start) << c.name;
    }
    EXPECT_EQ(shown(), c.transition) << c.name;
    std::vector<std::string> kinds{"minted_request"};
    if (c.timed_out) kinds.push_back("triage_timeout");
    EXPECT_EQ(event_kinds(), kinds) << c.name;
    if (c.timed_out) {
      EXPECT_EQ(event_of("triage_timeout").value()["delta"]["timeoutMs"], c.time_limit.count()) << c.name;
    }
    provider.stop();
  }
}

TEST_F(QualityGateTest, AGateThatCannotRunJudgesNothing) {
  QualityGateInput no_key = input();
  no_key.api_key = "  ";
  QualityGateResult skipped = run(no_key);
  ASSERT_TRUE(skipped.ok());
  EXPECT_FALSE(skipped->has_value());

  token_.cancel();  // the turn was stopped before its closer
  QualityGateResult cancelled = run(input());
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error(), "cancelled");

  EXPECT_TRUE(records().empty());
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(QualityGateTest, AStopDuringTheCallCancelsTheGate) {
  // The turn is stopped once the request has reached the provider; the reply never comes.
  provider_.set_chooser([this](const ProviderRequest&) {
    token_.cancel();
    return ReplyScript().stall_before_head();
  });
  QualityGateResult result = run(input());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "cancelled");
  EXPECT_EQ(event_kinds(), std::vector<std::string>{"minted_request"});
  provider_.stop();
}

TEST(QualityGateSettlement, WhatTheTurnDoesWithEachResult) {
  const std::string closer = " All done. ";
  auto judged = [](turn::QualityGateOutcome outcome) {
    return QualityGateResult(std::optional<QualityGateJudgement>(
        QualityGateJudgement{std::move(outcome), llm::SideCallTrace{}, llm::LlmUsage{5, 1, 6, 0, 0.5}}));
  };
  struct Case {
    const char* name;
    QualityGateResult result;
    GateSettlementKind kind;
    std::string release;
    bool traced;
  };
  const std::vector<Case> cases = {
      {"no judgement", QualityGateResult(std::optional<QualityGateJudgement>()), GateSettlementKind::kHandBack,
       closer, false},
      {"another error", QualityGateResult(Err("provider gone")), GateSettlementKind::kHandBack, closer, false},
      {"cancelled", QualityGateResult(Err("cancelled")), GateSettlementKind::kCancelled, "", false},
      {"acceptable", judged({"Checking.", "", "", GateVerdict::kAcceptable, ""}), GateSettlementKind::kHandBack,
       "Checking.\n\nAll done.", true},
      {"polish only", judged({"Checking.", "Shall I polish?", "", GateVerdict::kPolishOnly, ""}),
       GateSettlementKind::kHandBack, "Checking.\n\nAll done.\n\nShall I polish?", true},
      {"redo", judged({"Checking.", "", "Fix the key.", GateVerdict::kRedo, ""}), GateSettlementKind::kRedo,
       "Checking.", true},
      {"redo without instruction", judged({"", "", "", GateVerdict::kRedo, ""}), GateSettlementKind::kHandBack,
       "All done.", true},
  };
  for (const Case& c : cases) {
    QualityGateSettlement settled = settle_quality_gate(c.result, closer);
    EXPECT_EQ(settled.kind, c.kind) << c.name;
    EXPECT_EQ(settled.release_text, c.release) << c.name;
    EXPECT_EQ(settled.trace.has_value(), c.traced) << c.name;
    EXPECT_EQ(settled.usage.has_value(), c.traced) << c.name;
    EXPECT_EQ(settled.pending_redo.has_value(), c.kind == GateSettlementKind::kRedo) << c.name;
    if (settled.pending_redo) {
      EXPECT_EQ(settled.pending_redo->withheld_closer, closer) << c.name;
      EXPECT_EQ(turn::continue_nudge_text(*settled.pending_redo),
                "Continue this turn. Do not hand back yet. Do not summarize as if you are done.\n\nFix the key."
                "\n\nWithheld closer:\nAll done.");
    }
  }
  EXPECT_EQ(wake_index_after_redo(4), 5u);
  EXPECT_EQ(wake_index_after_redo(wake_index_after_redo(4)), 6u);
  EXPECT_EQ(wake_index_after_redo(0xFFFFFFFFu), 0xFFFFFFFFu);
}

TEST(QualityGateRelease, TheReleasedTextGoesOutTrimmedAndBlanksNotAtAll) {
  std::vector<Json> sent;
  QualityGateRelease to;
  to.emit = [&sent](const std::optional<std::string>&, const std::string&, const Json& payload) {
    sent.push_back(payload);
  };
  to.job_id = "job-1";
  to.session_id = "session-1";
  to.thread_id = "chat-1";
  to.turn_id = "turn-1";
  to.wake_index = 2;
  to.policy = records::orchestrator_turn_policy("B");
  emit_quality_gate_release(to, " \n ");
  EXPECT_TRUE(sent.empty());
  emit_quality_gate_release(to, "  Checked.\n\nAll done. ");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["delta"], (Json{{"kind", "quality_gate_release"}, {"content", "Checked.\n\nAll done."}}));
  EXPECT_EQ(sent[0]["jobId"], "job-1");
  EXPECT_EQ(sent[0]["mode"], "roduzazed");
  EXPECT_EQ(sent[0]["roduzazedSlot"], "b");
  EXPECT_EQ(sent[0]["wakeIndex"], 2);
}

}  // namespace
}  // namespace quorvex::gates
