#pragma once
// What the desktop side of the Roduzazed reaches of the application: the runtime and its task group,
// the windows (events, window directory, host-turn dispatch), the chat lanes, the brain stores, the
// application's folders and settings, the job controller and the one way a coding turn starts.
// Built by the front door that starts or resumes a job; everything it refers to outlives every job.

#include <memory>

#include "agent/start/turn_start_checks.h"
#include "agent/start/turn_starter.h"
#include "agent/core/host_turn_events.h"
#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "ports/app_paths.h"
#include "ports/app_settings.h"
#include "runtime/runtime.h"
#include "runtime/task_group.h"

namespace quorvex::orchestrator::host {

struct OrchestratorHostServices {
  runtime::Runtime& runtime;
  runtime::TaskGroup& tasks;  // the jobs' run tasks and the coding turns' relays
  tools::HostTurnWindows windows;
  lanes::ChatLaneHost& lanes;
  std::shared_ptr<brain::HistoryStores> stores;
  const ports::AppPaths& paths;
  const ports::AppSettings& settings;
  std::shared_ptr<orchestrator::table::OrchestratorHostController> controller;
  // A coding turn: run by the starter among the application's turn services.
  const start::TurnStarter& starter;
  host_turn::HostTurnServices turn_services;
  turn::HostProviderSeat* provider_seat = nullptr;
};

}  // namespace quorvex::orchestrator::host
