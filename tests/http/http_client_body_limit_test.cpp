// The body limits of the HTTP client: a body past its limit ends the transfer as soon as the limit
// is crossed, with the first bytes delivered and the limit named; error bodies have their own limit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "http/http_client.h"
#include "testing/local_http_server.h"

namespace quorvex::http {
namespace {
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;

constexpr std::size_t kMib = std::size_t{1} << 20;

// Serves a body of up to `total` bytes in 1 MiB pieces (one buffer, sent again and again) for as
// long as the client reads, and counts what it managed to send.
void serve_endless(LocalHttpServer& server, const std::string& path, int status, std::atomic<std::size_t>& sent,
                   std::size_t total = 300 * kMib) {
  server.route("GET", path, [status, total, &sent](const RecordedRequest&, HttpResponseWriter& out) {
    const std::string piece(kMib, 'x');
    out.set_status(status);
    out.set_header("Content-Length", std::to_string(total));
    for (std::size_t written = 0; written < total && !out.client_gone(); written += piece.size()) {
      out.write(piece);
      if (!out.client_gone()) sent += piece.size();
    }
  });
}

TEST(HttpClientBodyLimit, EveryRequestIsBoundedUnlessItSaysOtherwise) {
  EXPECT_EQ(HttpRequest().max_body_bytes, kDefaultMaxBodyBytes);
  EXPECT_EQ(kDefaultMaxBodyBytes, 32 * kMib);
  EXPECT_EQ(HttpRequest().max_error_body_bytes, 0u);

  const struct {
    std::size_t bytes;
    const char* text;
  } cases[] = {{0, "0 bytes"},         {1, "1 byte"},           {100, "100 bytes"}, {1000, "1000 bytes"},
               {1024, "1 KiB"},        {64 * 1024, "64 KiB"},   {1536, "1536 bytes"}, {kMib, "1 MiB"},
               {32 * kMib, "32 MiB"},  {kMib + 1024, "1025 KiB"}};
  for (const auto& c : cases) EXPECT_EQ(byte_count_text(c.bytes), c.text) << c.bytes;
}

TEST(HttpClientBodyLimit, AnEndlessBodyEndsAtTheLimit) {
  LocalHttpServer server;
  std::atomic<std::size_t> sent{0};
  serve_endless(server, "/listing", 200, sent);

  HttpRequest request;
  request.url = server.url("/listing");
  request.max_body_bytes = 64 * 1024;
  HttpOutcome outcome = HttpClient().perform(request);
  server.stop();  // the handler has ended once the client went away

  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, HttpFailureKind::too_large);
  EXPECT_EQ(outcome.failure->text, "response body exceeds the limit of 64 KiB");
  EXPECT_EQ(outcome.response.status, 200);
  EXPECT_EQ(outcome.response.body, std::string(64 * 1024, 'x'));  // exactly the part within the limit
  // The transfer was ended at the limit, not read to its end: only what the sockets hold got out.
  EXPECT_LT(sent.load(), 64 * kMib);
}

TEST(HttpClientBodyLimit, ASinkGetsTheBytesWithinTheLimit) {
  LocalHttpServer server;
  std::atomic<std::size_t> sent{0};
  serve_endless(server, "/stream", 200, sent);

  std::size_t received = 0;
  HttpRequest request;
  request.url = server.url("/stream");
  request.max_body_bytes = 3 * kMib + 5;
  request.on_body = [&](std::string_view chunk) {
    received += chunk.size();
    return true;
  };
  HttpOutcome outcome = HttpClient().perform(request);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, HttpFailureKind::too_large);
  EXPECT_EQ(outcome.failure->text, "response body exceeds the limit of 3145733 bytes");
  EXPECT_EQ(received, 3 * kMib + 5);
  EXPECT_TRUE(outcome.response.body.empty());

  // No limit: the whole body.
  received = 0;
  request.max_body_bytes = 0;
  serve_endless(server, "/stream", 200, sent, 40 * kMib);
  outcome = HttpClient().perform(request);
  ASSERT_TRUE(outcome.ok()) << outcome.failure->text;
  EXPECT_EQ(received, 40 * kMib);
}

TEST(HttpClientBodyLimit, ErrorBodiesHaveTheirOwnLimit) {
  LocalHttpServer server;
  std::atomic<std::size_t> sent{0};
  serve_endless(server, "/refused", 500, sent);
  serve_endless(server, "/fine", 200, sent, 2 * kMib);

  HttpRequest refused;
  refused.url = server.url("/refused");
  refused.max_error_body_bytes = 1024;
  HttpOutcome outcome = HttpClient().perform(refused);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->kind, HttpFailureKind::too_large);
  EXPECT_EQ(outcome.failure->text, "error response body exceeds the limit of 1 KiB");
  EXPECT_EQ(outcome.response.status, 500);
  EXPECT_EQ(outcome.response.body, std::string(1024, 'x'));

  // A success answer of the same request is held to the body limit only.
  HttpRequest fine = refused;
  fine.url = server.url("/fine");
  outcome = HttpClient().perform(fine);
  ASSERT_TRUE(outcome.ok()) << outcome.failure->text;
  EXPECT_EQ(outcome.response.body.size(), 2 * kMib);

  // Without an error limit, the body limit holds for error bodies too.
  refused.max_error_body_bytes = 0;
  refused.max_body_bytes = 2048;
  outcome = HttpClient().perform(refused);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.failure->text, "error response body exceeds the limit of 2 KiB");
  EXPECT_EQ(outcome.response.body.size(), 2048u);
}

}  // namespace
}  // namespace quorvex::http
