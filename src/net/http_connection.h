#pragma once
// One accepted connection of the HTTP server, served as a task of the server's group: requests are
// read within the limits, handed to the handler one at a time, and answered through a responder;
// the connection is closed when the task ends, however it ends.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "net/connection_seats.h"
#include "net/http_server.h"
#include "net/quick_lane.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"

namespace quorvex::net {

struct HttpConnectionContext {
  HttpServerLimits limits;
  HttpHandler handler;
  HttpQuickHandler quick;  // may be empty
  // Cancelled when the server stops; every request's gone() token is a child of it.
  runtime::CancellationToken stopping;
  // The quick lane of each of the server's threads (quick_lane.h), in their order; none on the
  // workers, or without a quick handler.
  std::vector<std::shared_ptr<QuickLane>> lanes;
};

// `seat` holds the connection's place on the server (connection_seats.h): the connection tells it
// when it waits for a request, and is closed when the place is given to another. `lane` is the quick
// lane of the connection's thread, where it waits for its next request once it was answered
// quickly; none: it reads every request itself.
runtime::Task<void> serve_http_connection(std::shared_ptr<const HttpConnectionContext> context,
                                          boost::asio::ip::tcp::socket accepted, std::string peer_address,
                                          ConnectionSeat& seat, std::shared_ptr<QuickLane> lane);

}  // namespace quorvex::net
