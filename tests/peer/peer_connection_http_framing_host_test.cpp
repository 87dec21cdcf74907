// The peer server of a running application (the test host) read as HTTP/1.1 peers expect: Host,
// targets in absolute form, HEAD, the request line's version and transfer codings, sent raw over
// 127.0.0.1 and with curl.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/http_test_client.h"
#include "support/json.h"
#include "testing/host_test.h"
#include "testing/peer_client.h"
#include "testing/streaming_child.h"

namespace quorvex::peer {
namespace {

using testing::HttpTestClient;
using testing::PeerSessionSeen;

// The answer to one raw request on a connection of its own, read until the server closes.
struct RawAnswer {
  std::string status_line;
  std::string head;
  std::string body;
  bool closed = false;
};

RawAnswer raw_exchange(std::uint16_t port, const std::string& request) {
  HttpTestClient client(static_cast<std::uint16_t>(port));
  client.send(request);
  const auto rest = client.read_to_end();
  RawAnswer answer;
  answer.closed = rest.closed;
  const auto head_end = rest.bytes.find("\r\n\r\n");
  answer.head = rest.bytes.substr(0, head_end);
  answer.status_line = answer.head.substr(0, answer.head.find("\r\n"));
  if (head_end != std::string::npos) answer.body = rest.bytes.substr(head_end + 4);
  return answer;
}

class PeerHttpFramingTest : public testing::HostTest {
 protected:
  PeerSessionSeen session() {
    auto seen = testing::wait_for_peer_session(host(), app_paths().config);
    return seen ? *seen : PeerSessionSeen{};
  }
};

TEST_F(PeerHttpFramingTest, ReadsHostTargetVersionAndCodingsAsHttp11Asks) {
  const PeerSessionSeen seen = session();
  ASSERT_GT(seen.port, 0);
  const std::string port = std::to_string(seen.port);
  const std::string auth = "Authorization: Bearer " + seen.token + "\r\n";
  const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string close = "Connection: close\r\n\r\n";
  const std::string ready_body = Json{{"ok", true}, {"peerReady", true}, {"providerReady", false}}.dump();
  const std::string chunked_cancel = "POST /v1/cancel HTTP/1.1\r\n" + host + auth;
  struct Case {
    const char* what;
    std::string request;
    const char* status_line;
    std::string body;  // empty: not looked at
  };
  for (const Case& c : std::vector<Case>{
           {"a plain request", "GET /v1/ready HTTP/1.1\r\n" + host + auth + close, "HTTP/1.1 200 OK", ready_body},
           {"localhost by name", "GET /v1/ready HTTP/1.1\r\nHost: LocalHost:" + port + "\r\n" + auth + close,
            "HTTP/1.1 200 OK", ready_body},
           {"no Host", "GET /v1/ready HTTP/1.1\r\n" + auth + close, "HTTP/1.1 400 Bad Request",
            R"({"ok":false,"error":"Malformed HTTP request."})"},
           {"two Hosts", "GET /v1/ready HTTP/1.1\r\n" + host + host + auth + close, "HTTP/1.1 400 Bad Request", ""},
           {"a Host that is no authority", "GET /v1/ready HTTP/1.1\r\nHost: a b/c\r\n" + auth + close,
            "HTTP/1.1 400 Bad Request", ""},
           {"a Host that is another server", "GET /v1/ready HTTP/1.1\r\nHost: rebound.example:" + port + "\r\n" + auth +
                                                 close,
            "HTTP/1.1 400 Bad Request", R"({"ok":false,"error":"The request's host is not this server."})"},
           {"a Host with another port", "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1:1\r\n" + auth + close,
            "HTTP/1.1 400 Bad Request", ""},
           {"an HTTP/1.0 request without Host names no server", "GET /v1/ready HTTP/1.0\r\n" + auth + "\r\n", "HTTP/1.1 400 Bad Request",
            R"({"ok":false,"error":"The request's host is not this server."})"},
           {"the absolute form", "GET http://127.0.0.1:" + port + "/v1/ready?x=1 HTTP/1.1\r\n" + host + auth + close,
            "HTTP/1.1 200 OK", ready_body},
           {"the absolute form's authority wins over Host",
            "GET HTTP://LOCALHOST:" + port + "/v1/ready HTTP/1.1\r\nHost: rebound.example\r\n" + auth + close,
            "HTTP/1.1 200 OK", ready_body},
           {"the absolute form naming another server",
            "GET http://rebound.example:" + port + "/v1/ready HTTP/1.1\r\n" + host + auth + close,
            "HTTP/1.1 400 Bad Request", R"({"ok":false,"error":"The request's host is not this server."})"},
           {"the absolute form with user information",
            "GET http://me@127.0.0.1:" + port + "/v1/ready HTTP/1.1\r\n" + host + auth + close,
            "HTTP/1.1 400 Bad Request", ""},
           {"the absolute form of another scheme", "GET ftp://127.0.0.1:" + port + "/v1/ready HTTP/1.1\r\n" + host + auth + close,
            "HTTP/1.1 400 Bad Request", ""},
           {"the absolute form still needs a Host", "GET http://127.0.0.1:" + port + "/v1/ready HTTP/1.1\r\n" + auth + close,
            "HTTP/1.1 400 Bad Request", ""},
           {"HTTP/1.2 is served as 1.1", "GET /v1/ready HTTP/1.2\r\n" + host + auth + close, "HTTP/1.1 200 OK", ready_body},
           {"HTTP/1.9 is served as 1.1", "GET /v1/ready HTTP/1.9\r\n" + host + auth + close, "HTTP/1.1 200 OK", ready_body},
           {"HTTP/2.0", "GET /v1/ready HTTP/2.0\r\n" + host + auth + close, "HTTP/1.1 505 HTTP Version Not Supported", ""},
           {"HTTP/3.1", "GET /v1/ready HTTP/3.1\r\n" + host + auth + close, "HTTP/1.1 505 HTTP Version Not Supported", ""},
           {"HTTP/0.9", "GET /v1/ready HTTP/0.9\r\n" + host + auth + close, "HTTP/1.1 400 Bad Request", ""},
           {"chunked", chunked_cancel + "Transfer-Encoding: chunked\r\n" + close + "2\r\n{}\r\n0\r\n\r\n",
            "HTTP/1.1 400 Bad Request", R"({"ok":false,"error":"jobId is required."})"},  // the route read the body
           {"gzip then chunked", chunked_cancel + "Transfer-Encoding: gzip, chunked\r\n" + close + "2\r\n{}\r\n0\r\n\r\n",
            "HTTP/1.1 501 Not Implemented", ""},
           {"an unknown coding in a field of its own",
            chunked_cancel + "Transfer-Encoding: x-mine\r\nTransfer-Encoding: chunked\r\n" + close + "0\r\n\r\n",
            "HTTP/1.1 501 Not Implemented", ""},
           {"chunked not last", chunked_cancel + "Transfer-Encoding: chunked, gzip\r\n" + close + "0\r\n\r\n",
            "HTTP/1.1 400 Bad Request", R"({"ok":false,"error":"Malformed HTTP request."})"},
           {"chunked twice", chunked_cancel + "Transfer-Encoding: chunked, chunked\r\n" + close + "0\r\n\r\n",
            "HTTP/1.1 400 Bad Request", R"({"ok":false,"error":"Malformed HTTP request."})"},
           {"a coding without chunked", chunked_cancel + "Transfer-Encoding: gzip\r\n" + close + "{}",
            "HTTP/1.1 400 Bad Request", R"({"ok":false,"error":"Malformed HTTP request."})"},
       }) {
    SCOPED_TRACE(c.what);
    const RawAnswer answer = raw_exchange(static_cast<std::uint16_t>(seen.port), c.request);
    EXPECT_EQ(answer.status_line, c.status_line) << answer.head << "\n" << answer.body;
    if (!c.body.empty()) {
      EXPECT_EQ(answer.body, c.body);
    }
    EXPECT_TRUE(answer.closed);
  }
}

TEST_F(PeerHttpFramingTest, HeadIsAnsweredAsGetWithoutABody) {
  const PeerSessionSeen seen = session();
  ASSERT_GT(seen.port, 0);
  const std::string port = std::to_string(seen.port);
  const std::string auth = "Authorization: Bearer " + seen.token + "\r\n";
  const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string ready_body = Json{{"ok", true}, {"peerReady", true}, {"providerReady", false}}.dump();

  // On a kept-alive connection: HEAD, then GET, answered in order; HEAD's length is GET's.
  HttpTestClient client(static_cast<std::uint16_t>(seen.port));
  client.send("HEAD /v1/ready HTTP/1.1\r\n" + host + auth + "\r\nGET /v1/ready HTTP/1.1\r\n" + host + auth +
              "Connection: close\r\n\r\n");
  const std::string head = client.read_head();
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "HTTP/1.1 200 OK") << head;
  EXPECT_NE(head.find("Content-Length: " + std::to_string(ready_body.size()) + "\r\n"), std::string::npos) << head;
  const auto rest = client.read_to_end();
  EXPECT_EQ(rest.bytes.substr(0, rest.bytes.find("\r\n")), "HTTP/1.1 200 OK") << rest.bytes;
  EXPECT_EQ(rest.bytes.substr(rest.bytes.find("\r\n\r\n") + 4), ready_body) << "HEAD sent no body";

  // The event stream: its head alone, then the connection closes.
  const RawAnswer events = raw_exchange(static_cast<std::uint16_t>(seen.port), "HEAD /v1/events HTTP/1.1\r\n" + host + auth + "\r\n");
  EXPECT_EQ(events.status_line, "HTTP/1.1 200 OK") << events.head;
  EXPECT_NE(events.head.find("Content-Type: text/event-stream"), std::string::npos) << events.head;
  EXPECT_EQ(events.body, "");
  EXPECT_TRUE(events.closed);

  // HEAD is no door past the token, nor to a POST route.
  const std::string close = "Connection: close\r\n\r\n";
  const RawAnswer no_token =
      raw_exchange(static_cast<std::uint16_t>(seen.port), "HEAD /v1/ready HTTP/1.1\r\n" + host + close);
  EXPECT_EQ(no_token.status_line, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(no_token.body, "");
  const RawAnswer post_route =
      raw_exchange(static_cast<std::uint16_t>(seen.port), "HEAD /v1/oneshot HTTP/1.1\r\n" + host + auth + close);
  EXPECT_EQ(post_route.status_line, "HTTP/1.1 405 Method Not Allowed");
  EXPECT_NE((post_route.head + "\r\n").find("\r\nAllow: POST\r\n"), std::string::npos) << post_route.head;
  EXPECT_EQ(post_route.body, "");
}

// A peer polling /v1/ready on one kept-alive connection, as the CLI and a phone's bridge do: every
// ready answer is the same bytes however the request is written (plain, with other spellings of its
// fields, with a query, in absolute form, pipelined), and the refusals among them stay what they were,
// over several rounds on one connection and on a second one.
TEST_F(PeerHttpFramingTest, AKeptAliveConnectionGetsTheSameReadyBytesHoweverTheRequestIsWritten) {
  const PeerSessionSeen seen = session();
  ASSERT_GT(seen.port, 0);
  const std::string port = std::to_string(seen.port);
  const std::string auth = "Authorization: Bearer " + seen.token + "\r\n";
  const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string ready_body = Json{{"ok", true}, {"peerReady", true}, {"providerReady", false}}.dump();
  const std::string ready_answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(ready_body.size()) + "\r\n\r\n" + ready_body;
  struct Case {
    const char* what;
    std::string request;
    std::string status_line;  // of an answer other than the ready one; empty: the ready answer's bytes
  };
  const std::vector<Case> cases{
      {"plain", "GET /v1/ready HTTP/1.1\r\n" + host + auth + "\r\n", ""},
      {"fields in other spellings and order",
       "GET /v1/ready HTTP/1.1\r\nauthorization:  Bearer " + seen.token + " \t\r\nX-Trace: 1\r\nHOST:localhost:" + port +
           "\r\n\r\n",
       ""},
      {"a Host without a port", "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth + "\r\n", ""},
      {"a query", "GET /v1/ready?n=1 HTTP/1.1\r\n" + host + auth + "\r\n", ""},
      {"the absolute form", "GET http://127.0.0.1:" + port + "/v1/ready HTTP/1.1\r\n" + host + auth + "\r\n", ""},
      {"HTTP/1.2", "GET /v1/ready HTTP/1.2\r\n" + host + auth + "\r\n", ""},
      {"an empty length", "GET /v1/ready HTTP/1.1\r\n" + host + auth + "Content-Length: 0\r\n\r\n", ""},
      {"keep-alive asked", "GET /v1/ready HTTP/1.1\r\n" + host + auth + "Connection: keep-alive\r\n\r\n", ""},
      {"another token", "GET /v1/ready HTTP/1.1\r\n" + host + "Authorization: Bearer x" + seen.token + "\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"no token", "GET /v1/ready HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 401 Unauthorized"},
      {"a Host of another port", "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1:1\r\n" + auth + "\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"another path", "GET /v1/readyz HTTP/1.1\r\n" + host + auth + "\r\n", "HTTP/1.1 404 Not Found"},
      {"a POST", "POST /v1/ready HTTP/1.1\r\n" + host + auth + "Content-Length: 0\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
  };
  auto read_answer_bytes = [](HttpTestClient& client) {
    std::string head = client.read_head();
    const std::size_t length_at = head.find("Content-Length: ");
    if (length_at == std::string::npos) return head;
    return head + client.read_bytes(std::stoul(head.substr(length_at + 16)));
  };
  for (int connection = 0; connection < 2; ++connection) {
    HttpTestClient client(static_cast<std::uint16_t>(seen.port));
    for (int round = 0; round < 3; ++round) {
      // One by one, then all of them in one send.
      std::string together;
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
        client.send(c.request);
        const std::string answer = read_answer_bytes(client);
        if (c.status_line.empty()) {
          EXPECT_EQ(answer, ready_answer);
        } else {
          EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status_line) << answer;
        }
        together += c.request;
      }
      client.send(together);
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", pipelined, round " + std::to_string(round));
        const std::string answer = read_answer_bytes(client);
        if (c.status_line.empty()) {
          EXPECT_EQ(answer, ready_answer);
        } else {
          EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status_line) << answer;
        }
      }
    }
  }
}

// A peer that sends many ready requests at once and then waits: their sizes add up to exactly what
// the server reads at once (16 KiB), two and three times over, so a read that fills its room ends
// between two requests and no later bytes tell the socket readable again. Every answer comes, round
// after round on one kept-alive connection, because such a read is followed by another at once.
TEST_F(PeerHttpFramingTest, ReadyRequestsEndingExactlyAtAFullReadAreAllAnsweredWithNothingSentAfter) {
  const PeerSessionSeen seen = session();
  ASSERT_GT(seen.port, 0);
  constexpr std::size_t kRead = 16 * 1024;
  const std::string before = "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(seen.port) +
                             "\r\nAuthorization: Bearer " + seen.token + "\r\nX-Pad: ";
  const std::string ready_body = Json{{"ok", true}, {"peerReady", true}, {"providerReady", false}}.dump();
  struct Burst {
    std::size_t size;   // of each request; divides 16 KiB
    std::size_t reads;  // full reads the burst fills
  };
  HttpTestClient client(static_cast<std::uint16_t>(seen.port), std::chrono::seconds(5));
  client.send(before + "p\r\n\r\n");
  auto first = client.read_answer();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->body, ready_body);
  for (int round = 0; round < 3; ++round) {
    for (const Burst& burst : {Burst{512, 2}, Burst{1024, 3}, Burst{2048, 2}}) {
      const std::string where = "round " + std::to_string(round) + ", requests of " + std::to_string(burst.size);
      const std::string request = before + std::string(burst.size - before.size() - 4, 'p') + "\r\n\r\n";
      ASSERT_EQ(request.size(), burst.size) << where;
      const std::size_t count = burst.reads * (kRead / request.size());
      std::string together;
      for (std::size_t i = 0; i < count; ++i) together += request;
      client.send(together);
      std::size_t answered = 0;
      for (; answered < count; ++answered) {
        auto answer = client.read_answer();
        if (!answer || answer->status != 200 || answer->body != ready_body) break;
      }
      ASSERT_EQ(answered, count) << where;
    }
  }
}

// curl's own forms of the same requests: -I (HEAD), an absolute target, no Host, HTTP/1.0.
TEST_F(PeerHttpFramingTest, CurlIsAnsweredAsItExpects) {
  const PeerSessionSeen seen = session();
  ASSERT_GT(seen.port, 0);
  const std::string ready = seen.base_url + "/v1/ready";
  const std::string auth = "Authorization: Bearer " + seen.token;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* status;
  };
  for (const Case& c : std::vector<Case>{
           {"HEAD", {"-I", ready}, "200"},
           {"an absolute target", {"--request-target", ready, ready}, "200"},
           {"no Host", {"-H", "Host:", ready}, "400"},
           {"another Host", {"-H", "Host: rebound.example", ready}, "400"},
           {"HTTP/1.0 with its Host", {"--http1.0", ready}, "200"},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", auth};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing::StreamingChild curl(args.front(), std::vector<std::string>(args.begin() + 1, args.end()));
    EXPECT_TRUE(curl.wait_for_end());
    EXPECT_EQ(curl.output(), c.status) << curl.errors();
  }
}

// The h11 state machine, where Python has it, takes the server's answers to GET and HEAD as valid.
TEST_F(PeerHttpFramingTest, H11TakesTheAnswersAsValid) {
  // Debian's python3-h11 is for the system's Python, which a Python of the user's may hide in PATH.
  std::string interpreter;
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    if (std::system((std::string(candidate) + " -c 'import h11' >/dev/null 2>&1").c_str()) == 0) {
      interpreter = candidate;
      break;
    }
  }
  if (interpreter.empty()) GTEST_SKIP() << "Python's h11 is not installed here (Debian's python3-h11)";
  const PeerSessionSeen seen = session();
  ASSERT_GT(seen.port, 0);
  const std::string script = R"(
import socket, sys, h11
port, token = int(sys.argv[1]), sys.argv[2]
for method in (b"GET", b"HEAD"):
    conn = h11.Connection(h11.CLIENT)
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(conn.send(h11.Request(method=method, target="/v1/ready",
        headers=[("Host", "127.0.0.1:%d" % port), ("Authorization", "Bearer " + token)])))
    s.sendall(conn.send(h11.EndOfMessage()))
    statuses = []
    while True:
        event = conn.next_event()
        if event is h11.NEED_DATA:
            conn.receive_data(s.recv(65536))
            continue
        if isinstance(event, h11.Response):
            statuses.append(event.status_code)
        if isinstance(event, h11.EndOfMessage):
            break
    print(method.decode(), statuses[0])
)";
  testing::StreamingChild python(interpreter, {"-c", script, std::to_string(seen.port), seen.token});
  EXPECT_TRUE(python.wait_for_end());
  EXPECT_EQ(python.output(), "GET 200\nHEAD 200\n") << python.errors();
}

}  // namespace
}  // namespace quorvex::peer
