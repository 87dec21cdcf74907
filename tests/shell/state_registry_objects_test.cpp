// Lock texts and start-up/exit operations of the managed state objects.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lanes/chat_lane_host.h"
#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "shell/app.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex {
namespace {

using namespace quorvex::lanes;
using namespace quorvex::registry;
using namespace quorvex::orchestrator::table;
using namespace quorvex::turn;

template <class Mutex>
void poison(Mutex& mutex) {
  try {
    auto guard = mutex.lock();
    throw std::runtime_error("failure while holding the lock");
  } catch (const std::runtime_error&) {
  }
}

struct PoisonWindows {
  // Poisons the registry's window map through its own guard.
  static void apply(AppRegistry& registry) {
    try {
      auto guard = registry.lock_windows();
      throw std::runtime_error("failure while holding the lock");
    } catch (const std::runtime_error&) {
    }
  }
};

TEST(AppRegistry, WindowEntriesByLabel) {
  registry::AppRegistry registry;
  {
    auto windows = registry.lock_windows();
    ASSERT_TRUE(windows.ok());
    (*windows)->insert_or_assign("main", registry::WindowEntry{});
    (*windows)->insert_or_assign("workspace-1", WindowEntry{std::filesystem::path("/src/a")});
  }
  registry.remove_window("workspace-1");
  registry.remove_window("never-there");
  auto windows = registry.lock_windows();
  ASSERT_TRUE(windows.ok());
  EXPECT_EQ((*windows)->size(), 1u);
  EXPECT_EQ((*windows)->count("main"), 1u);
}

TEST(AppRegistry, PoisonedWindowMap) {
  registry::AppRegistry registry;
  { registry.lock_windows_or_fatal()->insert_or_assign("workspace-1", registry::WindowEntry{}); }
  PoisonWindows::apply(registry);
  auto windows = registry.lock_windows();
  ASSERT_FALSE(windows.ok());
  EXPECT_EQ(windows.error(), "Internal desktop state lock failed.");
  registry.remove_window("workspace-1");  // skipped silently
  EXPECT_DEATH(registry.lock_windows_or_fatal(), "desktop registry lock");
}

TEST(ChatLaneHost, LockTextsAndLayout) {
  lanes::PersistedLanes persisted;
  persisted.layouts["w"] = WindowLayout::Columns;
  persisted.columns["w"] = {"a", "b"};
  lanes::ChatLaneHost host(persisted);
  EXPECT_EQ(host.window_layout(" w "), WindowLayout::Columns);
  EXPECT_EQ(host.window_layout("main"), WindowLayout::Classic);

  lanes::ChatLaneState& lanes = host.lanes();
  poison(lanes.bindings);
  poison(lanes.desks);
  poison(lanes.seated_side);
  poison(lanes.layouts);
  EXPECT_EQ(lanes.bindings.lock().error(), "Chat lane bindings lock failed.");
  EXPECT_EQ(lanes.desks.lock().error(), "Chat lane desk lock failed.");
  EXPECT_EQ(lanes.seated_side.lock().error(), "Chat lane seated-side lock failed.");
  EXPECT_EQ(host.window_layout("w"), WindowLayout::Classic);
}

TEST(HostTurnDispatch, StartsEmptyAndSharesItsInnerState) {
  HostTurnDispatch dispatch(new_host_turn_dispatch());
  HostTurnDispatch copy = dispatch;
  copy.routing().ready.lock_or_fatal()->insert_or_assign("main", "/src/a");
  EXPECT_EQ(dispatch.routing().ready.lock_or_fatal()->at("main"), "/src/a");
  EXPECT_TRUE(dispatch.inner().pending.lock_or_fatal()->empty());
  poison(dispatch.inner().pending);
  EXPECT_EQ(dispatch.inner().pending.lock().error(), "Host turn pending lock poisoned.");
}


TEST(RoduzazedHostController, PauseAtExitReturnsAtOnceWithoutJobs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto controller = new_orchestrator_host_controller();
  controller->pause_running_jobs_at_exit();
  poison(controller->jobs);
  controller->pause_running_jobs_at_exit();  // no live gate: the table is not read
  ASSERT_TRUE(orchestrator::table::register_live_orchestrator_job(controller->gates, "job").ok());
  EXPECT_DEATH(controller->pause_running_jobs_at_exit(), "roduzazed jobs lock");
}

}  // namespace
}  // namespace quorvex
