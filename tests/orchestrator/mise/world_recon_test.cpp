#include "orchestrator/mise/world_recon.h"

#include <gtest/gtest.h>

#include "orchestrator/mise/mise_pass_fixture.h"

namespace quorvex::orchestrator::mise::testing {
namespace world_recon_cases {

using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;

std::string forced_agent(const ProviderRequest& request) {
  return request.body["tool_choice"]["function"].value("name", std::string());
}

class WorldRecon : public MisePassTest {
 protected:
  WorldReconAnswers keepers(const records::stored::MisePrepRecord& record, runtime::CancellationToken cancel = {}) {
    MiseCallContext made = context(std::move(cancel));
    return run<WorldReconAnswers>([made, &record] {
      return run_world_recon_keepers(
          made, record,
          KeeperRequest{{llm::new_chat_message("user", "truth?")}, build_keeper1_schema()},
          KeeperRequest{{llm::new_chat_message("user", "tropes?")}, build_keeper4_schema()});
    });
  }
};

TEST(WorldReconPrompt, TheTaskIsTrimmedAndBlankNotesAreNone) {
  struct Case {
    std::string task;
    std::string notes;
    std::string expected;
  };
  const Case cases[] = {
      {"  A cart page \n", " \n ", "ASK\n\nRAW TASK:\nA cart page\n\nNOTES:\n(none)"},
      {"Cart", "  keep it small  ", "ASK\n\nRAW TASK:\nCart\n\nNOTES:\nkeep it small"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_recon_prompt("ASK", c.task, c.notes), c.expected);
  EXPECT_EQ(kOutcomeTruthPrompt.size(), 609u);
  EXPECT_EQ(kDesignTropesPrompt.size(), 355u);
}

TEST(WorldReconPrompt, TheSchemasAdmitNothingElse) {
  const Json truth = build_keeper1_schema();
  EXPECT_EQ(truth["additionalProperties"], false);
  EXPECT_EQ(truth["properties"]["hasUiSurface"]["type"], "boolean");
  EXPECT_EQ(truth["properties"]["whatShouldBeTrue"]["items"]["type"], "string");
  const Json tropes = build_keeper4_schema();
  EXPECT_EQ(tropes["additionalProperties"], false);
  EXPECT_EQ(tropes["properties"]["designTropesToAvoid"]["items"]["required"], Json::array({"trope", "whyBad"}));
}

TEST(WorldReconPrompt, PolishDirectivesEndWithTheSteeringLine) {
  EXPECT_FALSE(render_polish_directives({}).has_value());
  EXPECT_FALSE(render_polish_directives({{" ", ""}}).has_value());
  const auto text = render_polish_directives({{" stock gradients ", " flat ink "}, {"", ""}});
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "POLISH DIRECTIVES:\n- Avoid stock gradients; instead flat ink\nSteer coding agents toward these choices.");
}

TEST_F(WorldRecon, AStoredKeeperIsNotAskedAgain) {
  provider_.set_chooser([](const ProviderRequest& request) {
    return tool_reply(forced_agent(request), R"({"designTropesToAvoid":[{"trope":"confetti"}]})");
  });
  records::stored::MisePrepRecord record;
  record.keeper1 = records::WorldReconTruth{{"stored truth"}, true, "w", "m", "c"};
  WorldReconAnswers answers = keepers(record);
  ASSERT_TRUE(answers.truth.ok());
  EXPECT_EQ(answers.truth->what_should_be_true, std::vector<std::string>{"stored truth"});
  ASSERT_TRUE(answers.tropes.ok()) << answers.tropes.error();
  ASSERT_EQ(answers.tropes->design_tropes_to_avoid.size(), 1u);
  EXPECT_EQ(answers.tropes->design_tropes_to_avoid[0].trope, "confetti");
  EXPECT_EQ(answers.tropes->design_tropes_to_avoid[0].why_bad, "");

  const auto sent = provider_.chat_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(forced_agent(sent[0]), kDesignTropesAgent);
  const auto records = wakes_.records();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& wake : records) EXPECT_EQ(wake.actor, kDesignTropesActor);

  // Both stored: nothing is asked.
  record.keeper4 = std::vector<records::DesignTropeEntry>();
  WorldReconAnswers again = keepers(record);
  ASSERT_TRUE(again.truth.ok() && again.tropes.ok());
  EXPECT_TRUE(again.tropes->design_tropes_to_avoid.empty());
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

TEST_F(WorldRecon, OneKeeperFailingLeavesTheOtherAnswered) {
  provider_.set_chooser([](const ProviderRequest& request) {
    if (forced_agent(request) == kOutcomeTruthAgent) {
      return ReplyScript::http_error(401, R"({"error":{"message":"bad key"}})");
    }
    return tool_reply(forced_agent(request), R"({"designTropesToAvoid":[]})");
  });
  WorldReconAnswers answers = keepers({});
  ASSERT_FALSE(answers.truth.ok());
  EXPECT_NE(answers.truth.error().find("401"), std::string::npos) << answers.truth.error();
  ASSERT_TRUE(answers.tropes.ok()) << answers.tropes.error();
  EXPECT_TRUE(answers.tropes->design_tropes_to_avoid.empty());
  EXPECT_EQ(provider_.chat_requests().size(), 2u);  // a final error is not retried
  std::size_t failed = 0;
  for (const auto& wake : wakes_.records()) failed += wake.result == "failed";
  EXPECT_EQ(failed, 1u);
}

TEST_F(WorldRecon, AStopWhileBothWaitEndsBothAsStopped) {
  provider_.set_chooser([](const ProviderRequest&) { return ReplyScript().stall_before_head(); });
  runtime::CancellationToken stop;
  std::thread stopper([this, stop] {
    provider_.wait_for_chat_requests(2, std::chrono::seconds(30));
    stop.cancel();
  });
  WorldReconAnswers answers = keepers({}, stop);
  stopper.join();
  ASSERT_FALSE(answers.truth.ok());
  ASSERT_FALSE(answers.tropes.ok());
  EXPECT_EQ(answers.truth.error(), "stopped");
  EXPECT_EQ(answers.tropes.error(), "stopped");
  const auto records = wakes_.records();
  ASSERT_EQ(records.size(), 4u);
  std::size_t cancelled = 0;
  for (const auto& wake : records) cancelled += wake.result == "cancelled";
  EXPECT_EQ(cancelled, 2u);
}

}  // namespace world_recon_cases
}  // namespace quorvex::orchestrator::mise::testing
