#include "peer/peer_server.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "peer/peer_connection.h"
#include "peer/core/peer_session_file.h"
#include "shell/app.h"
#include "support/diag.h"
#include "support/uuid.h"

namespace quorvex::peer {
namespace {

constexpr const char* kPeerLoopbackAddress = "127.0.0.1";
// The thread the listener lives on, the first of those the connections live on.
constexpr const char* kPeerThreadName = "vantor-peer";

// The name of the server's thread `index` (from 0): "vantor-peer", "vantor-peer-2", ...
std::string peer_thread_name(std::size_t index) {
  return index == 0 ? std::string(kPeerThreadName) : std::string(kPeerThreadName) + "-" + std::to_string(index + 1);
}

std::string peer_base_url_of(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

void report_failed_peer_start(const std::string& error) { diag::line(diag::kPeer, "failed to start: " + error); }

// On the first of the peer threads (`homes`).
runtime::Task<void> serve_peer_listener(runtime::Runtime& runtime, std::vector<runtime::Executor> homes,
                                        std::shared_ptr<const PeerServices> services,
                                        std::shared_ptr<PeerController> controller, runtime::CancellationToken stop,
                                        PeerServerOptions options) {
  if (stop.is_cancelled()) co_return;
  net::HttpServerLimits limits = options.limits;
  limits.diag_tag = std::string(diag::kPeer);
  auto bound = net::HttpServer::bind_first_free_on(runtime, std::move(homes), kPeerLoopbackAddress,
                                                   options.first_port, options.last_port, std::move(limits));
  if (!bound.ok()) {
    report_failed_peer_start(could_not_bind_text(options.first_port, options.last_port));
    diag::line(diag::kPeer, running_without_peer_text(bound.error()));
    co_return;
  }
  std::unique_ptr<net::HttpServer> server = std::move(bound).value();
  const std::uint16_t port = server->port();

  // A new token on every start: whoever held the previous one is refused from now on.
  auto serving = std::make_shared<PeerServing>(
      PeerServing{services, controller, new_uuid_v4(), peer_base_url_of(port), port, runtime.executor()});
  controller->set_session_token(serving->token);
  // The token is kept before the file is written, and the stop looked at after it: an exit's clean-up
  // that came too early to find the file (it was not there yet) is made good here. Awaited to its
  // end, so no file appears after the task is gone.
  auto publish = [folder = controller->config_folder(), port, token = serving->token, stop]() -> Status {
    Status written = write_peer_session_file(folder, port, token);
    if (written.ok() && stop.is_cancelled()) remove_peer_session_file_if_owned(folder, token);
    return written;
  };
  const Status written = co_await runtime.run_blocking_to_end(std::move(publish));
  if (!written.ok()) {
    report_failed_peer_start(written.error());
    co_return;  // the listener closes with the server
  }
  if (stop.is_cancelled()) co_return;
  diag::line(diag::kPeer, "listening on " + serving->base_url);

  std::shared_ptr<const PeerServing> shared = serving;
  auto handler = [shared](net::HttpRequest request, net::HttpResponder& respond) -> runtime::Task<void> {
    return handle_peer_request(shared, std::move(request), respond);
  };
  auto quick = [shared](const net::HttpHeadView& head) { return quick_peer_answer(*shared, head); };
  co_await server->serve(stop, std::move(handler), std::move(quick));
}

}  // namespace

std::string could_not_bind_text(std::uint16_t first_port, std::uint16_t last_port) {
  return "Could not bind Quorvex chat peer on 127.0.0.1:" + std::to_string(first_port) + "-" +
         std::to_string(last_port) + ".";
}

std::string running_without_peer_text(std::string_view last_bind_failure) {
  return std::string(last_bind_failure) +
         ". Quorvex runs on without its peer server: the command line and local agents cannot reach it until "
         "it is started again with a port of the range free.";
}

void start_peer_server(shell::App& app, std::shared_ptr<const PeerServices> services,
                       std::shared_ptr<PeerController> controller, runtime::CancellationToken stop,
                       PeerServerOptions options) {
  runtime::Runtime& runtime = app.runtime();
  // A connection lives on one thread, so a request is read and answered without waking another;
  // routes that do real work hand it to the workers (peer_connection.h).
  std::vector<runtime::Executor> homes;
  for (std::size_t i = 0; i < std::max<std::size_t>(1, options.threads); ++i) {
    std::optional<runtime::Executor> home = runtime.dedicated_thread(peer_thread_name(i));
    if (!home) return;  // the runtime is shut down
    homes.push_back(std::move(*home));
  }
  const runtime::Executor listener_home = homes.front();
  // The runtime's own group owns the task: its shutdown cancels it and waits for it.
  auto task = [&runtime, homes = std::move(homes), services = std::move(services),
               controller = std::move(controller), stop = std::move(stop),
               options = std::move(options)]() -> runtime::Task<void> {
    return serve_peer_listener(runtime, homes, services, controller, stop, options);
  };
  runtime.spawn_on(listener_home, std::move(task));
}

}  // namespace quorvex::peer
