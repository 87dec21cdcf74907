#include "testing/test_broker.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <variant>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "testing/test_certificates.h"

namespace quorvex::testing {
namespace broker_side {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

long long now_epoch_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// The broker's own messages carry the protocol version and their time of sending.
std::string wire_text(Json message) {
  if (message.is_object()) {
    if (!message.contains("v")) message["v"] = 1;
    if (!message.contains("createdAt")) message["createdAt"] = now_epoch_ms();
  }
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string text_of(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string{};
}

std::string content_type_for(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".map", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
      {".ico", "image/x-icon"}, {".webp", "image/webp"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
      {".ttf", "font/ttf"}, {".wasm", "application/wasm"}, {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"}};
  const auto found = types.find(file.extension().string());
  return found != types.end() ? found->second : "application/octet-stream";
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit(text[i + 1]);
      const int low = hex_digit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i] == '+' ? ' ' : text[i]);
  }
  return out;
}

std::string query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (percent_decoded(pair.substr(0, eq)) == name) {
      return eq == std::string_view::npos ? std::string{} : percent_decoded(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

enum class Role { kDesktop, kBrowser };

// One WebSocket connection, desktop or phone page. Lives on the broker's thread: its fields are
// touched only there.
class Peer {
 public:
  virtual ~Peer() = default;
  virtual void send(std::string text) = 0;
  // The text as one frame, however long (never fragmented).
  virtual void send_one_frame(std::string text) = 0;
  // Bytes written beneath the WebSocket layer, after what was queued before: a hand-made frame.
  virtual void send_raw(std::string bytes, RawPieces pieces) = 0;
  // A close frame with that status code and reason.
  virtual void close_with_frame(int code = 1000, std::string reason = {}) = 0;
  virtual void drop() = 0;
  // Reads nothing more from now on and holds the connection open until it is dropped.
  virtual void stall() = 0;

  Role role = Role::kDesktop;
  bool stalled = false;
  bool said_hello = false;
  std::string tunnel_id;
  std::string client_id;
};

// The stream beneath a peer's WebSocket layer, with a gate for the bytes a test writes there itself
// (a frame made by hand). The WebSocket layer writes some frames of its own whenever its read sees
// the reason (the pong that answers a ping, the echo of a close); were one of those written while a
// frame made by hand is still going out, its bytes would land inside that frame. So while the gate
// is shut, what the layer writes waits until it opens, as it waits behind a message of its own; and
// the gate shuts only once what the layer is writing has gone out.
template <class Next>
class Gated {
 public:
  using executor_type = typename Next::executor_type;

  explicit Gated(Next next) : next_(std::move(next)), gate_(std::make_shared<Gate>(next_.get_executor())) {}

  Next& next_layer() { return next_; }
  const Next& next_layer() const { return next_; }
  executor_type get_executor() { return next_.get_executor(); }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return next_.async_read_some(buffers, std::forward<Token>(token));
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    auto initiate = [this](auto handler, const Buffers& buffers) {
      auto start = [this, gate = gate_, buffers, handler = std::move(handler)]() mutable {
        ++gate->writing;
        auto done = [gate, handler = std::move(handler)](beast::error_code ec, std::size_t size) mutable {
          --gate->writing;
          gate->bell.cancel();
          std::move(handler)(ec, size);
        };
        next_.async_write_some(buffers, std::move(done));
      };
      if (!gate_->shut) {
        start();
        return;
      }
      auto held = std::make_shared<decltype(start)>(std::move(start));
      gate_->held.push_back([held] { (*held)(); });
    };
    return asio::async_initiate<Token, void(beast::error_code, std::size_t)>(std::move(initiate), token, buffers);
  }

  // Writes the bytes in pieces with the gate shut; the layer's own writes wait meanwhile.
  asio::awaitable<beast::error_code> write_beneath(const std::string& bytes, const RawPieces& pieces) {
    gate_->shut = true;
    while (gate_->writing > 0) {
      gate_->bell.expires_at(asio::steady_timer::time_point::max());
      beast::error_code ignored;
      co_await gate_->bell.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    beast::error_code ec;
    asio::steady_timer pause(next_.get_executor());
    std::size_t at = 0;
    for (std::size_t turn = 0; at < bytes.size() && !ec; ++turn) {
      const std::size_t size =
          pieces.sizes.empty() ? bytes.size() : std::max<std::size_t>(1, pieces.sizes[turn % pieces.sizes.size()]);
      const std::size_t piece = std::min(size, bytes.size() - at);
      co_await asio::async_write(next_, asio::buffer(bytes.data() + at, piece),
                                 asio::redirect_error(asio::use_awaitable, ec));
      at += piece;
      if (at < bytes.size() && pieces.pause.count() > 0) {
        pause.expires_after(pieces.pause);
        beast::error_code ignored;
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      }
    }
    gate_->shut = false;
    std::vector<std::function<void()>> held = std::move(gate_->held);
    gate_->held.clear();
    for (auto& start : held) start();
    co_return ec;
  }

 private:
  struct Gate {
    explicit Gate(executor_type executor) : bell(std::move(executor)) {}
    bool shut = false;
    int writing = 0;                              // the layer's writes under way
    std::vector<std::function<void()>> held;      // the layer's writes waiting for the gate
    asio::steady_timer bell;                      // rung when one of the layer's writes ends
  };

  Next next_;
  std::shared_ptr<Gate> gate_;
};

// The WebSocket layer ends its connection through the stream beneath the gate.
template <class Next>
void teardown(beast::role_type role, Gated<Next>& stream, beast::error_code& ec) {
  using websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(beast::role_type role, Gated<Next>& stream, Handler&& handler) {
  using websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

struct Outgoing {
  std::string text;  // the close frame's reason for `close`
  bool close = false;
  bool raw = false;
  int close_code = 1000;
  bool one_frame = false;
  RawPieces pieces;  // for `raw`
};

template <class Stream>
class WsPeer : public Peer, public std::enable_shared_from_this<WsPeer<Stream>> {
 public:
  explicit WsPeer(websocket::stream<Gated<Stream>> ws) : ws_(std::move(ws)), held_(ws_.get_executor()) {}

  websocket::stream<Gated<Stream>>& ws() { return ws_; }

  void send(std::string text) override { push(Outgoing{std::move(text), false}); }
  void send_one_frame(std::string text) override {
    push(Outgoing{std::move(text), false, false, 1000, true});
  }
  void send_raw(std::string bytes, RawPieces pieces) override {
    push(Outgoing{std::move(bytes), false, true, 1000, false, std::move(pieces)});
  }
  void close_with_frame(int code, std::string reason) override {
    push(Outgoing{std::move(reason), true, false, code});
  }
  void drop() override {
    beast::error_code ignored;
    auto& socket = beast::get_lowest_layer(ws_).socket();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    held_.cancel();
  }
  void stall() override {
    stalled = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().cancel(ignored);  // the read under way ends unanswered
  }
  // Waits until the stalled connection is dropped.
  asio::awaitable<void> hold() {
    held_.expires_at(asio::steady_timer::time_point::max());
    beast::error_code ignored;
    co_await held_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }

 private:
  void push(Outgoing item) {
    queue_.push_back(std::move(item));
    if (writing_) return;
    writing_ = true;
    auto self = this->shared_from_this();
    auto writer = [self]() -> asio::awaitable<void> { co_await self->write_all(); };
    asio::co_spawn(ws_.get_executor(), std::move(writer), asio::detached);
  }

  asio::awaitable<void> write_all() {
    while (!queue_.empty()) {
      Outgoing item = std::move(queue_.front());
      queue_.pop_front();
      beast::error_code ec;
      if (item.close) {
        websocket::close_reason reason(static_cast<std::uint16_t>(item.close_code));
        reason.reason = item.text;
        co_await ws_.async_close(reason, asio::redirect_error(asio::use_awaitable, ec));
      } else if (item.raw) {
        ec = co_await ws_.next_layer().write_beneath(item.text, item.pieces);
      } else {
        ws_.text(true);
        ws_.auto_fragment(!item.one_frame);
        co_await ws_.async_write(asio::buffer(item.text), asio::redirect_error(asio::use_awaitable, ec));
        ws_.auto_fragment(true);
      }
      if (ec) {
        queue_.clear();
        break;
      }
    }
    writing_ = false;
  }

  websocket::stream<Gated<Stream>> ws_;
  asio::steady_timer held_;
  std::deque<Outgoing> queue_;
  bool writing_ = false;
};

// The broker's state and its work on the broker's thread.
struct Broker : std::enable_shared_from_this<Broker> {
  TestBrokerOptions options;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::optional<ssl::context> tls_context;
  std::filesystem::path ca_path;
  tcp::acceptor acceptor{io};
  unsigned short port = 0;
  std::thread thread;

  // Ways to close every open connection at shutdown (broker thread only).
  std::map<int, std::function<void()>> closers;
  int next_closer = 0;
  int listener_generation = 0;
  bool stopping = false;

  std::mutex freeze_mutex;
  std::condition_variable thawed;
  bool frozen = false;

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<ReceivedMessage> received;
  std::map<std::string, std::size_t, std::less<>> cursors;
  std::map<std::string, std::vector<Json>> responses;
  std::map<std::string, std::shared_ptr<Peer>> desktops;  // by tunnel id
  std::vector<std::weak_ptr<Peer>> browsers;
  std::shared_ptr<Peer> current_desktop;
  std::vector<std::pair<std::string, Json>> registrations;
  int desktop_count = 0;
  int close_frame_count = 0;
  int refused_upgrades = 0;  // desktop upgrades answered with desktop_upgrade_status
  std::vector<int> close_codes;  // of the close frames that ended desktop connections
  std::size_t close_codes_read = 0;
  long long next_message = 0;

  // --- listening ---

  void open_listener() {
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    ++listener_generation;
    auto self = shared_from_this();
    auto accepting = [self]() -> asio::awaitable<void> { co_await self->accept_loop(); };
    asio::co_spawn(io, std::move(accepting), asio::detached);
  }

  asio::awaitable<void> accept_loop() {
    const int generation = listener_generation;
    for (;;) {
      beast::error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (generation != listener_generation || stopping) co_return;
      if (ec) {
        if (!acceptor.is_open()) co_return;
        continue;
      }
      socket.set_option(tcp::no_delay(true), ec);
      auto self = shared_from_this();
      if (tls_context) {
        auto serving = [self, s = std::move(socket)]() mutable -> asio::awaitable<void> {
          co_await self->serve_tls(std::move(s));
        };
        asio::co_spawn(io, std::move(serving), asio::detached);
      } else {
        auto serving = [self, s = std::move(socket)]() mutable -> asio::awaitable<void> {
          co_await self->serve(beast::tcp_stream(std::move(s)));
        };
        asio::co_spawn(io, std::move(serving), asio::detached);
      }
    }
  }

  // Registers a way to close a connection at shutdown for as long as it lives.
  struct CloserSlot {
    Broker& impl;
    int id;
    CloserSlot(Broker& owner, std::function<void()> close) : impl(owner), id(owner.next_closer++) {
      impl.closers.emplace(id, std::move(close));
    }
    void replace(std::function<void()> close) { impl.closers[id] = std::move(close); }
    ~CloserSlot() { impl.closers.erase(id); }
    CloserSlot(const CloserSlot&) = delete;
    CloserSlot& operator=(const CloserSlot&) = delete;
  };

  asio::awaitable<void> serve_tls(tcp::socket socket) {
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls_context);
    CloserSlot slot(*this, [&stream] {
      beast::error_code ignored;
      beast::get_lowest_layer(stream).socket().close(ignored);
    });
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(30));
    beast::error_code ec;
    co_await stream.async_handshake(ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    beast::get_lowest_layer(stream).expires_never();
    co_await serve_stream(std::move(stream), slot);
  }

  asio::awaitable<void> serve(beast::tcp_stream stream) {
    CloserSlot slot(*this, [&stream] {
      beast::error_code ignored;
      stream.socket().close(ignored);
    });
    co_await serve_stream(std::move(stream), slot);
  }

  template <class Stream>
  asio::awaitable<void> serve_stream(Stream stream, CloserSlot& slot) {
    slot.replace([&stream] {
      beast::error_code ignored;
      beast::get_lowest_layer(stream).socket().close(ignored);
    });
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(64 * 1024 * 1024);
      beast::error_code ec;
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      http::request<http::string_body> request = parser.release();
      if (websocket::is_upgrade(request)) {
        co_await serve_websocket(std::move(stream), std::move(request), slot);
        co_return;
      }
      http::response<http::string_body> response = answer_http(request);
      response.keep_alive(request.keep_alive());
      response.prepare_payload();
      co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, ec));
      if (ec || !request.keep_alive()) break;
    }
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
  }

  // --- HTTP ---

  static http::response<http::string_body> json_answer(unsigned status, const Json& body) {
    http::response<http::string_body> response{static_cast<http::status>(status), 11};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.body() = body.dump();
    return response;
  }

  http::response<http::string_body> register_tunnel(const std::string& text) {
    Json body = Json::parse(text, nullptr, false);
    const std::string tunnel = text_of(body, "tunnelId");
    if (tunnel.empty()) {
      return json_answer(400, Json{{"ok", false}, {"error", "The registration needs a tunnelId."}});
    }
    std::lock_guard lock(mutex);
    auto kept = std::find_if(registrations.begin(), registrations.end(),
                             [&](const auto& entry) { return entry.first == tunnel; });
    if (kept != registrations.end()) {
      kept->second = std::move(body);
    } else {
      registrations.emplace_back(tunnel, std::move(body));
    }
    return json_answer(200, Json{{"ok", true}});
  }

  http::response<http::string_body> answer_http(const http::request<http::string_body>& request) {
    const std::string target(request.target());
    const auto question = target.find('?');
    const std::string path = target.substr(0, question);
    const std::string query = question == std::string::npos ? std::string{} : target.substr(question + 1);
    const bool get = request.method() == http::verb::get;

    if (get && path == "/v1/tunnel/status") {
      const std::string tunnel = query_value(query, "tunnelId");
      std::lock_guard lock(mutex);
      return json_answer(200, Json{{"connected", desktops.count(tunnel) > 0}});
    }
    // The desktop window's page registers from its own origin, so the registry answers the
    // browser's cross-origin checks as a real registry does.
    if (request.method() == http::verb::options && path == "/api/remote/register-tunnel") {
      http::response<http::string_body> allowed{http::status::no_content, 11};
      allowed.set(http::field::access_control_allow_origin, "*");
      allowed.set(http::field::access_control_allow_methods, "POST, OPTIONS");
      allowed.set(http::field::access_control_allow_headers, "content-type");
      allowed.set(http::field::access_control_max_age, "600");
      return allowed;
    }
    if (request.method() == http::verb::post && path == "/api/remote/register-tunnel") {
      auto registered = register_tunnel(request.body());
      registered.set(http::field::access_control_allow_origin, "*");
      return registered;
    }
    if (get && path == "/api/remote/tunnels") {
      Json tunnels = Json::array();
      std::lock_guard lock(mutex);
      for (const auto& [tunnel, body] : registrations) {
        Json listed = body;  // the device secret stays with the broker
        if (listed.is_object()) listed.erase("deviceSecret");
        tunnels.push_back(std::move(listed));
      }
      return json_answer(200, Json{{"tunnels", std::move(tunnels)}});
    }
    if (get && !options.static_folder.empty()) return static_file(path);
    return json_answer(404, Json{{"ok", false}, {"error", "not found"}});
  }

  // The browser edition's policy the build wrote beside the page; empty when the folder has none.
  std::string page_policy() const {
    const auto text = read_whole_file(options.static_folder / "page-policy.json");
    if (!text) return {};
    const Json policy = Json::parse(*text, nullptr, false);
    return policy.is_object() && policy.contains("webEditionPolicy") && policy["webEditionPolicy"].is_string()
               ? policy["webEditionPolicy"].get<std::string>()
               : std::string();
  }

  http::response<http::string_body> static_file(const std::string& raw_path) {
    const std::string path = percent_decoded(raw_path);
    http::response<http::string_body> missing{http::status::not_found, 11};
    missing.set(http::field::content_type, "text/plain");
    missing.body() = "not found";
    std::filesystem::path relative;
    for (const auto& part : std::filesystem::path(path).relative_path()) {
      if (part == "..") return missing;
      if (part.empty() || part == ".") continue;
      relative /= part;
    }
    std::filesystem::path file = options.static_folder / relative;
    std::error_code ec;
    // The page names its files relative to itself, so under a route like /remote/ they are asked
    // for as /remote/assets/...: look for them below the route's first folder too.
    if (!std::filesystem::is_regular_file(file, ec) && relative.has_extension()) {
      std::filesystem::path below;
      bool first = true;
      for (const auto& part : relative) {
        if (!first) below /= part;
        first = false;
      }
      if (!below.empty() && std::filesystem::is_regular_file(options.static_folder / below, ec)) {
        file = options.static_folder / below;
      }
    }
    if (!std::filesystem::is_regular_file(file, ec)) {
      // Client-side routes of the page (/remote/, /rc, /remote/devices) fall back to the page itself.
      if (relative.has_extension()) return missing;
      file = options.static_folder / "index.html";
    }
    const auto body = read_whole_file(file);
    if (!body) return missing;
    http::response<http::string_body> response{http::status::ok, 11};
    response.set(http::field::content_type, content_type_for(file));
    response.set(http::field::cache_control, "no-store");
    if (const auto policy = page_policy(); !policy.empty()) {
      response.set("Content-Security-Policy", policy);
      response.set(http::field::x_frame_options, "DENY");
      response.set("X-Content-Type-Options", "nosniff");
    }
    response.body() = *body;
    return response;
  }

  // --- WebSocket ---

  template <class Stream>
  asio::awaitable<void> serve_websocket(Stream stream, http::request<http::string_body> request, CloserSlot& slot) {
    const std::string target(request.target());
    const std::string path = target.substr(0, target.find('?'));
    Role role;
    if (path == "/v1/tunnel/cli" && options.desktop_upgrade_status != 0) {
      // A broker that cannot take desktops now (503 while it restarts, say).
      http::response<http::string_body> refusal =
          json_answer(options.desktop_upgrade_status, Json{{"ok", false}, {"error", "unavailable"}});
      refusal.keep_alive(false);
      refusal.prepare_payload();
      // Counted before the answer goes out: a desktop that has read it may be asked about it at once.
      {
        std::lock_guard lock(mutex);
        ++refused_upgrades;
      }
      beast::error_code ignored;
      co_await http::async_write(stream, refusal, asio::redirect_error(asio::use_awaitable, ignored));
      co_return;
    }
    if (path == "/v1/tunnel/cli") {
      role = Role::kDesktop;
    } else if (path == "/v1/tunnel/browser") {
      role = Role::kBrowser;
    } else {
      http::response<http::string_body> refusal = json_answer(404, Json{{"ok", false}, {"error", "not found"}});
      refusal.keep_alive(false);
      refusal.prepare_payload();
      beast::error_code ignored;
      co_await http::async_write(stream, refusal, asio::redirect_error(asio::use_awaitable, ignored));
      co_return;
    }
    beast::get_lowest_layer(stream).expires_never();
    auto peer = std::make_shared<WsPeer<Stream>>(websocket::stream<Gated<Stream>>(std::move(stream)));
    peer->role = role;
    slot.replace([peer] { peer->drop(); });
    peer->ws().set_option(websocket::stream_base::timeout{
        std::chrono::seconds(30), websocket::stream_base::none(), false});
    peer->ws().read_message_max(256 * 1024 * 1024);
    beast::error_code ec;
    co_await peer->ws().async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    if (role == Role::kDesktop) {
      std::lock_guard lock(mutex);
      ++desktop_count;
    }
    changed.notify_all();

    beast::flat_buffer buffer;
    bool closed_by_frame = false;
    for (;;) {
      if (!peer->stalled) co_await peer->ws().async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
      if (peer->stalled) {
        // Nothing it sends is read: a close frame stays unanswered, the connection open.
        co_await peer->hold();
        break;
      }
      if (ec) {
        // A close frame that came in counts even when its echo could not be written: the other
        // side may tear the connection down right after its close frame.
        closed_by_frame = ec == websocket::error::closed || peer->ws().reason().code != websocket::close_code::none;
        break;
      }
      std::string text = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      if (role == Role::kDesktop) {
        on_desktop_text(peer, text);
      } else {
        on_browser_text(peer, text);
      }
    }
    if (role == Role::kDesktop) {
      if (closed_by_frame) {
        std::lock_guard lock(mutex);
        close_codes.push_back(static_cast<int>(peer->ws().reason().code));
      }
      on_desktop_gone(peer, closed_by_frame);
    } else {
      on_browser_gone(peer);
    }
  }

  std::vector<std::shared_ptr<Peer>> browsers_of(const std::string& tunnel) {
    std::vector<std::shared_ptr<Peer>> found;
    std::lock_guard lock(mutex);
    for (const auto& weak : browsers) {
      if (auto browser = weak.lock(); browser && browser->tunnel_id == tunnel) found.push_back(browser);
    }
    return found;
  }

  void tell_tunnel_status(const std::string& tunnel, bool connected) {
    const std::string text = wire_text(
        Json{{"type", "event"}, {"event", "tunnel_status"}, {"payload", {{"connected", connected}}}});
    for (const auto& browser : browsers_of(tunnel)) browser->send(text);
  }

  void on_desktop_text(const std::shared_ptr<Peer>& peer, const std::string& text) {
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) message = Json{{"type", ""}, {"unreadable", text}};
    const std::string type = text_of(message, "type");
    {
      std::lock_guard lock(mutex);
      received.push_back(ReceivedMessage{message, Clock::now()});
      if (type == "hello" && !peer->said_hello) {
        peer->said_hello = true;
        peer->tunnel_id = text_of(message, "tunnelId");
        desktops[peer->tunnel_id] = peer;
        current_desktop = peer;
      }
      if (type == "response") responses[text_of(message, "messageId")].push_back(message.value("payload", Json()));
    }
    changed.notify_all();

    if (type == "hello") {
      for (int i = 0; i < options.hello_acks; ++i) {
        peer->send(wire_text(
            Json{{"type", "hello_ack"}, {"payload", {{"heartbeatIntervalMs", options.heartbeat_interval_ms}}}}));
      }
      tell_tunnel_status(peer->tunnel_id, true);
    } else if (type == "ping") {
      if (options.pong_desktop_pings) peer->send(wire_text(Json{{"type", "pong"}, {"tunnelId", peer->tunnel_id}}));
    } else if (type == "presence" || type == "event") {
      const std::vector<std::shared_ptr<Peer>> pages = browsers_of(peer->tunnel_id);
      if (pages.empty()) return;
      const std::string forwarded = wire_text(Json{{"type", "event"},
                                                   {"event", message.value("event", Json(type))},
                                                   {"payload", message.value("payload", Json())}});
      for (const auto& page : pages) page->send(forwarded);
    } else if (type == "response") {
      const std::string client = text_of(message, "clientId");
      std::vector<std::shared_ptr<Peer>> pages = browsers_of(peer->tunnel_id);
      std::erase_if(pages, [&](const std::shared_ptr<Peer>& page) { return client.empty() || page->client_id != client; });
      if (pages.empty()) return;
      const std::string forwarded = wire_text(Json{{"type", "response"},
                                                   {"messageId", message.value("messageId", Json())},
                                                   {"payload", message.value("payload", Json())}});
      for (const auto& page : pages) page->send(forwarded);
    }
  }

