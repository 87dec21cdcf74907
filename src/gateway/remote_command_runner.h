#pragma once
// What the broker session hands its commands to. The session knows the protocol; the runner
// knows what each command does. The application builds one runner for the process.
//
//   long-running types (execute, terminal_await_completion, terminal_await_boundary):
//     runner.start_async(command, replies)   -- returns at once; the runner answers through `replies`
//   every other type:
//     auto result = co_await runner.dispatch(command);   -- the session sends the result itself

#include <memory>
#include <string>

#include "gateway/broker_command.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::gateway {

// The replies of one command on the session's connection it arrived on (never on a later
// session's). Each send takes the connection for one whole message.
class BrokerReplies {
 public:
  virtual ~BrokerReplies() = default;
  // A "response" carrying the result as its payload; "Failed to send broker response: <cause>".
  virtual runtime::Task<Status> send_result(const BrokerCommand& command, const GatewayCommandResult& result) = 0;
  // An "output" response ({type: "output", text}) sent from a detached task; its outcome is dropped.
  virtual void send_output(const BrokerCommand& command, std::string text) = 0;
  // `gateway://command-executed` {type, messageId} to every window.
  virtual void command_executed(const BrokerCommand& command) = 0;
};

inline bool is_async_command_type(const std::string& type) {
  return type == "execute" || type == "terminal_await_completion" || type == "terminal_await_boundary";
}

class RemoteCommandRunner {
 public:
  virtual ~RemoteCommandRunner() = default;
  // Answers one command synchronously; never fails as a call.
  virtual runtime::Task<GatewayCommandResult> dispatch(BrokerCommand command) = 0;
  // Runs one long-running command on its own task (owned by the runner and ended at shutdown):
  // sends its result through `replies`, then reports it executed. Other types reaching here are
  // answered through dispatch() the same way.
  virtual void start_async(BrokerCommand command, std::shared_ptr<BrokerReplies> replies) = 0;
};

}  // namespace quorvex::gateway
