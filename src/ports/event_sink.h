#pragma once
// Where the core's events go. The application hands every feature the sink
// that delivers to its windows; a test can hand one that keeps what it gets.

#include <string>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::ports {

// A payload its emitter wrote once, at the edge, from its typed record (support/json_dump_object.h): the
// compact text append_json_dump writes for the value it stands for, every text in it well-formed UTF-8.
struct WrittenPayload {
  std::string text;
};

class EventSink {
 public:
  virtual ~EventSink() = default;

  // To every window. A failed emit is reported, never thrown.
  virtual Status emit(const std::string& event, const Json& payload) = 0;
  // Addressed to one window (every window still receives it; the page filters).
  virtual Status emit_to(const std::string& label, const std::string& event, const Json& payload) = 0;
  // To every window, the payload as its emitter wrote it: the windows receive the same bytes as for the value
  // it stands for. A sink that keeps or reads values (this default) reads the text back and emits the value.
  virtual Status emit_written(const std::string& event, const WrittenPayload& payload);
};

}  // namespace quorvex::ports
