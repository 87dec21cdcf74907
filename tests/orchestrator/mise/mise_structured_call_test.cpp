#include "orchestrator/mise/mise_structured_call.h"

#include <gtest/gtest.h>

#include "llm/provider_errors.h"
#include "orchestrator/mise/mise_pass_fixture.h"
#include "records/replies/preparation_replies.h"
#include "records/stored/mise_artifact.h"

namespace quorvex::orchestrator::mise::testing {
namespace mise_structured_call_cases {

using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;

constexpr const char* kAgent = "roduzazed_mise_world_recon_outcome_truth";

MiseStructuredRequest truth_request() {
  return MiseStructuredRequest{kAgent, "world_recon_outcome_truth",
                               {llm::new_chat_message("user", "Who is the user?")},
                               Json{{"type", "object"}, {"additionalProperties", false}}, 0.1};
}

class MiseStructuredCall : public MisePassTest {
 protected:
  Result<records::WorldReconTruth> call(MiseCallContext context) {
    return run<Result<records::WorldReconTruth>>([context] {
      return run_mise_structured_call<records::WorldReconTruth>(context, truth_request(), records::read_keeper1_out_reply,
                                                           records::stored::keeper1_out_json);
    });
  }
};

TEST_F(MiseStructuredCall, ARetriedCallShowsOnceRunningAndOnceOk) {
  provider_.enqueue(ReplyScript::http_error(500, R"({"error":"busy"})"));
  Json reply = quorvex::testing::forced_tool_reply(kAgent, R"({"hasUiSurface":true,"walkAwayWith":"a total"})");
  reply["model"] = "vendor/served";
  provider_.enqueue(ReplyScript::json_reply(reply));

  Result<records::WorldReconTruth> truth = call(context());
  ASSERT_TRUE(truth.ok()) << truth.error();
  EXPECT_TRUE(truth->has_ui_surface);
  EXPECT_EQ(truth->walk_away_with, "a total");

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 2u);
  const Json& body = sent[1].body;
  EXPECT_EQ(body["stream"], false);
  EXPECT_EQ(body["temperature"], 0.1);
  EXPECT_EQ(body["tools"][0]["function"]["name"], kAgent);
  EXPECT_EQ(body["tools"][0]["function"]["description"], "Emit the result. No commentary.");
  EXPECT_EQ(body["tool_choice"]["function"]["name"], kAgent);
  EXPECT_EQ(body["messages"][0]["content"], "Who is the user?");
  EXPECT_EQ(sent[1].header("Authorization"), std::string("Bearer ") + kPassKey);

  const auto records = wakes_.records();
  ASSERT_EQ(records.size(), 2u);
  const orchestrator::table::WakeRecord& started = records[0];
  const orchestrator::table::WakeRecord& finished = records[1];
  EXPECT_EQ(started.result, "running");
  EXPECT_EQ(started.model, kPassModel);
  EXPECT_EQ(started.actor, "world_recon_outcome_truth");
  ASSERT_EQ(started.messages.size(), 1u);
  EXPECT_EQ(started.messages[0], (Json{{"role", "user"}, {"content", "Who is the user?"}}));
  EXPECT_FALSE(started.structured_output.has_value());
  EXPECT_EQ(finished.wake_id, started.wake_id);
  EXPECT_EQ(finished.at_ms, started.at_ms);
  EXPECT_EQ(finished.result, "ok");
  EXPECT_EQ(finished.model, "vendor/served");
  EXPECT_EQ(finished.job_id, kPassJob);
  EXPECT_EQ(finished.coding_thread_id, kPassThread);
  EXPECT_EQ(finished.raw_structured_content, R"({"hasUiSurface":true,"walkAwayWith":"a total"})");
  EXPECT_EQ(finished.result_summary, finished.raw_structured_content);
  ASSERT_TRUE(finished.structured_output.has_value());
  EXPECT_EQ((*finished.structured_output)["hasUiSurface"], true);
  EXPECT_EQ(finished.usage.prompt_tokens, 30u);
  EXPECT_FALSE(finished.error.has_value());
}

TEST_F(MiseStructuredCall, AServedModelThatIsBlankKeepsTheRequestedOne) {
  for (const Json& model : {Json(nullptr), Json("  ")}) {
    Json reply = quorvex::testing::forced_tool_reply(kAgent, "{}");
    if (model.is_null()) reply.erase("model"); else reply["model"] = model;
    provider_.enqueue(ReplyScript::json_reply(reply));
  }
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(call(context()).ok());
  const auto records = wakes_.records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].model, kPassModel);
  EXPECT_EQ(records[3].model, kPassModel);
}

TEST_F(MiseStructuredCall, AProviderThatNeverAnswersTimesOutAndTheTimeOutIsRecorded) {
  provider_.set_chooser([](const ProviderRequest&) { return ReplyScript().stall_before_head(); });
  MiseCallContext bounded = context();
  bounded.attempt_time_limit = std::chrono::milliseconds(200);
  Result<records::WorldReconTruth> truth = call(bounded);
  ASSERT_FALSE(truth.ok());
  EXPECT_EQ(truth.error().rfind(llm::kProviderTimeoutPrefix, 0), 0u) << truth.error();
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
  const auto records = wakes_.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].result, "failed");
  EXPECT_EQ(records[1].error, truth.error());
  EXPECT_EQ(records[1].usage.prompt_tokens, 0u);
}

TEST_F(MiseStructuredCall, AStopWhileAnAttemptFailsIsCancelledNotRetried) {
  runtime::CancellationToken stop;
  provider_.set_chooser([stop](const ProviderRequest&) {
    stop.cancel();
    return ReplyScript::http_error(500, R"({"error":"busy"})");
  });
  Result<records::WorldReconTruth> truth = call(context(stop));
  ASSERT_FALSE(truth.ok());
  EXPECT_EQ(truth.error(), "stopped");
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  const auto records = wakes_.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].result, "cancelled");
  EXPECT_EQ(records[1].error, "stopped");
}

TEST_F(MiseStructuredCall, AnUnreadableReplyIsRetriedAndNamesItsFinishReason) {
  // A trope without its name does not read; the reply carries no finish reason.
  for (int i = 0; i < 3; ++i) {
    Json reply = quorvex::testing::forced_tool_reply(kAgent, R"({"designTropesToAvoid":[{"whyBad":"dull"}]})");
    reply["choices"][0].erase("finish_reason");
    provider_.enqueue(ReplyScript::json_reply(reply));
  }
  MiseCallContext context_of_call = context();
  auto tropes = run<Result<records::Keeper4Out>>([context_of_call] {
    return run_mise_structured_call<records::Keeper4Out>(context_of_call, truth_request(),
                                                         records::read_keeper4_out_reply,
                                                         records::stored::keeper4_out_json);
  });
  ASSERT_FALSE(tropes.ok());
  EXPECT_EQ(tropes.error().rfind("invalid structured output: ", 0), 0u) << tropes.error();
  EXPECT_NE(tropes.error().find("trope"), std::string::npos) << tropes.error();
  EXPECT_TRUE(tropes.error().ends_with(" (finish_reason=missing)")) << tropes.error();
  EXPECT_EQ(provider_.chat_requests().size(), 3u);
}

}  // namespace mise_structured_call_cases
}  // namespace quorvex::orchestrator::mise::testing
