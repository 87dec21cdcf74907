#pragma once
// The remote command set in this process: the desktop application built as start-up builds it on
// the headless backend (on a data home of its own), a workspace window open on a project folder,
// the real gateway controller lending credentials, and the runner the broker session hands its
// commands to. Commands are run as the session runs them; their replies are kept.
//
//   RemoteCommandApp remote;
//   auto replies = remote.start("execute", "m1", {{"command", "echo hi"}});
//   GatewayCommandResult answer = replies->result();

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gateway/broker_command.h"
#include "gateway/gateway_controller.h"
#include "gateway/remote_command_runner.h"
#include "shell/app.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace quorvex::testing {

// What one command was answered with, in the order the runner gave it.
class KeptReplies : public gateway::BrokerReplies {
 public:
  struct Output {
    std::string text;
    std::chrono::steady_clock::time_point at;
  };

  runtime::Task<Status> send_result(const gateway::BrokerCommand& command,
                                    const gateway::GatewayCommandResult& result) override;
  void send_output(const gateway::BrokerCommand& command, std::string text) override;
  void command_executed(const gateway::BrokerCommand& command) override;

  // The result, once sent (bounded wait; a result of type "missing" when none came).
  gateway::GatewayCommandResult result(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Whether `command_executed` came, after the result (bounded wait).
  bool executed(std::chrono::milliseconds limit = std::chrono::seconds(20));
  std::vector<Output> outputs() const;
  std::string all_output() const;
  // Whether the result came before anything else, and every output before the result.
  bool in_order() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<gateway::GatewayCommandResult> result_;
  std::vector<Output> outputs_;
  std::vector<std::string> order_;  // "output", "result", "executed"
};

class RemoteCommandApp {
 public:
  RemoteCommandApp();
  ~RemoteCommandApp();
  RemoteCommandApp(const RemoteCommandApp&) = delete;
  RemoteCommandApp& operator=(const RemoteCommandApp&) = delete;

  shell::App& app() { return *app_; }
  gateway::GatewayController& gateway() { return *gateway_; }
  // The window open on the project folder, and that folder (canonical).
  const std::string& window() const { return window_; }
  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& root() const { return dir_.path(); }

  // A command as the broker hands it over: the payload with its `type`, addressed to the project
  // window and folder unless the payload names others.
  gateway::BrokerCommand command(const std::string& type, const std::string& message_id,
                                 Json payload = Json::object()) const;
  // Starts a long-running command; its replies.
  std::shared_ptr<KeptReplies> start(const gateway::BrokerCommand& command);
  std::shared_ptr<KeptReplies> start(const std::string& type, const std::string& message_id,
                                     Json payload = Json::object()) {
    return start(command(type, message_id, std::move(payload)));
  }
  // Answers a command synchronously.
  gateway::GatewayCommandResult dispatch(const gateway::BrokerCommand& command);
  gateway::GatewayCommandResult dispatch(const std::string& type, Json payload = Json::object()) {
    return dispatch(command(type, "sync-" + type, std::move(payload)));
  }

  // Closes the project window's workspace (the window stays).
  void close_workspace();
  // Binds the chat to the project folder as the project window's desk chat, and marks the
  // window ready for turns.
  void open_desk_chat(const std::string& chat);

  // The payloads of the events emitted under that name so far, in order.
  std::vector<Json> events(const std::string& name) const;

 private:
  TempDir dir_;
  std::unique_ptr<shell::App> app_;
  std::shared_ptr<gateway::GatewayController> gateway_;
  std::shared_ptr<gateway::RemoteCommandRunner> runner_;
  std::string window_;
  std::filesystem::path folder_;
  mutable std::mutex events_mutex_;
  std::vector<shell::EventMessage> events_;
};

}  // namespace quorvex::testing
