#include "orchestrator/host/prep/dispatch_join_gate.h"

#include <gtest/gtest.h>

#include "http/transfer_loop.h"
#include "runtime/run_task.h"
#include "testing/local_llm_provider.h"
#include "testing/side_call_fixture.h"
#include "orchestrator/host/prep/prep_host_fixture.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/wake_record.h"

namespace quorvex::orchestrator::host::testing {
namespace {

using quorvex::testing::forced_tool_reply;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;

constexpr const char* kKey = "sk-gate-secret-0123456789";

ProviderSettingsArg gate_settings(std::optional<std::string> key, std::optional<std::string> endpoint,
                                  std::optional<std::string> model = "vendor/gate") {
  records::HostTurnLlmOverlay overlay;
  overlay.api_key = std::move(key);
  overlay.endpoint = std::move(endpoint);
  overlay.model = std::move(model);
  return overlay;
}

prep::DispatchJoinTexts texts() {
  prep::DispatchJoinTexts made;
  made.outcome_intent = "  A checkout page  ";
  made.must_be_true = " ";
  made.craft = "";
  made.current_versions = "  ";
  made.in_flight_contract = "Build the cart.";
  made.proposed_next = "Style the cart.";
  return made;
}

class DispatchJoinGateTest : public ::testing::Test {
 protected:
  Result<prep::DispatchJoinReply> gate(ProviderSettingsArg settings, runtime::CancellationToken token = {}) {
    tools::ProviderAccess access;
    access.transfers = loop_.client();
    access.referer = "https://quorvex.test";
    return runtime::testing::run_task<Result<prep::DispatchJoinReply>>(
        runtime_,
        [&] { return prep::run_dispatch_join_gate(texts(), "chat-1", settings, access, token); },
        std::chrono::seconds(60));
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::Runtime runtime_;
};

TEST_F(DispatchJoinGateTest, TheSettingsNeedAModelAndAKeyOrAnEndpoint) {
  struct Case {
    ProviderSettingsArg settings;
    std::string error;
  };
  const Case cases[] = {
      {std::nullopt, "dispatch join requires a backend model config"},
      {gate_settings(" ", " "), "dispatch join requires an api key or an openai-compatible endpoint"},
      {gate_settings(std::nullopt, std::nullopt), "dispatch join requires an api key or an openai-compatible endpoint"},
      {gate_settings(kKey, std::nullopt, " "), "dispatch join requires a model"},
  };
  for (const Case& c : cases) {
    auto refused = gate(c.settings);
    ASSERT_FALSE(refused.ok()) << c.error;
    EXPECT_EQ(refused.error(), c.error);
  }
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST_F(DispatchJoinGateTest, AVerdictKeepsOnlyTheNonBlankIssues) {
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "roduzazed_dispatch_join", R"({"lookaheadStillValid":false,"mustResolveFirst":["  fix the nav  ",""," "]})")));
  auto verdict = gate(gate_settings("", provider_.chat_url()));
  ASSERT_TRUE(verdict.ok()) << verdict.error();
  EXPECT_FALSE(verdict->verdict.lookahead_still_valid);
  EXPECT_EQ(verdict->verdict.must_resolve_first, std::vector<std::string>{"fix the nav"});
  EXPECT_EQ(verdict->model, "vendor/served");
  EXPECT_EQ(verdict->usage.prompt_tokens, 30u);
  EXPECT_EQ(prep::dispatch_join_result_json(verdict->verdict).dump(),
            R"({"lookaheadStillValid":false,"mustResolveFirst":["fix the nav"]})");

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  const Json& body = sent[0].body;
  EXPECT_EQ(body["model"], "vendor/gate");
  EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.2);
  EXPECT_EQ(body["tools"][0]["function"]["name"], "roduzazed_dispatch_join");
  EXPECT_EQ(body["tools"][0]["function"]["parameters"], prep::dispatch_join_schema());
  const std::string system = body["messages"][0]["content"];
  std::size_t characters = 0;
  for (char c : system) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 790u);
  EXPECT_EQ(system.rfind("You gate dispatch only. You do not write a new plan.\n", 0), 0u);
  EXPECT_EQ(body["messages"][1]["content"],
            "Outcome intent:\nA checkout page\n\nMust be true:\n(none)\n\nCraft:\n(none)\n\n"
            "In-flight contract (what coding was asked to build):\nBuild the cart.\n\n"
            "Proposed next step(s):\nStyle the cart.");
  EXPECT_EQ(verdict->messages.size(), 2u);
}

TEST_F(DispatchJoinGateTest, RetriesAMissingVerdictAndStopsAtAFinalError) {
  provider_.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json("not a verdict")));
  provider_.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "roduzazed_dispatch_join", R"({"lookaheadStillValid":true,"mustResolveFirst":[]})")));
  auto second = gate(gate_settings(kKey, provider_.chat_url()));
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(second->verdict.lookahead_still_valid);
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
  EXPECT_EQ(provider_.chat_requests()[0].header("authorization"), std::string("Bearer ") + kKey);

  provider_.enqueue(ReplyScript::http_error(401, R"({"error":{"message":"invalid api key"}})"));
  auto final_error = gate(gate_settings(kKey, provider_.chat_url()));
  ASSERT_FALSE(final_error.ok());
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
  EXPECT_EQ(final_error.error().find(kKey), std::string::npos) << final_error.error();
}

