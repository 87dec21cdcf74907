#include "agent/start/driven_turn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/current_versions/deposit_stored_form.h"
#include "registry/host_turn_dispatch.h"
#include "registry/window_routing.h"

namespace quorvex::start {
namespace {

TEST(DrivenTurnLaunchTest, TheWindowIsLookedUpOnceByTheDriversRule) {
  turn::HostTurnDispatch dispatch{turn::new_host_turn_dispatch()};
  registry::WindowRouting& routing = dispatch.routing();
  registry::bind_job_window(routing, "job-1", "job-window");
  registry::bind_thread_window(routing, "thread-bound", "thread-window");
  struct Case {
    const char* name;
    DrivenTurnWindow rule;
    std::string thread;
    std::string job;
    std::optional<std::string> window;
  };
  const std::vector<Case> cases = {
      {"the job's window, though the thread has one", DrivenTurnWindow::kJob, "thread-bound", "job-1", "job-window"},
      {"the thread's window first", DrivenTurnWindow::kThreadElseJob, " thread-bound ", "job-1", "thread-window"},
      {"else the job's", DrivenTurnWindow::kThreadElseJob, "thread-free", " job-1 ", "job-window"},
      {"neither", DrivenTurnWindow::kThreadElseJob, "thread-free", "job-2", std::nullopt},
      {"no job", DrivenTurnWindow::kJob, "thread-bound", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DrivenTurn turn;
    turn.job_id = c.job;
    turn.thread_id = c.thread;
    turn.window = c.rule;
    TurnLaunch launch = driven_turn_launch(routing, std::move(turn));
    EXPECT_EQ(launch.window_label, c.window);
  }
}

TEST(DrivenTurnLaunchTest, IdsAreMintedAndOnlyUsableExtrasKept) {
  turn::HostTurnDispatch dispatch{turn::new_host_turn_dispatch()};
  runtime::CancellationToken parent;
  DrivenTurn turn;
  turn.job_id = " job-1 ";
  turn.thread_id = " thread-1 ";
  turn.text = " as given ";
  turn.cancel = parent;
  turn.policy = records::orchestrator_turn_policy("b");
  turn.workspace_root = "  /work/project  ";
  turn.current_versions_deposit = tools::read_current_versions_deposit(Json::array());
  turn.wake_tool_prefs.house_browser = false;
  turn.prior_usage.prompt_tokens = 7;
  TurnLaunch launch = driven_turn_launch(dispatch.routing(), std::move(turn));
  EXPECT_EQ(launch.job_id, "job-1");
  EXPECT_EQ(launch.thread_id, "thread-1");
  EXPECT_EQ(launch.text, " as given ");
  EXPECT_TRUE(launch.turn_id.starts_with("turn_"));
  EXPECT_EQ(launch.assistant_live_id, "assistant_" + launch.turn_id);
  EXPECT_EQ(launch.workspace_root, std::string("/work/project"));
  EXPECT_EQ(launch.current_versions_deposit, std::nullopt);  // not an object
  EXPECT_EQ(launch.wake_tool_prefs.house_browser, false);
  EXPECT_TRUE(launch.parent_cancel.has_value());
  EXPECT_EQ(launch.prior_usage.prompt_tokens, 7);
  EXPECT_EQ(launch.policy.driver, records::TurnDriver::kOrchestrator);
  EXPECT_FALSE(launch.designer);

  DrivenTurn blank;
  blank.workspace_root = "   ";
  blank.current_versions_deposit = tools::read_current_versions_deposit(Json{{"entries", Json::array()}});
  TurnLaunch other = driven_turn_launch(dispatch.routing(), std::move(blank));
  EXPECT_EQ(other.workspace_root, std::nullopt);
  EXPECT_EQ(tools::write_current_versions_deposit(other.current_versions_deposit), (Json{{"entries", Json::array()}}));
  EXPECT_NE(other.turn_id, launch.turn_id);
}

}  // namespace
}  // namespace quorvex::start
