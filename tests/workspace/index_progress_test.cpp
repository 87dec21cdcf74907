#include "workspace/index_progress.h"

#include <gtest/gtest.h>

#include "testing/headless_test_app.h"

namespace quorvex::workspace {
namespace {

TEST(WorkspaceIndexProgress, ReachesEveryWindowAddressedToTheRebuildingOne) {
  testing::HeadlessTestApp test_app;
  emit_workspace_index_progress(test_app.ports(), "workspace-1", 0, 2);
  emit_workspace_index_progress(test_app.ports(), "workspace-1", 2, 2);
  const auto events = test_app.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "vantor://workspace-index-progress");
  EXPECT_EQ(events[0].target, "workspace-1");
  EXPECT_EQ(events[0].payload.dump(), R"({"current":0,"total":2})");
  EXPECT_EQ(events[1].payload.dump(), R"({"current":2,"total":2})");
}

}  // namespace
}  // namespace quorvex::workspace
