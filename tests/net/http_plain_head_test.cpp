// Which request heads are read without the parser, and what is read of them.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include <boost/beast/http/error.hpp>

#include "net/http_plain_head.h"
#include "net/http_request_reading.h"
#include "support/text.h"

namespace quorvex::net {
namespace {

constexpr std::size_t kLimit = 16 * 1024;

TEST(HttpPlainHead, ReadsAPlainGetAndItsFields) {
  HttpHeadView view;
  const std::string head = "GET /v1/ready?x=1 HTTP/1.1\r\nHost: 127.0.0.1:9\r\nauthorization:Bearer t \t\r\n"
                           "X-Empty:\r\nX-Inner: a  b\r\n\r\n";
  const std::string bytes = head + "GET /next HTTP/1.1\r\n";
  const auto taken = read_plain_get_head(bytes, kLimit, view);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, head.size());
  EXPECT_EQ(view.method, "GET");
  EXPECT_EQ(view.target, "/v1/ready?x=1");
  ASSERT_EQ(view.headers.size(), 4u);
  EXPECT_EQ(view.header("HOST").value_or("?"), "127.0.0.1:9");
  EXPECT_EQ(view.header("Authorization").value_or("?"), "Bearer t");
  EXPECT_EQ(view.header("x-empty").value_or("?"), "");
  EXPECT_EQ(view.header("X-Inner").value_or("?"), "a  b");
  EXPECT_FALSE(view.header("X-Missing"));

  // The view's room is used again: a second head leaves nothing of the first.
  ASSERT_TRUE(read_plain_get_head("GET / HTTP/1.1\r\nHost: h\r\n\r\n", kLimit, view));
  EXPECT_EQ(view.target, "/");
  ASSERT_EQ(view.headers.size(), 1u);
  EXPECT_EQ(view.headers[0].value, "h");
}

TEST(HttpPlainHead, LeavesEveryOtherHeadToTheParser) {
  const std::string host = "Host: h\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"not all there yet", "GET / HTTP/1.1\r\n" + host},
      {"the blank line not there yet", "GET / HTTP/1.1\r\n" + host + "\r"},
      {"another method", "HEAD / HTTP/1.1\r\n" + host + "\r\n"},
      {"a lower-case method", "get / HTTP/1.1\r\n" + host + "\r\n"},
      {"HTTP/1.0", "GET / HTTP/1.0\r\n" + host + "\r\n"},
      {"a version the line check rewrites later", "GET / HTTP/1.2\r\n" + host + "\r\n"},
      {"two spaces before the target", "GET  / HTTP/1.1\r\n" + host + "\r\n"},
      {"two spaces after the target", "GET /  HTTP/1.1\r\n" + host + "\r\n"},
      {"a target in absolute form", "GET http://h/ HTTP/1.1\r\n" + host + "\r\n"},
      {"the asterisk target", "GET * HTTP/1.1\r\n" + host + "\r\n"},
      {"a target byte above ASCII", "GET /\xc3\xa9 HTTP/1.1\r\n" + host + "\r\n"},
      {"a bare line feed", "GET / HTTP/1.1\n" + host + "\r\n"},
      {"a field ending in a bare line feed", "GET / HTTP/1.1\r\nHost: h\nX: y\r\n\r\n"},
      {"no Host", "GET / HTTP/1.1\r\nX: y\r\n\r\n"},
      {"a Host that is no authority", "GET / HTTP/1.1\r\nHost: a b\r\n\r\n"},
      {"two Hosts", "GET / HTTP/1.1\r\n" + host + "host: h\r\n\r\n"},
      {"a field without a colon", "GET / HTTP/1.1\r\n" + host + "X y\r\n\r\n"},
      {"an empty field name", "GET / HTTP/1.1\r\n" + host + ": y\r\n\r\n"},
      {"a space before the colon", "GET / HTTP/1.1\r\n" + host + "X : y\r\n\r\n"},
      {"a folded field", "GET / HTTP/1.1\r\n" + host + "X: y\r\n z\r\n\r\n"},
      {"a control byte in a value", "GET / HTTP/1.1\r\n" + host + "X: a\x01z\r\n\r\n"},
      {"a value byte above ASCII", "GET / HTTP/1.1\r\n" + host + "X: caf\xc3\xa9\r\n\r\n"},
      {"a length", "GET / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"},
      {"a transfer coding", "GET / HTTP/1.1\r\n" + host + "transfer-encoding: chunked\r\n\r\n"},
      {"a Connection field", "GET / HTTP/1.1\r\n" + host + "Connection: keep-alive\r\n\r\n"},
      {"an Expect field", "GET / HTTP/1.1\r\n" + host + "Expect: 100-continue\r\n\r\n"},
      {"an Upgrade field", "GET / HTTP/1.1\r\n" + host + "Upgrade: websocket\r\n\r\n"},
      {"a TE field", "GET / HTTP/1.1\r\n" + host + "TE: trailers\r\n\r\n"},
      {"a Keep-Alive field", "GET / HTTP/1.1\r\n" + host + "Keep-Alive: timeout=5\r\n\r\n"},
      {"a head over the limit", "GET / HTTP/1.1\r\n" + host + "X: " + std::string(kLimit, 'a') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    HttpHeadView view;
    EXPECT_FALSE(read_plain_get_head(c.bytes, kLimit, view)) << c.what;
  }
}

// A connection's reader keeps the last head with its bytes: whatever comes after it, and in whatever
// order, each read gives what a fresh read of the same bytes gives, and its head lives in bytes of its
// own, not in the caller's.
TEST(HttpPlainHead, AReaderReadsEachHeadAsAFreshReadDoesAndKeepsItsOwnBytes) {
  const std::string ready = "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer t1\r\n\r\n";
  const std::string other_token = "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1:9\r\nAuthorization: Bearer t2\r\n\r\n";
  const std::string more_fields = ready.substr(0, ready.size() - 2) + "X-A: b\r\n\r\n";
  const std::string next = "GET /next HTTP/1.1\r\nHost: h\r\n";
  struct Step {
    const char* what;
    std::string bytes;
    std::size_t limit = kLimit;
  };
  const std::vector<Step> steps{
      {"a first head", ready},
      {"the same head again", ready},
      {"the same head with the next one's start behind it", ready + next},
      {"the same head with a whole second one behind it", ready + other_token},
      {"a head that differs in one byte", other_token},
      {"the first again", ready},
      {"a head that begins as the kept one but has one field more", more_fields},
      {"the first again", ready},
      {"the kept head not all there yet", ready.substr(0, ready.size() - 1)},
      {"the first again", ready},
      {"the kept head over a smaller limit", ready, ready.size() - 1},
      {"the first under the limit again", ready},
      {"a head left to the parser", "GET /v1/ready HTTP/1.0\r\nHost: h\r\n\r\n"},
      {"the first after a refusal", ready},
      {"another plain head", next + "\r\n"},
      {"the other again", next + "\r\n" + ready},
      {"nothing", ""},
      {"the first at last", ready},
  };
  PlainHeadReader reader;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::string bytes = step.bytes;  // the caller's buffer, overwritten after each read
    HttpHeadView fresh;
    const auto expected = read_plain_get_head(bytes, step.limit, fresh);
    const auto got = reader.read(bytes, step.limit);
    ASSERT_EQ(got, expected);
    if (!got) continue;
    std::vector<std::string> fresh_fields;
    for (const HttpHeaderView& field : fresh.headers) fresh_fields.push_back(std::string(field.name) + "=" + std::string(field.value));
    const std::string fresh_target(fresh.target);
    bytes.assign(bytes.size(), 'x');
    const HttpHeadView& head = reader.head();
    EXPECT_EQ(head.method, "GET");
    EXPECT_EQ(head.target, fresh_target);
    std::vector<std::string> fields;
    for (const HttpHeaderView& field : head.headers) fields.push_back(std::string(field.name) + "=" + std::string(field.value));
    EXPECT_EQ(fields, fresh_fields);
  }
}

