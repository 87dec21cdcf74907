// Fuzz target of the server-sent event reader that the MCP HTTP transports share: for any stream cut
// into any pieces, the events and the verdict on the size limit are those of the whole stream read
// at once, and without a limit in the way the events are those of a plain reading of the format
// (lines ending in "\n", "\r\n" or "\r"; a blank line ends an event; the `data` lines of one event
// joined by "\n").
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

bool same(const std::vector<SseEvent>& a, const std::vector<SseEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].event != b[i].event || a[i].data != b[i].data || a[i].id != b[i].id) return false;
  }
  return true;
}

// The events of the whole stream, read line by line as the format describes.
std::vector<SseEvent> plain_reading(std::string_view stream) {
  if (stream.starts_with("\xEF\xBB\xBF")) stream.remove_prefix(3);
  std::vector<SseEvent> events;
  SseEvent pending;
  bool has_data = false;
  auto take = [&](std::string_view line) {
    if (line.empty()) {
      if (has_data) events.push_back(pending);
      pending = SseEvent{};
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
      pending.event.assign(value);
    } else if (field == "id" && value.find('\0') == std::string_view::npos) {
      pending.id.assign(value);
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
    std::vector<SseEvent> events;
    SseParser parser(max_event_bytes);
    fits = parser.feed(stream, [&](SseEvent event) { events.push_back(std::move(event)); });
    return events;
  };
  auto read_in_pieces = [&](std::size_t max_event_bytes, bool& fits) {
    std::vector<SseEvent> events;
    SseParser parser(max_event_bytes);
    fits = true;
    std::size_t at = 0;
    for (std::size_t piece = 0; at < stream.size(); ++piece) {
      const std::size_t length = std::min(sizes[piece % sizes.size()], stream.size() - at);
      fits = parser.feed(stream.substr(at, length), [&](SseEvent event) { events.push_back(std::move(event)); });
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
    if (whole_fits != pieces_fit || !same(whole, pieces)) std::abort();
    if (max_event_bytes > stream.size() && (!whole_fits || !same(whole, plain_reading(stream)))) std::abort();
  }
  return 0;
}
