// A fresh Roduzazed job prepared by its mise-en-place passes before its first wake, through the
// headless test host: the passes ask the scripted provider in turn, their artifacts land under
// roduzazed_mise in the project's brain folder, the driver's first wake sees what they settled, and a
// preparation stopped by a pause goes on from its record after the resume.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/file_text.h"
#include "testing/roduzazed_job_fixture.h"

namespace quorvex::orchestrator::job_mise_e2e {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::CallRole;
using testing::ProviderRequest;
using testing::ReplyScript;
using testing::StartedJob;

constexpr const char* kTruth = "roduzazed_mise_world_recon_outcome_truth";
constexpr const char* kTropes = "roduzazed_mise_world_recon_design_tropes";
constexpr const char* kMockup = "roduzazed_mise_mockup_vision";
constexpr const char* kSurfaces = "roduzazed_mise_visual_surfaces_name";

const Json kPageTruth{{"hasUiSurface", true},
                      {"whatShouldBeTrue", Json::array({"The page shows the cart total."})},
                      {"walkAwayWith", "the total"},
                      {"mustDo", "open the cart"},
                      {"canStopThem", "a slow page"}};
const Json kTropeList{{"designTropesToAvoid", Json::array({Json{{"trope", "confetti"}, {"whyBad", "noise"}}})}};
const Json kVision{{"body", "A calm page with the total in large type under the cart."}};
const Json kSurfaceList{
    {"surfaces", Json::array({Json{{"name", "CartPage"}, {"responsibilities", "shows the total"}}})}};

class JobMise : public testing::RoduzazedJobTest {
 protected:
  // Every pass answers as a page's preparation would.
  void answer_passes() {
    for (const auto& [agent, answer] : {std::pair{kTruth, kPageTruth}, std::pair{kTropes, kTropeList},
                                        std::pair{kMockup, kVision}, std::pair{kSurfaces, kSurfaceList}}) {
      scripts_.forced(agent, [answer](const ProviderRequest& request) { return testing::side_reply(request, answer); });
    }
  }

  // The index in the provider's requests of the first one for the driver, and of the last one that
  // forced a preparation pass.
  static std::pair<std::size_t, std::size_t> first_wake_and_last_pass(const std::vector<ProviderRequest>& requests) {
    std::size_t first_wake = requests.size();
    std::size_t last_pass = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (testing::call_role(requests[i]) == CallRole::driver && first_wake == requests.size()) first_wake = i;
      if (testing::forced_function(requests[i]).starts_with("roduzazed_mise_")) last_pass = i;
    }
    return {first_wake, last_pass};
  }

  std::vector<std::string> wake_actors(const std::string& job_id) const {
    std::vector<std::string> actors;
    for (const Json& wake : job_events(testing::kJobWakeEvent, job_id)) {
      if (wake.value("result", std::string()) != "running") actors.push_back(wake.value("actor", std::string()));
    }
    return actors;
  }
};

