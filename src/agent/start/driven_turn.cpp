#include "agent/start/driven_turn.h"

#include <utility>

#include "agent/start/launch_ids.h"
#include "support/text.h"

namespace quorvex::start {
namespace {

std::optional<std::string> window_of(registry::WindowRouting& routing, const DrivenTurn& turn) {
  if (turn.window == DrivenTurnWindow::kThreadElseJob) {
    if (auto label = registry::lookup_thread_window(routing, turn.thread_id)) return label;
  }
  return registry::lookup_job_window(routing, turn.job_id);
}

}  // namespace

TurnLaunch driven_turn_launch(registry::WindowRouting& routing, DrivenTurn turn) {
  turn.job_id = trimmed(turn.job_id);
  turn.thread_id = trimmed(turn.thread_id);
  TurnLaunch launch;
  launch.window_label = window_of(routing, turn);
  launch.job_id = std::move(turn.job_id);
  launch.thread_id = std::move(turn.thread_id);
  launch.text = std::move(turn.text);
  launch.llm = std::move(turn.llm);
  settle_turn_ids(launch, std::nullopt, std::nullopt);
  if (turn.workspace_root && !is_blank(*turn.workspace_root)) launch.workspace_root = trimmed(*turn.workspace_root);
  launch.current_versions_deposit = std::move(turn.current_versions_deposit);
  launch.wake_tool_prefs = std::move(turn.wake_tool_prefs);
  launch.parent_cancel = std::move(turn.cancel);
  launch.prior_usage = turn.prior_usage;
  launch.policy = std::move(turn.policy);
  return launch;
}

}  // namespace quorvex::start
