#pragma once
// The desktop application, built as start-up builds it, on the headless backend with its folders
// in a temporary data home: two windows ("main" and "second"), the lane host wired to the registry
// as at start-up, a gateway controller, and the remote commands answered in process as the broker
// session answers them. Every emitted event is kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/desktop_app.h"
#include "app/run_events.h"
#include "desk/desk_chats.h"
#include "gateway/broker_command.h"
#include "gateway/gateway_controller.h"
#include "gateway/remote/inflight_registry.h"
#include "gateway/remote/remote_request.h"
#include "gateway/remote/sync_dispatch.h"
#include "registry/host_turn_dispatch.h"
#include "brain/history_stores.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "platform/headless/headless_backend.h"
#include "ports/dialogs.h"
#include "ports/event_sink.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
#include "testing/temp_data_home.h"

namespace quorvex::gateway::remote {

class RemoteSyncTest : public ::testing::Test {
 protected:
  RemoteSyncTest() {
    auto backend = platform::make_headless_backend();
    backend_ = backend.get();
    backend_->set_event_sink([this](const shell::EventMessage& event) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(event);
    });
    app_ = app::build_desktop_app(std::move(backend), home_.start_environment());
    auto& state = app_->state();
    auto& lanes = state.get<lanes::ChatLaneHost>();
    lanes.attach(state.try_get<ports::EventSink>(), &app_->runtime());
    lanes.set_window_watcher_starter([this](const std::string& label, const std::string& folder) -> Status {
      auto attached =
          registry::ensure_window_watcher(app_->state().get<registry::AppRegistry>(), label, folder);
      if (!attached.ok()) return Err(attached.error());
      return {};
    });
    gateway_ = std::make_shared<GatewayController>(*app_);
    for (const char* label : {"main", "second"}) {
      shell::WindowConfig config;
      config.label = label;
      EXPECT_TRUE(app_->create_window(config).ok());
    }
    EXPECT_TRUE(backend_->focus_window("main").ok());
  }

  ~RemoteSyncTest() override {
    // As the loop's end does: the watchers, stores and terminals stop before the application goes.
    app::on_run_event(*app_, shell::RunEvent::Exit);
    gateway_.reset();
    app_.reset();
  }

  shell::App& app() { return *app_; }
  platform::HeadlessBackend& backend() { return *backend_; }
  GatewayController& gateway() { return *gateway_; }
  InflightRegistry& inflight() { return inflight_; }
  lanes::ChatLaneState& lanes() { return app_->state().get<lanes::ChatLaneHost>().lanes(); }

  // <data home>/projects/<name>, created, by its canonical path.
  std::filesystem::path project(const std::string& name) const {
    auto path = std::filesystem::canonical(home_.path()) / "projects" / name;
    std::filesystem::create_directories(path);
    return path;
  }
  // A folder outside every project.
  std::filesystem::path outside(const std::string& name) const {
    auto path = std::filesystem::canonical(home_.path()) / "elsewhere" / name;
    std::filesystem::create_directories(path);
    return path;
  }

  // Opens the folder as the window's desk, as the window's own open-folder command does.
  std::string open_in_window(const std::string& label, const std::filesystem::path& folder) {
    auto& state = app_->state();
    const desk::DeskContext ctx{state.get<lanes::ChatLaneHost>(), state.get<registry::AppRegistry>(),
                                state.get<turn::HostTurnDispatch>(), state.get<ports::EventSink>(),
                                state.get<ports::Dialogs>(),         state.get<brain::HistoryStores>()};
    auto opened = desk::open_desk_folder(ctx, label, folder.string(), "");
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error());
    return opened.ok() ? opened->desk_chat_id : std::string();
  }

  // Binds a chat that is open in no window to the folder.
  void bind_chat(const std::string& chat_id, const std::filesystem::path& folder) {
    auto bound = lanes::bind_chat_folder(lanes(), chat_id, folder.string());
    ASSERT_TRUE(bound.ok()) << bound.error();
  }

  // The command as the broker session hands it over, answered by the dispatcher.
  GatewayCommandResult dispatch(const Json& payload) {
    BrokerCommand command;
    command.message_id = "message-1";
    if (payload.is_object() && payload.contains("type") && payload["type"].is_string()) {
      command.type = payload["type"].get<std::string>();
    }
    command.payload = payload;
    const RemoteRequest request = remote_request(*app_, *gateway_, command);
    std::promise<GatewayCommandResult> answered;
    auto answer = answered.get_future();
    app_->runtime().spawn([request = &request, inflight = &inflight_, answered = &answered] {
      return answer_into(request, inflight, answered);
    });
    return answer.get();
  }

  std::vector<shell::EventMessage> events_named(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<shell::EventMessage> named;
    for (const auto& event : events_) {
      if (event.event == name) named.push_back(event);
    }
    return named;
  }

 private:
  static runtime::Task<void> answer_into(const RemoteRequest* request, InflightRegistry* inflight,
                                         std::promise<GatewayCommandResult>* answered) {
    answered->set_value(co_await dispatch_remote_command(*request, *inflight));
  }

  testing::TempDataHome home_;
  platform::HeadlessBackend* backend_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<shell::EventMessage> events_;
  std::unique_ptr<shell::App> app_;
  std::shared_ptr<GatewayController> gateway_;
  InflightRegistry inflight_;
};

}  // namespace quorvex::gateway::remote
