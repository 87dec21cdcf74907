#include "net/http_connection.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/system/system_error.hpp>

#include "net/http_plain_head.h"
#include "net/http_request_head.h"
#include "net/http_request_reading.h"
#include "net/http_response_writing.h"
#include "net/quick_lane.h"
#include "net/readable_watch.h"
#include "runtime/on_strand.h"
#include "support/diag.h"

namespace quorvex::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kConnectionIo = asio::as_tuple(asio::use_awaitable);
// What one read asks of the socket: a whole request head of the usual size, or many pipelined ones.
constexpr std::size_t kReadBytes = 16 * 1024;
// While a handler runs with a watch on the client, what the client sends early is kept for the next
// request up to this much; past it the watch stops reading.
constexpr std::size_t kWatchBufferCap = 64 * 1024;
// After the last answer on a connection, what the client still sends is read and dropped for this
// long (and up to this much), so the answer is not lost to a reset of unread data.
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 1024 * 1024;
constexpr std::string_view kUnansweredBody = R"({"ok":false,"error":"The request was not answered."})";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::string_view kJsonType = "application/json";
// A quick answer's body up to this size goes in one piece with the heads of its round; a larger one
// is sent beside them, from where it lives, and ends the round.
constexpr std::size_t kJoinedBodyBytes = 4096;

using Clock = std::chrono::steady_clock;

// Why a connection left its thread's quick lane: the buffer holds a request (or the start of one)
// for the task to read, an answer is left for the task to send, or the connection is over.
enum class LaneExit { kRequest, kUnsent, kClosed };

struct Connection;
void serve_in_lane(Connection& c);
bool serve_alone(Connection& c);
void alone_watch_not_begun(Connection& c);

// The connection's socket and what the handler's watch on the client shares with it. Everything
// but the gone token is touched only on the connection task's strand (or thread), the socket's
// executor; a responder used from another task hops onto it.
struct Connection final : QuickLaneMember, ReadableWatcher, std::enable_shared_from_this<Connection> {
  Connection(tcp::socket accepted, tcp socket_protocol, std::shared_ptr<QuickLane> quick_lane)
      : socket(std::move(accepted)),
        protocol(socket_protocol),
        deadline_timer(socket.get_executor()),
        watch_done(socket.get_executor()),
        lane(std::move(quick_lane)),
        lane_done(socket.get_executor()) {
    if (lane) lane->count_in();
  }
  ~Connection() override {
    if (!lane) return;
    lane->count_out();
    if (lane_fd < 0) return;
    lane->leave(lane_fd);
    ::close(lane_fd);
  }

  void on_readable() override { serve_in_lane(*this); }
  // Reading alone (reading_alone below): the watch on its socket.
  bool on_socket_readable() override { return serve_alone(*this); }
  void on_watch_end(WatchEnd why) override {
    if (why == WatchEnd::kNotBegun) alone_watch_not_begun(*this);
  }

  WatchableSocket socket;
  tcp protocol;
  beast::flat_buffer buffer;  // what was read and not parsed yet; kept across requests
  // The head of the answer being sent, its room kept across answers; written by the responder's
  // send, which may run on another task, before its write goes over to the connection.
  std::string head;
  // The time the current read or write must end by (max: none). One timer serves it, re-armed only
  // when the deadline comes before the time it is set for: on a kept-alive connection a request
  // only moves the deadline, and the timer, when it fires early, moves on to it.
  Clock::time_point deadline = Clock::time_point::max();
  Clock::time_point timer_fires = Clock::time_point::max();  // max: no wait pending
  asio::steady_timer deadline_timer;
  bool timed_out = false;  // the deadline passed and closed the socket
  bool broken = false;  // a write failed: the connection cannot go on
  // The watch: a read kept pending while a handler runs, so that a client that goes away is known
  // at once (gone()).
  bool watching = false;
  bool watch_stopping = false;
  bool peer_gone = false;
  bool handler_running = false;
  // Its server place went to another connection: it ends once it waits for a request again.
  bool awaiting_head = false;
  bool given_up = false;
  std::uint64_t request_number = 0;
  // Reads plain GET heads without the parser, the last one kept across requests.
  PlainHeadReader plain_heads;
  asio::cancellation_signal watch_stop;
  asio::steady_timer watch_done;
  // The thread's quick lane (quick_lane.h), none when the connection never joins one. It joins once a
  // quick answer has gone, to wait there for the next request with its socket taken out of `socket`
  // (`lane_fd`, -1 outside); the task meanwhile waits on `lane_done`, which leaving cancels.
  std::shared_ptr<QuickLane> lane;
  bool quick_answered = false;
  int lane_fd = -1;
  // Among few on its thread, the connection waits in the lane's manner without the lane's epoll set: its
  // socket stays in `socket`, whose read ends in plain code that answers what came (read_alone), with
  // no task's resumption a request. `alone_read_pending` while that read waits.
  bool reading_alone = false;
  bool alone_read_pending = false;
  LaneExit lane_exit = LaneExit::kRequest;
  asio::steady_timer lane_done;
  const HttpConnectionContext* lane_context = nullptr;  // while in the lane
  ConnectionSeat* lane_seat = nullptr;                  // while in the lane
  // What the lane left for the task to send (kUnsent): the rest of `head`, then of a body.
  std::string_view lane_unsent_head;
  std::string_view lane_unsent_body;
  // The quick handler was asked in the lane about the head at the buffer's start and left it to the
  // handler: the task does not ask again.
  bool quick_declined = false;
  // The whole bytes of the last quick answer the lane joined (its head of `quick_head_bytes`, then its
  // body) and its status: the next answer of the same status and body is sent as they are (alone in
  // its round, from here; the rest of it, when the client does not take it all, too).
  std::string quick_bytes;
  std::size_t quick_head_bytes = 0;
  unsigned quick_status = 0;
  // The current request's gone token, made when first asked for (from any thread, hence the lock).
  std::mutex gone_lock;
  std::optional<runtime::CancellationToken> gone;

