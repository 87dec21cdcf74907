// Server-sent events read from a stream however its bytes are cut.
#include "http/sse_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::http {
namespace {

std::vector<SseEvent> parse_in_pieces(const std::string& stream, std::size_t piece, std::size_t limit = 1024) {
  SseParser parser(limit);
  std::vector<SseEvent> events;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    EXPECT_TRUE(parser.feed(stream.substr(at, piece), [&](SseEvent event) { events.push_back(std::move(event)); }));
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
      {"named with id", "event: endpoint\nid: 7\ndata: /message?s=1\n\n", {{"endpoint", "/message?s=1", "7"}}},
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
        EXPECT_EQ(events[i].event, each.events[i][0]) << each.name;
        EXPECT_EQ(events[i].data, each.events[i][1]) << each.name;
        EXPECT_EQ(events[i].id, each.events[i][2]) << each.name;
      }
    }
  }
}

TEST(SseParser, RefusesAnEventOverItsLimitAndThenEverything) {
  SseParser parser(16);
  std::vector<SseEvent> events;
  auto sink = [&](SseEvent event) { events.push_back(std::move(event)); };
  EXPECT_TRUE(parser.feed("data: short\n\n", sink));
  EXPECT_FALSE(parser.feed("data: 0123456789ab", sink));  // a line that never ends grows past the limit
  EXPECT_FALSE(parser.feed("\n\ndata: x\n\n", sink));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, "short");

  SseParser lines(16);
  EXPECT_FALSE(lines.feed("data: 0123\ndata: 4567\ndata: 89ab\n", sink));  // many short lines of one event
}

}  // namespace
}  // namespace quorvex::http
