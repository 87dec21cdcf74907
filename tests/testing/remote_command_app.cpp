#include "testing/remote_command_app.h"

#include <future>
#include <stdexcept>
#include <utility>

#include "app/desktop_app.h"
#include "app/start_environment.h"
#include "app/workspace_window.h"
#include "agent/start/turn_starter.h"
#include "registry/host_turn_dispatch.h"
#include "gateway/remote/remote_commands.h"
#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "ports/event_sink.h"
#include "platform/headless/headless_backend.h"
#include "ports/environment.h"
#include "registry/app_registry.h"

namespace quorvex::testing {

namespace fs = std::filesystem;

runtime::Task<Status> KeptReplies::send_result(const gateway::BrokerCommand&,
                                               const gateway::GatewayCommandResult& result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    order_.push_back("result");
  }
  changed_.notify_all();
  co_return Status();
}

void KeptReplies::send_output(const gateway::BrokerCommand&, std::string text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outputs_.push_back({std::move(text), std::chrono::steady_clock::now()});
    order_.push_back("output");
  }
  changed_.notify_all();
}

void KeptReplies::command_executed(const gateway::BrokerCommand&) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    order_.push_back("executed");
  }
  changed_.notify_all();
}

gateway::GatewayCommandResult KeptReplies::result(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_for(lock, limit, [this] { return result_.has_value(); })) {
    return gateway::new_gateway_result("missing", "no result came");
  }
  return *result_;
}

bool KeptReplies::executed(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return !order_.empty() && order_.back() == "executed"; });
}

std::vector<KeptReplies::Output> KeptReplies::outputs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outputs_;
}

std::string KeptReplies::all_output() const {
  std::string text;
  for (const Output& output : outputs()) text += output.text;
  return text;
}

bool KeptReplies::in_order() const {
  std::lock_guard<std::mutex> lock(mutex_);
  bool answered = false;
  for (const std::string& step : order_) {
    if (step == "output" && answered) return false;
    if (step == "result") answered = true;
    if (step == "executed" && !answered) return false;
  }
  return true;
}

RemoteCommandApp::RemoteCommandApp() {
  ports::EnvironmentVariables variables;
  variables.values = {{"HOME", (dir_.path() / "home").string()},
                      {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
                      {"XDG_DATA_HOME", (dir_.path() / "data").string()},
                      {"XDG_CACHE_HOME", (dir_.path() / "cache").string()},
                      {"XDG_RUNTIME_DIR", (dir_.path() / "run").string()}};
  for (const char* folder : {"home", "run", "project"}) fs::create_directories(dir_.path() / folder);
  folder_ = fs::canonical(dir_.path() / "project");
  auto backend = platform::make_headless_backend();
  backend->set_event_sink([this](const shell::EventMessage& event) {
    std::lock_guard<std::mutex> lock(events_mutex_);
    events_.push_back(event);
  });
  app_ = app::build_desktop_app(std::move(backend), app::start_environment_from(variables));
  // As start-up does once the loop runs: the chat lanes reach the windows.
  app_->state().get<lanes::ChatLaneHost>().attach(app_->state().try_get<ports::EventSink>(), &app_->runtime());
  gateway_ = std::make_shared<gateway::GatewayController>(*app_);
  runner_ = gateway::remote::new_remote_command_runner(*app_, gateway_);
  auto opened = app::open_workspace_window(*app_, folder_.string());
  if (!opened.ok()) throw std::runtime_error("the project window did not open: " + opened.error());
  window_ = opened->label;
}

RemoteCommandApp::~RemoteCommandApp() {
  // As the application's exit does: the workspace watchers stop before the windows go (a watcher
  // still running would tell a window that is no more of a change).
  std::vector<std::unique_ptr<registry::WorkspaceWatcher>> watchers;  // stopped outside the lock
  {
    auto windows = app_->state().get<registry::AppRegistry>().lock_windows_or_fatal();
    for (auto& [label, entry] : *windows) watchers.push_back(std::move(entry.watcher));
  }
  watchers.clear();
  // The runner's tasks and the sessions they started end before the folders go.
  app_->runtime().shutdown();
  runner_.reset();
  gateway_.reset();
  app_.reset();
}

gateway::BrokerCommand RemoteCommandApp::command(const std::string& type, const std::string& message_id,
                                                 Json payload) const {
  payload["type"] = type;
  if (!payload.contains("windowLabel")) payload["windowLabel"] = window_;
  if (!payload.contains("workspaceRootPath") && !payload.contains("threadId")) {
    payload["workspaceRootPath"] = folder_.string();
  }
  return gateway::BrokerCommand{message_id, type, std::nullopt, std::move(payload)};
}

std::shared_ptr<KeptReplies> RemoteCommandApp::start(const gateway::BrokerCommand& command) {
  auto replies = std::make_shared<KeptReplies>();
  runner_->start_async(command, replies);
  return replies;
}

gateway::GatewayCommandResult RemoteCommandApp::dispatch(const gateway::BrokerCommand& command) {
  std::promise<gateway::GatewayCommandResult> promise;
  auto answered = promise.get_future();
  auto run = [&promise, runner = runner_, command]() -> runtime::Task<void> {
    gateway::GatewayCommandResult result = co_await runner->dispatch(command);
    promise.set_value(std::move(result));
  };
  app_->runtime().spawn(std::move(run));
  if (answered.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    return gateway::new_gateway_result("missing", "no result came");
  }
  return answered.get();
}

void RemoteCommandApp::close_workspace() {
  auto windows = app_->state().get<registry::AppRegistry>().lock_windows_or_fatal();
  auto entry = windows->find(window_);
  if (entry != windows->end()) entry->second.workspace_root.reset();
}

void RemoteCommandApp::open_desk_chat(const std::string& chat) {
  auto& lane_host = app_->state().get<lanes::ChatLaneHost>();
  auto bound = lanes::bind_desk_chat_folder(lane_host.lanes(), window_, chat, folder_.string());
  if (!bound.ok()) throw std::runtime_error("the desk chat was not bound: " + bound.error());
  start::mark_window_ready(app_->state().get<turn::HostTurnDispatch>(), window_, true, folder_.string());
}

std::vector<Json> RemoteCommandApp::events(const std::string& name) const {
  std::lock_guard<std::mutex> lock(events_mutex_);
  std::vector<Json> payloads;
  for (const shell::EventMessage& event : events_) {
    if (event.event == name) payloads.push_back(event.payload);
  }
  return payloads;
}

}  // namespace quorvex::testing