  runtime::CancellationToken gone_token(const runtime::CancellationToken& stopping) {
    std::lock_guard lock(gone_lock);
    if (!gone) gone = stopping.child();
    return *gone;
  }
  void cancel_gone() {
    std::lock_guard lock(gone_lock);
    if (gone) gone->cancel();
  }
  void forget_gone() {
    std::lock_guard lock(gone_lock);
    gone.reset();
  }
};

void on_deadline_timer(const std::shared_ptr<Connection>& c);

void arm_deadline_timer(Connection& c, Clock::time_point at) {
  c.timer_fires = at;
  c.deadline_timer.expires_at(at);  // a wait still pending ends as cancelled
  c.deadline_timer.async_wait([weak = c.weak_from_this(), at](const boost::system::error_code& error) {
    auto held = weak.lock();
    // Cancelled, or another wait took its place meanwhile.
    if (!held || error || held->timer_fires != at) return;
    held->timer_fires = Clock::time_point::max();
    on_deadline_timer(held);
  });
}

// Hands the socket back from the lane to `socket` (still open, unless it cannot be) and wakes the
// task with `exit`; nothing when the connection is not in the lane.
void leave_lane(Connection& c, LaneExit exit) {
  if (c.reading_alone) {
    c.reading_alone = false;
    // A read still waiting ends as aborted, finding the connection gone from the lane.
    boost::system::error_code ignored;
    if (c.alone_read_pending) c.socket.cancel(ignored);
    c.lane_exit = exit;
    c.lane_done.cancel();
    return;
  }
  if (c.lane_fd < 0) return;
  c.lane->leave(c.lane_fd);
  const int fd = c.lane_fd;
  c.lane_fd = -1;
  boost::system::error_code error;
  c.socket.assign(c.protocol, fd, error);
  if (error) {
    ::close(fd);
  } else {
    // A send that would wait returns at once (send_at_once), as before the socket joined.
    c.socket.non_blocking(true, error);
  }
  c.lane_exit = error ? LaneExit::kClosed : exit;
  c.lane_done.cancel();
}

// Closes the socket, in the lane or not: what waits on it ends with an error.
void close_socket(Connection& c) {
  leave_lane(c, LaneExit::kClosed);
  boost::system::error_code ignored;
  c.socket.close(ignored);
}

void on_deadline_timer(const std::shared_ptr<Connection>& c) {
  if (c->deadline == Clock::time_point::max()) return;
  if (Clock::now() < c->deadline) {
    arm_deadline_timer(*c, c->deadline);
    return;
  }
  // As a stream's time-out does: the socket closes, and what waits on it ends with an error.
  c->timed_out = true;
  close_socket(*c);
}

// From `at` on the connection's reads and writes must have ended.
void set_deadline_at(Connection& c, Clock::time_point at) {
  c.deadline = at;
  if (c.timer_fires <= c.deadline) return;  // the pending wait fires first and moves on to it
  arm_deadline_timer(c, c.deadline);
}

// From now on the connection's reads and writes must end within `limit`.
void set_deadline(const std::shared_ptr<Connection>& c, std::chrono::milliseconds limit) {
  set_deadline_at(*c, Clock::now() + limit);
}

// No deadline: a pending wait that fires finds none and stops.
void clear_deadline(Connection& c) { c.deadline = Clock::time_point::max(); }

using ConnectionStrand = asio::strand<asio::io_context::executor_type>;
using ConnectionThread = asio::io_context::executor_type;

// Whether the caller runs on the connection's executor: its strand on the workers, or the one
// thread of a server given a thread of its own.
bool on_connection_strand(Connection& c) {
  const auto executor = c.socket.get_executor();
  if (const auto* strand = executor.target<ConnectionStrand>()) return strand->running_in_this_thread();
  const auto* thread = executor.target<ConnectionThread>();
  return thread != nullptr && thread->running_in_this_thread();
}

