// Roduzazed work that runs side by side, through the headless test host: two jobs at once on two
// projects (each on its own window), and the lookahead wake, which proposes the next coding step
// while the coding agent still works on the first one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/roduzazed_job_fixture.h"

namespace quorvex::orchestrator::job_side_by_side_e2e {
namespace {

using testing::answer_error;
using testing::answer_value;
using testing::CallRole;
using testing::ProviderRequest;
using testing::ReplyScript;
using testing::StartedJob;

bool mentions(const ProviderRequest& request, const std::string& text) {
  return request.body["messages"].dump().find(text) != std::string::npos;
}

// How many of the requests mention the text.
std::size_t count_mentioning(const std::vector<ProviderRequest>& requests, const std::string& text) {
  std::size_t count = 0;
  for (const ProviderRequest& request : requests) count += mentions(request, text);
  return count;
}

class JobsSideBySide : public testing::RoduzazedJobTest {};

TEST_F(JobsSideBySide, TwoJobsOnTwoProjectsRunAtOnceAndEachEditsOnlyItsOwn) {
  const std::string alpha = folder_;
  const std::string beta = project_folder("till");
  write_project_file("src/app.ts", "export const total = 1;\n", alpha);
  write_project_file("src/app.ts", "export const total = 1;\n", beta);
  // A second window, ready in the second project.
  answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", beta}}}},
                           "second"));
  answer_value(host().call("vantor_roduzazed_coding_ready",
                           Json{{"request", {{"ready", true}, {"workspaceRoot", beta}}}}, "second"));

  // Each job's first wake waits until both jobs are waking, so the two runs overlap.
  scripts_.choose(CallRole::driver, [this](const ProviderRequest& request) {
    const std::string tag = mentions(request, "ALPHA") ? "ALPHA" : "BETA";
    if (mentions(request, "handed over " + tag)) return testing::delivered_reply(tag + " is done.");
    scripts_.wait_for(CallRole::driver, 2, std::chrono::seconds(30));
    return testing::hand_off_reply({"src/app.ts"}, {}, "Set the total to 3; handed over " + tag + ".");
  });
  scripts_.choose(CallRole::coding, [](const ProviderRequest& request) {
    const std::string dump = request.body["messages"].dump();
    if (dump.find("c_edit") != std::string::npos) return testing::text_reply("Set to 3.");
    return testing::tool_reply(
        "c_edit", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "src/app.ts"},
                                     {"exact_text_to_replace", "total = 1"},
                                     {"replacement_text", "total = 3"}}})}});
  });

  const StartedJob first = start_job("ALPHA: set the total to 3.", alpha);
  ASSERT_FALSE(first.id.empty());
  const std::optional<Json> second_answer =
      host().call("vantor_roduzazed_start", start_request("BETA: set the total to 3.", beta), "second");
  Json second_value = answer_value(second_answer);
  const std::string second = second_value.value("jobId", std::string());
  ASSERT_FALSE(second.empty()) << answer_error(second_answer);
  EXPECT_NE(second, first.id);
  EXPECT_NE(second_value["threadId"], first.thread_a);

  // Both were listed as running at once.
  const std::optional<Json> both = next_event(testing::kJobChangedEvent, [](const Json& payload) {
    return payload.value("runningCount", 0) == 2;
  });
  ASSERT_TRUE(both) << "the two jobs never ran at the same time";

  std::vector<Json> finished;
  for (int i = 0; i < 2; ++i) {
    std::optional<Json> report = next_event(testing::kJobFinishedEvent);
    ASSERT_TRUE(report);
    finished.push_back(*report);
  }
  for (const Json& report : finished) {
    EXPECT_EQ(report["status"], "done") << report.dump();
    const bool is_first = report["jobId"] == first.id;
    EXPECT_EQ(report["projectFolder"], is_first ? alpha : beta);
    EXPECT_EQ(report["windowLabel"], is_first ? "main" : "second");
    EXPECT_EQ(report["summary"], is_first ? "ALPHA is done." : "BETA is done.");
    EXPECT_EQ(report["diskPulse"]["edited"], 1) << report.dump();
  }
  EXPECT_EQ(read_project_file("src/app.ts", alpha), "export const total = 3;\n");
  EXPECT_EQ(read_project_file("src/app.ts", beta), "export const total = 3;\n");
  // Each job's feed went to its own thread.
  for (const Json& item : job_events(testing::kJobFeedEvent, second)) EXPECT_NE(item["threadId"], first.thread_a);
  EXPECT_EQ(snapshot()["runningCount"], 0);
}

// The lookahead runs only for a job whose preparation finds a surface the user sees.
TEST_F(JobsSideBySide, ALookaheadWakeProposesTheNextStepWhileTheCodingAgentWorks) {
  write_project_file("src/app.ts", "export const total = 1;\n");
  // The preparation finds a surface the user sees: the outcome is a page.
  scripts_.side([](const ProviderRequest& request) {
    return testing::side_reply(request, Json{{"hasUiSurface", true},
                                             {"whatShouldBeTrue", Json::array({"The page shows the total."})},
                                             {"walkAwayWith", "the total"},
                                             {"mustDo", "show the total"},
                                             {"canStopThem", "nothing"},
                                             {"lookaheadStillValid", true},
                                             {"mustResolveFirst", Json::array()}});
  });
  // The first coding turn holds until the lookahead wake has asked the driver.
  scripts_.choose(CallRole::coding, [this](const ProviderRequest& request) {
    if (request.body["messages"].dump().find("Show the total on the page.") != std::string::npos &&
        request.body["messages"].dump().find("Add a heading") == std::string::npos) {
      scripts_.wait_for(CallRole::driver, 2, std::chrono::seconds(30));
    }
    return testing::text_reply("Done.");
  });
  scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Show the total on the page."));
  scripts_.driver(testing::hand_off_reply({"src/app.ts"}, {}, "Add a heading above the total."));
  scripts_.driver(testing::delivered_reply("The page shows the total under a heading."));

  const StartedJob job = start_job("A page that shows the cart total.");
  ASSERT_FALSE(job.id.empty());
  Json finished = wait_finished(job.id);
  EXPECT_EQ(finished["status"], "done") << finished.dump();

  // The lookahead wake ran under its own index while the first coding turn was open.
  const std::string lookahead = "roduzazed:" + job.id + ":10001";
  bool announced = false;
  for (const Json& item : job_events(testing::kJobFeedEvent, job.id))
    announced = announced || (item["phase"] == "wake_start" && item["assistantId"] == lookahead);
  EXPECT_TRUE(announced) << "no lookahead wake " << lookahead;
  // Its proposal fired as the next coding turn, without a wake of its own.
  const auto coding = scripts_.requests(CallRole::coding);
  EXPECT_EQ(count_mentioning(coding, "Add a heading above the total."), 1u);
  EXPECT_EQ(finished["rounds"], 2) << "the fired lookahead is not a round";
  // The gate's verdict was filed as a wake of the job.
  bool gated = false;
  for (const Json& wake : job_events(testing::kJobWakeEvent, job.id)) {
    if (wake["actor"] == "dispatch_join")
      gated = wake.contains("structuredOutput") && wake["structuredOutput"].value("lookaheadStillValid", false);
  }
  EXPECT_TRUE(gated);
}

}  // namespace
}  // namespace quorvex::orchestrator::job_side_by_side_e2e
