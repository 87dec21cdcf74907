#include "gateway/remote/remote_commands.h"

#include <string>
#include <utility>

#include "gateway/remote/async_remote_commands.h"
#include "gateway/remote/inflight_registry.h"
#include "gateway/remote/remote_request.h"
#include "gateway/remote/sync_dispatch.h"
#include "shell/app.h"

namespace quorvex::gateway::remote {

namespace {

class RemoteCommands final : public RemoteCommandRunner, public std::enable_shared_from_this<RemoteCommands> {
 public:
  RemoteCommands(shell::App& app, std::shared_ptr<ports::GatewayControl> gateway)
      : app_(app), gateway_(std::move(gateway)), inflight_(app.runtime()) {}

  runtime::Task<GatewayCommandResult> dispatch(BrokerCommand command) override {
    const RemoteRequest request = remote_request(app_, *gateway_, command);
    GatewayCommandResult result = co_await dispatch_remote_command(request, inflight_);
    co_return result;
  }

  void start_async(BrokerCommand command, std::shared_ptr<BrokerReplies> replies) override {
    auto run = [self = shared_from_this(), command = std::move(command),
                replies = std::move(replies)]() -> runtime::Task<void> {
      GatewayCommandResult result = co_await self->run_async(command, replies);
      auto send = replies->send_result(command, result);
      (void)co_await std::move(send);  // a failed send is not retried
      replies->command_executed(command);
    };
    // Among the runtime's own tasks, which its shutdown ends: the runner lives in the application's
    // state, which outlasts the runtime, so it holds no task group of its own.
    app_.runtime().spawn(std::move(run));
  }

 private:
  runtime::Task<GatewayCommandResult> run_async(const BrokerCommand& command, std::shared_ptr<BrokerReplies> replies) {
    const RemoteRequest request = remote_request(app_, *gateway_, command);
    if (command.type == "terminal_await_boundary") {
      co_return co_await await_remote_terminal(request, inflight_, TerminalWait::Boundary);
    }
    if (command.type == "terminal_await_completion") {
      co_return co_await await_remote_terminal(request, inflight_, TerminalWait::Completion);
    }
    if (command.type == "execute") {
      OutputCallback output = [replies, command](std::string text) { replies->send_output(command, std::move(text)); };
      co_return co_await execute_remote_command(request, inflight_, std::move(output));
    }
    co_return co_await dispatch_remote_command(request, inflight_);
  }

  shell::App& app_;
  std::shared_ptr<ports::GatewayControl> gateway_;
  InflightRegistry inflight_;
};

}  // namespace

std::shared_ptr<RemoteCommandRunner> new_remote_command_runner(shell::App& app,
                                                               std::shared_ptr<ports::GatewayControl> gateway) {
  return std::make_shared<RemoteCommands>(app, std::move(gateway));
}

}  // namespace quorvex::gateway::remote
