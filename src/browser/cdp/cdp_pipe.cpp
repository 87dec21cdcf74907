#include "browser/cdp/cdp_pipe.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "runtime/on_strand.h"

namespace quorvex::browser {

namespace asio = boost::asio;
using std::chrono::steady_clock;
using Socket = asio::local::stream_protocol::socket;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// Large enough for a full-page screenshot in base64 or a whole accessibility tree; a bound all the same.
constexpr std::size_t kMaxMessageBytes = 256U * 1024U * 1024U;
constexpr std::size_t kReadChunk = 256U * 1024U;

}  // namespace

// Everything of one subscriber is touched on the pipe's strand, but `ended`.
struct CdpSession::State {
  State(const runtime::Executor& strand, std::string id) : bell(strand), session_id(std::move(id)) {}
  asio::steady_timer bell;  // rung when a message arrives or the session ends
  std::string session_id;
  std::deque<CdpMessage> inbox;
  std::atomic<bool> ended{false};
};

using SessionState = CdpSession::State;

// Everything of the pipe lives on its strand: the socket, the queue of texts to write, the
// subscribers and the replies awaited; the table of attached targets is also read elsewhere, under
// its mutex.
struct CdpPipe::State {
  State(runtime::Executor executor, int fd)
      : strand(std::move(executor)), socket(strand, asio::local::stream_protocol(), fd) {}

  runtime::Executor strand;
  Socket socket;
  std::deque<std::string> outgoing;
  bool writing = false;
  std::atomic<bool> ended{false};
  std::atomic<std::int64_t> last_id{0};
  Watcher watcher;
  std::unordered_multimap<std::string, std::weak_ptr<SessionState>> subscribers;
  std::unordered_map<std::int64_t, std::weak_ptr<SessionState>> awaiting;

  mutable std::mutex targets_mutex;
  std::unordered_map<std::string, AttachedTarget> sessions;      // session id -> target
  std::unordered_map<std::string, std::string> target_sessions;  // target id -> session id
  std::unordered_set<std::string> crashed_targets;                // target ids whose renderer went away
  std::uint64_t attachments = 0;
};

