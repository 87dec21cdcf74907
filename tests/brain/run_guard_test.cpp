#include "brain/run_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

class BrainRunGuardTest : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { open_store(); }

  void add_thread(const std::string& id, const std::optional<std::string>& metadata) {
    insert_row("threads", {{"id", id}, {"title", "t"}, {"metadata_json", metadata}});
  }

  Status check(const std::vector<std::string>& ids, const std::set<std::string>& running) {
    return check_threads_not_running(db(), ids, running, "deleting");
  }
};

TEST_F(BrainRunGuardTest, RefusesAThreadOfARunningJobByItsTrimmedId) {
  add_thread("padded", R"({"roduzazedJobId":"  job-1  "})");
  Status refused = check({"missing", "padded"}, {"job-1"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Pause the run before deleting it.");
  EXPECT_EQ(check_threads_not_running(db(), {"padded"}, {"job-1"}, "unarchiving").error(),
            "Pause the run before unarchiving it.");
}

TEST_F(BrainRunGuardTest, LetsThreadsPassThatAreNotBoundToARunningJob) {
  add_thread("other-job", R"({"roduzazedJobId":"job-2"})");
  add_thread("case", R"({"roduzazedJobId":"JOB-1"})");
  add_thread("blank", R"({"roduzazedJobId":"   "})");
  add_thread("number", R"({"roduzazedJobId":7})");
  add_thread("broken", "{not json");
  add_thread("none", std::nullopt);
  EXPECT_TRUE(check({"other-job", "case", "blank", "number", "broken", "none", "missing"}, {"job-1", "7"}));
}

TEST_F(BrainRunGuardTest, EmptyRunningSetReadsNothing) {
  // Without the threads table any read would fail: with nothing running none is made.
  ASSERT_TRUE(
      db().exec("PRAGMA foreign_keys=OFF; DROP VIEW IF EXISTS conversation_feed_ui_v1; DROP TABLE threads"));
  EXPECT_TRUE(check({"a", "b"}, {}));
  Status failed = check({"a"}, {"job-1"});
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("threads"), std::string::npos) << failed.error();
}

}  // namespace
}  // namespace quorvex::brain
