#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "orchestrator/run/coding_send.h"
#include "orchestrator/run/job_prep.h"
#include "orchestrator/run/stop_check.h"
#include "orchestrator/table/wake_actors.h"
#include "orchestrator/table/wake_record.h"

namespace quorvex::orchestrator::run {
namespace {

TEST(WakeActorNames, ThirtyEightDistinctStagesInTheirOrder) {
  const std::set<std::string_view> distinct(orchestrator::table::kWakeActors.begin(), orchestrator::table::kWakeActors.end());
  EXPECT_EQ(distinct.size(), 38u);
  const struct {
    std::size_t at;
    std::string_view actor;
  } fixed[] = {{0, "recon"},          {23, "prep_research"}, {26, "prep_foundation"}, {27, "roduzazed"},
               {28, "coding"},        {29, "dispatch_join"}, {34, "lite_intent"},     {37, "lite_interject"}};
  for (const auto& f : fixed) EXPECT_EQ(orchestrator::table::kWakeActors[f.at], f.actor) << f.at;
}

// Every wake the job runner files names one of the stages; a pause seal that could not be written is
// reported as the Roduzazed's own wake.
TEST(WakeActorNames, TheJobRunnersWakesNameKnownStages) {
  for (std::string_view actor : {kCodingWakeActor, kPrepFoundationActor, kPrepResearchActor, kPauseSealActor}) {
    EXPECT_TRUE(orchestrator::table::is_wake_actor(actor)) << actor;
  }
  EXPECT_EQ(std::string_view(kPauseSealActor), "roduzazed");
  EXPECT_FALSE(orchestrator::table::is_wake_actor("pause_seal"));
  EXPECT_FALSE(orchestrator::table::is_wake_actor("Coding"));
}

TEST(WakeActorNames, AFreshWakeHasTheDefaults) {
  const orchestrator::table::WakeRecord wake = orchestrator::table::new_orchestrator_wake("job-1", "lite_proxy", "");
  EXPECT_EQ(wake.wake_id.rfind("wake-", 0), 0u);
  EXPECT_GT(wake.wake_id.size(), 5u);
  EXPECT_EQ(wake.job_id, "job-1");
  EXPECT_GT(wake.at_ms, 0);
  EXPECT_EQ(wake.actor, "lite_proxy");
  EXPECT_EQ(wake.model, "");
  EXPECT_EQ(wake.usage.total_tokens, 0u);
  EXPECT_EQ(wake.usage.cost, 0.0);
  EXPECT_TRUE(wake.messages.empty());
  EXPECT_TRUE(wake.tool_calls.empty());
  EXPECT_EQ(wake.result_summary, "");
  EXPECT_EQ(wake.raw_structured_content, "");
  EXPECT_EQ(wake.reasoning, "");
  EXPECT_FALSE(wake.error || wake.decision_action || wake.coding_thread_id || wake.turn_id ||
               wake.structured_output);
  EXPECT_EQ(wake.elapsed_ms, 0u);
  EXPECT_EQ(wake.result, "ok");
}

}  // namespace
}  // namespace quorvex::orchestrator::run
