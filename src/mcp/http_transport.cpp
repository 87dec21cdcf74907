#include "mcp/http_transport.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "http/http_status.h"
#include "http/sse_parser.h"
#include "http/url_parts.h"
#include "mcp/mcp_protocol.h"
#include "runtime/cancellation.h"
#include "support/text.h"

namespace quorvex::mcp {

namespace {

using namespace std::chrono_literals;

// At most this much of an error reply is kept to word the failure.
constexpr std::size_t kMaxErrorBodyBytes = 64 * 1024;
// How long a reconnection waits when the stream named no reconnection time (`retry`) of its own.
constexpr std::chrono::milliseconds kDefaultReconnectionTime{1000};
// A longer one asked for is cut to this.
constexpr std::chrono::milliseconds kMaxReconnectionTime{60'000};
// A reply is given up on once this many reconnections in a row brought nothing new.
constexpr int kMaxIdleReconnections = 3;

bool is_success(int status) { return status >= 200 && status <= 299; }

bool is_event_stream(const http::HttpResponse& head) {
  const std::string* type = head.header("Content-Type");
  return type != nullptr && ascii_lower(*type).find("text/event-stream") != std::string::npos;
}

std::string describe_failure(const http::HttpFailure& failure) { return "HTTP request failed: " + failure.text; }

// "HTTP 404 Not Found", followed by the JSON-RPC error or the start of the body the server sent.
std::string describe_status(int status, std::string_view body) {
  std::string text = "HTTP " + std::to_string(status) + " " + std::string(http::http_reason_phrase(status));
  const std::string_view trimmed_body = trim_white_space(body);
  if (trimmed_body.empty()) return text;
  auto parsed = parse_json_within_depth(trimmed_body);
  if (parsed.ok()) {
    if (const Json* error = find_member(parsed->value, "error"); error != nullptr && error->is_object()) {
      return text + ": " + describe_rpc_error(*error);
    }
  }
  std::string excerpt = to_valid_utf8(trimmed_body.substr(0, 300));
  return text + ": " + excerpt;
}

// True when a refusal says the server no longer knows the session the request named: 404, as the
// transport's rules have it, or 400 whose text names the session (a restarted server that kept no
// sessions answers so). Only for a request that carried a session id.
bool refuses_session(int status, std::string_view body, bool sent_session) {
  if (!sent_session) return false;
  if (status == 404) return true;
  return status == 400 && ascii_lower(body).find("session") != std::string::npos;
}

// True when `body` is the server's JSON-RPC error reply to the request with this id: it read the
// request and refused it.
bool answers_request(std::string_view body, std::optional<std::int64_t> request_id) {
  if (!request_id) return false;
  auto parsed = parse_json_within_depth(trim_white_space(body));
  if (!parsed.ok() || !parsed->value.is_object()) return false;
  const Json* error = find_member(parsed->value, "error");
  const Json* id = find_member(parsed->value, "id");
  return error != nullptr && error->is_object() && id != nullptr && id->is_number_integer() &&
         id->get<std::int64_t>() == *request_id;
}

// True when the address does not take the streamable transport's POST at all: a refusal of the
// client's kind (4xx) before any session, as a server of the older HTTP+SSE transport gives (404,
// 405, or 400 and 406 of one that reads the POST as its own). Not an authorisation refusal (401,
// 403: the server is there and wants credentials), nor the server's own JSON-RPC answer to the
// request (a streamable server that refused what was asked, a protocol version say).
bool refuses_transport(int status, std::string_view body, std::optional<std::int64_t> request_id,
                       bool sent_session) {
  if (sent_session || status < 400 || status > 499 || status == 401 || status == 403) return false;
  return !answers_request(body, request_id);
}

// What both HTTP transports share: the address, the loop, the events and the stop token that ends
// every exchange at once.
struct HttpCore {
  HttpLaunch launch;
  TransportEvents events;
  runtime::CancellationToken stop;

  std::mutex mutex;
  bool closed = false;
  bool stopping = false;  // stop() has begun
  bool stopped = false;
  std::optional<std::string> session_id;
  std::string protocol_version;
  std::map<std::int64_t, runtime::CancellationToken> exchanges;  // by the request each carries

  void close(std::string reason) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (closed) return;
      closed = true;
    }
    events.closed(std::move(reason));
  }

