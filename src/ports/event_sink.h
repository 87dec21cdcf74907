#pragma once
// Where the core's events go. The application hands every feature the sink
// that delivers to its windows; a test can hand one that keeps what it gets.

#include <string>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::ports {

class EventSink {
 public:
  virtual ~EventSink() = default;

  // To every window. A failed emit is reported, never thrown.
  virtual Status emit(const std::string& event, const Json& payload) = 0;
  // Addressed to one window (every window still receives it; the page filters).
  virtual Status emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;
};

}  // namespace quorvex::ports
