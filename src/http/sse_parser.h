#pragma once
// Server-sent events read from a byte stream (the text/event-stream format): lines ending in "\n",
// "\r\n" or "\r", `field: value` lines gathered into events, an empty line ending each event.
//
//   SseParser parser(kMaxEventBytes);
//   bool fits = parser.feed(chunk, [](SseEvent event) { ... });   // false: an event grew too large
//
// Comments (lines starting with ":") and `retry` lines are skipped; an event without data lines
// is not delivered. Network-free and synchronous: the sink runs inside feed().

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quorvex::http {

struct SseEvent {
  std::string event;  // the `event` field; empty for the default type ("message")
  std::string data;   // the `data` lines joined by "\n"
  std::string id;     // the `id` field, empty when the event had none
};

class SseParser {
 public:
  // `max_event_bytes` bounds one event's lines (and one unfinished line) together.
  explicit SseParser(std::size_t max_event_bytes) : max_event_bytes_(max_event_bytes) {}

  // Reads the bytes, calling `on_event` for every event they complete. False once an event or a
  // line crosses the limit; the parser then takes nothing more.
  bool feed(std::string_view bytes, const std::function<void(SseEvent event)>& on_event);

 private:
  void take_line(std::string_view line, const std::function<void(SseEvent event)>& on_event);

  std::size_t max_event_bytes_;
  std::string line_;       // the unfinished line
  SseEvent pending_;       // the event its lines so far make
  bool has_data_ = false;  // `pending_` has a data line
  std::size_t event_bytes_ = 0;
  bool after_cr_ = false;     // the last byte was a "\r": a "\n" right after it ends no line
  bool started_ = false;      // past a leading byte order mark (or what would have been one)
  std::size_t bom_seen_ = 0;  // bytes of the mark seen so far
  bool failed_ = false;
};

}  // namespace quorvex::http
