#include "gateway/broker_session.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "gateway/broker_messages.h"
#include "gateway/broker_sink.h"
#include "net/websocket_client.h"
#include "records/stored/broker_envelope.h"
#include "support/time.h"

namespace quorvex::gateway {
namespace {

using records::stored::GatewayConfig;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long connecting may take before the attempt counts as failed.
constexpr milliseconds kConnectLimit{30000};
// The longest single wait when no heartbeat is due (the inbox and the socket end it sooner).
constexpr milliseconds kIdleWait{60000};
// How long a failed send waits for the reader to see that the connection ended.
constexpr milliseconds kEndNoticeWait{200};
// The shortest answer wait, whatever the time scale: a loaded machine may take this long.
constexpr milliseconds kLeastAnswerWait{2000};

// The words for a close code that came without a reason.
const char* close_code_words(int code) {
  switch (code) {
    case 1000: return "normal closure";
    case 1001: return "going away";
    case 1002: return "protocol error";
    case 1003: return "unsupported data";
    case 1007: return "invalid message data";
    case 1008: return "policy violation";
    case 1009: return "message too big";
    case 1010: return "extension required";
    case 1011: return "internal error";
    case 1012: return "service restart";
    case 1013: return "try again later";
    default: return "no reason given";
  }
}

// "Broker closed connection: policy: bad secret (code 1008)."; without a code, as before.
std::string close_text(int code, const std::string& reason) {
  if (code == 0) return "Broker closed connection.";
  const std::string words = reason.empty() ? std::string(close_code_words(code)) : reason;
  std::string text = "Broker closed connection: " + words + " (code " + std::to_string(code) + ").";
  if (is_refusal_close_code(code)) text += " The broker refused this device; asking again every 30 seconds.";
  return text;
}


// A failed send's words: a send the broker took nothing of says that the broker stopped reading.
std::string failed_send_text(const std::string& error) {
  const std::size_t stalled = error.find(net::kStalledSendPrefix);
  if (stalled == std::string::npos) return error;
  return std::string(kBrokerStoppedReading) + error.substr(stalled) + ".";
}

// The five sources a session waits on, looked at from a different start on every pass so that
// none of them can starve the others.
enum class Source { kStop, kPresence, kEvent, kSocket, kHeartbeat };
constexpr Source kSources[] = {Source::kStop, Source::kPresence, Source::kEvent, Source::kSocket, Source::kHeartbeat};
constexpr std::size_t kSourceCount = std::size(kSources);

class Session {
 public:
  Session(const GatewayConfig& config, SessionInbox& inbox, const StatusSender& status,
          const BrokerSessionLinks& links, std::shared_ptr<BrokerSink> sink)
      : config_(config), inbox_(inbox), status_(status), links_(links), sink_(std::move(sink)) {
    set_heartbeat(kDefaultHeartbeat);
  }

  bool came_online() const { return acknowledged_; }
  bool refused() const { return refused_; }

  // Sends the hello, then serves the session until it ends.
  runtime::Task<Status> run(Json hello) {
    // A send the broker takes nothing of for as long as a heartbeat may go unanswered ends the
    // session: the heartbeat's own bound cannot be looked at while the send holds the session.
    sink_->socket().set_send_stall_limit(answer_wait());
    {
      std::optional<Status> ended;
      co_await send_or_end(std::move(hello), ended, "Failed to send broker hello: ");
      if (ended) co_return std::move(*ended);
    }
    hello_due_ = Clock::now() + answer_wait();
    std::size_t start = 0;
    for (;;) {
      inbox_.take_changes();
      std::optional<Status> ended;
      bool handled = false;
      for (std::size_t step = 0; step < kSourceCount && !handled; ++step) {
        handled = co_await poll(kSources[(start + step) % kSourceCount], ended);
      }
      start = (start + 1) % kSourceCount;
      if (ended) co_return co_await end_with(std::move(*ended));
      if (handled) continue;
      if (answer_overdue()) co_return Err(std::string(kBrokerStoppedAnswering));
      if (!acknowledged_ && Clock::now() >= hello_due_) co_return Err(std::string(kBrokerNoHelloAck));

      runtime::CancellationToken wake;
      inbox_.watch(wake);
      net::WsRead read = co_await sink_->socket().read_text(wait_limit(), wake);
      wake.cancel();
      if (read.kind == net::WsRead::Kind::kNothing || read.kind == net::WsRead::Kind::kCancelled) continue;
      co_await on_socket(std::move(read), ended);
      if (ended) co_return co_await end_with(std::move(*ended));
    }
  }