  void on_desktop_gone(const std::shared_ptr<Peer>& peer, bool closed_by_frame) {
    bool was_tunnel_desktop = false;
    {
      std::lock_guard lock(mutex);
      if (closed_by_frame) ++close_frame_count;
      auto found = desktops.find(peer->tunnel_id);
      if (peer->said_hello && found != desktops.end() && found->second == peer) {
        desktops.erase(found);
        was_tunnel_desktop = true;
      }
      if (current_desktop == peer) current_desktop.reset();
    }
    changed.notify_all();
    if (was_tunnel_desktop) tell_tunnel_status(peer->tunnel_id, false);
  }

  void on_browser_text(const std::shared_ptr<Peer>& peer, const std::string& text) {
    const Json message = Json::parse(text, nullptr, false);
    const std::string type = text_of(message, "type");
    if (type == "hello") {
      bool online = false;
      {
        std::lock_guard lock(mutex);
        if (!peer->said_hello) browsers.push_back(peer);
        peer->said_hello = true;
        peer->tunnel_id = text_of(message, "tunnelId");
        peer->client_id = text_of(message, "clientId");
        online = desktops.count(peer->tunnel_id) > 0;
      }
      peer->send(wire_text(Json{{"type", "hello_ack"},
                                {"payload",
                                 {{"connected", online},
                                  {"cliOnline", online},
                                  {"heartbeatIntervalMs", options.heartbeat_interval_ms}}}}));
    } else if (type == "ping") {
      peer->send(wire_text(Json{{"type", "pong"}, {"tunnelId", peer->tunnel_id}}));
    } else if (type == "command") {
      std::string tunnel = text_of(message, "tunnelId");
      if (tunnel.empty()) tunnel = peer->tunnel_id;
      std::string client = text_of(message, "clientId");
      if (client.empty()) client = peer->client_id;
      const Json message_id = message.value("messageId", Json(""));
      std::shared_ptr<Peer> desktop;
      {
        std::lock_guard lock(mutex);
        if (auto found = desktops.find(tunnel); found != desktops.end()) desktop = found->second;
      }
      if (!desktop) {
        peer->send(wire_text(Json{{"type", "response"},
                                  {"messageId", message_id},
                                  {"payload", {{"type", "error"}, {"text", "Tunnel disconnected"}, {"extra", nullptr}}}}));
        return;
      }
      desktop->send(wire_text(Json{{"type", "command"},
                                   {"message_id", message_id},
                                   {"client_id", client},
                                   {"payload", message.value("payload", Json())}}));
    }
  }