  bool is_closed() {
    std::lock_guard<std::mutex> lock(mutex);
    return closed;
  }

  void deliver(Json message, std::optional<std::int64_t> awaited, bool& reply_seen) {
    if (awaited) {
      auto check = [&](const Json& one) {
        const IncomingMessage incoming = classify_message(one);
        if (incoming.kind == IncomingMessage::Kind::response && incoming.response_id == awaited) reply_seen = true;
      };
      if (message.is_array()) {
        for (const Json& one : message) check(one);
      } else {
        check(message);
      }
    }
    events.message(std::move(message));
  }

  // A message event of a server's stream (the default type, or "message"); other events and data
  // that is no JSON (a stream's priming event carries none) are passed over.
  void deliver_event(const http::SseEvent& event, std::optional<std::int64_t> awaited, bool& reply_seen) {
    if (!event.type.empty() && event.type != "message") return;
    auto parsed = parse_json_within_depth(trim_white_space(event.data));
    if (parsed.ok()) deliver(std::move(parsed->value), awaited, reply_seen);
  }

  // The exchange's own token: cancelled with the transport, or alone when its request is given up.
  runtime::CancellationToken exchange_token(std::optional<std::int64_t> request_id) {
    runtime::CancellationToken token = stop.child();
    if (request_id) {
      std::lock_guard<std::mutex> lock(mutex);
      exchanges.insert_or_assign(*request_id, token);
    }
    return token;
  }

  void forget_exchange(std::optional<std::int64_t> request_id) {
    if (!request_id) return;
    std::lock_guard<std::mutex> lock(mutex);
    exchanges.erase(*request_id);
  }

  void abandon(std::int64_t request_id) {
    std::optional<runtime::CancellationToken> token;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = exchanges.find(request_id);
      if (found == exchanges.end()) return;
      token = found->second;
      exchanges.erase(found);
    }
    token->cancel();
  }

  http::HttpRequest post(std::string url, std::string body, std::optional<std::int64_t> request_id) {
    http::HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.body = std::move(body);
    request.follow_redirects = false;  // a redirected POST would lose its body or its method
    request.max_body_bytes = 0;        // the sinks bound what they keep
    request.headers = launch.headers;
    request.headers.push_back({"Content-Type", "application/json"});
    request.headers.push_back({"Accept", "application/json, text/event-stream"});
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (session_id) request.headers.push_back({"Mcp-Session-Id", *session_id});
      if (!protocol_version.empty()) request.headers.push_back({"MCP-Protocol-Version", protocol_version});
    }
    request.cancel = exchange_token(request_id);
    return request;
  }

  // True for the first caller only.
  bool begin_stop() {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping) return false;
    stopping = true;
    return true;
  }

  void finish_stop() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (stopped) return;
      stopped = true;
    }
    events.stopped();
  }
};

// One POST of the streamable transport, seen from the loop's thread alone.
struct PostExchange {
  std::optional<std::int64_t> request_id;
  int status = 0;
  bool streamed = false;
  bool reply_seen = false;
  bool overflow = false;
  std::string body;  // a JSON reply, or the start of an error reply
  http::SseParser events{kMaxMcpMessageBytes};
  std::function<void(Status)> taken;  // a notification whose taking is awaited

  // Reports, once, whether the server took the notification.
  void report_taken(Status outcome) {
    if (!taken) return;
    auto report = std::move(taken);
    taken = nullptr;
    report(std::move(outcome));
  }
};

