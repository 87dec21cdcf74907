#include "peer/peer_event_stream.h"

#include <utility>
#include <vector>

namespace quorvex::peer {

std::string server_sent_event(const Json& event) {
  std::string text = "data: ";
  text += event.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += "\n\n";
  return text;
}

namespace {

// The most text one write of the stream gathers from events that are waiting.
constexpr std::size_t kMaxEventStreamPiece = 256 * 1024;

// The event of a read, or the notice of the events a lagging peer lost.
void append_stream_read(std::string& piece, const PeerEventRead& read) {
  if (read.kind == PeerEventRead::Kind::kLagged) {
    piece += server_sent_event(Json{{"type", "events_lagged"}, {"missed", read.missed}});
  } else {
    piece += server_sent_event(read.event);
  }
}

}  // namespace

runtime::Task<void> serve_event_stream(std::shared_ptr<PeerController> controller, std::string base_url,
                                       net::HttpResponder& respond, bool head_only) {
  // Subscribed before anything is written, so nothing published from now on is missed (a stop
  // that comes while the stream opens may then arrive both replayed and live).
  auto events = controller->subscribe();
  std::vector<net::HttpHeader> headers{{"Cache-Control", "no-cache"}};
  std::string content_type = "text/event-stream";
  const Status started = co_await respond.start_stream(200, std::move(content_type), std::move(headers));
  if (!started.ok() || head_only) co_return;

  std::vector<Json> opening;
  opening.push_back(Json{{"type", "peer_ready"}, {"baseUrl", base_url}});
  for (Json& replayed : controller->cancelled_job_events()) opening.push_back(std::move(replayed));
  for (const Json& event : opening) {
    std::string piece = server_sent_event(event);
    const Status written = co_await respond.write(std::move(piece));
    if (!written.ok()) co_return;
  }

  const runtime::CancellationToken gone = respond.gone();
  while (true) {
    PeerEventRead read = co_await events->next(gone);
    if (read.kind == PeerEventRead::Kind::kCancelled) co_return;
    // What else has come meanwhile goes out in the same write.
    std::string piece;
    append_stream_read(piece, read);
    for (std::size_t more = 1; more < kPeerEventCapacity && piece.size() < kMaxEventStreamPiece; ++more) {
      auto next = events->try_next();
      if (!next) break;
      append_stream_read(piece, *next);
    }
    const Status written = co_await respond.write(std::move(piece));
    if (!written.ok()) co_return;
  }
}

}  // namespace quorvex::peer
