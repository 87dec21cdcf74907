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

}  // namespace quorvex::http