// Where a response stream that ended before its reply is taken up again: the request it carries,
// the last event id the stream named, the reconnection time it asked for and how many
// reconnections in a row brought nothing new.
struct ResumePoint {
  std::int64_t request_id = 0;
  std::string last_event_id;
  std::optional<std::uint64_t> retry_ms;
  int idle_reconnections = 0;
};

// What a GET that opens a server's event stream gave, seen from the loop's thread alone.
struct EventStreamReading {
  int status = 0;
  bool streamed = false;  // a success that is an event stream
  bool overflow = false;  // an event crossed the message limit
  std::string body;       // the start of an error reply
  http::SseParser events{kMaxMcpMessageBytes};
};

// A GET of the address that asks for its event stream, its sinks reading into `reading`: each event
// goes to `on_event` (false: the stream has done its work, the exchange ends after the piece), a
// reply that is no event stream keeps the start of its body for the failure's text.
template <class OnEvent>
http::HttpRequest event_stream_request(const HttpLaunch& launch, const std::shared_ptr<EventStreamReading>& reading,
                                       OnEvent on_event, http::StreamBodySink& body) {
  http::HttpRequest request;
  request.url = launch.url;
  request.headers = launch.headers;
  request.headers.push_back({"Accept", "text/event-stream"});
  request.follow_redirects = false;
  request.max_body_bytes = 0;  // the sink bounds what it keeps
  request.on_head = [reading](const http::HttpResponse& head) {
    reading->status = head.status;
    reading->streamed = is_success(head.status) && is_event_stream(head);
    return true;
  };
  body = [reading, on_event = std::move(on_event)](std::string_view chunk) {
    if (!reading->streamed) {
      if (reading->body.size() + chunk.size() > kMaxErrorBodyBytes) return http::BodyTake::refused;
      reading->body.append(chunk);
      return http::BodyTake::taken;
    }
    bool going_on = true;
    const bool fits = http::read_sse_events(reading->events, chunk, [&](const http::SseEvent& event) {
      going_on = on_event(event) && going_on;
    });
    if (!fits) reading->overflow = true;
    return fits && going_on ? http::BodyTake::taken : http::BodyTake::refused;
  };
  return request;
}

// One reconnection's GET stream, seen from the loop's thread alone.
struct ResumedStream {
  ResumePoint point;
  std::shared_ptr<EventStreamReading> reading = std::make_shared<EventStreamReading>();
  bool reply_seen = false;
  bool brought_news = false;  // an event came
};

class StreamableHttpTransport final : public McpTransport {
 public:
  explicit StreamableHttpTransport(HttpLaunch launch) : core_(std::make_shared<HttpCore>()) {
    core_->launch = std::move(launch);
  }
  ~StreamableHttpTransport() override { stop(); }

  Status start(TransportEvents events) override {
    core_->events = std::move(events);
    return {};
  }

  void send(std::string text, std::optional<std::int64_t> request_id) override {
    post_message(std::move(text), request_id, {});
  }

  void send_acknowledged(std::string text, std::function<void(Status taken)> taken) override {
    post_message(std::move(text), std::nullopt, std::move(taken));
  }

  void abandon(std::int64_t request_id) override { core_->abandon(request_id); }

  void set_protocol_version(const std::string& version) override {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->protocol_version = version;
  }

