#pragma once
// The sending side of a broker session's connection, shared by the session loop and the command
// tasks it starts: each send takes the connection for one whole message. A command task keeps its
// own reference, so it answers on the connection its command came on.

#include <memory>
#include <string>

#include "gateway/broker_command.h"
#include "gateway/remote_command_runner.h"
#include "net/websocket_client.h"
#include "ports/event_sink.h"
#include "records/stored/gateway_config.h"
#include "runtime/async_mutex.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::gateway {

class BrokerSink {
 public:
  explicit BrokerSink(std::unique_ptr<net::WebSocketClient> socket) : socket_(std::move(socket)) {}

  // Encodes the message (`v`, `createdAt`) and sends it as one text frame.
  runtime::Task<Status> send(Json message);
  // The closing handshake with a close frame without a code; the outcome is not looked at.
  runtime::Task<void> close();

  // Reading belongs to the session loop alone.
  net::WebSocketClient& socket() { return *socket_; }

 private:
  runtime::AsyncMutex mutex_;
  std::unique_ptr<net::WebSocketClient> socket_;
};

// A "response" with the given payload; "Failed to send broker response: <cause>".
runtime::Task<Status> send_broker_response(BrokerSink& sink, const records::stored::GatewayConfig& config,
                                           const BrokerCommand& command, Json payload);

// The replies of one session's commands.
class SessionReplies final : public BrokerReplies, public std::enable_shared_from_this<SessionReplies> {
 public:
  SessionReplies(std::shared_ptr<BrokerSink> sink, records::stored::GatewayConfig config,
                 std::shared_ptr<ports::EventSink> events, runtime::Runtime* runtime)
      : sink_(std::move(sink)), config_(std::move(config)), events_(std::move(events)), runtime_(runtime) {}

  runtime::Task<Status> send_result(const BrokerCommand& command, const GatewayCommandResult& result) override;
  void send_output(const BrokerCommand& command, std::string text) override;
  void command_executed(const BrokerCommand& command) override;

 private:
  std::shared_ptr<BrokerSink> sink_;
  records::stored::GatewayConfig config_;
  std::shared_ptr<ports::EventSink> events_;
  runtime::Runtime* runtime_;
};

}  // namespace quorvex::gateway