 private:
  // The session's end. The phone's commands that came in before it are still run (their answers
  // have nowhere to go): a send the broker never read ends the session with commands read but not
  // yet handled, and what the phone sent is not lost. A stop the user asked for runs nothing more.
  runtime::Task<Status> end_with(Status ended) {
    if (inbox_.stop_requested()) co_return ended;
    for (;;) {
      net::WsRead read = co_await sink_->socket().read_text(milliseconds(0));
      if (read.kind != net::WsRead::Kind::kText) break;
      co_await run_late_command(std::move(read.text));
    }
    co_return ended;
  }

  // A command that came in while the session was ending; anything else is let go.
  runtime::Task<void> run_late_command(std::string text) {
    auto envelope = records::stored::read_broker_envelope(text);
    if (!envelope.ok() || envelope->type != "command") co_return;
    auto command = records::stored::broker_command_from_envelope(std::move(envelope).value());
    if (!command) co_return;
    std::optional<Status> unanswered;
    co_await route(std::move(*command), unanswered);
  }

  // Handles the source when it has something; sets `ended` when the session is over.
  runtime::Task<bool> poll(Source source, std::optional<Status>& ended) {
    switch (source) {
      case Source::kStop:
        if (!inbox_.stop_requested()) co_return false;
        co_await sink_->close();
        ended = Status();
        co_return true;
      case Source::kPresence: {
        auto presence = inbox_.take_presence();
        if (!presence) co_return false;
        co_await send_or_end(broker_presence(config_, std::move(*presence)), ended);
        co_return true;
      }
      case Source::kEvent: {
        auto event = inbox_.take_event();
        if (!event) co_return false;
        co_await send_or_end(broker_event(config_, event->name, std::move(event->payload)), ended);
        co_return true;
      }
      case Source::kSocket: {
        net::WsRead read = co_await sink_->socket().read_text(milliseconds(0));
        if (read.kind == net::WsRead::Kind::kNothing || read.kind == net::WsRead::Kind::kCancelled) co_return false;
        co_await on_socket(std::move(read), ended);
        co_return true;
      }
      case Source::kHeartbeat:
        if (!acknowledged_ || Clock::now() < next_tick_) co_return false;
        next_tick_ = Clock::now() + period_;
        if (!answer_due_) answer_due_ = Clock::now() + answer_wait();
        // A ping that cannot go meets a connection that ended, which the message's send reports.
        (void)co_await sink_->socket().send_ping();
        co_await send_or_end(broker_tunnel_message("ping", config_), ended);
        if (!ended) emit("gateway://hellohello", Json{{"tunnelId", config_.tunnel_id}, {"hellohelloAt", now_epoch_millis()}});
        co_return true;
    }
    co_return false;
  }

  milliseconds wait_limit() const {
    auto until = next_tick_;
    if (!acknowledged_) until = hello_due_;
    if (answer_due_) until = std::min(until, *answer_due_);
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
    return std::clamp(left + milliseconds(1), milliseconds(0), kIdleWait);
  }

  milliseconds answer_wait() const {
    return std::max(scaled_time(kBrokerAnswerWait, links_.time_scale), kLeastAnswerWait);
  }

  // Whether a heartbeat went unanswered past its wait. Anything heard since the heartbeat that set
  // the wait answers it.
  bool answer_overdue() {
    if (!answer_due_) return false;
    const auto heard = sink_->socket().last_heard();
    if (heard >= *answer_due_ - answer_wait()) {
      answer_due_.reset();
      return false;
    }
    return Clock::now() >= *answer_due_;
  }

  runtime::Task<void> send_or_end(Json message, std::optional<Status>& ended, std::string_view failure = "") {
    Status sent = co_await sink_->send(std::move(message));
    if (sent.ok()) co_return;
    // A send that meets a connection the broker has ended reports how it ended, as a read would.
    // The write can be told of the end (and aborted) a moment before the reader, which sees it
    // at once, so the reader is given that moment.
    for (;;) {
      net::WsRead read = co_await sink_->socket().read_text(kEndNoticeWait);
      if (read.kind == net::WsRead::Kind::kText) {
        co_await run_late_command(std::move(read.text));  // the session is over; only commands still run
        continue;
      }
      if (read.kind == net::WsRead::Kind::kClosed || read.kind == net::WsRead::Kind::kFailed) {
        co_await on_socket(std::move(read), ended);
        co_return;
      }
      break;
    }
    ended = Err(failed_send_text(std::string(failure) + sent.error()));
  }