  void stop() override {
    if (!core_->begin_stop()) return;
    std::optional<std::string> session;
    std::string version;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      session = core_->session_id;
      version = core_->protocol_version;
    }
    core_->stop.cancel();
    core_->close("MCP session closed");
    if (session) {
      // Ends the session on the server; nobody waits for the answer.
      http::HttpRequest request;
      request.method = "DELETE";
      request.url = core_->launch.url;
      request.headers = core_->launch.headers;
      request.headers.push_back({"Mcp-Session-Id", *session});
      if (!version.empty()) request.headers.push_back({"MCP-Protocol-Version", version});
      request.follow_redirects = false;
      request.timeout = 5s;
      request.max_body_bytes = kMaxErrorBodyBytes;
      core_->launch.transfers.start(std::move(request), {}, [](http::HttpOutcome) {});
    }
    core_->finish_stop();
  }

 private:
  void post_message(std::string text, std::optional<std::int64_t> request_id, std::function<void(Status)> taken) {
    auto core = core_;
    if (core->is_closed()) {
      if (taken) taken(Err(std::string("MCP session closed")));
      return;
    }
    auto exchange = std::make_shared<PostExchange>();
    exchange->request_id = request_id;
    exchange->taken = std::move(taken);
    http::HttpRequest request = core->post(core->launch.url, std::move(text), request_id);
    const bool sent_session = std::any_of(request.headers.begin(), request.headers.end(),
                                          [](const http::HttpHeader& h) { return h.name == "Mcp-Session-Id"; });
    request.on_head = [core, exchange](const http::HttpResponse& head) {
      exchange->status = head.status;
      exchange->streamed = is_success(head.status) && is_event_stream(head);
      if (is_success(head.status)) {
        if (const std::string* id = head.header("Mcp-Session-Id"); id != nullptr && !id->empty()) {
          std::lock_guard<std::mutex> lock(core->mutex);
          if (!core->session_id) core->session_id = trimmed(*id);
        }
        exchange->report_taken({});  // 202 Accepted, as a rule: the server has it, whatever its body
      }
      return true;
    };
    http::StreamBodySink body = [core, exchange](std::string_view chunk) {
      if (exchange->streamed) {
        const bool fits = http::read_sse_events(exchange->events, chunk, [&](const http::SseEvent& event) {
          core->deliver_event(event, exchange->request_id, exchange->reply_seen);
        });
        if (!fits) exchange->overflow = true;
        // The reply is in: the stream has done its work even if the server keeps it open.
        if (!fits || exchange->reply_seen) return http::BodyTake::refused;
        return http::BodyTake::taken;
      }
      const std::size_t limit = is_success(exchange->status) ? kMaxMcpMessageBytes : kMaxErrorBodyBytes;
      if (exchange->body.size() + chunk.size() > limit) {
        exchange->overflow = is_success(exchange->status);
        return http::BodyTake::refused;
      }
      exchange->body.append(chunk);
      return http::BodyTake::taken;
    };
    http::TransferDone done = [core, exchange, sent_session](http::HttpOutcome outcome) {
      core->forget_exchange(exchange->request_id);
      finish(core, *exchange, outcome, sent_session);
    };
    core->launch.transfers.start(std::move(request), std::move(body), std::move(done));
  }

  static void finish(const std::shared_ptr<HttpCore>& shared, PostExchange& exchange, const http::HttpOutcome& outcome,
                     bool sent_session) {
    HttpCore& core = *shared;
    const auto& id = exchange.request_id;
    auto fail = [&](std::string reason, ErrorKind kind = ErrorKind::kOther) {
      if (id) core.events.request_failed(*id, Err(std::move(reason), kind));
    };
    if (exchange.taken) {
      // A notification the server did not answer with a success.
      if (exchange.status != 0) {
        exchange.report_taken(Err(describe_status(exchange.status, exchange.body)));
      } else if (!outcome.ok()) {
        exchange.report_taken(Err(describe_failure(*outcome.failure)));
      } else {
        exchange.report_taken(Err(std::string("MCP server did not answer")));
      }
    }
    if (exchange.overflow) {
      fail("MCP server sent a message larger than 32 MiB");
      return;
    }
    if (exchange.streamed) {
      if (exchange.reply_seen) return;
      // A stream that named an event id may be taken up again where it broke off.
      if (id && stream_may_resume(core, outcome) && !exchange.events.last_event_id().empty()) {
        resume_stream(shared, ResumePoint{*id, exchange.events.last_event_id(), exchange.events.retry_ms(), 0});
        return;
      }
      fail(stream_end_text(outcome));
      return;
    }
    if (exchange.status != 0 && !is_success(exchange.status)) {
      std::string reason = describe_status(exchange.status, exchange.body);
      if (refuses_session(exchange.status, exchange.body, sent_session)) {
        // The server no longer knows the session: every later message would fail the same way.
        fail(reason, ErrorKind::kSessionEnded);
        core.close(session_ended_text(reason));
        return;
      }
      fail(std::move(reason), refuses_transport(exchange.status, exchange.body, id, sent_session) ? ErrorKind::kNoTransport
                                                                               : ErrorKind::kOther);
      return;
    }
    if (!outcome.ok()) {
      fail(describe_failure(*outcome.failure));
      return;
    }
    if (!trim_white_space(exchange.body).empty()) {
      auto parsed = parse_json_within_depth(trim_white_space(exchange.body));
      if (!parsed.ok()) {
        fail("MCP server sent a reply that is not JSON");
        return;
      }
      core.deliver(std::move(parsed->value), id, exchange.reply_seen);
    }
    if (id && !exchange.reply_seen)
      fail("MCP server answered without a reply (" + describe_status(exchange.status, "") + ")");
  }

  // Why a response stream ended without its reply, as the request hears it.
  static std::string stream_end_text(const http::HttpOutcome& outcome) {
    return outcome.ok() || outcome.failure->kind == http::HttpFailureKind::body
               ? "MCP server ended its event stream without a reply"
               : describe_failure(*outcome.failure);
  }

  // Whether a stream that ended so may be taken up again: the server closed it or the connection
  // broke, while the transport is open and the request still awaited.
  static bool stream_may_resume(HttpCore& core, const http::HttpOutcome& outcome) {
    if (core.is_closed()) return false;
    if (outcome.ok()) return true;
    return outcome.failure->kind == http::HttpFailureKind::body || outcome.failure->kind == http::HttpFailureKind::timeout ||
           outcome.failure->kind == http::HttpFailureKind::other;
  }

  // Takes up a response stream that ended before the reply came: after the reconnection time the
  // server named (`retry`, else kDefaultReconnectionTime) a GET with the last event id as
  // Last-Event-ID, whose stream the server replays the rest on; again whenever that stream ends
  // first, until kMaxIdleReconnections in a row brought nothing new. Giving up on the request (or
  // stopping the transport) ends the wait and the stream.
  static void resume_stream(const std::shared_ptr<HttpCore>& core, ResumePoint point) {
    auto stream = std::make_shared<ResumedStream>();
    stream->point = std::move(point);
    const std::int64_t id = stream->point.request_id;
    http::StreamBodySink body;
    http::HttpRequest request = event_stream_request(
        core->launch, stream->reading,
        [core, stream](const http::SseEvent& event) {
          stream->brought_news = true;
          core->deliver_event(event, stream->point.request_id, stream->reply_seen);
          return !stream->reply_seen;  // the reply is in: the stream has done its work
        },
        body);
    {
      std::lock_guard<std::mutex> lock(core->mutex);
      if (core->session_id) request.headers.push_back({"Mcp-Session-Id", *core->session_id});
      if (!core->protocol_version.empty()) request.headers.push_back({"MCP-Protocol-Version", core->protocol_version});
    }
    request.headers.push_back({"Last-Event-ID", stream->point.last_event_id});
    request.cancel = core->exchange_token(id);
    http::TransferDone done = [core, stream](http::HttpOutcome outcome) {
      const std::int64_t id = stream->point.request_id;
      core->forget_exchange(id);
      if (stream->reply_seen) return;
      auto fail = [&](std::string reason) { core->events.request_failed(id, Err(std::move(reason))); };
      const EventStreamReading& reading = *stream->reading;
      if (reading.overflow) return fail("MCP server sent a message larger than 32 MiB");
      // Given up on, or the transport stopped: whoever waited has heard of it already.
      if (!outcome.ok() && outcome.failure->kind == http::HttpFailureKind::cancelled) return;
      if (reading.status != 0 && !is_success(reading.status)) return fail(describe_status(reading.status, reading.body));
      if (reading.status != 0 && !reading.streamed) return fail("MCP server did not resume its event stream");
      if (reading.status == 0 && !outcome.ok()) return fail(describe_failure(*outcome.failure));
      ResumePoint next = stream->point;
      if (!reading.events.last_event_id().empty()) next.last_event_id = reading.events.last_event_id();
      if (reading.events.retry_ms()) next.retry_ms = reading.events.retry_ms();
      next.idle_reconnections = stream->brought_news ? 0 : next.idle_reconnections + 1;
      if (next.idle_reconnections >= kMaxIdleReconnections || !stream_may_resume(*core, outcome)) {
        return fail(stream_end_text(outcome));
      }
      resume_stream(core, std::move(next));
    };
    const std::chrono::milliseconds wait =
        stream->point.retry_ms ? std::chrono::milliseconds(static_cast<std::int64_t>(
                                     std::min<std::uint64_t>(*stream->point.retry_ms, kMaxReconnectionTime.count())))
                               : kDefaultReconnectionTime;
    core->launch.transfers.start_after(wait, std::move(request), std::move(body), std::move(done));
  }

  std::shared_ptr<HttpCore> core_;
};

