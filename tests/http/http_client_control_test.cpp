// Failure classes, cancellation, head and idle time-outs of the HTTP client.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "http/http_client.h"
#include "runtime/cancellation.h"
#include "testing/local_http_server.h"

namespace quorvex::http {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;

class HttpClientControlTest : public ::testing::Test {
 protected:
  HttpRequest request_to(const std::string& path) {
    HttpRequest request;
    request.url = server.url(path);
    return request;
  }

  LocalHttpServer server;
  HttpClient client;
};

TEST_F(HttpClientControlTest, ClassifiesFailures) {
  server.route("GET", "/cut", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Length", "100");
    out.write("only part");
    out.close_abruptly();
  });
  server.route("GET", "/hang-up", [](const RecordedRequest&, HttpResponseWriter& out) { out.close_abruptly(); });
  server.route("GET", "/silent", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.send_head();
    out.pause(10s);  // cut short when the server stops
  });
  server.route("GET", "/big", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, std::string(5000, 'x'));
  });

  HttpRequest refused;
  refused.url = "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/";
  HttpRequest slow = request_to("/silent");
  slow.timeout = 200ms;
  HttpRequest big = request_to("/big");
  big.max_body_bytes = 100;
  HttpRequest bad_header = request_to("/big");
  bad_header.headers = {{"X-A", "1\nX-B: 2"}};

  const struct {
    const char* name;
    HttpRequest request;
    HttpFailureKind kind;
    const char* text;
  } cases[] = {
      {"refused", refused, HttpFailureKind::connect, "Couldn't connect to server"},
      {"partial body", request_to("/cut"), HttpFailureKind::body, "Transferred a partial file"},
      {"body limit", big, HttpFailureKind::too_large, "response body exceeds the limit of 100 bytes"},
      {"whole time-out", slow, HttpFailureKind::timeout, "Timeout was reached"},
      {"no response at all", request_to("/hang-up"), HttpFailureKind::other, ""},
      {"bad header", bad_header, HttpFailureKind::other, "invalid HTTP header: X-A"},
  };
  for (const auto& c : cases) {
    HttpOutcome outcome = client.perform(c.request);
    ASSERT_FALSE(outcome.ok()) << c.name;
    EXPECT_EQ(outcome.failure->kind, c.kind) << c.name << ": " << outcome.failure->text;
    EXPECT_NE(outcome.failure->text.find(c.text), std::string::npos) << c.name << ": " << outcome.failure->text;
  }
}

TEST_F(HttpClientControlTest, HeadSinkSeesTheFinalStatusBeforeTheBody) {
  server.route("GET", "/old", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_status(302);
    out.set_header("Location", "/new");
    out.set_header("Content-Length", "0");
    out.finish();
  });
  server.route("GET", "/new", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_status(201);
    out.set_header("X-Kind", "final");
    out.write("one");
    out.write("two");
  });
  std::vector<std::string> events;
  HttpRequest request = request_to("/old");
  request.on_head = [&](const HttpResponse& head) {
    events.push_back("head " + std::to_string(head.status) + " " + *head.header("X-Kind"));
    return true;
  };
  request.on_body = [&](std::string_view chunk) {
    events.push_back(std::string(chunk));
    return true;
  };
  HttpOutcome outcome = client.perform(request);
  ASSERT_TRUE(outcome.ok()) << outcome.failure->text;
  EXPECT_EQ(outcome.response.status, 201);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "head 201 final");
  std::string body;
  for (std::size_t i = 1; i < events.size(); ++i) body += events[i];
  EXPECT_EQ(body, "onetwo");

  // A head sink that refuses ends the exchange before any body.
  HttpRequest refusing = request_to("/new");
  refusing.on_head = [](const HttpResponse&) { return false; };
  refusing.on_body = [&](std::string_view) {
    ADD_FAILURE() << "body after a refused head";
    return true;
  };
  outcome = client.perform(refusing);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->text, "the response was refused by its receiver");
}

TEST_F(HttpClientControlTest, CancellationEndsASilentTransfer) {
  std::promise<void> head_sent;
  server.route("GET", "/stall", [&](const RecordedRequest&, HttpResponseWriter& out) {
    out.send_head();
    head_sent.set_value();
    out.pause(10s);  // cut short when the server stops
  });
  runtime::CancellationToken token;
  HttpRequest request = request_to("/stall");
  request.cancel = token;
  request.on_body = [](std::string_view) { return true; };
  auto pending = std::async(std::launch::async, [&] { return client.perform(request); });
  head_sent.get_future().wait();
  token.cancel();
  ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
  HttpOutcome outcome = pending.get();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, HttpFailureKind::cancelled);

  // A token cancelled beforehand sends nothing.
  const std::size_t before = server.requests().size();
  outcome = client.perform(request);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, HttpFailureKind::cancelled);
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(HttpClientControlTest, HeadTimeOutBoundsOnlyTheWaitForTheHead) {
  server.route("GET", "/no-head", [](const RecordedRequest&, HttpResponseWriter& out) { out.pause(10s); });
  server.route("GET", "/slow-body", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.send_head();
    for (int i = 0; i < 4; ++i) {
      out.pause(200ms);
      out.write("x");
    }
  });
  HttpRequest no_head = request_to("/no-head");
  no_head.head_timeout = 200ms;
  HttpOutcome outcome = client.perform(no_head);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, HttpFailureKind::timeout);
  EXPECT_EQ(outcome.failure->text, "no response head within 200 ms");

  // The body may take longer than the head time-out as a whole.
  HttpRequest slow_body = request_to("/slow-body");
  slow_body.head_timeout = 600ms;
  outcome = client.perform(slow_body);
  ASSERT_TRUE(outcome.ok()) << outcome.failure->text;
  EXPECT_EQ(outcome.response.body, "xxxx");
}

TEST_F(HttpClientControlTest, IdleTimeOutEndsAStalledBody) {
  server.route("GET", "/stall", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.send_head();
    out.write("first");
    out.pause(10s);
  });
  std::string received;
  HttpRequest request = request_to("/stall");
  request.idle_timeout = 200ms;
  request.on_body = [&](std::string_view chunk) {
    received += chunk;
    return true;
  };
  HttpOutcome outcome = client.perform(request);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, HttpFailureKind::timeout);
  EXPECT_EQ(outcome.failure->text, "no response data for 200 ms");
  EXPECT_EQ(received, "first");
  EXPECT_EQ(outcome.response.status, 200);
}

}  // namespace
}  // namespace quorvex::http