// Heads made of pieces that are near misses of a plain GET: every head read without the parser is one
// the server's parser reads whole, alike (method, target, version, the fields in order, no body), and
// serves; the parser refuses none of them.
TEST(HttpPlainHead, EveryHeadItReadsTheParserReadsAlike) {
  const std::vector<std::string> lines{"GET / HTTP/1.1\r\n", "GET /v1/ready HTTP/1.1\r\n", "GET /a?b=c&d HTTP/1.1\r\n",
                                       "GET /%zz HTTP/1.1\r\n", "GET  /x HTTP/1.1\r\n", "GET /x HTTP/1.1\n",
                                       "GET /x HTTP/1.0\r\n", "GET x HTTP/1.1\r\n", "GET /x\tHTTP/1.1\r\n"};
  const std::vector<std::string> names{"Host", "host", "HOST", "Authorization", "X-A", "x_b", "Accept", "User-Agent",
                                       "X A", "", "X\x7f", "Content-Length", "Connection", "a!#$%&'*+-.^_`|~z"};
  const std::vector<std::string> values{"127.0.0.1:9", "Bearer t", "", " ", "\tpadded\t", "a b", "a\x01b", "caf\xc3\xa9",
                                        "x\ry", "x\ny", "0", "close", "\"quoted\"", "(c)"};
  const std::vector<std::string> separators{":", ": ", ":\t", " :", ":  "};
  std::mt19937 random(20270101);
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  const HttpServerLimits limits;
  int read_plainly = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string head = pick(lines);
    const int fields = std::uniform_int_distribution<int>(0, 5)(random);
    for (int f = 0; f < fields; ++f) head += pick(names) + pick(separators) + pick(values) + "\r\n";
    head += "\r\n";
    HttpHeadView view;
    const auto taken = read_plain_get_head(head, limits.max_header_bytes, view);
    if (!taken) continue;
    ++read_plainly;
    SCOPED_TRACE(head);
    ASSERT_EQ(*taken, head.size());
    HttpRequestParser parser;
    apply_limits(parser, limits);
    boost::system::error_code error;
    const std::size_t used = parser.put(boost::asio::buffer(head), error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_TRUE(parser.is_done());
    EXPECT_EQ(used, head.size());
    auto& message = parser.get();
    EXPECT_FALSE(head_failure(message));
    EXPECT_EQ(message.method_string(), view.method);
    EXPECT_EQ(message.target(), view.target);
    EXPECT_EQ(message.version(), 11u);
    EXPECT_TRUE(message.keep_alive());
    EXPECT_EQ(message.body(), "");
    // The values of each name in the order sent (the parser keeps fields of one name together).
    std::map<std::string, std::vector<std::string>> parsed;
    std::map<std::string, std::vector<std::string>> plain;
    for (const auto& field : message) parsed[ascii_lower(field.name_string())].emplace_back(field.value());
    for (const HttpHeaderView& field : view.headers) plain[ascii_lower(field.name)].emplace_back(field.value);
    EXPECT_EQ(parsed, plain);
  }
  EXPECT_GT(read_plainly, 100);  // the pieces make plain heads often enough to say something
}

}  // namespace
}  // namespace quorvex::net
