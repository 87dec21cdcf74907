#pragma once
// A body sink that can ask the transfer to wait: a receiver with a bounded
// queue answers `full` instead of blocking the thread that drives the
// transfer, and resumes the transfer once it has room again.

#include <functional>
#include <string_view>

namespace quorvex::http {

enum class BodyTake {
  taken,    // the piece is the receiver's
  full,     // not taken: pause the transfer; the same piece comes again after resume
  refused,  // not taken: end the transfer (HttpFailureKind::body)
};

using StreamBodySink = std::function<BodyTake(std::string_view chunk)>;

// A body sink that hears where libcurl's hand-overs end: `take` gets each piece as libcurl hands
// it over (one HTTP chunk, say), and `batch_end` runs once libcurl has handed over all it read at
// one go, before anything else of the exchange (its next read, its end) reaches the receiver. A
// receiver that keeps the pieces of one read and passes them on at `batch_end` wakes its reader
// once a read, however many pieces the read held, and adds no wait: the read's last piece is
// followed by `batch_end` at once. Both run on the thread that drives the transfer.
struct BatchedBodySink {
  std::function<BodyTake(std::string_view chunk)> take;
  std::function<void()> batch_end;
};

}  // namespace quorvex::http
