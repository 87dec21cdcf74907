#include "gateway/broker_sink.h"

#include <utility>

#include "gateway/broker_messages.h"

namespace quorvex::gateway {

runtime::Task<Status> BrokerSink::send(Json message) {
  std::string text = encode_broker_message(std::move(message));
  auto held = co_await mutex_.lock();
  co_return co_await socket_->send_text(std::move(text));
}

runtime::Task<void> BrokerSink::close() {
  auto held = co_await mutex_.lock();
  co_await socket_->close(net::WsCloseCode::kNone);
}

runtime::Task<Status> send_broker_response(BrokerSink& sink, const records::stored::GatewayConfig& config,
                                           const BrokerCommand& command, Json payload) {
  Json response = broker_response(config, command, std::move(payload));
  Status sent = co_await sink.send(std::move(response));
  if (!sent.ok()) co_return Err("Failed to send broker response: " + sent.error());
  co_return Status();
}

runtime::Task<Status> SessionReplies::send_result(const BrokerCommand& command, const GatewayCommandResult& result) {
  co_return co_await send_broker_response(*sink_, config_, command, gateway_result_payload(result));
}

void SessionReplies::send_output(const BrokerCommand& command, std::string text) {
  if (runtime_ == nullptr) return;
  auto send = [self = shared_from_this(), command, text = std::move(text)]() -> runtime::Task<void> {
    Json payload{{"type", "output"}, {"text", text}};
    (void)co_await send_broker_response(*self->sink_, self->config_, command, std::move(payload));
  };
  runtime_->spawn(std::move(send));
}

void SessionReplies::command_executed(const BrokerCommand& command) {
  if (!events_) return;
  (void)events_->emit("gateway://command-executed", Json{{"type", command.type}, {"messageId", command.message_id}});
}

}  // namespace quorvex::gateway
