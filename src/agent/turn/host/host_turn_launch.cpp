#include "agent/turn/host/host_turn_launch.h"

#include <utility>

namespace quorvex::host_turn {

HostTurnLaunch launch_of_window_start(turn::HostChatTurnStart start) {
  HostTurnLaunch launch;
  launch.job_id = std::move(start.job_id);
  launch.thread_id = std::move(start.chat_id);
  launch.text = std::move(start.text);
  launch.attached_paths = std::move(start.attached_paths);
  launch.llm = std::move(start.llm);
  if (!start.window_label.empty()) launch.window_label = std::move(start.window_label);
  if (!start.turn_id.empty()) launch.turn_id = std::move(start.turn_id);
  if (!start.assistant_live_id.empty()) launch.assistant_live_id = std::move(start.assistant_live_id);
  launch.workspace_root = std::move(start.workspace_root);
  launch.model_content = std::move(start.model_content);
  launch.images = std::move(start.images);
  launch.current_versions_deposit = std::move(start.current_versions);
  launch.wake_tool_prefs = std::move(start.wake_tool_prefs);
  launch.roduzazed_mode = start.roduzazed_mode;
  launch.origin = start.origin;
  return launch;
}

}  // namespace quorvex::host_turn
