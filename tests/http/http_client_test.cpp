#include "http/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "testing/local_http_server.h"

namespace quorvex::http {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;

class HttpClientTest : public ::testing::Test {
 protected:
  Result<HttpResponse> get(const std::string& path) {
    HttpRequest request;
    request.url = server.url(path);
    request.timeout = 20s;
    return client.send(request);
  }

  LocalHttpServer server;
  HttpClient client;
};

TEST_F(HttpClientTest, SendsMethodHeadersAndBody) {
  server.route("POST", "/v1/echo", [](const RecordedRequest& request, HttpResponseWriter& out) {
    out.set_header("X-Seen-Method", request.method);
    out.respond(201, request.body, "application/json");
  });
  HttpRequest request;
  request.method = "post";
  request.url = server.url("/v1/echo?fresh=1");
  request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer t"}, {"X-Empty", ""}};
  request.body = R"({"a":1})";
  auto response = client.send(request);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"a":1})");
  ASSERT_NE(response->header("x-seen-method"), nullptr);
  EXPECT_EQ(*response->header("X-SEEN-METHOD"), "POST");
  EXPECT_EQ(response->header("X-Missing"), nullptr);

  const RecordedRequest seen = server.requests().at(0);
  EXPECT_EQ(seen.path, "/v1/echo");
  EXPECT_EQ(seen.query, "fresh=1");
  EXPECT_EQ(seen.header("Authorization"), "Bearer t");
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.header("User-Agent"), default_user_agent());
  bool has_empty = false;
  for (const auto& [name, value] : seen.headers) has_empty |= name == "X-Empty" && value.empty();
  EXPECT_TRUE(has_empty);
}

TEST_F(HttpClientTest, OtherMethodsAndEmptyBodies) {
  for (const char* method : {"PUT", "PATCH", "DELETE", "GET"}) {
    server.route(method, "/m", [](const RecordedRequest& request, HttpResponseWriter& out) {
      out.respond(200, request.method + ":" + request.body);
    });
    HttpRequest request;
    request.method = method;
    request.url = server.url("/m");
    request.body = std::string(method) == "GET" ? "" : "x";
    auto response = client.send(request);
    ASSERT_TRUE(response.ok()) << method << ": " << response.error();
    EXPECT_EQ(response->body, std::string(method) + ":" + request.body);
  }
  server.route("HEAD", "/h", [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(200, "body"); });
  HttpRequest head;
  head.method = "HEAD";
  head.url = server.url("/h");
  auto response = client.send(head);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(*response->header("Content-Length"), "4");
  EXPECT_TRUE(response->body.empty());
  // The connection is still usable afterwards.
  EXPECT_EQ(client.send(head)->status, 200);
}