  void on_browser_gone(const std::shared_ptr<Peer>& peer) {
    std::lock_guard lock(mutex);
    std::erase_if(browsers, [&](const std::weak_ptr<Peer>& weak) {
      auto browser = weak.lock();
      return !browser || browser == peer;
    });
  }

  // --- the test's thread ---

  // Runs `job` on the broker's thread and waits until it ran.
  void run_on_broker(std::function<void()> job) {
    std::promise<void> ran;
    auto done = ran.get_future();
    asio::post(io, [&job, &ran] {
      job();
      ran.set_value();
    });
    done.wait();
  }

  // Blocks the broker's thread until thaw(): connections stay up and nothing on them is read or
  // answered, as with a broker process that hangs.
  void freeze() {
    {
      std::lock_guard lock(freeze_mutex);
      if (frozen) return;
      frozen = true;
    }
    asio::post(io, [this] {
      std::unique_lock lock(freeze_mutex);
      thawed.wait(lock, [this] { return !frozen; });
    });
  }

  void thaw() {
    {
      std::lock_guard lock(freeze_mutex);
      frozen = false;
    }
    thawed.notify_all();
  }

  void shut_down() {
    thaw();
    run_on_broker([this] {
      stopping = true;
      beast::error_code ignored;
      acceptor.close(ignored);
      auto closing = closers;
      for (auto& [id, close] : closing) close();
      std::lock_guard lock(mutex);
      current_desktop.reset();
      desktops.clear();
      browsers.clear();
    });
    work.reset();
    if (thread.joinable()) thread.join();
  }
};

}  // namespace broker_side