// The legacy transport's state on the loop's thread and beside it.
// A message sent before the endpoint was known.
struct QueuedMessage {
  std::string text;
  std::optional<std::int64_t> request_id;
  std::function<void(Status)> taken;
};

struct LegacyCore : HttpCore {
  std::optional<std::string> endpoint;  // under `mutex`
  std::vector<QueuedMessage> queued;    // under `mutex`
};

class LegacySseTransport final : public McpTransport {
 public:
  explicit LegacySseTransport(HttpLaunch launch) : core_(std::make_shared<LegacyCore>()) {
    core_->launch = std::move(launch);
  }
  ~LegacySseTransport() override { stop(); }

  Status start(TransportEvents events) override {
    core_->events = std::move(events);
    auto core = core_;
    auto state = std::make_shared<EventStreamReading>();
    http::StreamBodySink body;
    http::HttpRequest request = event_stream_request(
        core->launch, state,
        [core](const http::SseEvent& event) {
          on_event(core, event);
          return true;
        },
        body);
    request.cancel = core->stop;
    http::TransferDone done = [core, state](http::HttpOutcome outcome) {
      if (state->overflow) {
        core->close("MCP server sent a message larger than 32 MiB");
      } else if (state->status != 0 && !is_success(state->status)) {
        core->close(describe_status(state->status, state->body));
      } else if (state->status != 0 && !state->streamed) {
        core->close("MCP server did not open an event stream");
      } else if (!outcome.ok()) {
        core->close(describe_failure(*outcome.failure));
      } else {
        core->close("MCP server closed its event stream");
      }
    };
    core->launch.transfers.start(std::move(request), std::move(body), std::move(done));
    return {};
  }