// Awaits `inner` on the connection's strand, for a responder called from another task, with the
// caller's cancellation passed on (runtime/on_strand.h); the connection is held meanwhile.
template <class T>
runtime::Task<T> await_on_connection(std::shared_ptr<Connection> c, runtime::Task<T> inner) {
  co_return co_await runtime::await_on_strand(c->socket.get_executor(), std::move(inner));
}

runtime::Task<void> watch_peer(std::shared_ptr<Connection> c) {
  while (!c->watch_stopping && c->buffer.size() < kWatchBufferCap) {
    auto [error, size] = co_await c->socket.async_read_some(c->buffer.prepare(4096),
                                                            asio::bind_cancellation_slot(c->watch_stop.slot(), kConnectionIo));
    if (error) {
      if (error != asio::error::operation_aborted) {
        c->peer_gone = true;
        c->cancel_gone();
      }
      break;
    }
    c->buffer.commit(size);
  }
  c->watching = false;
  c->watch_done.cancel();
}

// On the strand, while the handler of request `request_number` runs.
void start_watch(const std::shared_ptr<Connection>& c, std::uint64_t request_number) {
  if (!c->handler_running || c->request_number != request_number) return;
  if (c->peer_gone || c->broken) {
    c->cancel_gone();
    return;
  }
  if (c->watching) return;
  c->watching = true;
  c->watch_stopping = false;
  asio::co_spawn(c->socket.get_executor(), watch_peer(c), asio::detached);
}

// Awaited only while the watch runs (stop_watch below).
runtime::Task<void> await_watch_end(const std::shared_ptr<Connection>& c) {
  c->watch_stopping = true;
  c->watch_stop.emit(asio::cancellation_type::terminal);
  while (c->watching) {
    c->watch_done.expires_at(std::chrono::steady_clock::time_point::max());
    auto [error] = co_await c->watch_done.async_wait(kConnectionIo);
    (void)error;
  }
}

// Ends the handler's time: a watch on the client still reading is stopped, and awaited. False when
// nothing watched, so there is nothing to await.
bool stop_watch(Connection& c) {
  c.handler_running = false;
  return c.watching;
}

// Sends what the socket takes at once without waiting (the whole of most answers); `head` and
// `body` keep what is left. False when the connection is gone.
bool send_at_once(Connection& c, std::string_view& head, std::string_view& body, boost::system::error_code& error) {
  const std::array<asio::const_buffer, 2> pieces{asio::buffer(head.data(), head.size()),
                                                 asio::buffer(body.data(), body.size())};
  const std::size_t sent = c.socket.write_some(pieces, error);
  if (error == asio::error::would_block || error == asio::error::try_again) {
    error.clear();
    return true;
  }
  if (error) return false;
  if (sent < head.size()) {
    head.remove_prefix(sent);
  } else {
    body.remove_prefix(std::min(body.size(), sent - head.size()));
    head = {};
  }
  return true;
}

// Sends what the socket takes at once, on the connection's executor: a failure, or none when
// `head` and `body` are sent whole or what is left of them (kept there) must wait for the client.
std::optional<Status> write_at_once(Connection& c, std::string_view& head, std::string_view& body) {
  if (c.broken) return Status(Err("The connection is closed."));
  boost::system::error_code sent_error;
  if (!send_at_once(c, head, body, sent_error)) {
    c.broken = true;
    return Status(Err("The connection is gone: " + sent_error.message()));
  }
  if (head.empty() && body.empty()) return Status{};
  return std::nullopt;
}

runtime::Task<Status> write_bytes(std::shared_ptr<Connection> c, std::chrono::milliseconds timeout, std::string_view head,
                                  std::string_view body) {
  if (auto done = write_at_once(*c, head, body)) co_return std::move(*done);
  // The rest goes as the client takes it, within the time-out.
  set_deadline(c, timeout);
  const std::array<asio::const_buffer, 2> pieces{asio::buffer(head.data(), head.size()),
                                                 asio::buffer(body.data(), body.size())};
  auto [error, written] = co_await asio::async_write(c->socket, pieces, kConnectionIo);
  (void)written;
  clear_deadline(*c);
  if (!error) co_return Status{};
  c->broken = true;
  if (c->timed_out) co_return Err("The client did not take the answer in time.");
  co_return Err("The connection is gone: " + error.message());
}

class ConnectionResponder final : public HttpResponder {
 public:
  struct Request {
    bool keep_alive = true;
    bool http10 = false;
    bool head_only = false;
  };

  ConnectionResponder(std::shared_ptr<Connection> connection, const HttpConnectionContext& context, Request request)
      : c_(std::move(connection)), context_(context), request_(request), request_number_(c_->request_number) {}

