#pragma once
// Server-sent events read from a byte stream, as the text/event-stream format has them (WHATWG
// HTML, "Server-sent events"): lines ending in "\n", "\r\n" or "\r" wherever the bytes are cut, a
// byte order mark before the first line skipped, `field: value` lines (one space after the colon
// dropped) gathered into events, an empty line ending each event.
//
//   `data`   its lines in one event are joined by "\n"; an event without data lines is not handed out
//   `event`  the event's type (empty: "message")
//   `id`     the last event id, kept from event to event and settled when an event ends (what a
//            reconnection sends as Last-Event-ID); a value holding a NUL is ignored
//   `retry`  the reconnection time in milliseconds, when the value is all digits
//   comments (lines starting with ":") and other fields are skipped.
//
//   SseParser events(kMaxEventBytes);
//   events.take(chunk);                  // the bytes must stay valid until next() asks for more
//   for (SseNext next = events.next(); next.status == SseStatus::event; next = events.next()) {
//     use(next.event.data);              // valid until the next call on the parser
//   }                                    // then: more (take the next bytes) or too_large (stop)
//
// An event whose data is one line of the bytes taken is handed out without a copy. Network-free
// and synchronous.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::http {

struct SseEvent {
  std::string_view type;  // the `event` field; empty for the default type ("message")
  std::string_view data;  // the `data` lines joined by "\n"
  std::string_view id;    // the last event id as of this event; empty when none was set
};

enum class SseStatus {
  event,      // an event is ready
  more,       // every byte taken is read: the parser waits for the next ones
  too_large,  // an event with one of its lines crossed the limit: the parser takes nothing more
};

struct SseNext {
  SseStatus status = SseStatus::more;
  SseEvent event;  // when status is `event`
};

class SseParser {
 public:
  // `max_event_bytes` bounds what one event holds (its data and type) with each of its lines (one
  // that never ends, too), whatever they are.
  explicit SseParser(std::size_t max_event_bytes) : max_event_bytes_(max_event_bytes) {}

  // The next bytes of the stream. Bytes of the previous ones that next() had not reached are dropped
  // (a caller that stopped reading them ends the stream).
  void take(std::string_view bytes);

  // The next event the bytes taken complete, or why there is none.
  SseNext next();

  // The last event id the stream set, as a reconnection names it; empty when none.
  const std::string& last_event_id() const { return last_event_id_; }
  // The reconnection time the stream asked for, in milliseconds; none when it named none.
  std::optional<std::uint64_t> retry_ms() const { return retry_ms_; }

 private:
  // Reads one line: `from_input` when it lies whole within the bytes taken (the data may then be
  // kept as a view of them). True when it ended an event with data.
  bool take_line(std::string_view line, bool from_input);
  bool within_limit(std::size_t line) const;
  std::string_view data() const { return data_borrowed_ ? data_view_ : std::string_view(data_); }
  void clear_event();

  std::size_t max_event_bytes_;
  std::string_view input_;
  std::size_t at_ = 0;
  std::string line_;  // an unfinished line carried over from earlier bytes

  bool has_data_ = false;
  bool data_borrowed_ = false;   // the data is `data_view_`, one line of the bytes taken
  std::string_view data_view_;
  std::string data_;
  std::string type_;
  bool handed_out_ = false;      // an event was handed out: it is cleared at the next call

  std::string id_buffer_;        // the id the stream named last
  bool id_named_ = false;        // since the last event ended
  std::string last_event_id_;
  std::optional<std::uint64_t> retry_ms_;

  bool after_cr_ = false;     // the last byte was a "\r": a "\n" right after it ends no line
  bool started_ = false;      // past a leading byte order mark (or what would have been one)
  std::size_t bom_seen_ = 0;  // bytes of the mark seen so far
  bool failed_ = false;
};

// Reads the events `bytes` complete, each handed to `on_event`; false once an event crossed the limit.
template <class OnEvent>
bool read_sse_events(SseParser& parser, std::string_view bytes, OnEvent&& on_event) {
  parser.take(bytes);
  for (;;) {
    const SseNext next = parser.next();
    if (next.status == SseStatus::more) return true;
    if (next.status == SseStatus::too_large) return false;
    on_event(next.event);
  }
}

}  // namespace quorvex::http
