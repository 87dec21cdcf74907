// An application with the managed state the brain commands take, on the headless backend, and
// calls dispatched to it as the page would send them. The data folders lie in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_ports.h"
#include "brain/history_stores.h"
#include "commands/dispatch_invoke.h"
#include "lanes/chat_lane_host.h"
#include "platform/headless/headless_backend.h"
#include "ports/app_paths.h"
#include "ports/app_settings.h"
#include "registry/app_registry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "shell/app.h"
#include "support/json.h"
#include "testing/temp_data_home.h"
#include "registry/host_turn_dispatch.h"
#include "testing/brain_notice_reader.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::commands::testing {
using namespace quorvex::testing;

struct CallAnswer {
  bool ok = false;
  Json value;  // the result, or the error value
};

class BrainCommandApp {
 public:
  // `with_state`: register the three state objects the commands take.
  explicit BrainCommandApp(bool with_state = true);
  ~BrainCommandApp();

  const std::filesystem::path& root() const { return dir_.path(); }
  // The application's folders below root().
  const ports::AppPaths& app_paths() const { return dir_.app_paths(); }
  // A workspace folder below the temporary folder (created).
  std::filesystem::path workspace(const std::string& name) const;
  void open_workspace(const std::filesystem::path& folder, const std::string& window = "main");

  // Dispatches a call and waits (bounded) for its answer.
  CallAnswer call(const std::string& command, const Json& args = Json::object(),
                  const std::string& window = "main");
  Json value(const std::string& command, const Json& args = Json::object());  // fails the test on an error
  std::string error(const std::string& command, const Json& args = Json::object(),
                    const std::string& window = "main");

  // Payloads of the "vantor://desktop-brain-notify" events emitted since the last take.
  std::vector<Json> take_brain_events();

  registry::AppRegistry& registry() { return app_->state().get<registry::AppRegistry>(); }
  lanes::ChatLaneHost& lanes() { return app_->state().get<lanes::ChatLaneHost>(); }
  orchestrator::table::OrchestratorHostController& controller() { return app_->state().get<orchestrator::table::OrchestratorHostController>(); }

 private:
  quorvex::testing::TempDataHome dir_;
  std::unique_ptr<shell::App> app_;
  std::mutex events_mutex_;
  std::vector<Json> events_;
};

inline BrainCommandApp::BrainCommandApp(bool with_state) {
  auto backend = platform::make_headless_backend();
  backend->set_event_sink([this](const shell::EventMessage& event) {
    if (event.event != "vantor://desktop-brain-notify") return;
    std::lock_guard<std::mutex> lock(events_mutex_);
    events_.push_back(event.payload);
  });
  app_ = std::make_unique<shell::App>(std::move(backend),
                                      shell::AppIdentity{"Quorvex", "dev.quorvex.tests", "0.0.0",
                                                         dir_.start_environment().desktop_data_home},
                                      runtime::RuntimeOptions{2, 2});
  auto ports = app::manage_shell_ports(*app_);
  app_->state().manage(std::make_shared<ports::AppPaths>(dir_.app_paths()));
  app_->state().manage(std::make_shared<ports::AppSettings>());
  if (with_state) {
    auto host = std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, dir_.app_paths());
    host->attach(ports, &app_->runtime());
    app_->state().manage(std::make_shared<registry::AppRegistry>(dir_.app_paths()));
    app_->state().manage(host);
    app_->state().manage(std::make_shared<turn::HostTurnDispatch>(turn::new_host_turn_dispatch()));
    app_->state().manage(std::make_shared<orchestrator::table::OrchestratorHostController>());
    app_->state().manage(std::make_shared<brain::HistoryStores>());
  }
  shell::WindowConfig main;
  main.label = "main";
  EXPECT_TRUE(app_->create_window(main).ok());
}

inline BrainCommandApp::~BrainCommandApp() { app_->runtime().shutdown(); }

inline std::filesystem::path BrainCommandApp::workspace(const std::string& name) const {
  auto folder = dir_.path() / "work" / name;
  std::filesystem::create_directories(folder);
  return folder;
}

inline void BrainCommandApp::open_workspace(const std::filesystem::path& folder, const std::string& window) {
  (*registry().lock_windows_or_fatal())[window].workspace_root = folder;
}

inline CallAnswer BrainCommandApp::call(const std::string& command, const Json& args,
                                        const std::string& window) {
  auto answered = std::make_shared<std::promise<shell::Answer>>();
  auto answer = answered->get_future();
  shell::InvokeCall invoke;
  invoke.command = command;
  invoke.args = args;
  invoke.window_label = window;
  invoke.app = app_.get();
  invoke.responder = shell::Responder([answered](shell::Answer a) { answered->set_value(std::move(a)); });
  EXPECT_TRUE(dispatch_invoke(invoke)) << command;
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << command << " was not answered";
    return {false, "<no answer>"};
  }
  shell::Answer got = answer.get();
  return {got.ok, Json::parse(got.json_text)};
}

inline Json BrainCommandApp::value(const std::string& command, const Json& args) {
  CallAnswer answer = call(command, args);
  EXPECT_TRUE(answer.ok) << command << ": " << answer.value.dump();
  return answer.ok ? answer.value : Json();
}

inline std::string BrainCommandApp::error(const std::string& command, const Json& args,
                                          const std::string& window) {
  CallAnswer answer = call(command, args, window);
  EXPECT_FALSE(answer.ok) << command << " answered " << answer.value.dump();
  return !answer.ok && answer.value.is_string() ? answer.value.get<std::string>() : "<no error text>";
}

inline std::vector<Json> BrainCommandApp::take_brain_events() {
  std::vector<Json> taken;
  {
    std::lock_guard<std::mutex> lock(events_mutex_);
    taken = std::exchange(events_, {});
  }
  // Each is the page's record of its change.
  for (const Json& payload : taken) {
    const Status read = quorvex::testing::read_brain_notice(payload);
    EXPECT_TRUE(read.ok()) << read.error();
  }
  return taken;
}

}  // namespace quorvex::commands::testing
