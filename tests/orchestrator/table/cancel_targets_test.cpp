// The targets of a host-turn kill event for the jobs a cancel or pause stopped.

#include "orchestrator/table/cancel_targets.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::orchestrator::table {
namespace {

TEST(CancelTargets, OnePerJobThreadIdNullWithoutOne) {
  OrchestratorJobEntry with_thread;
  with_thread.job_id = "job-1";
  with_thread.run_owner = "desktop";
  with_thread.thread_id = "thread-1";
  OrchestratorJobEntry without_thread;
  without_thread.job_id = "job-2";
  without_thread.run_owner = "tolvaris_peer";
  EXPECT_EQ(records::to_json_value(build_cancel_targets({with_thread, without_thread})),
            (Json{
                Json{{"jobId", "job-1"}, {"threadId", "thread-1"}, {"runOwner", "desktop"}, {"reason", "cancel"}},
                Json{{"jobId", "job-2"}, {"threadId", nullptr}, {"runOwner", "tolvaris_peer"}, {"reason", "cancel"}}}));
  EXPECT_TRUE(build_cancel_targets({}).empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::table
