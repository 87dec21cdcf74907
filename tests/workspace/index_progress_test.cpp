#include "workspace/index_progress.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "shell/app.h"

namespace quorvex::workspace {
namespace {

TEST(WorkspaceIndexProgress, ReachesEveryWindowAddressedToTheRebuildingOne) {
  auto backend = platform::make_headless_backend();
  std::vector<platform::EventMessage> events;
  backend->set_event_sink([&](const platform::EventMessage& event) { events.push_back(event); });
  shell::App app(std::move(backend), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});

  emit_workspace_index_progress(app, "workspace-1", 0, 2);
  emit_workspace_index_progress(app, "workspace-1", 2, 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "vantor://workspace-index-progress");
  EXPECT_EQ(events[0].target, "workspace-1");
  EXPECT_EQ(events[0].payload.dump(), R"({"current":0,"total":2})");
  EXPECT_EQ(events[1].payload.dump(), R"({"current":2,"total":2})");
}

}  // namespace
}  // namespace quorvex::workspace