TEST_F(JobMise, AFreshJobIsPreparedByThePassesBeforeItsFirstWake) {
  answer_passes();
  scripts_.driver(testing::delivered_reply("The cart page shows the total."));
  const StartedJob job = start_job("A cart page that shows the total.");
  ASSERT_FALSE(job.id.empty());
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();

  for (const char* agent : {kTruth, kTropes, kMockup, kSurfaces}) EXPECT_EQ(scripts_.forced_count(agent), 1u) << agent;
  const auto [first_wake, last_pass] = first_wake_and_last_pass(provider_.chat_requests());
  EXPECT_LT(last_pass, first_wake) << "the driver woke before the preparation ended";
  // The driver's first wake holds what the passes settled.
  const std::vector<ProviderRequest> wakes = scripts_.requests(CallRole::driver);
  ASSERT_FALSE(wakes.empty());
  const std::string first = wakes[0].body["messages"].dump();
  EXPECT_NE(first.find("First open:"), std::string::npos);
  EXPECT_NE(first.find("CartPage"), std::string::npos);

  // Each pass was filed on the job's wake list, the closing note last of them.
  const std::vector<std::string> actors = wake_actors(job.id);
  for (const char* actor : {"world_recon_outcome_truth", "world_recon_design_tropes", "ux_vision",
                            "visual_surfaces_name", "mise_en_place_complete"}) {
    EXPECT_NE(std::find(actors.begin(), actors.end(), actor), actors.end()) << actor;
  }

  // The artifacts.
  const Json record = Json::parse(testing::read_text(mise_artifact(job.id, "miseenplace.json")));
  EXPECT_EQ(record["runId"], job.id);
  EXPECT_EQ(record["rawTask"], "A cart page that shows the total.");
  EXPECT_EQ(record["secondBank"], "off");
  EXPECT_EQ(record["stake"], (Json{{"impossibilities", Json::array()}, {"assumptions", Json::array()}}));
  EXPECT_EQ(record["worldRecon"]["hasUiSurface"], true);
  EXPECT_EQ(record["worldRecon"]["whatShouldBeTrue"], kPageTruth["whatShouldBeTrue"]);
  EXPECT_EQ(record["worldRecon"]["designTropes"][0]["trope"], "confetti");
  EXPECT_EQ(record["mockupVision"]["body"], kVision["body"]);
  EXPECT_EQ(record["visualSurfaces"]["named"][0]["name"], "CartPage");
  EXPECT_EQ(record["funnel"],
            (Json{{"status", "skipped"},
                  {"reason",
                   "funnel disabled \u2014 sealed intent (first-open mockup) is the handoff; Roduzazed owns "
                   "decomposition"}}));
  const std::string intent = testing::read_text(mise_artifact(job.id, "outcome_intent.md"));
  EXPECT_TRUE(intent.starts_with("# Outcome Intent")) << intent;
  EXPECT_NE(intent.find("## First open (what the user sees)"), std::string::npos) << intent;
  // A funnel that did not run writes no mutation list.
  EXPECT_FALSE(fs::exists(mise_artifact(job.id, "mutation_list.json")));
}

TEST_F(JobMise, APreparationStoppedByAPauseGoesOnFromItsRecordAfterTheResume) {
  answer_passes();
  // The first mockup vision request waits until the job stops it; the next one answers.
  auto mockups = std::make_shared<std::atomic<int>>(0);
  scripts_.forced(kMockup, [mockups](const ProviderRequest& request) {
    if (mockups->fetch_add(1) == 0) return ReplyScript().stall_before_head();
    return testing::side_reply(request, kVision);
  });
  scripts_.driver(testing::delivered_reply("The cart page shows the total."));
  const StartedJob job = start_job("A cart page that shows the total.");
  ASSERT_FALSE(job.id.empty());
  ASSERT_TRUE(scripts_.wait_for_forced(kMockup, 1));
  EXPECT_EQ(answer_value(pause(job.id)), 1);
  wait_job_status(job.id, "paused");

  const std::optional<Json> resumed = resume(job.id);
  EXPECT_EQ(answer_value(resumed)["jobId"], job.id);
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();

  // The keepers' answers were kept in the record: only the stopped pass was asked again.
  EXPECT_EQ(scripts_.forced_count(kTruth), 1u);
  EXPECT_EQ(scripts_.forced_count(kTropes), 1u);
  EXPECT_EQ(scripts_.forced_count(kMockup), 2u);
  EXPECT_EQ(scripts_.forced_count(kSurfaces), 1u);
  const Json record = Json::parse(testing::read_text(mise_artifact(job.id, "miseenplace.json")));
  EXPECT_EQ(record["mockupVision"]["body"], kVision["body"]);
  // The stopped preparation was filed as cancelled.
  bool cancelled = false;
  for (const Json& wake : job_events(testing::kJobWakeEvent, job.id))
    cancelled = cancelled || wake.value("result", std::string()) == "cancelled";
  EXPECT_TRUE(cancelled);
}

}  // namespace
}  // namespace quorvex::orchestrator::job_mise_e2e
