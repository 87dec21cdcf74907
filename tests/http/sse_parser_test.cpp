// Server-sent events read from a stream however its bytes are cut.
#include "http/sse_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::http {
namespace {

// An event as the test keeps it: its type, data and id.
struct Seen {
  std::string type;
  std::string data;
  std::string id;
};

// The events of `stream` fed in pieces of `piece` bytes, each piece a buffer of its own that is gone
// once the parser asked for more.
std::vector<Seen> parse_in_pieces(const std::string& stream, std::size_t piece, std::size_t limit = 1024) {
  SseParser parser(limit);
  std::vector<Seen> events;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    std::string bytes = stream.substr(at, piece);
    EXPECT_TRUE(read_sse_events(parser, bytes, [&](const SseEvent& event) {
      events.push_back({std::string(event.type), std::string(event.data), std::string(event.id)});
    }));
    bytes.assign(bytes.size(), '#');  // what the parser kept of the piece must be its own copy
  }
  return events;
}

TEST(SseParser, ReadsEventsWhereverTheBytesAreCut) {
  const struct {
    const char* name;
    std::string stream;
    std::vector<std::vector<std::string>> events;  // event, data, id
  } cases[] = {
      {"two data lines join", "data: a\ndata:  b\n\n", {{"", "a\n b", ""}}},
      {"three data lines join with line feeds", "data: Multi\r\ndata:line\rdata\n\n", {{"", "Multi\nline\n", ""}}},
      {"named with id", "event: endpoint\nid: 7\ndata: /message?s=1\n\n", {{"endpoint", "/message?s=1", "7"}}},
      {"the last event id carries on until renamed",
       "id: 1\ndata: a\n\ndata: b\n\nid\ndata: c\n\n",
       {{"", "a", "1"}, {"", "b", "1"}, {"", "c", ""}}},
      {"an id of an event without data still counts", "id: 9\n\ndata: x\n\n", {{"", "x", "9"}}},
      {"an id holding a NUL is ignored", std::string("id: 3\n\nid: a\0b\ndata: x\n\n", 24), {{"", "x", "3"}}},
      {"a type without data is forgotten at the blank line", "event: ping\n\ndata: x\n\n", {{"", "x", ""}}},
      {"an indented field is another field", " data: x\ndata: y\n\n", {{"", "y", ""}}},
      {"crlf and cr line ends",
       "data: one\r\n\r\ndata: two\r\rdata: three\n\n",
       {{"", "one", ""}, {"", "two", ""}, {"", "three", ""}}},
      {"comments, retry and unknown fields skipped", ": keep-alive\nretry: 10\nfoo: bar\ndata: x\n\n", {{"", "x", ""}}},
      {"no data, no event", "event: ping\n\ndata\n\n", {{"", "", ""}}},
      {"unfinished event is held", "data: done\n\ndata: half", {{"", "done", ""}}},
      {"byte order mark at the start",
       "\xEF\xBB\xBF"
       "data: x\n\n",
       {{"", "x", ""}}},
  };
  for (const auto& each : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, each.stream.size()}) {
      const auto events = parse_in_pieces(each.stream, piece);
      ASSERT_EQ(events.size(), each.events.size()) << each.name << " in pieces of " << piece;
      for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, each.events[i][0]) << each.name;
        EXPECT_EQ(events[i].data, each.events[i][1]) << each.name;
        EXPECT_EQ(events[i].id, each.events[i][2]) << each.name;
      }
    }
  }
}

TEST(SseParser, RefusesAnEventOverItsLimitAndThenEverything) {
  SseParser parser(16);
  std::vector<std::string> data;
  auto sink = [&](const SseEvent& event) { data.emplace_back(event.data); };
  EXPECT_TRUE(read_sse_events(parser, "data: short\n\n", sink));
  EXPECT_FALSE(read_sse_events(parser, "data: 0123456789ab", sink));  // a line that never ends grows past the limit
  EXPECT_FALSE(read_sse_events(parser, "\n\ndata: x\n\n", sink));
  EXPECT_EQ(data, std::vector<std::string>{"short"});

  SseParser lines(16);
  EXPECT_FALSE(read_sse_events(lines, "data: 01234\ndata: 56789\ndata: abcde\n", sink));  // short lines of one event

  // Lines count one at a time with what their event holds: many of them between events are fine.
  SseParser between(16);
  EXPECT_TRUE(read_sse_events(between, ": ping 0123\n: ping 4567\n\ndata: ok\n\n", sink));
  EXPECT_EQ(data.back(), "ok");
}

TEST(SseParser, KeepsTheReconnectionTimeAndTheLastEventIdAcrossEvents) {
  SseParser parser(1024);
  std::vector<std::string> data;
  auto sink = [&](const SseEvent& event) { data.emplace_back(event.data); };
  EXPECT_FALSE(parser.retry_ms().has_value());
  // A priming event: an id and a reconnection time with empty data, then the stream breaks off.
  EXPECT_TRUE(read_sse_events(parser, "id: event-1\nretry: 500\ndata: \n\n", sink));
  EXPECT_EQ(data, std::vector<std::string>{""});
  EXPECT_EQ(parser.last_event_id(), "event-1");
  EXPECT_EQ(parser.retry_ms(), 500u);
  // An id is settled only when its event ends; a retry that is not all digits is ignored.
  EXPECT_TRUE(read_sse_events(parser, "retry: 2s\nretry: -5\nid: event-2\n", sink));
  EXPECT_EQ(parser.last_event_id(), "event-1");
  EXPECT_EQ(parser.retry_ms(), 500u);
  EXPECT_TRUE(read_sse_events(parser, "\n", sink));
  EXPECT_EQ(parser.last_event_id(), "event-2");
}

TEST(SseParser, DropsWhatACallerStoppedReading) {
  SseParser parser(1024);
  std::string first = "data: one\n\ndata: two\n\n";
  parser.take(first);
  SseNext next = parser.next();
  ASSERT_EQ(next.status, SseStatus::event);
  EXPECT_EQ(next.event.data, "one");
  first.assign(first.size(), '#');  // the caller stopped reading and let its bytes go
  std::vector<std::string> data;
  EXPECT_TRUE(read_sse_events(parser, "data: three\n\n", [&](const SseEvent& event) { data.emplace_back(event.data); }));
  EXPECT_EQ(data, std::vector<std::string>{"three"});
}

}  // namespace
}  // namespace quorvex::http
