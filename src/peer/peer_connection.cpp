#include "peer/peer_connection.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>

#include "peer/peer_auth.h"
#include "peer/peer_event_stream.h"
#include "peer/core/peer_route.h"
#include "peer/routes/job_routes.h"
#include "peer/routes/ready_route.h"
#include "peer/routes/turn_routes.h"
#include "runtime/on_strand.h"
#include "support/diag.h"
#include "support/peer_proof.h"
#include "support/text.h"

namespace quorvex::peer {
namespace {

// Where a route runs: where the connection lives (quick, and nothing in it waits on a lock that
// disk or a turn may hold), or handed to the runtime's workers.
enum class PeerRouteHome { kConnection, kWorkers };

// What serves a path: a route, the event stream, or the ready text (ready_route.h).
enum class PeerRouteKind { kRoute, kEventStream, kReady };

struct PeerRouteEntry {
  std::string_view method;
  std::string_view path;
  PeerRouteKind kind = PeerRouteKind::kRoute;
  PeerRoute route = nullptr;  // a kRoute's
  PeerRouteHome home = PeerRouteHome::kWorkers;
};

constexpr std::string_view kReadyPath = "/v1/ready";

constexpr std::array<PeerRouteEntry, 13> kPeerRoutes{{
    {"GET", kReadyPath, PeerRouteKind::kReady, nullptr, PeerRouteHome::kConnection},
    {"GET", "/v1/events", PeerRouteKind::kEventStream, nullptr, PeerRouteHome::kConnection},
    {"POST", "/v1/oneshot", PeerRouteKind::kRoute, &oneshot_route},
    {"POST", "/v1/handle", PeerRouteKind::kRoute, &handle_route},
    {"POST", "/v1/message", PeerRouteKind::kRoute, &message_route},
    {"POST", "/v1/desk", PeerRouteKind::kRoute, &desk_route},
    {"POST", "/v1/ensure-thread", PeerRouteKind::kRoute, &ensure_thread_route},
    {"POST", "/v1/attach", PeerRouteKind::kRoute, &attach_route},
    {"POST", "/v1/prep", PeerRouteKind::kRoute, &prep_route},
    {"POST", "/v1/cancel", PeerRouteKind::kRoute, &cancel_route},
    {"POST", "/v1/release", PeerRouteKind::kRoute, &release_route},
    {"POST", "/v1/roduzazed-tool", PeerRouteKind::kRoute, &roduzazed_tool_route},
    {"POST", "/v1/install-framework", PeerRouteKind::kRoute, &install_framework_route},
}};

// The entry of the path, whatever the method; none for an unknown path.
const PeerRouteEntry* find_peer_route(std::string_view path) {
  for (const PeerRouteEntry& entry : kPeerRoutes) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

// Whether the request names this server: the loopback name or address it listens on, with its port
// or none. Anything else (a name a page's DNS points here, another port) is refused before the token
// is looked at.
bool names_this_server(std::optional<std::string_view> host, std::uint16_t port) {
  if (!host) return false;
  std::string_view name = *host;
  const auto colon = name.rfind(':');
  if (colon != std::string_view::npos) {
    std::array<char, 8> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), port).ptr;
    if (name.substr(colon + 1) != std::string_view(digits.data(), static_cast<std::size_t>(written - digits.data()))) {
      return false;
    }
    name = name.substr(0, colon);
  }
  return name == "127.0.0.1" || ascii_equal_ignoring_case(name, "localhost");
}

// HEAD is answered as GET without a body.
bool method_fits(const PeerRouteEntry& entry, std::string_view method) {
  return entry.method == method || (entry.method == "GET" && method == "HEAD");
}

bool peer_request_authorised(std::optional<std::string_view> header, const std::string& token) {
  if (!header) return false;
  const auto presented = bearer_token(*header);
  return presented && token_matches(*presented, token);
}

std::string peer_reply_text(const OrderedJson& body) {
  return body.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

net::HttpResponse peer_reply_response(const PeerReply& reply) {
  return net::HttpResponse::json(reply.status, peer_reply_text(reply.body));
}

// The body as a JSON object, or none: {} for an empty body.
std::optional<Json> peer_body_object(const std::string& body) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  auto parsed = parse_json_within_depth(body);
  if (!parsed.ok() || !parsed->value.is_object() || !parsed->too_deep.empty()) return std::nullopt;
  return std::move(parsed->value);
}

bool is_peer_call_cancellation(const boost::system::system_error& error) {
  return error.code() == boost::asio::error::operation_aborted;
}

// The route's reply; a route that fails by an exception answers 500 with the cause written as a
// diagnostic (a cancellation goes on up: the peer or the server is gone).
runtime::Task<PeerReply> run_peer_route(PeerRoute route, PeerRouteCall call) {
  std::string failure;
  try {
    co_return co_await route(std::move(call));
  } catch (const boost::system::system_error& error) {
    if (is_peer_call_cancellation(error)) throw;
    failure = error.what();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  diag::line(diag::kPeer, "connection error: " + failure);
  co_return peer_error(500, "Internal error.");
}

runtime::Task<void> send_peer_reply(net::HttpResponder& respond, PeerReply reply,
                               std::vector<net::HttpHeader> headers = {}) {
  net::HttpResponse response = peer_reply_response(reply);
  response.headers = std::move(headers);
  const Status sent = co_await respond.send(std::move(response));
  if (!sent.ok()) diag::line(diag::kPeer, "connection error: " + sent.error());
}

}  // namespace

std::optional<net::HttpQuickAnswer> quick_peer_answer(const PeerServing& serving, const net::HttpHeadView& head) {
  if (head.method != "GET" || head.target != kReadyPath) return std::nullopt;
  if (!names_this_server(head.header("Host"), serving.port)) return std::nullopt;
  if (!peer_request_authorised(head.header("Authorization"), serving.token)) return std::nullopt;
  return net::HttpQuickAnswer{200, ready_reply_text(*serving.services)};
}

runtime::Task<void> handle_peer_request(const std::shared_ptr<const PeerServing>& serving, net::HttpRequest request,
                                        net::HttpResponder& respond) {
  if (!names_this_server(request.header("Host"), serving->port)) {
    co_await send_peer_reply(respond, peer_error(400, kNotThisServerText));
    co_return;
  }
  // The proof that this is the server the session names, asked before the token is sent: it takes no
  // token and gives none away.
  if (request.path == kPeerProofPath) {
    const auto nonce = request.header(kPeerProofNonceHeader);
    if ((request.method != "GET" && request.method != "HEAD") || !nonce || !is_peer_proof_nonce(*nonce)) {
      PeerReply refusal = peer_error(400, kProofNeedsNonceText);
      co_await send_peer_reply(respond, std::move(refusal));
      co_return;
    }
    OrderedJson proof = OrderedJson::object();
    proof["proof"] = peer_token_proof(serving->token, *nonce);
    const std::string text = peer_reply_text(proof);
    const Status sent = co_await respond.send_json(200, text);
    if (!sent.ok()) diag::line(diag::kPeer, "connection error: " + sent.error());
    co_return;
  }
  if (!peer_request_authorised(request.header("Authorization"), serving->token)) {
    PeerReply refusal = peer_error(401, kUnauthorizedText);
    std::vector<net::HttpHeader> headers{{"WWW-Authenticate", "Bearer"}};
    co_await send_peer_reply(respond, std::move(refusal), std::move(headers));
    co_return;
  }
  const PeerRouteEntry* entry = find_peer_route(request.path);
  if (entry == nullptr) {
    PeerReply refusal = peer_error(404, kNotFoundText);
    co_await send_peer_reply(respond, std::move(refusal));
    co_return;
  }
  if (!method_fits(*entry, request.method)) {
    PeerReply refusal = peer_error(405, kMethodNotAllowedText);
    const std::string allowed = entry->method == "GET" ? "GET, HEAD" : std::string(entry->method);
    std::vector<net::HttpHeader> headers{{"Allow", allowed}};
    co_await send_peer_reply(respond, std::move(refusal), std::move(headers));
    co_return;
  }
  if (entry->kind == PeerRouteKind::kEventStream) {
    co_await serve_event_stream(serving->controller, serving->base_url, respond, request.method == "HEAD");
    co_return;
  }
  if (entry->kind == PeerRouteKind::kReady) {
    const Status sent = co_await respond.send_json(200, ready_reply_text(*serving->services));
    if (!sent.ok()) diag::line(diag::kPeer, "connection error: " + sent.error());
    co_return;
  }
  std::optional<Json> body = Json::object();
  if (entry->method == "POST") body = peer_body_object(request.body);
  if (!body) {
    PeerReply refusal = peer_error(400, kBodyNotObjectText);
    co_await send_peer_reply(respond, std::move(refusal));
    co_return;
  }
  const bool on_workers = entry->home == PeerRouteHome::kWorkers && serving->routes_on;
  runtime::CancellationToken stop = respond.gone();
  PeerRouteCall call{serving->services, serving->controller, std::move(*body), serving->base_url, std::move(stop)};
  PeerReply reply;
  if (on_workers) {
    auto strand = runtime::Executor(boost::asio::make_strand(*serving->routes_on));
    auto running = run_peer_route(entry->route, std::move(call));
    reply = co_await runtime::await_on_strand(std::move(strand), std::move(running));
  } else {
    reply = co_await run_peer_route(entry->route, std::move(call));
  }
  co_await send_peer_reply(respond, std::move(reply));
}

}  // namespace quorvex::peer