namespace {

using PipeState = CdpPipe::State;

void close_session(SessionState& session) {
  session.ended = true;
  session.bell.cancel();
}

// The pipe has ended: nothing more is written, every subscriber reads what it has and then kClosed.
void end_pipe(PipeState& state) {
  if (state.ended.exchange(true)) return;
  boost::system::error_code ignored;
  state.socket.close(ignored);
  state.outgoing.clear();
  state.awaiting.clear();
  for (auto& [id, weak] : state.subscribers) {
    if (auto session = weak.lock()) close_session(*session);
  }
  state.subscribers.clear();
}

void write_next(const std::shared_ptr<PipeState>& state) {
  if (state->writing || state->outgoing.empty() || state->ended) return;
  state->writing = true;
  asio::async_write(state->socket, asio::buffer(state->outgoing.front()),
                    [state](const boost::system::error_code& error, std::size_t) {
                      state->writing = false;
                      if (error) {
                        end_pipe(*state);
                        return;
                      }
                      state->outgoing.pop_front();
                      write_next(state);
                    });
}

// Queues one request, on the strand; its text ends with the NUL the protocol separates messages by.
void queue_request(const std::shared_ptr<PipeState>& state, std::int64_t id, const std::string& session_id,
                   std::string method, Json params) {
  if (state->ended) return;
  Json request = Json::object();
  request["id"] = id;
  request["method"] = std::move(method);
  request["params"] = params.is_object() ? std::move(params) : Json::object();
  if (!session_id.empty()) request["sessionId"] = session_id;
  auto text = to_json_text(request);
  if (!text) return;  // a text that cannot be written is never answered: its reader times out
  text->push_back('\0');
  state->outgoing.push_back(std::move(*text));
  write_next(state);
}

// Keeps the table of attached targets in step with the attach and detach events.
void note_targets(PipeState& state, const CdpMessage& message) {
  if (message.kind != CdpMessage::Kind::kEvent) return;
  if (message.method == "Target.attachedToTarget") {
    const std::string session = string_member(message.params, "sessionId");
    const Json* info = find_member(message.params, "targetInfo");
    if (session.empty() || info == nullptr || !info->is_object()) return;
    AttachedTarget target{string_member(*info, "targetId"), string_member(*info, "type"), message.session_id,
                          string_member(*info, "openerId")};
    std::lock_guard lock(state.targets_mutex);
    target.order = ++state.attachments;
    state.target_sessions[target.target_id] = session;
    state.sessions[session] = std::move(target);
    return;
  }
  if (message.method == "Inspector.targetCrashed" || message.method == "Target.targetCrashed") {
    std::lock_guard lock(state.targets_mutex);
    std::string target_id = string_member(message.params, "targetId");
    if (target_id.empty()) {
      auto found = state.sessions.find(message.session_id);
      if (found != state.sessions.end()) target_id = found->second.target_id;
    }
    if (!target_id.empty()) state.crashed_targets.insert(std::move(target_id));
    return;
  }
  if (message.method == "Target.detachedFromTarget") {
    const std::string session = string_member(message.params, "sessionId");
    {
      std::lock_guard lock(state.targets_mutex);
      if (auto found = state.sessions.find(session); found != state.sessions.end()) {
        if (auto owned = state.target_sessions.find(found->second.target_id);
            owned != state.target_sessions.end() && owned->second == session) {
          state.target_sessions.erase(owned);
        }
        state.sessions.erase(found);
      }
    }
    auto [from, to] = state.subscribers.equal_range(session);
    for (auto it = from; it != to; ++it) {
      if (auto subscriber = it->second.lock()) close_session(*subscriber);
    }
    state.subscribers.erase(session);
    // The replies a detached session still awaited never come.
    for (auto it = state.awaiting.begin(); it != state.awaiting.end();) {
      auto subscriber = it->second.lock();
      it = !subscriber || subscriber->ended ? state.awaiting.erase(it) : std::next(it);
    }
  }
}

void deliver(PipeState& state, CdpMessage message) {
  if (message.kind == CdpMessage::Kind::kReply) {
    auto found = state.awaiting.find(message.id);
    if (found == state.awaiting.end()) return;
    auto subscriber = found->second.lock();
    state.awaiting.erase(found);
    if (subscriber && !subscriber->ended) {
      subscriber->inbox.push_back(std::move(message));
      subscriber->bell.cancel();
    }
    return;
  }
  if (message.kind != CdpMessage::Kind::kEvent) return;
  std::vector<std::shared_ptr<SessionState>> readers;
  auto [from, to] = state.subscribers.equal_range(message.session_id);
  for (auto it = from; it != to;) {
    if (auto subscriber = it->second.lock()) {
      readers.push_back(std::move(subscriber));
      ++it;
    } else {
      it = state.subscribers.erase(it);
    }
  }
  for (std::size_t i = 0; i < readers.size(); ++i) {
    readers[i]->inbox.push_back(i + 1 == readers.size() ? std::move(message) : message);
    readers[i]->bell.cancel();
  }
}

void handle_text(CdpPipe& pipe, PipeState& state, std::string_view text) {
  CdpMessage message = read_cdp_message(text);
  note_targets(state, message);
  if (state.watcher) state.watcher(pipe, message);
  deliver(state, std::move(message));
}

runtime::Task<void> read_loop(std::shared_ptr<CdpPipe> pipe, std::shared_ptr<PipeState> state) {
  // The pipe object is held only while a message is handled (the watcher is handed it), so that
  // dropping its last owner still closes it.
  std::weak_ptr<CdpPipe> weak = pipe;
  pipe.reset();
  std::string buffer;
  std::size_t scanned = 0;
  std::vector<char> chunk(kReadChunk);
  for (;;) {
    auto [error, size] = co_await state->socket.async_read_some(asio::buffer(chunk), kTuple);
    if (error) break;
    buffer.append(chunk.data(), size);
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = buffer.find('\0', scanned);
      if (end == std::string::npos) {
        scanned = buffer.size();
        break;
      }
      if (auto held = weak.lock()) handle_text(*held, *state, std::string_view(buffer).substr(start, end - start));
      start = end + 1;
      scanned = start;
    }
    if (start > 0) {
      buffer.erase(0, start);
      scanned -= start;
    }
    if (buffer.size() > kMaxMessageBytes || state->ended) break;
  }
  end_pipe(*state);
}

// Wakes the session's waits when the token is cancelled.
runtime::CancelRegistration ring_on_cancel(const runtime::CancellationToken& cancel, const runtime::Executor& strand,
                                           const std::shared_ptr<SessionState>& session) {
  std::weak_ptr<SessionState> weak = session;
  return cancel.on_cancel([weak, strand] {
    if (auto held = weak.lock()) asio::post(strand, [held] { held->bell.cancel(); });
  });
}

runtime::Task<CdpRead> read_on_strand(std::shared_ptr<SessionState> session, runtime::Executor strand,
                                      std::chrono::milliseconds wait, runtime::CancellationToken cancel) {
  const auto deadline = steady_clock::now() + wait;
  auto registration = ring_on_cancel(cancel, strand, session);
  for (;;) {
    if (!session->inbox.empty()) {
      CdpRead read{CdpRead::Kind::kMessage, std::move(session->inbox.front())};
      session->inbox.pop_front();
      co_return read;
    }
    if (cancel.is_cancelled()) co_return CdpRead{CdpRead::Kind::kCancelled, {}};
    if (session->ended) co_return CdpRead{CdpRead::Kind::kClosed, {}};
    if (steady_clock::now() >= deadline) co_return CdpRead{};
    auto cs = co_await asio::this_coro::cancellation_state;
    if (cs.cancelled() != asio::cancellation_type::none) co_return CdpRead{CdpRead::Kind::kCancelled, {}};
    session->bell.expires_at(deadline);
    auto [error] = co_await session->bell.async_wait(kTuple);
    (void)error;
  }
}

}  // namespace