TEST_F(DispatchJoinGateTest, ACancelledJobStopsTheGate) {
  runtime::CancellationToken cancelled;
  cancelled.cancel();
  auto stopped = gate(gate_settings(kKey, provider_.chat_url()), cancelled);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "stopped");
  EXPECT_TRUE(provider_.chat_requests().empty());
}

TEST(DispatchJoinPrompt, KeepsTheLandedAndAuditSectionsOnlyWhenTheyHoldText) {
  prep::DispatchJoinTexts full = texts();
  full.current_versions = " file a.ts ";
  full.layout_audit = "LAYOUT AUDIT\nEND LAYOUT AUDIT";
  const std::string prompt = prep::build_dispatch_join_prompt(full);
  EXPECT_NE(prompt.find("\n\nCURRENT VERSIONS (what landed):\nfile a.ts\n\nLayout audit (deterministic CDP):\n"),
            std::string::npos);
  prep::DispatchJoinTexts blank;
  EXPECT_EQ(prep::build_dispatch_join_prompt(blank).rfind("Outcome intent:\n\n\nMust be true:\n(none)", 0), 0u);
}

TEST(DispatchJoinPrompt, WithoutLandedTextOrAuditItHoldsFiveBlocks) {
  EXPECT_EQ(prep::build_dispatch_join_prompt(texts()),
            "Outcome intent:\nA checkout page\n\nMust be true:\n(none)\n\nCraft:\n(none)\n\n"
            "In-flight contract (what coding was asked to build):\nBuild the cart.\n\n"
            "Proposed next step(s):\nStyle the cart.");
  const Json expected = Json::parse(R"({
    "type": "object",
    "additionalProperties": false,
    "required": ["lookaheadStillValid", "mustResolveFirst"],
    "properties": {
      "lookaheadStillValid": {"type": "boolean",
        "description": "False when the proposed next step assumed a world that did not land."},
      "mustResolveFirst": {"type": "array", "items": {"type": "string", "minLength": 1},
        "description": "Blocking issues that make firing the proposed next step illegal until fixed. Empty = none."}
    }})");
  EXPECT_EQ(prep::dispatch_join_schema(), expected);
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing

namespace quorvex::orchestrator::host::testing {
namespace {

class DispatchJoinWakeTest : public PrepHostTest {};

// A verdict is filed as a wake of the job, without the job's key anywhere in it.
TEST_F(DispatchJoinWakeTest, TheVerdictIsFiledAsAWake) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "roduzazed_dispatch_join", R"({"lookaheadStillValid":true,"mustResolveFirst":[" keep the grid "]})")));
  services_->controller = orchestrator::table::new_orchestrator_host_controller();
  auto verdict = run<Result<JoinArtifact>>([&] {
    return backend_.gate_dispatch_join("job-1", " chat-1 ", "intent", "", "", "", "contract", "next",
                                       gate_settings(kKey, provider.chat_url()), {});
  });
  ASSERT_TRUE(verdict.ok()) << verdict.error();
  EXPECT_EQ(verdict->must_resolve_first, std::vector<std::string>{"keep the grid"});
  const std::vector<orchestrator::table::WakeRecord> wakes = orchestrator::table::orchestrator_job_wakes(*services_->controller, "job-1");
  ASSERT_EQ(wakes.size(), 1u);
  EXPECT_EQ(wakes[0].actor, "dispatch_join");
  EXPECT_EQ(wakes[0].model, "vendor/served");
  EXPECT_EQ(wakes[0].coding_thread_id, "chat-1");
  EXPECT_EQ(wakes[0].structured_output,
            (Json{{"lookaheadStillValid", true}, {"mustResolveFirst", {"keep the grid"}}}));
  EXPECT_EQ(wakes[0].messages.size(), 2u);
  EXPECT_EQ(orchestrator::table::wake_record_json(wakes[0]).dump().find(kKey), std::string::npos);
  for (const auto& [event, payload] : events_->sent()) EXPECT_EQ(payload.dump().find(kKey), std::string::npos);

  auto failed = run<Result<JoinArtifact>>([&] {
    return backend_.gate_dispatch_join("job-1", "chat-1", "intent", "", "", "", "contract", "next", std::nullopt,
                                       {});
  });
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(orchestrator::table::orchestrator_job_wakes(*services_->controller, "job-1").size(), 1u);

  // A gate for no coding thread names none.
  provider.enqueue(ReplyScript::json_reply(forced_tool_reply(
      "roduzazed_dispatch_join", R"({"lookaheadStillValid":false,"mustResolveFirst":[]})")));
  auto unthreaded = run<Result<JoinArtifact>>([&] {
    return backend_.gate_dispatch_join("job-1", "  ", "intent", "", "", "", "contract", "next",
                                       gate_settings(kKey, provider.chat_url()), {});
  });
  ASSERT_TRUE(unthreaded.ok()) << unthreaded.error();
  const std::vector<orchestrator::table::WakeRecord> both = orchestrator::table::orchestrator_job_wakes(*services_->controller, "job-1");
  ASSERT_EQ(both.size(), 2u);
  EXPECT_FALSE(both[1].coding_thread_id.has_value());
}

}  // namespace
}  // namespace quorvex::orchestrator::host::testing
