#pragma once
// A job run's surroundings for tests that drive the run's steps directly: the desktop services a
// host door is built over (a runtime, a task group, windows that keep their events, chat lanes,
// brain stores and the application's folders in a temporary folder, the job controller), a project
// folder, and a job with a real pause gate and its tokens.

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "agent/start/turn_starter.h"
#include "registry/host_turn_dispatch.h"
#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "agent/loop/state/host_turn_services.h"
#include "agent/core/host_turn_events.h"
#include "orchestrator/host/host_backend.h"
#include "agent/core/agent_tool_host.h"
#include "http/transfer_loop.h"
#include "orchestrator/run/job_run_state.h"
#include "paths/brain_paths.h"
#include "ports/app_paths.h"
#include "ports/app_settings.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "runtime/runtime.h"
#include "runtime/task_group.h"
#include "testing/kept_windows.h"
#include "testing/temp_dir.h"

namespace quorvex::orchestrator::run::testing {

inline constexpr const char* kJobId = "0f8fad5b-d9cb-469f-a165-70867728950e";
inline constexpr const char* kApiKey = "sk-runloop-secret-0123456789";

class JobRunFixture {
 public:
  JobRunFixture();
  ~JobRunFixture();

  // A job on the project folder, with a live pause gate (or none) and the run's copies of its tokens.
  JobRunJob job(bool with_gate = true);
  // The run's progress with coding thread A seated (or not).
  static JobRunProgress progress(bool seated = true);

  // The wake records the job's recorder was given, in order.
  std::vector<orchestrator::table::WakeRecord> recorded() const;
  // The brain folder the job's seals are written in.
  std::filesystem::path brain_folder() const;

  quorvex::testing::TempDir temp;
  http::TransferLoop transfers;  // the model calls' HTTP transfers
  std::filesystem::path project;
  ports::AppPaths paths;
  ports::AppSettings settings;
  runtime::Runtime runtime;
  std::unique_ptr<runtime::TaskGroup> tasks;
  std::shared_ptr<quorvex::testing::KeptWindows> windows;
  std::shared_ptr<lanes::ChatLaneHost> lanes;
  std::shared_ptr<brain::HistoryStores> stores;
  std::shared_ptr<orchestrator::table::OrchestratorHostController> controller;
  start::TurnStarter starter;
  std::shared_ptr<const host::OrchestratorHostServices> services;

 private:
  mutable std::mutex mutex_;
  std::vector<orchestrator::table::WakeRecord> recorded_;
};

// Runs the task on the fixture's runtime and waits for its result.

template <class T>
T run_on(runtime::Runtime& runtime, runtime::Task<T> task) {
  auto done = std::make_shared<std::promise<T>>();
  std::future<T> result = done->get_future();
  auto shared = std::make_shared<runtime::Task<T>>(std::move(task));
  runtime.spawn([done, shared]() -> runtime::Task<void> {
    try {
      done->set_value(co_await std::move(*shared));
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  // A bound against a hang only; no test expects a time.
  if (result.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    throw std::runtime_error("the task did not end");
  }
  return result.get();
}



inline JobRunFixture::JobRunFixture() {
  project = temp.path() / "project";
  std::filesystem::create_directories(project);
  std::ofstream(project / "README.md") << "# Demo\n";
  paths.data = temp.path() / "data";
  paths.cache = temp.path() / "cache";
  paths.config = temp.path() / "config";
  paths.home = temp.path();
  for (const auto& folder : {paths.data, paths.cache, paths.config}) std::filesystem::create_directories(folder);
  tasks = std::make_unique<runtime::TaskGroup>(runtime, "job run test");
  windows = std::make_shared<quorvex::testing::KeptWindows>();
  lanes = std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, paths);
  stores = std::make_shared<brain::HistoryStores>();
  controller = orchestrator::table::new_orchestrator_host_controller();
  tools::HostTurnWindows to{*windows, *windows, turn::HostTurnDispatch(turn::new_host_turn_dispatch())};
  // The agent tools over the fixture's folders (no registry, terminals, index or MCP).
  tools::AgentToolHost tools{runtime, paths,   lanes,   nullptr, nullptr,     nullptr,
                                nullptr, {},      windows, windows, to.dispatch};
  tools.provider.transfers = transfers.client();
  host_turn::HostTurnServices turn_services{std::move(tools), stores, *tasks,
                                            tools::host_turn_dispatch_emitter(*windows, *windows, to.dispatch)};
  services = std::make_shared<const host::OrchestratorHostServices>(host::OrchestratorHostServices{
      runtime, *tasks, to, *lanes, stores, paths, settings, controller, starter, std::move(turn_services), nullptr});
}

inline JobRunFixture::~JobRunFixture() {
  tasks->cancel();
  runtime.shutdown();
  stores->close_all();
}

inline JobRunJob JobRunFixture::job(bool with_gate) {
  JobRunJob made{kJobId, host::HostBackend(services), {}, {}, std::nullopt, {}, std::nullopt, {}};
  made.record_wake = [this](orchestrator::table::WakeRecord record) {
    std::lock_guard lock(mutex_);
    recorded_.push_back(std::move(record));
  };
  made.settings.model = "driver-model";
  made.settings.api_key = kApiKey;
  made.brief.project_folder = project.string();
  made.brief.outcome_intent = "Ship it";
  if (with_gate) {
    Result<orchestrator::table::LiveJobRegistration> live = orchestrator::table::register_live_orchestrator_job(controller->gates, kJobId);
    if (!live.ok()) throw std::runtime_error(live.error());
    made.gate = live->live;
    made.tokens = live->tokens;
  }
  return made;
}

inline JobRunProgress JobRunFixture::progress(bool seated) {
  JobRunProgress progress;
  if (seated) {
    progress.session.coding_thread_id = "thread-a";
    progress.session.coding_thread_id_b = "thread-b";
  }
  progress.rounds = 3;
  return progress;
}

inline std::vector<orchestrator::table::WakeRecord> JobRunFixture::recorded() const {
  std::lock_guard lock(mutex_);
  return recorded_;
}

inline std::filesystem::path JobRunFixture::brain_folder() const {
  return paths::workspace_brain_data_dir(paths, project).value();
}


}  // namespace quorvex::orchestrator::run::testing