CdpSession::CdpSession(std::shared_ptr<CdpPipe> pipe, std::shared_ptr<State> state)
    : pipe_(std::move(pipe)), state_(std::move(state)) {}

CdpSession::~CdpSession() = default;

const std::string& CdpSession::session_id() const { return state_->session_id; }

std::int64_t CdpSession::send(std::string method, Json params) {
  const std::shared_ptr<PipeState>& pipe = pipe_->state_;
  const std::int64_t id = ++pipe->last_id;
  asio::post(pipe->strand, [pipe, session = state_, id, method = std::move(method), params = std::move(params)]() mutable {
    if (session->ended) return;
    pipe->awaiting[id] = session;
    queue_request(pipe, id, session->session_id, std::move(method), std::move(params));
  });
  return id;
}

runtime::Task<CdpRead> CdpSession::read(std::chrono::milliseconds wait, runtime::CancellationToken cancel) {
  const runtime::Executor& strand = pipe_->state_->strand;
  co_return co_await runtime::await_on_strand(strand, read_on_strand(state_, strand, wait, std::move(cancel)));
}

bool CdpSession::ended() const { return state_->ended; }

CdpPipe::CdpPipe(std::shared_ptr<State> state) : state_(std::move(state)) {}

CdpPipe::~CdpPipe() { close(); }

std::shared_ptr<CdpPipe> CdpPipe::open(const runtime::Executor& executor, int socket) {
  auto state = std::make_shared<State>(asio::make_strand(executor), socket);
  std::shared_ptr<CdpPipe> pipe(new CdpPipe(state));
  asio::co_spawn(state->strand, read_loop(pipe, state), asio::detached);
  return pipe;
}

void CdpPipe::set_watcher(Watcher watcher) {
  asio::post(state_->strand, [state = state_, watcher = std::move(watcher)]() mutable {
    state->watcher = std::move(watcher);
  });
}

std::shared_ptr<CdpSession> CdpPipe::subscribe(std::string session_id) {
  auto session = std::make_shared<SessionState>(state_->strand, std::move(session_id));
  asio::post(state_->strand, [state = state_, session] {
    bool attached = session->session_id.empty();
    if (!attached) {
      std::lock_guard lock(state->targets_mutex);
      attached = state->sessions.count(session->session_id) != 0;
    }
    if (state->ended || !attached) {
      close_session(*session);
      return;
    }
    state->subscribers.emplace(session->session_id, session);
  });
  return std::make_shared<CdpSession>(shared_from_this(), std::move(session));
}

void CdpPipe::send_now(const std::string& session_id, std::string method, Json params) {
  queue_request(state_, ++state_->last_id, session_id, std::move(method), std::move(params));
}

void CdpPipe::post_send(std::string session_id, std::string method, Json params) {
  asio::post(state_->strand, [state = state_, session_id = std::move(session_id), method = std::move(method),
                              params = std::move(params)]() mutable {
    queue_request(state, ++state->last_id, session_id, std::move(method), std::move(params));
  });
}

std::optional<std::string> CdpPipe::session_of_target(const std::string& target_id) const {
  std::lock_guard lock(state_->targets_mutex);
  auto found = state_->target_sessions.find(target_id);
  if (found == state_->target_sessions.end()) return std::nullopt;
  return found->second;
}

std::optional<AttachedTarget> CdpPipe::attached_target(const std::string& session_id) const {
  std::lock_guard lock(state_->targets_mutex);
  auto found = state_->sessions.find(session_id);
  if (found == state_->sessions.end()) return std::nullopt;
  return found->second;
}

bool CdpPipe::target_crashed(const std::string& target_id) const {
  std::lock_guard lock(state_->targets_mutex);
  return state_->crashed_targets.contains(target_id);
}

std::uint64_t CdpPipe::attachments() const {
  std::lock_guard lock(state_->targets_mutex);
  return state_->attachments;
}

std::vector<AttachedTarget> CdpPipe::pages_opened_by(const std::string& opener_id, std::uint64_t since) const {
  std::vector<AttachedTarget> opened;
  {
    std::lock_guard lock(state_->targets_mutex);
    for (const auto& [session, target] : state_->sessions) {
      if (target.type == "page" && target.opener_id == opener_id && target.order > since) opened.push_back(target);
    }
  }
  std::sort(opened.begin(), opened.end(), [](const AttachedTarget& a, const AttachedTarget& b) { return a.order < b.order; });
  return opened;
}

std::vector<std::pair<std::string, AttachedTarget>> CdpPipe::frames_attached_on(const std::string& parent_session) const {
  std::vector<std::pair<std::string, AttachedTarget>> frames;
  {
    std::lock_guard lock(state_->targets_mutex);
    for (const auto& [session, target] : state_->sessions) {
      if (target.type == "iframe" && target.parent_session == parent_session) frames.emplace_back(session, target);
    }
  }
  std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
  return frames;
}

bool CdpPipe::ended() const { return state_->ended; }

void CdpPipe::close() {
  asio::post(state_->strand, [state = state_] { end_pipe(*state); });
}

}  // namespace quorvex::browser
