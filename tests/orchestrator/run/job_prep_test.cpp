#include "orchestrator/run/job_prep.h"

#include <gtest/gtest.h>

#include "lanes/folder_bindings.h"
#include "orchestrator/run/job_run_fixture.h"

namespace quorvex::orchestrator::run {
namespace {

using testing::JobRunFixture;
using testing::run_on;

struct PrepCase {
  PrepCase() {
    EXPECT_TRUE(lanes::bind_chat_folder(fixture.lanes->lanes(), "thread-a", fixture.project.string()).ok());
  }
  Status prepare(const records::stored::WorldRecon& groundwork, bool skip_research = true) {
    return run_on(fixture.runtime, orchestrator_prep(JobPrepCall{job, progress.session, groundwork, receipt, skip_research}));
  }
  std::vector<orchestrator::table::WakeRecord> of_actor(const char* actor) const {
    std::vector<orchestrator::table::WakeRecord> kept;
    for (const orchestrator::table::WakeRecord& wake : fixture.recorded()) {
      if (wake.actor == actor) kept.push_back(wake);
    }
    return kept;
  }

  JobRunFixture fixture;
  JobRunJob job = fixture.job(false);
  JobRunProgress progress = JobRunFixture::progress(true);
  PrepReceipt receipt;
};

TEST(JobPrepTest, NoFrameworkNoScaffoldAndTheResearchListsAreSettled) {
  PrepCase prep;
  records::stored::WorldRecon groundwork;
  groundwork.framework = "react";
  groundwork.paths_to_read = {"./README.md", "../outside", "README.md"};
  groundwork.web_queries = {"Auth", "auth", "vite config"};
  Status done = prep.prepare(groundwork);
  ASSERT_TRUE(done.ok()) << done.error();
  EXPECT_FALSE(prep.receipt.framework_install.has_value());
  EXPECT_TRUE(prep.of_actor(kPrepFoundationActor).empty());
  EXPECT_EQ(prep.receipt.web_queries, (std::vector<std::string>{"Auth", "vite config"}));
}

TEST(JobPrepTest, AStoppedJobEndsThePreparationAndASessionNeedsItsThread) {
  PrepCase prep;
  prep.job.tokens.halt.cancel();
  records::stored::WorldRecon groundwork;
  groundwork.framework = "vite-tsx";
  Status stopped = prep.prepare(groundwork);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "cancelled");
  const auto records = prep.of_actor(kPrepFoundationActor);
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0].result, "cancelled");

  PrepCase unseated;
  unseated.progress.session.coding_thread_id.reset();
  Status missing = unseated.prepare(records::stored::WorldRecon{});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Roduzazed prep missing coding thread id.");
}

}  // namespace
}  // namespace quorvex::orchestrator::run
