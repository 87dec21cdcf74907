// The targets of a host-turn kill event for the jobs a cancel or pause stopped.

#include "orchestrator/table/cancel_targets.h"

#include <gtest/gtest.h>

#include "records/record_json.h"

namespace quorvex::orchestrator::table {
namespace {

TEST(CancelTargets, OnePerJobThreadIdNullWithoutOne) {
  const JobCancelTarget with_thread{"job-1", "desktop", "thread-1", "full"};
  const JobCancelTarget without_thread{"job-2", "tolvaris_peer", std::nullopt, "lite"};
  // A named id the table did not hold: nothing known of it.
  const JobCancelTarget unknown{"job-3", "", std::nullopt, ""};
  EXPECT_EQ(records::to_json_value(build_cancel_targets({with_thread, without_thread, unknown})),
            (Json{
                Json{{"jobId", "job-1"}, {"threadId", "thread-1"}, {"runOwner", "desktop"}, {"reason", "cancel"}},
                Json{{"jobId", "job-2"}, {"threadId", nullptr}, {"runOwner", "tolvaris_peer"}, {"reason", "cancel"}},
                Json{{"jobId", "job-3"}, {"threadId", nullptr}, {"runOwner", ""}, {"reason", "cancel"}}}));
  EXPECT_TRUE(build_cancel_targets({}).empty());
}

}  // namespace
}  // namespace quorvex::orchestrator::table