  runtime::Task<void> on_socket(net::WsRead read, std::optional<Status>& ended) {
    switch (read.kind) {
      case net::WsRead::Kind::kClosed:
        if (!read.close_frame) {
          ended = Err(std::string("Broker socket closed."));
          co_return;
        }
        refused_ = is_refusal_close_code(read.close_code);
        ended = Err(close_text(read.close_code, read.close_reason));
        co_return;
      case net::WsRead::Kind::kFailed:
        // A send of this session (its own, or a command's reply) the broker took nothing of.
        if (read.text.rfind(net::kStalledSendPrefix, 0) == 0) {
          ended = Err(failed_send_text(read.text));
          co_return;
        }
        ended = Err("Broker read failed: " + read.text);
        co_return;
      case net::WsRead::Kind::kText:
        break;
      default:
        co_return;
    }
    auto envelope = records::stored::read_broker_envelope(read.text);
    if (!envelope.ok()) {
      ended = Err("Invalid broker envelope: " + envelope.error());
      co_return;
    }
    co_await on_envelope(std::move(envelope).value(), ended);
  }

  runtime::Task<void> on_envelope(records::stored::BrokerEnvelope envelope, std::optional<Status>& ended) {
    if (envelope.type == "hello_ack") {
      if (acknowledged_) co_return;
      acknowledged_ = true;
      if (auto period = acknowledged_heartbeat(envelope.payload)) set_heartbeat(*period);
      else set_heartbeat(kDefaultHeartbeat);
      status_.send(GatewayStatus::Online);
      emit("gateway://status-changed", Json{{"status", "online"}, {"tunnelId", config_.tunnel_id}});
    } else if (envelope.type == "ping") {
      co_await send_or_end(broker_tunnel_message("pong", config_), ended);
    } else if (envelope.type == "error") {
      ended = Err(broker_error_text(envelope));
    } else if (envelope.type == "command") {
      if (auto command = records::stored::broker_command_from_envelope(std::move(envelope))) {
        co_await route(std::move(*command), ended);
      }
    }
  }

  static std::string broker_error_text(const records::stored::BrokerEnvelope& envelope) {
    if (envelope.message && !envelope.message->empty()) return *envelope.message;
    if (envelope.code && !envelope.code->empty()) return *envelope.code;
    return "Broker rejected connection";
  }

  runtime::Task<void> route(BrokerCommand command, std::optional<Status>& ended) {
    const auto& runner = links_.runner;
    if (runner && is_async_command_type(command.type)) {
      auto replies = std::make_shared<SessionReplies>(sink_, config_, links_.events, links_.runtime);
      runner->start_async(std::move(command), std::move(replies));
      co_return;
    }
    GatewayCommandResult result = gateway_error_result(kRunnerNotReady);
    if (runner) result = co_await runner->dispatch(command);
    Status sent = co_await send_broker_response(*sink_, config_, command, gateway_result_payload(result));
    if (!sent.ok()) {
      ended = Err(failed_send_text(sent.error()));
      co_return;
    }
    emit("gateway://command-executed", Json{{"type", command.type}, {"messageId", command.message_id}});
  }

  void set_heartbeat(milliseconds period) {
    period_ = scaled_time(period, links_.time_scale);
    next_tick_ = Clock::now();  // the first tick is due at once
  }

  void emit(const std::string& event, const Json& payload) const {
    if (links_.events) (void)links_.events->emit(event, payload);
  }

  const GatewayConfig& config_;
  SessionInbox& inbox_;
  const StatusSender& status_;
  const BrokerSessionLinks& links_;
  std::shared_ptr<BrokerSink> sink_;
  bool acknowledged_ = false;
  bool refused_ = false;
  std::optional<Clock::time_point> answer_due_;  // when the heartbeat in question goes unanswered
  Clock::time_point hello_due_ = Clock::time_point::max();  // when an unacknowledged hello is given up
  milliseconds period_{kDefaultHeartbeat};
  Clock::time_point next_tick_ = Clock::now();
};

}  // namespace

bool is_refusal_close_code(int code) {
  return code == 1008 || code == 4001 || code == 4003 || code == 4401 || code == 4403;
}

runtime::Task<BrokerSessionEnd> run_broker_session(const GatewayConfig& config, SessionInbox& inbox,
                                                   const StatusSender& status, const BrokerSessionLinks& links) {
  runtime::CancellationToken stopped;
  inbox.watch(stopped, true);
  auto opened =
      co_await net::WebSocketClient::connect(config.broker_url, kConnectLimit, stopped, kMaxBrokerMessageBytes);
  stopped.cancel();
  if (!opened.ok()) {
    if (inbox.stop_requested()) co_return BrokerSessionEnd{};
    co_return BrokerSessionEnd{Err("Broker connection failed: " + opened.error())};
  }
  auto sink = std::make_shared<BrokerSink>(std::move(opened).value());

  Session session(config, inbox, status, links, sink);
  Status ended = co_await session.run(broker_hello(config, links.pid));
  co_return BrokerSessionEnd{std::move(ended), session.came_online(), session.refused()};
}

}  // namespace quorvex::gateway