struct TestBroker::Impl : broker_side::Broker {};

TestBroker::TestBroker(TestBrokerOptions options) : impl_(std::make_shared<Impl>()) {
  using namespace broker_side;
  impl_->options = std::move(options);
  if (impl_->options.tls) {
    if (impl_->options.tls_folder.empty()) throw std::invalid_argument("a TLS test broker needs a tls_folder");
    const TestCertificates certificates = make_test_certificates(impl_->options.tls_folder);
    impl_->ca_path = certificates.ca_file;
    impl_->tls_context.emplace(ssl::context::tls_server);
    impl_->tls_context->use_certificate_chain_file(certificates.cert_file.string());
    impl_->tls_context->use_private_key_file(certificates.key_file.string(), ssl::context::pem);
  }
  impl_->port = impl_->options.port;
  impl_->open_listener();
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

TestBroker::~TestBroker() { impl_->shut_down(); }

unsigned short TestBroker::port() const { return impl_->port; }

std::string TestBroker::cli_url() const {
  return std::string(impl_->tls_context ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + "/v1/tunnel/cli";
}

std::string TestBroker::browser_url() const {
  return std::string(impl_->tls_context ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) +
         "/v1/tunnel/browser";
}

std::string TestBroker::http_base() const {
  return std::string(impl_->tls_context ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

std::filesystem::path TestBroker::ca_file() const { return impl_->ca_path; }

bool TestBroker::wait_for_desktop(std::chrono::milliseconds wait) {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, wait, [&] { return impl_->current_desktop != nullptr; });
}

int TestBroker::desktop_connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->desktop_count;
}

int TestBroker::desktop_close_frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->close_frame_count;
}

std::optional<Json> TestBroker::next_desktop_message(std::string_view type, std::chrono::milliseconds wait) {
  using namespace broker_side;
  std::unique_lock lock(impl_->mutex);
  auto cursor = impl_->cursors.find(type);
  if (cursor == impl_->cursors.end()) cursor = impl_->cursors.emplace(std::string(type), 0).first;
  std::optional<Json> found;
  auto arrived = [&] {
    auto& received = impl_->received;
    for (; cursor->second < received.size(); ++cursor->second) {
      if (text_of(received[cursor->second].message, "type") == type) {
        found = received[cursor->second++].message;
        return true;
      }
    }
    return false;
  };
  impl_->changed.wait_for(lock, wait, arrived);
  return found;
}

std::vector<Json> TestBroker::desktop_messages(std::string_view type) const {
  std::vector<Json> messages;
  for (auto& received : desktop_received(type)) messages.push_back(std::move(received.message));
  return messages;
}

std::vector<ReceivedMessage> TestBroker::desktop_received(std::string_view type) const {
  using namespace broker_side;
  std::lock_guard lock(impl_->mutex);
  std::vector<ReceivedMessage> found;
  for (const auto& received : impl_->received) {
    if (type.empty() || text_of(received.message, "type") == type) found.push_back(received);
  }
  return found;
}

void TestBroker::send_to_desktop(Json message) {
  send_text_to_desktop(broker_side::wire_text(std::move(message)));
}

void TestBroker::send_text_to_desktop(std::string text) {
  using namespace broker_side;
  std::shared_ptr<Peer> desktop;
  {
    std::lock_guard lock(impl_->mutex);
    desktop = impl_->current_desktop;
  }
  if (!desktop) return;
  asio::post(impl_->io, [desktop, text = std::move(text)]() mutable { desktop->send(std::move(text)); });
}

void TestBroker::send_one_frame_to_desktop(Json message) {
  using namespace broker_side;
  std::shared_ptr<Peer> desktop;
  {
    std::lock_guard lock(impl_->mutex);
    desktop = impl_->current_desktop;
  }
  if (!desktop) return;
  asio::post(impl_->io, [desktop, text = wire_text(std::move(message))]() mutable {
    desktop->send_one_frame(std::move(text));
  });
}

void TestBroker::send_raw_to_desktop(std::string bytes, RawPieces pieces) {
  using namespace broker_side;
  std::shared_ptr<Peer> desktop;
  {
    std::lock_guard lock(impl_->mutex);
    desktop = impl_->current_desktop;
  }
  if (!desktop) return;
  asio::post(impl_->io, [desktop, bytes = std::move(bytes), pieces = std::move(pieces)]() mutable {
    desktop->send_raw(std::move(bytes), std::move(pieces));
  });
}

std::optional<int> TestBroker::next_desktop_close_code(std::chrono::milliseconds wait) {
  std::unique_lock lock(impl_->mutex);
  if (!impl_->changed.wait_for(lock, wait, [&] { return impl_->close_codes_read < impl_->close_codes.size(); })) {
    return std::nullopt;
  }
  return impl_->close_codes[impl_->close_codes_read++];
}

void TestBroker::close_desktop(int code, std::string reason) {
  using namespace broker_side;
  std::shared_ptr<Peer> desktop;
  {
    std::lock_guard lock(impl_->mutex);
    desktop = std::exchange(impl_->current_desktop, nullptr);
  }
  if (!desktop) return;
  impl_->run_on_broker([&] { desktop->close_with_frame(code, reason); });
}

void TestBroker::stall_desktop() {
  using namespace broker_side;
  std::shared_ptr<Peer> desktop;
  {
    std::lock_guard lock(impl_->mutex);
    desktop = impl_->current_desktop;
  }
  if (!desktop) return;
  impl_->run_on_broker([&] { desktop->stall(); });
}

void TestBroker::freeze() { impl_->freeze(); }

void TestBroker::thaw() { impl_->thaw(); }

int TestBroker::refused_upgrades() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->refused_upgrades;
}

