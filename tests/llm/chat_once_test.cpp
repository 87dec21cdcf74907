// The one-shot call against a local server.
#include "llm/chat_once.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "runtime/run_task.h"
#include "runtime/runtime.h"
#include "testing/local_http_server.h"

namespace quorvex::llm {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::HttpResponseWriter;
using quorvex::testing::LocalHttpServer;
using quorvex::testing::RecordedRequest;
using runtime::Task;

class ChatOnceTest : public ::testing::Test {
 protected:
  ChatOnceRequest request(std::string path = "/v1/chat/completions") {
    ChatOnceRequest r;
    r.body = {{"model", "m/one"}, {"stream", false}};
    r.api_key = " key-2 ";
    r.referer = "https://quorvex.app";
    r.title = "Quorvex";
    r.thread_id = " t-9 ";
    r.endpoint = server.url(path);
    r.transfers = loop_.client();
    return r;
  }

  Result<Json> run(ChatOnceRequest r) {
    return runtime::testing::run_task<Result<Json>>(runtime_, [r = std::move(r)]() mutable -> Task<Result<Json>> {
      auto call = openrouter_chat_once(std::move(r));
      co_return co_await std::move(call);
    });
  }

  LocalHttpServer server;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 2}};
};

TEST_F(ChatOnceTest, ReturnsTheWholeDocumentAndSendsTheHeaders) {
  const Json reply = {{"choices", {{{"message", {{"content", "hi"}}}}}}, {"error", {{"code", 1}}}};
  auto answer = [reply](const RecordedRequest&, HttpResponseWriter& out) {
    out.respond(200, reply.dump(), "application/json");
  };
  server.route("POST", "/api/v1/chat/completions", answer);
  server.route("POST", "/api/house/v1/chat/completions", answer);
  server.route("POST", "/custom/chat/completions", answer);

  ChatOnceRequest openrouter = request();
  openrouter.endpoint.reset();
  openrouter.openrouter_url = server.url("/api/v1/chat/completions");
  auto result = run(std::move(openrouter));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, reply);
  ASSERT_TRUE(run(request("/api/house/v1/chat/completions")).ok());
  ChatOnceRequest custom = request("/custom/chat/completions");
  custom.api_key = " \t ";
  ASSERT_TRUE(run(std::move(custom)).ok());

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& r : seen) {
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_NE(r.header("Accept"), "text/event-stream");
    EXPECT_EQ(Json::parse(r.body), Json({{"model", "m/one"}, {"stream", false}}));
  }
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer key-2");
  EXPECT_EQ(seen[0].header("HTTP-Referer"), "https://quorvex.app");
  EXPECT_EQ(seen[0].header("X-OpenRouter-Title"), "Quorvex");
  EXPECT_EQ(seen[0].header("X-Title"), "Quorvex");
  EXPECT_EQ(seen[0].header("X-Vantor-Thread-Id"), "");
  EXPECT_EQ(seen[1].header("X-Vantor-Thread-Id"), "t-9");
  EXPECT_EQ(seen[1].header("HTTP-Referer"), "");
  EXPECT_EQ(seen[1].header("X-OpenRouter-Title"), "");
  EXPECT_EQ(seen[2].header("Authorization"), "");
  EXPECT_EQ(seen[2].header("X-Vantor-Thread-Id"), "");
}

TEST_F(ChatOnceTest, StatusesAndUnreadableBodies) {
  const struct {
    int status;
    const char* body;
    const char* error;  // "" for success
  } cases[] = {
      {299, "{\"ok\":true}", ""},
      {200, "", "vantor.provider_body:"},
      {200, "not json", "vantor.provider_body:"},
      {500, "boom", "OpenAI-compatible endpoint error (500 Internal Server Error): boom"},
      {300, "pick", "OpenAI-compatible endpoint error (300 Multiple Choices): pick"},
      {402, "house_credits_empty", "vantor.credits_required:OpenAI-compatible endpoint:house_credits_empty"},
      {429, "", "OpenAI-compatible endpoint error (429 Too Many Requests): "},
      {404, "no such model", "vantor.no_endpoints:OpenAI-compatible endpoint"},
  };
  for (const auto& c : cases) {
    server.route("POST", "/v1/chat/completions", [&c](const RecordedRequest&, HttpResponseWriter& out) {
      out.respond(c.status, c.body, "application/json");
    });
    auto result = run(request());
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(result.ok()) << c.status << ": " << result.error();
      EXPECT_EQ(*result, Json::parse(c.body));
    } else {
      ASSERT_FALSE(result.ok()) << c.status;
      EXPECT_TRUE(result.error().starts_with(c.error)) << c.status << ": " << result.error();
    }
  }
}

TEST_F(ChatOnceTest, BrokenBodies) {
  // A failed status whose body breaks off still reports the status, without the body.
  server.route("POST", "/v1/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_status(500);
    out.set_header("Content-Length", "100");
    out.write("partial");
    out.close_abruptly();
  });
  auto result = run(request());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "OpenAI-compatible endpoint error (500 Internal Server Error): ");

  server.route("POST", "/v1/chat/completions", [](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Length", "100");
    out.write("{\"a\":");
    out.close_abruptly();
  });
  result = run(request());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("vantor.provider_body:")) << result.error();

  ChatOnceRequest refused = request();
  refused.endpoint =
      "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) + "/v1/chat/completions";
  result = run(std::move(refused));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().starts_with("vantor.provider_connect:")) << result.error();
}

TEST_F(ChatOnceTest, CancellationWhileWaiting) {
  std::promise<void> arrived;
  server.route("POST", "/v1/chat/completions", [&](const RecordedRequest&, HttpResponseWriter& out) {
    arrived.set_value();
    out.pause(10s);  // cut short when the server stops
  });
  runtime::CancellationToken token;
  ChatOnceRequest r = request();
  r.cancel = token;
  std::thread canceller([&] {
    arrived.get_future().wait();
    token.cancel();
  });
  auto result = run(std::move(r));
  canceller.join();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "stopped");

  // Fired before the call: nothing is sent.
  const std::size_t sent = server.requests().size();
  ChatOnceRequest late = request();
  late.cancel = token;
  result = run(std::move(late));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "stopped");
  EXPECT_EQ(server.requests().size(), sent);
}

TEST_F(ChatOnceTest, CancellationWhileTheBodyIsRead) {
  std::promise<void> begun;
  server.route("POST", "/v1/chat/completions", [&](const RecordedRequest&, HttpResponseWriter& out) {
    out.set_header("Content-Length", "100");
    out.write("{\"choices\":");
    begun.set_value();
    out.pause(10s);  // cut short when the server stops
  });
  runtime::CancellationToken token;
  ChatOnceRequest r = request();
  r.cancel = token;
  std::thread canceller([&] {
    begun.get_future().wait();
    std::this_thread::sleep_for(50ms);
    token.cancel();
  });
  auto result = run(std::move(r));
  canceller.join();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "stopped");
}

}  // namespace
}  // namespace quorvex::llm
