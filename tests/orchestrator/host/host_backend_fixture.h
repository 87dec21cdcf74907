#pragma once
// A headless application with the managed state the desktop registers at start-up for the
// Roduzazed's host side (folders in a temporary home, brain stores, chat lanes, the job table, the
// host-turn dispatch, the turn starter and the loop the model exchanges run on), every emitted event
// kept, a real project folder, and the local OpenAI-compatible provider on 127.0.0.1 for the turns.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/turn_services_setup.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/start/turn_starter.h"
#include "agent/turn/host_provider_seat.h"
#include "registry/host_turn_dispatch.h"
#include "brain/history_stores.h"
#include "commands/core/roduzazed_host_of.h"
#include "http/transfer_loop.h"
#include "lanes/chat_lane_host.h"
#include "orchestrator/host/host_backend.h"
#include "ports/app_settings.h"
#include "registry/window_routing.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "runtime/runtime.h"
#include "shell/window_config.h"
#include "support/json.h"
#include "testing/headless_test_app.h"
#include "testing/local_llm_provider.h"
#include "testing/temp_data_home.h"
#include "workspace/ai_file_policy.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/edit_attribution.h"
#include "workspace/tree_generations.h"
#include "workspace/workspace_index_locks.h"
#include "registry/app_registry.h"

namespace quorvex::orchestrator::host {

inline constexpr const char* kTestKey = "sk-backend-secret-0123456789";

class HostBackendTest : public ::testing::Test {
 protected:
  HostBackendTest() {
    std::filesystem::create_directories(project_);
    project_ = std::filesystem::canonical(project_);
    auto& state = app_->state();
    state.manage(std::make_shared<ports::AppPaths>(home_.app_paths()));
    state.manage(std::make_shared<ports::AppSettings>(home_.start_environment().settings));
    state.manage(stores_);
    state.manage(lanes_);
    lanes_->attach(test_app_.shared_ports(), &app_->runtime());
    state.manage(std::make_shared<workspace::AiFilePolicyMemory>());
    state.manage(std::make_shared<workspace::ConcernSnapshotCache>());
    state.manage(std::make_shared<turn::HostProviderSeat>());
    state.manage(std::make_shared<tools::HouseToolSeatingHost>());
    state.manage(std::make_shared<registry::AppRegistry>(home_.app_paths()));
    state.manage(std::make_shared<workspace::WorkspaceIndexLocks>(1));
    state.manage(std::make_shared<workspace::TreeGenerations>());
    state.manage(std::make_shared<workspace::EditAttribution>());
    state.manage(transfers_);
    state.manage(controller_);
    state.manage(dispatch_);
    state.manage(std::make_shared<start::TurnStarter>());
    state.manage(std::make_shared<host_turn::HostTurnServices>(
        app::app_turn_services(*app_, home_.start_environment().settings)));
    services_ = commands::roduzazed_host_services(*app_);
  }

  ~HostBackendTest() override { app_->runtime().shutdown(); }

  HostBackend backend() const { return HostBackend(services_); }
  registry::WindowRouting& routing() { return dispatch_->routing(); }
  std::string project() const { return project_.string(); }

  // An open window of the headless backend, ready for host turns.
  void open_window(const std::string& label) {
    shell::WindowConfig config;
    config.label = label;
    ASSERT_TRUE(test_app_.backend().create_window(config, "").ok());
    registry::mark_host_turn_ready(routing(), label, project());
  }

  void write_project_file(const std::string& relative, const std::string& text) const {
    const auto path = project_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string read_project_file(const std::string& relative) const {
    std::ifstream in(project_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs the task on the application's runtime and waits (bounded) for its value.
  template <class T>
  T run(runtime::Task<T> task) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    auto shared = std::make_shared<std::optional<runtime::Task<T>>>(std::move(task));
    app_->runtime().spawn([promise, shared]() -> runtime::Task<void> {
      promise->set_value(co_await std::move(**shared));
    });
    const bool ended = future.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the operation did not end";
    if (!ended) std::abort();
    return future.get();
  }

  // The events emitted so far under the name, each {payload, target}.
  std::vector<shell::EventMessage> events_named(const std::string& name) const {
    std::vector<shell::EventMessage> named;
    for (auto& event : test_app_.events())
      if (event.event == name) named.push_back(event);
    return named;
  }
  std::vector<Json> notices(const std::string& action) const {
    std::vector<Json> found;
    for (auto& event : events_named("vantor://host-turn-notify")) {
      const Json payload = event.payload;
      if (payload.value("action", "") == action) found.push_back(payload);
    }
    return found;
  }
  // Every event's payload as one text, to look for what must never leave the app.
  std::string all_event_text() const {
    std::string text;
    for (auto& event : test_app_.events()) text += event.event + " " + event.payload.dump() + "\n";
    return text;
  }

  records::HostTurnLlmOverlay llm() const {
    records::HostTurnLlmOverlay overlay;
    overlay.provider = "openai_compatible";
    overlay.model = "local/coder";
    overlay.api_key = kTestKey;
    overlay.endpoint = provider_.base_url();
    return overlay;
  }

  ::quorvex::testing::LocalLlmProvider provider_;
  ::quorvex::testing::TempDataHome home_;
  std::filesystem::path project_ = home_.path() / "projects" / "app";
  ::quorvex::testing::HeadlessTestApp test_app_;
  shell::App* app_ = &test_app_.app();
  std::shared_ptr<brain::HistoryStores> stores_ = std::make_shared<brain::HistoryStores>();
  std::shared_ptr<lanes::ChatLaneHost> lanes_ = lanes::new_chat_lane_host(home_.app_paths());
  std::shared_ptr<http::TransferLoop> transfers_ = std::make_shared<http::TransferLoop>();
  std::shared_ptr<orchestrator::table::OrchestratorHostController> controller_ = orchestrator::table::new_orchestrator_host_controller();
  std::shared_ptr<turn::HostTurnDispatch> dispatch_ =
      std::make_shared<turn::HostTurnDispatch>(turn::new_host_turn_dispatch());
  std::shared_ptr<const OrchestratorHostServices> services_;
};

}  // namespace quorvex::orchestrator::host