void TestBroker::drop_desktop(bool close_frame) {
  using namespace broker_side;
  std::shared_ptr<Peer> desktop;
  {
    std::lock_guard lock(impl_->mutex);
    desktop = std::exchange(impl_->current_desktop, nullptr);
  }
  if (!desktop) return;
  impl_->run_on_broker([&] {
    if (close_frame) {
      desktop->close_with_frame();
    } else {
      desktop->drop();
    }
  });
}

void TestBroker::refuse_connections(bool refuse) {
  using namespace broker_side;
  impl_->run_on_broker([&] {
    if (refuse) {
      beast::error_code ignored;
      impl_->acceptor.close(ignored);
    } else if (!impl_->acceptor.is_open()) {
      impl_->open_listener();
    }
  });
}

std::string TestBroker::send_command(Json payload, std::optional<std::string> client_id, bool with_message_id) {
  std::string message_id;
  Json envelope{{"type", "command"}, {"payload", std::move(payload)}};
  {
    std::lock_guard lock(impl_->mutex);
    if (with_message_id) message_id = "phone-message-" + std::to_string(++impl_->next_message);
  }
  if (with_message_id) envelope["message_id"] = message_id;
  if (client_id && !client_id->empty()) envelope["client_id"] = *client_id;
  send_to_desktop(std::move(envelope));
  return message_id;
}

std::optional<Json> TestBroker::wait_result(const std::string& message_id, std::chrono::milliseconds wait) {
  using namespace broker_side;
  std::unique_lock lock(impl_->mutex);
  std::optional<Json> result;
  auto arrived = [&] {
    const auto found = impl_->responses.find(message_id);
    if (found == impl_->responses.end()) return false;
    for (const auto& payload : found->second) {
      if (text_of(payload, "type") != "output") {
        result = payload;
        return true;
      }
    }
    return false;
  };
  impl_->changed.wait_for(lock, wait, arrived);
  return result;
}

std::vector<std::string> TestBroker::outputs(const std::string& message_id) const {
  using namespace broker_side;
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> texts;
  const auto found = impl_->responses.find(message_id);
  if (found == impl_->responses.end()) return texts;
  for (const auto& payload : found->second) {
    if (text_of(payload, "type") == "output") texts.push_back(text_of(payload, "text"));
  }
  return texts;
}

Json TestBroker::command(Json payload, std::chrono::milliseconds wait) {
  const std::string message_id = send_command(std::move(payload));
  return wait_result(message_id, wait).value_or(Json());
}

}  // namespace quorvex::testing