  void send(std::string text, std::optional<std::int64_t> request_id) override {
    send_message(QueuedMessage{std::move(text), request_id, {}});
  }

  void send_acknowledged(std::string text, std::function<void(Status taken)> taken) override {
    send_message(QueuedMessage{std::move(text), std::nullopt, std::move(taken)});
  }

  void abandon(std::int64_t request_id) override { core_->abandon(request_id); }

  void stop() override {
    if (!core_->begin_stop()) return;
    core_->stop.cancel();
    core_->close("MCP session closed");
    core_->finish_stop();
  }

 private:
  void send_message(QueuedMessage message) {
    std::optional<std::string> endpoint;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (!core_->closed && !core_->endpoint) {
        core_->queued.push_back(std::move(message));
        return;
      }
      if (!core_->closed) endpoint = core_->endpoint;
    }
    if (!endpoint) {
      if (message.taken) message.taken(Err(std::string("MCP session closed")));
      return;
    }
    post(core_, *endpoint, std::move(message));
  }

  static void on_event(const std::shared_ptr<LegacyCore>& core, const http::SseEvent& event) {
    if (event.type == "endpoint") {
      auto resolved = resolve_message_endpoint(core->launch.url, trim_white_space(event.data));
      if (!resolved) {
        core->stop.cancel();
        core->close("MCP server named a message endpoint on another origin");
        return;
      }
      std::vector<QueuedMessage> queued;
      {
        std::lock_guard<std::mutex> lock(core->mutex);
        if (core->endpoint) return;  // the first one counts
        core->endpoint = *resolved;
        queued.swap(core->queued);
      }
      for (QueuedMessage& message : queued) post(core, *resolved, std::move(message));
      return;
    }
    bool ignored = false;
    core->deliver_event(event, std::nullopt, ignored);
  }

  static void post(const std::shared_ptr<LegacyCore>& core, const std::string& endpoint, QueuedMessage message) {
    auto exchange = std::make_shared<PostExchange>();
    exchange->request_id = message.request_id;
    exchange->taken = std::move(message.taken);
    http::HttpRequest request = core->post(endpoint, std::move(message.text), message.request_id);
    request.on_head = [exchange](const http::HttpResponse& head) {
      exchange->status = head.status;
      if (is_success(head.status)) exchange->report_taken({});
      return true;
    };
    http::StreamBodySink body = [exchange](std::string_view chunk) {
      if (exchange->body.size() + chunk.size() > kMaxErrorBodyBytes) return http::BodyTake::refused;
      exchange->body.append(chunk);
      return http::BodyTake::taken;
    };
    // The reply comes on the event stream; the POST only says whether the message was taken.
    http::TransferDone done = [core, exchange](http::HttpOutcome outcome) {
      core->forget_exchange(exchange->request_id);
      std::optional<std::string> failure;
      if (exchange->status != 0 && !is_success(exchange->status)) {
        failure = describe_status(exchange->status, exchange->body);
      } else if (!outcome.ok() && outcome.failure->kind != http::HttpFailureKind::body) {
        failure = describe_failure(*outcome.failure);
      }
      if (exchange->taken) {
        exchange->report_taken(Err(failure.value_or("MCP server did not answer")));
      }
      if (exchange->request_id && failure) core->events.request_failed(*exchange->request_id, Err(*failure));
    };
    core->launch.transfers.start(std::move(request), std::move(body), std::move(done));
  }

  std::shared_ptr<LegacyCore> core_;
};

}  // namespace