  runtime::Task<Status> send(HttpResponse response) override {
    co_return co_await send_whole(response.status, response.content_type, &response.headers, response.body);
  }

  runtime::Task<Status> send_json(unsigned status, std::string_view body) override {
    return send_whole(status, kJsonType, nullptr, body);
  }

  runtime::Task<Status> start_stream(unsigned status, std::string content_type,
                                     std::vector<HttpHeader> headers) override {
    if (answered_) co_return Err("The request was answered already.");
    answered_ = true;
    streaming_ = true;
    close_ = true;
    HttpHeadFields fields;
    fields.status = status;
    fields.content_type = content_type;
    fields.headers = &headers;
    fields.close = true;
    const std::string head = http_head(fields);
    watch_client();
    co_return co_await guarded_write(head, {});
  }

  runtime::Task<Status> write(std::string piece) override {
    if (!streaming_) co_return Err("No stream was started.");
    if (request_.head_only) co_return Status{};
    co_return co_await guarded_write({}, piece);
  }

  runtime::CancellationToken gone() const override {
    auto token = c_->gone_token(context_.stopping);
    watch_client();
    return token;
  }

  bool answered() const override { return answered_; }
  bool closes() const { return close_; }

 private:
  static runtime::Task<Status> refused_send(std::string cause) { co_return Err(std::move(cause)); }

  // `headers` may be none; `body` is kept by the caller until the send returns. No task of its own:
  // the answer's head is made at once, and only its write is awaited.
  runtime::Task<Status> send_whole(unsigned status, std::string_view content_type,
                                   const std::vector<HttpHeader>* headers, std::string_view body) {
    if (answered_) return refused_send("The request was answered already.");
    answered_ = true;
    close_ = !request_.keep_alive || (headers != nullptr && asks_to_close(*headers));
    HttpHeadFields fields;
    fields.status = status;
    fields.content_type = content_type;
    fields.headers = headers;
    fields.content_length = body.size();
    fields.close = close_;
    fields.keep_alive_header = request_.http10 && !close_;
    // Only this answer is sent on the connection now, so its head goes in the connection's room.
    c_->head.clear();
    append_http_head(c_->head, fields);
    return guarded_write(c_->head, request_.head_only ? std::string_view() : body);
  }

  runtime::Task<Status> guarded_write(std::string_view head, std::string_view body) {
    if (writing_) co_return Err("Another write of this answer is still going on.");
    writing_ = true;
    Status written;
    if (on_connection_strand(*c_)) {
      // Most answers go whole at once: no wait, and no task of its own for the write.
      if (auto done = write_at_once(*c_, head, body)) {
        written = std::move(*done);
      } else {
        written = co_await write_bytes(c_, context_.limits.write_timeout, head, body);
      }
    } else {
      auto write = write_bytes(c_, context_.limits.write_timeout, head, body);
      written = co_await await_on_connection(c_, std::move(write));
    }
    writing_ = false;
    if (!written) c_->cancel_gone();
    co_return written;
  }

  void watch_client() const {
    if (on_connection_strand(*c_)) {
      start_watch(c_, request_number_);
      return;
    }
    auto start = [c = c_, number = request_number_] { start_watch(c, number); };
    asio::post(c_->socket.get_executor(), std::move(start));
  }

  std::shared_ptr<Connection> c_;
  const HttpConnectionContext& context_;
  Request request_;
  std::uint64_t request_number_;
  bool answered_ = false;
  bool streaming_ = false;
  bool close_ = false;
  bool writing_ = false;
};

// Ends the connection gently: no more is sent, and what the client still sends is dropped for a
// short while, until it closes its side.
runtime::Task<void> close_gently(std::shared_ptr<Connection> c) {
  boost::system::error_code ignored;
  c->socket.shutdown(tcp::socket::shutdown_send, ignored);
  set_deadline(c, kLingerTime);
  std::array<char, 4096> sink{};
  std::size_t drained = 0;
  while (drained < kLingerBytes) {
    auto [error, size] = co_await c->socket.async_read_some(asio::buffer(sink), kConnectionIo);
    if (error) break;
    drained += size;
  }
}

runtime::Task<void> refuse(std::shared_ptr<Connection> c, const HttpServerLimits& limits, HttpReadFailure failure) {
  const HttpRefusal refusal = refusal_for(failure);
  if (refusal.status == 0) co_return;
  HttpHeadFields fields;
  fields.status = refusal.status;
  fields.content_type = "application/json";
  fields.content_length = refusal.body.size();
  fields.close = true;
  const std::string head = http_head(fields);
  auto written = co_await write_bytes(c, limits.write_timeout, head, refusal.body);
  if (written) co_await close_gently(c);
}

// A handler that failed by an exception: written as a diagnostic, unless the server is stopping.
runtime::Task<void> report_handler_failure(const HttpConnectionContext& context, std::string failure) {
  auto cancellation = co_await asio::this_coro::cancellation_state;
  if (cancellation.cancelled() != asio::cancellation_type::none) co_return;  // the server is stopping
  diag::line(context.limits.diag_tag, "request handler failed: " + failure);
}

