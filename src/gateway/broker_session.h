#pragma once
// One broker session: connect to the broker, say hello, keep the connection alive with heartbeats
// once the hello is acknowledged, forward the inbox's presence values and events, answer the
// broker's pings and turn its commands into remote commands whose results go back as responses.
//
//   BrokerSessionEnd ended = co_await run_broker_session(config, inbox, status, links);
//   // ended.status: success only after a requested stop; otherwise the text the session ended with
//
// Every heartbeat also sends a WebSocket ping. When nothing at all comes from the broker within
// `kBrokerAnswerWait` of a heartbeat (scaled like the heartbeats, but never below 2 s), the broker
// is taken for gone and the session ends with kBrokerStoppedAnswering. A broker that leaves the hello
// unacknowledged for as long ends it with kBrokerNoHelloAck, and one that takes nothing of a send for
// as long (it stopped reading) ends it with kBrokerStoppedReading and the send's words.
//
// The session never retries by itself (gateway/broker_supervisor.h does).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gateway/gateway_channels.h"
#include "gateway/remote_command_runner.h"
#include "ports/event_sink.h"
#include "records/stored/gateway_config.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::gateway {

// What a session reaches beyond its channels; given by the controller.
struct BrokerSessionLinks {
  runtime::Runtime* runtime = nullptr;               // for the detached output sends
  std::shared_ptr<ports::EventSink> events;          // none: events are dropped
  std::shared_ptr<RemoteCommandRunner> runner;       // none: every command is answered "not ready"
  std::int64_t pid = 0;                              // this process, sent in the hello
  double time_scale = 1.0;                           // multiplies the heartbeat periods (tests)
};

inline constexpr const char* kRunnerNotReady = "Remote Control is not ready.";

inline constexpr std::chrono::milliseconds kBrokerAnswerWait{20000};
inline constexpr const char* kBrokerStoppedAnswering =
    "Broker stopped answering: nothing came back within 20 seconds of a heartbeat.";

inline constexpr const char* kBrokerNoHelloAck =
    "Broker did not acknowledge the hello: nothing came back within 20 seconds.";
inline constexpr const char* kBrokerStoppedReading = "Broker stopped reading: ";

// How a session ended, for the supervisor's choice of the next wait.
struct BrokerSessionEnd {
  Status status;              // success only after a requested stop
  bool came_online = false;   // the broker acknowledged the hello
  bool refused = false;       // the broker closed with a code that refuses this device's credentials
};

// Close codes with which a broker refuses this device's credentials, rather than going away.
bool is_refusal_close_code(int code);

// The largest message a broker may send. Its largest real ones carry a file the phone writes, and
// the desktop reads and writes files whole up to 64 MiB; this leaves room for the file's JSON
// escapes. A frame that announces more ends the session at once, unread ("Broker read failed:
// message too big (the limit is 96 MiB)", after a close frame with the code 1009).
inline constexpr std::size_t kMaxBrokerMessageBytes = std::size_t{96} << 20;  // 96 MiB

runtime::Task<BrokerSessionEnd> run_broker_session(const records::stored::GatewayConfig& config, SessionInbox& inbox,
                                         const StatusSender& status, const BrokerSessionLinks& links);

}  // namespace quorvex::gateway