std::optional<std::string> resolve_message_endpoint(std::string_view stream_url, std::string_view endpoint) {
  auto base = http::split_url(stream_url);
  if (!base || base->scheme.empty()) return std::nullopt;
  const std::string origin = base->scheme + "://" + base->authority;
  if (endpoint.empty()) return std::nullopt;
  if (endpoint.find("://") != std::string_view::npos) {
    auto target = http::split_url(endpoint);
    if (!target || target->scheme != base->scheme || target->host != base->host || target->port != base->port) {
      return std::nullopt;
    }
    return std::string(endpoint);
  }
  if (endpoint.starts_with("//")) return std::nullopt;  // an address of another host without its scheme
  if (endpoint.front() == '/') return origin + std::string(endpoint);
  // A relative path: beside the stream's own path.
  std::string_view path = base->path;
  if (const std::size_t query = path.find_first_of("?#"); query != std::string_view::npos) path = path.substr(0, query);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash + 1));
  return origin + folder + std::string(endpoint);
}

std::unique_ptr<McpTransport> make_streamable_http_transport(HttpLaunch launch) {
  return std::make_unique<StreamableHttpTransport>(std::move(launch));
}

std::unique_ptr<McpTransport> make_legacy_sse_transport(HttpLaunch launch) {
  return std::make_unique<LegacySseTransport>(std::move(launch));
}

}  // namespace quorvex::mcp