// What the buffer holds of the next request's line: all of it (a higher minor version of HTTP/1
// rewritten to 1.1), or more than a head may take (the parser refuses it), or not all yet.
enum class BufferedRequestLine { kWhole, kPartial, kUnsupported };

BufferedRequestLine buffered_request_line(Connection& c, const HttpServerLimits& limits) {
  auto readable = c.buffer.data();
  const auto version = serve_request_line_version(static_cast<char*>(readable.data()), readable.size());
  if (version == RequestLineVersion::kUnsupported) return BufferedRequestLine::kUnsupported;
  if (version == RequestLineVersion::kServed || c.buffer.size() > limits.max_header_bytes) {
    return BufferedRequestLine::kWhole;
  }
  return BufferedRequestLine::kPartial;
}

// Hands what the buffer holds to the parser until it has the head (`whole` false) or the whole
// request; true when it has, or failed (`error`: the parser's), false when it needs more bytes.
// `head_bytes` counts what the head took.
bool parse_buffered(Connection& c, HttpRequestParser& parser, bool whole, std::size_t& head_bytes,
                    boost::system::error_code& error) {
  const auto finished = [&parser, whole] { return whole ? parser.is_done() : parser.is_header_done(); };
  while (c.buffer.size() > 0 && !finished()) {
    const bool in_head = !parser.is_header_done();
    const std::size_t used = parser.put(c.buffer.data(), error);
    c.buffer.consume(used);
    if (in_head) head_bytes += used;
    if (error == http::error::need_more) error = {};
    if (error) return true;
    if (used == 0) break;
  }
  return finished();
}

// The same, reading more while the parser needs it (only called when it does): the parser's
// error, end_of_stream when the client closed first, or the read's.
runtime::Task<boost::system::error_code> read_request_part(const std::shared_ptr<Connection>& c,
                                                           HttpRequestParser& parser, bool whole,
                                                           std::size_t& head_bytes) {
  for (;;) {
    auto [error, size] = co_await c->socket.async_read_some(c->buffer.prepare(kReadBytes), kConnectionIo);
    if (error == asio::error::eof) co_return http::error::end_of_stream;
    if (error) co_return error;
    c->buffer.commit(size);
    boost::system::error_code parsed;
    if (parse_buffered(*c, parser, whole, head_bytes, parsed)) co_return parsed;
  }
}

// The quick handler's answer to the plain GET at the buffer's start (http_plain_head.h), its head then
// taken from the buffer; none, with nothing taken, when the head is not a plain one or the quick
// handler leaves it to the handler (`declined` then true).
std::optional<HttpQuickAnswer> quick_answer(Connection& c, const HttpConnectionContext& context, bool& declined) {
  declined = false;
  const auto readable = c.buffer.data();
  const std::string_view bytes(static_cast<const char*>(readable.data()), readable.size());
  const std::optional<std::size_t> head_bytes = c.plain_heads.read(bytes, context.limits.max_header_bytes);
  if (!head_bytes) return std::nullopt;
  std::optional<HttpQuickAnswer> answer = context.quick(c.plain_heads.head());
  if (answer) {
    c.buffer.consume(*head_bytes);
  } else {
    declined = true;
  }
  return answer;
}

// A quick answer's head, written as a handler's send_json of a kept-alive HTTP/1.1 GET writes it,
// at the end of `out`.
void append_quick_head(std::string& out, const HttpQuickAnswer& answer) {
  HttpHeadFields fields;
  fields.status = answer.status;
  fields.content_type = kJsonType;
  fields.content_length = answer.body.size();
  append_http_head(out, fields);
}

// A quick answer's whole bytes, its head then its body, made again only when the status or the body is
// not the last one's.
std::string_view quick_answer_bytes(Connection& c, const HttpQuickAnswer& answer) {
  const std::string_view kept = c.quick_bytes;
  if (c.quick_status == answer.status && kept.size() == c.quick_head_bytes + answer.body.size() &&
      kept.substr(c.quick_head_bytes) == answer.body) {
    return kept;
  }
  c.quick_bytes.clear();
  append_quick_head(c.quick_bytes, answer);
  c.quick_head_bytes = c.quick_bytes.size();
  c.quick_bytes.append(answer.body);
  c.quick_status = answer.status;
  return c.quick_bytes;
}

// Sends what the socket takes at once of a quick answer: as write_at_once, `head` and `body` then
// keep what is left.
std::optional<Status> send_quick_answer_at_once(Connection& c, const HttpQuickAnswer& answer, std::string_view& head,
                                                std::string_view& body) {
  c.head.clear();
  append_quick_head(c.head, answer);
  head = c.head;
  body = answer.body;
  return write_at_once(c, head, body);
}