// A body given as pieces reaches the server as their bytes one after another, whatever their sizes
// (empty ones, one larger than libcurl's upload buffer, many small ones), under any method; a redirect
// that keeps the method sends the whole body again from its first piece.
TEST_F(HttpClientTest, SendsABodyFromItsPiecesByteForByte) {
  server.route("*", "/pieces", [](const RecordedRequest& request, HttpResponseWriter& out) {
    out.respond(200, request.method + ":" + request.body);
  });
  server.route("POST", "/moved", [this](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_status(307);
    out.set_header("Location", server.url("/pieces"));
    out.set_header("Content-Length", "0");
  });
  std::vector<std::string> many;
  for (int i = 0; i < 600; ++i) {
    many.push_back("{\"n\":" + std::to_string(i) + ",\"t\":\"" + std::string(4000 + i, 'a' + i % 26) + "\"}");
  }
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"small pieces, empty ones among them", "POST", "/pieces", {"{", "", "\"a\":[", "1", ",", "", "2", "]}", ""}},
      {"one piece larger than the upload buffer", "POST", "/pieces", {"[", std::string(300'000, 'x'), "]"}},
      {"a conversation's size in many pieces", "POST", "/pieces", many},
      {"another method", "PUT", "/pieces", {"put ", "from ", "pieces"}},
      {"sent again after a redirect", "POST", "/moved", {"{\"again\":", std::string(100'000, 'r'), "}"}},
  };
  for (const Case& c : cases) {
    auto texts = std::make_shared<const std::vector<std::string>>(c.pieces);
    std::string expected;
    HttpRequest request;
    request.method = c.method;
    request.url = server.url(c.path);
    request.timeout = 20s;
    for (const std::string& piece : *texts) {
      request.body_pieces.pieces.push_back(piece);
      expected += piece;
    }
    request.body_pieces.keep = texts;
    texts.reset();
    const std::size_t before = server.request_count("/pieces");
    auto response = client.send(request);
    ASSERT_TRUE(response.ok()) << c.name << ": " << response.error();
    EXPECT_EQ(response->status, 200) << c.name;
    EXPECT_EQ(response->body, std::string(c.method) + ":" + expected) << c.name;
    EXPECT_EQ(server.request_count("/pieces"), before + 1) << c.name;
    const RecordedRequest seen = server.requests().back();
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(expected.size())) << c.name;
    if (std::string(c.path) == "/moved") {
      const std::vector<RecordedRequest> all = server.requests();
      EXPECT_EQ(all.at(all.size() - 2).path, "/moved");
      EXPECT_EQ(all.at(all.size() - 2).body, expected) << "the first send of the redirected body";
    }
  }
}

TEST_F(HttpClientTest, AnyStatusIsAResponse) {
  auto missing = get("/nowhere");
  ASSERT_TRUE(missing.ok()) << missing.error();
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "not found");
  server.route("GET", "/fail", [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(500, "boom"); });
  EXPECT_EQ(get("/fail")->status, 500);
}

TEST_F(HttpClientTest, StreamsChunksToTheSinkAsTheyArrive) {
  server.route("GET", "/events", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Type", "text/event-stream");
    out.write("data: one\n\n");
    out.pause(30ms);
    out.write("data: two\n\n");
    out.pause(30ms);
    out.write("data: [DONE]\n\n");
  });
  std::string streamed;
  int pieces = 0;
  HttpRequest request;
  request.url = server.url("/events");
  request.on_body = [&](std::string_view chunk) {
    streamed.append(chunk);
    ++pieces;
    return true;
  };
  auto response = client.send(request);
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(streamed, "data: one\n\ndata: two\n\ndata: [DONE]\n\n");
  EXPECT_GE(pieces, 2);  // the pauses split the body
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(*response->header("Content-Type"), "text/event-stream");
}

TEST_F(HttpClientTest, ASinkCanStopTheTransfer) {
  server.route("GET", "/long", [](const RecordedRequest&, HttpResponseWriter& out) {
    for (int i = 0; i < 50 && !out.client_gone(); ++i) {
      out.write("chunk\n");
      out.pause(5ms);
    }
  });
  HttpRequest request;
  request.url = server.url("/long");
  request.on_body = [](std::string_view) { return false; };
  auto response = client.send(request);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "the response body was refused by its receiver");
}

TEST_F(HttpClientTest, EnforcesTheBodyLimit) {
  server.route("GET", "/big", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, std::string(10'000, 'x'));
  });
  HttpRequest request;
  request.url = server.url("/big");
  request.max_body_bytes = 1000;
  auto response = client.send(request);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "response body exceeds the limit of 1000 bytes");
  request.max_body_bytes = 10'000;
  EXPECT_TRUE(client.send(request).ok());
}

TEST_F(HttpClientTest, FollowsRedirectsAndKeepsTheLastHeaders) {
  server.route("GET", "/old", [this](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_status(302);
    out.set_header("Location", server.url("/new"));
    out.set_header("X-Hop", "first");
    out.set_header("Content-Length", "0");
  });
  server.route("GET", "/new", [](const RecordedRequest&, HttpResponseWriter& out) { out.respond(200, "moved"); });
  auto response = get("/old");
  ASSERT_TRUE(response.ok()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "moved");
  EXPECT_EQ(response->header("X-Hop"), nullptr);

  HttpRequest no_follow;
  no_follow.url = server.url("/old");
  no_follow.follow_redirects = false;
  EXPECT_EQ(client.send(no_follow)->status, 302);
}

TEST_F(HttpClientTest, ReportsTransportFailuresWithCurlsText) {
  HttpRequest refused;
  refused.url = "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/";
  auto response = client.send(refused);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("Couldn't connect to server"), std::string::npos) << response.error();

  server.route("GET", "/slow", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.send_head();
    out.pause(10s);  // cut short when the server stops
  });
  HttpRequest slow;
  slow.url = server.url("/slow");
  slow.timeout = 200ms;
  response = client.send(slow);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("Timeout was reached"), std::string::npos) << response.error();

  server.route("GET", "/cut", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Length", "100");
    out.write("only part");
    out.close_abruptly();
  });
  response = get("/cut");
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("Transferred a partial file"), std::string::npos) << response.error();
}

TEST_F(HttpClientTest, RefusesWhatItMustNotSpeak) {
  HttpRequest plain;
  plain.url = server.url("/");
  plain.https_only = true;
  auto response = client.send(plain);
  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().find("Unsupported protocol"), std::string::npos) << response.error();

  HttpRequest file;
  file.url = "file:///etc/hostname";
  EXPECT_FALSE(client.send(file).ok());

  HttpRequest injected;
  injected.url = server.url("/");
  injected.headers = {{"X-A", "1\r\nX-Injected: yes"}};
  response = client.send(injected);
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error(), "invalid HTTP header: X-A");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace quorvex::http
