// Fuzz target of the server-sent event reader of the model streams and the MCP HTTP transports:
// for any stream cut into any pieces, the events and the verdict on the size limit are those of the
// whole stream read at once, and without a limit in the way the events are those of a plain reading
// of the format (lines ending in "\n", "\r\n" or "\r"; a blank line ends an event; the `data` lines
// of one event joined by "\n"; the last event id kept from event to event).
//
// Input: one byte n, then n bytes of chunk sizes (each 1 to 64, used in turn), one byte for the
// size limit, then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "http/sse_parser.h"
#include "chunk_sizes_input.h"

namespace {

using quorvex::http::SseEvent;
using quorvex::http::SseParser;

// An event as the target keeps it: its type, data and last event id.
struct Seen {
  std::string type;
  std::string data;
  std::string id;
  bool operator==(const Seen&) const = default;
};

Seen seen(const SseEvent& event) { return {std::string(event.type), std::string(event.data), std::string(event.id)}; }

// The events of the whole stream, read line by line as the format describes.
std::vector<Seen> plain_reading(std::string_view stream) {
  if (stream.starts_with("\xEF\xBB\xBF")) stream.remove_prefix(3);
  std::vector<Seen> events;
  Seen pending;
  std::string id_buffer;
  std::string last_id;
  bool has_data = false;
  auto take = [&](std::string_view line) {
    if (line.empty()) {
      last_id = id_buffer;
      if (has_data) {
        pending.id = last_id;
        events.push_back(pending);
      }
      pending = Seen{};
      has_data = false;
      return;
    }
    if (line.front() == ':') return;
    const std::size_t colon = line.find(':');
    const std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (field == "data") {
      if (has_data) pending.data += '\n';
      pending.data.append(value);
      has_data = true;
    } else if (field == "event") {
      pending.type.assign(value);
    } else if (field == "id" && value.find('\0') == std::string_view::npos) {
      id_buffer.assign(value);
    }
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] != '\n' && stream[i] != '\r') continue;
    take(stream.substr(start, i - start));
    if (stream[i] == '\r' && i + 1 < stream.size() && stream[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return events;  // an unfinished event at the end is not delivered
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // After the sizes, one byte of the event size limit, then the stream.
  const auto input = quorvex::fuzz::read_chunk_sizes_input(data, size);
  if (!input || input->text.empty()) return 0;
  const std::vector<std::size_t>& sizes = input->sizes;
  const std::size_t limit = std::size_t{static_cast<std::uint8_t>(input->text[0])} * 4 + 1;
  const std::string_view stream = input->text.substr(1);

  auto read_whole = [&](std::size_t max_event_bytes, bool& fits) {
    std::vector<Seen> events;
    SseParser parser(max_event_bytes);
    fits = quorvex::http::read_sse_events(parser, stream, [&](const SseEvent& event) { events.push_back(seen(event)); });
    return events;
  };
  // Each piece is a buffer of its own, spoilt once the parser asked for more: what the parser keeps
  // of it must be a copy.
  auto read_in_pieces = [&](std::size_t max_event_bytes, bool& fits) {
    std::vector<Seen> events;
    SseParser parser(max_event_bytes);
    fits = true;
    std::size_t at = 0;
    for (std::size_t piece = 0; at < stream.size(); ++piece) {
      const std::size_t length = std::min(sizes[piece % sizes.size()], stream.size() - at);
      std::string bytes(stream.substr(at, length));
      fits = quorvex::http::read_sse_events(parser, bytes, [&](const SseEvent& event) { events.push_back(seen(event)); });
      bytes.assign(bytes.size(), '\n');
      at += length;
      if (!fits) break;
    }
    return events;
  };

  for (std::size_t max_event_bytes : {limit, stream.size() + 1}) {
    bool whole_fits = false;
    bool pieces_fit = false;
    const auto whole = read_whole(max_event_bytes, whole_fits);
    const auto pieces = read_in_pieces(max_event_bytes, pieces_fit);
    if (whole_fits != pieces_fit || whole != pieces) std::abort();
    if (max_event_bytes > stream.size() && (!whole_fits || whole != plain_reading(stream))) std::abort();
  }
  return 0;
}