// In the lane: sends `head` and `body` as far as the socket takes them at once; what it sent, or -1
// when the connection is gone.
ssize_t send_from_lane(int fd, std::string_view head, std::string_view body) {
  ssize_t sent = 0;
  if (body.empty()) {
    sent = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  } else {
    std::array<iovec, 2> pieces{iovec{const_cast<char*>(head.data()), head.size()},
                                iovec{const_cast<char*>(body.data()), body.size()}};
    msghdr message{};
    message.msg_iov = pieces.data();
    message.msg_iovlen = pieces.size();
    sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
  }
  if (sent >= 0) return sent;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

// Answers every whole quick request that came, on the socket `fd`, in as few sends as their bodies
// allow, as the task would one by one; `now` is the time it came by. The connection stays in the lane
// when all was answered and sent, and leaves it for anything else.
void answer_in_lane(Connection& c, int fd, Clock::time_point now) {
  const HttpConnectionContext& context = *c.lane_context;
  ConnectionSeat& seat = *c.lane_seat;
  bool answered = false;
  for (bool more = true; more;) {
    more = false;
    c.head.clear();
    // What goes first: a lone answer's kept bytes as they are, or the answers joined in `c.head`.
    std::string_view first;
    std::string_view body;  // a body too large to join the heads
    while (c.buffer.size() > 0) {
      if (buffered_request_line(c, context.limits) != BufferedRequestLine::kWhole) break;
      const std::optional<HttpQuickAnswer> answer = quick_answer(c, context, c.quick_declined);
      if (!answer) break;
      if (!answered) {
        c.awaiting_head = false;
        seat.set_waiting(false);
        answered = true;
      }
      // A second answer joins the first in `c.head` before the kept bytes may be made anew.
      if (!first.empty() && c.head.empty()) c.head.assign(first);
      if (answer->body.size() <= kJoinedBodyBytes) {
        const std::string_view bytes = quick_answer_bytes(c, *answer);
        if (first.empty()) {
          first = bytes;
        } else {
          c.head.append(bytes);
          first = c.head;
        }
        continue;
      }
      append_quick_head(c.head, *answer);
      first = c.head;
      body = answer->body;
      more = true;
      break;
    }
    if (first.empty()) break;
    const ssize_t sent = send_from_lane(fd, first, body);
    if (sent < 0) {
      c.broken = true;
      leave_lane(c, LaneExit::kClosed);
      return;
    }
    const auto done = static_cast<std::size_t>(sent);
    if (done < first.size() + body.size()) {
      // The kept bytes stay as they are until the task has sent the rest: no quick answer comes
      // between.
      const std::string_view head = first;
      c.lane_unsent_head = head.substr(std::min(done, head.size()));
      c.lane_unsent_body = body.substr(done > head.size() ? done - head.size() : 0);
      leave_lane(c, LaneExit::kUnsent);
      return;
    }
  }
  if (answered) {
    // Waiting for the next request from the end of the last answer, as the task would.
    set_deadline_at(c, now + context.limits.header_timeout);
    seat.set_waiting(true, now);
    c.awaiting_head = true;
  }
  if (c.buffer.size() > 0) leave_lane(c, LaneExit::kRequest);
}

// One turn of the connection in its lane: reads what came and answers it.
void serve_in_lane(Connection& c) {
  const auto room = c.buffer.prepare(kReadBytes);
  const ssize_t got = ::recv(c.lane_fd, room.data(), room.size(), 0);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) {
    leave_lane(c, LaneExit::kClosed);  // the client went away
    return;
  }
  c.buffer.commit(static_cast<std::size_t>(got));
  answer_in_lane(c, c.lane_fd, c.lane->round_began());
  // Its thread serves few again: it goes on reading on its own.
  if (c.lane_fd >= 0 && !c.lane->crowded()) leave_lane(c, LaneExit::kRequest);
}

// Reads the connection's next bytes alone, and answers them when they come (reading_alone): a watch on
// its socket (readable_watch.h) that stays while its requests are answered so.
void read_alone(const std::shared_ptr<Connection>& c) {
  c->alone_read_pending = true;
  c->socket.watch_readable(c);
}

// The socket can be read: reads what came and answers it, in the reactor's look at the socket (so it
// neither cancels nor closes the socket: leave_lane below finds no read pending). True: the watch stays.
bool serve_alone(Connection& c) {
  c.alone_read_pending = false;
  if (!c.reading_alone) return false;
  const int fd = c.socket.native_handle();
  for (;;) {
    const auto room = c.buffer.prepare(kReadBytes);
    const ssize_t got = ::recv(fd, room.data(), room.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0) {
      leave_lane(c, LaneExit::kClosed);  // the client went away, or the socket failed
      return false;
    }
    c.buffer.commit(static_cast<std::size_t>(got));
    answer_in_lane(c, fd, Clock::now());
    if (!c.reading_alone) return false;
    if (c.lane->crowded()) {
      leave_lane(c, LaneExit::kRequest);  // its thread serves many now: it waits in the lane
      return false;
    }
    // A read shorter than its room took all that had come; what comes next is told anew.
    if (static_cast<std::size_t>(got) < room.size()) break;
  }
  c.alone_read_pending = true;
  return true;
}

// The watch could not begin (its socket is closed or being closed): the connection is over. (Ended
// otherwise, it was ended by serve_alone or by leave_lane, which left already.)
void alone_watch_not_begun(Connection& c) {
  c.alone_read_pending = false;
  if (c.reading_alone) leave_lane(c, LaneExit::kClosed);
}

// Waits, alone or in the lane, until the connection's wait is told how it ends (LaneExit); `start`
// begins the wait's read once the connection knows its context. Woken still waiting, the task was
// cancelled (the server stops).
runtime::Task<LaneExit> await_lane_exit(std::shared_ptr<Connection> c, const HttpConnectionContext& context,
                                        ConnectionSeat& seat, void (*start)(const std::shared_ptr<Connection>&)) {
  c->lane_context = &context;
  c->lane_seat = &seat;
  c->lane_exit = LaneExit::kRequest;
  c->lane_done.expires_at(Clock::time_point::max());
  if (start) start(c);
  auto [waited] = co_await c->lane_done.async_wait(kConnectionIo);
  (void)waited;
  leave_lane(*c, LaneExit::kClosed);
  c->lane_context = nullptr;
  c->lane_seat = nullptr;
  co_return c->lane_exit;
}

// Waits alone for what comes next (LaneExit), as wait_in_lane does in the lane.
runtime::Task<LaneExit> wait_alone(std::shared_ptr<Connection> c, const HttpConnectionContext& context,
                                   ConnectionSeat& seat) {
  c->reading_alone = true;
  co_return co_await await_lane_exit(c, context, seat, read_alone);
}

// Waits in the lane for what comes next (LaneExit); the socket is back in `socket` when it returns.
runtime::Task<LaneExit> wait_in_lane(std::shared_ptr<Connection> c, const HttpConnectionContext& context,
                                     ConnectionSeat& seat) {
  boost::system::error_code error;
  const int fd = c->socket.release(error);
  if (error) co_return LaneExit::kClosed;
  if (!c->lane->join(fd, *c)) {
    c->lane->count_out();
    c->lane.reset();  // it reads as before from now on
    c->socket.assign(c->protocol, fd, error);
    if (!error) c->socket.non_blocking(true, error);
    if (error) ::close(fd);
    co_return error ? LaneExit::kClosed : LaneExit::kRequest;
  }
  c->lane_fd = fd;
  co_return co_await await_lane_exit(c, context, seat, nullptr);
}

runtime::Task<void> serve_requests(std::shared_ptr<Connection> c, const HttpConnectionContext& context,
                                   const std::string& peer_address, ConnectionSeat& seat) {
  const HttpServerLimits& limits = context.limits;
  for (;;) {
    set_deadline(c, limits.header_timeout);
    if (c->given_up) co_return;
    seat.set_waiting(true);
    c->awaiting_head = true;
    // Most requests arrive whole in one read: the buffer is looked at first, and read into only
    // while it holds too little.
    std::optional<HttpReadFailure> line_refused;
    bool unsent = false;  // the lane left an answer to send
    for (;;) {
      const BufferedRequestLine line = buffered_request_line(*c, limits);
      if (line == BufferedRequestLine::kUnsupported) line_refused = HttpReadFailure::kVersionNotSupported;
      if (line != BufferedRequestLine::kPartial) break;
      // A client that asked a quick request waits for the next one in the lane's manner, which reads
      // and answers quick ones itself and leaves the rest here: in the lane where its thread serves
      // many, else alone.
      if (c->lane && c->quick_answered && c->buffer.size() == 0) {
        const LaneExit exit = c->lane->crowded() ? co_await wait_in_lane(c, context, seat)
                                                 : co_await wait_alone(c, context, seat);
        if (exit == LaneExit::kClosed) {
          line_refused = HttpReadFailure::kClosed;
          break;
        }
        if (exit == LaneExit::kUnsent) {
          unsent = true;
          break;
        }
        continue;
      }
      auto [error, size] = co_await c->socket.async_read_some(c->buffer.prepare(kReadBytes), kConnectionIo);
      // The client went away, timed out or was given up: nothing to answer.
      if (error) {
        line_refused = HttpReadFailure::kClosed;
        break;
      }
      c->buffer.commit(size);
    }
    if (unsent) {
      clear_deadline(*c);
      const Status sent = co_await write_bytes(c, limits.write_timeout, c->lane_unsent_head, c->lane_unsent_body);
      if (!sent.ok()) co_return;
      continue;
    }
    if (line_refused) {
      c->awaiting_head = false;
      seat.set_waiting(false);
      co_await refuse(c, limits, *line_refused);
      co_return;
    }
    // Asked already in the lane about this head, the quick handler is not asked again.
    if (context.quick && !std::exchange(c->quick_declined, false)) {
      bool declined = false;
      if (std::optional<HttpQuickAnswer> answer = quick_answer(*c, context, declined)) {
        c->awaiting_head = false;
        seat.set_waiting(false);
        clear_deadline(*c);
        std::string_view head;
        std::string_view body;
        std::optional<Status> sent = send_quick_answer_at_once(*c, *answer, head, body);
        if (!sent) sent = co_await write_bytes(c, limits.write_timeout, head, body);
        if (!sent->ok()) co_return;
        c->quick_answered = true;
        continue;
      }
    }
    HttpRequestParser parser;
    apply_limits(parser, limits);
    std::size_t head_size = 0;
    boost::system::error_code head_error;
    if (!parse_buffered(*c, parser, false, head_size, head_error)) {
      head_error = co_await read_request_part(c, parser, false, head_size);
    }
    c->awaiting_head = false;
    seat.set_waiting(false);
    if (head_error) {
      co_await refuse(c, limits, classify_read_error(head_error));
      co_return;
    }
    if (head_over_limit(head_size, limits)) {
      co_await refuse(c, limits, HttpReadFailure::kHeadTooLarge);
      co_return;
    }
    if (const auto head_refused = head_failure(parser.get())) {
      co_await refuse(c, limits, *head_refused);
      co_return;
    }
    if (!parser.is_done()) {
      if (expects_continue(parser.get())) {
        auto told = co_await write_bytes(c, limits.write_timeout, kContinue, {});
        if (!told) co_return;
      }
      set_deadline(c, limits.body_timeout);
      parser.eager(true);
      std::size_t body_head_bytes = 0;
      boost::system::error_code body_error;
      if (!parse_buffered(*c, parser, true, body_head_bytes, body_error)) {
        body_error = co_await read_request_part(c, parser, true, body_head_bytes);
      }
      if (body_error) {
        co_await refuse(c, limits, classify_read_error(body_error));
        co_return;
      }
    }
    clear_deadline(*c);

    auto& message = parser.get();
    ConnectionResponder::Request shape;
    shape.keep_alive = message.keep_alive();
    shape.http10 = message.version() == 10;
    shape.head_only = message.method() == http::verb::head;
    ++c->request_number;
    c->handler_running = true;
    ConnectionResponder responder(c, context, shape);
    // The handler is awaited here, not in a task of its own: one task fewer for every request.
    std::string failure;
    try {
      co_await context.handler(to_http_request(message, peer_address), responder);
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      failure = "unknown error";
    }
    if (!failure.empty()) co_await report_handler_failure(context, std::move(failure));
    if (!responder.answered()) {
      auto unanswered = HttpResponse::json(500, std::string(kUnansweredBody));
      auto sent = co_await responder.send(std::move(unanswered));
      (void)sent;
    }
    if (stop_watch(*c)) co_await await_watch_end(c);
    if (c->broken || c->peer_gone) co_return;
    if (responder.closes()) {
      co_await close_gently(c);
      co_return;
    }
    c->forget_gone();
  }
}

}  // namespace

runtime::Task<void> serve_http_connection(std::shared_ptr<const HttpConnectionContext> context, tcp::socket accepted,
                                          std::string peer_address, ConnectionSeat& seat,
                                          std::shared_ptr<QuickLane> lane) {
  // The stream lives on this task's strand, so that its timers close it on the same strand that
  // reads and writes it.
  auto strand = co_await asio::this_coro::executor;
  boost::system::error_code error;
  const auto endpoint = accepted.local_endpoint(error);
  if (error) co_return;
  const auto native = accepted.release(error);
  if (error) co_return;
  auto c = std::make_shared<Connection>(tcp::socket(strand, endpoint.protocol(), native), endpoint.protocol(),
                                       context->quick ? std::move(lane) : nullptr);
  // A send that would wait returns at once instead (send_at_once); the waiting sends are Asio's.
  c->socket.non_blocking(true, error);
  if (error) co_return;
  // An answer goes out as it is written, not held back for the client's acknowledgement of the last.
  c->socket.set_option(tcp::no_delay(true), error);
  if (error) co_return;
  // Given up for a newcomer while it waits for a request: its read ends, and so does the connection.
  seat.on_given_up([weak = std::weak_ptr<Connection>(c), strand] {
    asio::post(strand, [weak] {
      auto held = weak.lock();
      if (!held) return;
      held->given_up = true;
      if (held->awaiting_head) close_socket(*held);
    });
  });
  try {
    co_await serve_requests(c, *context, peer_address, seat);
  } catch (const boost::system::system_error&) {
    // cancelled: the server is stopping
  }
  c->cancel_gone();
  close_socket(*c);
}

}  // namespace quorvex::net
