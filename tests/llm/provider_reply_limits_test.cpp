// The reply limits of the provider calls with their real values: a one-shot reply or a listing past
// its limit ends with an error naming it, an error body is cut at its limit, a stream line that
// never ends stops the stream, and a long stream is cut only at the text one reply may gather.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

#include "llm/chat_once.h"
#include "llm/model_list_fetch.h"
#include "llm/provider_reply_limits.h"
#include "llm/stream_chat.h"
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

constexpr std::size_t kMib = std::size_t{1} << 20;
constexpr const char* kChatPath = "/v1/chat/completions";

// Sends `head` then `filler` again and again, up to `total` bytes, while the client reads; counts
// what got out.
void serve_endless(LocalHttpServer& server, const std::string& method, const std::string& path, int status,
                   std::string head, std::atomic<std::size_t>& sent, std::size_t total = 300 * kMib) {
  server.route(method, path, [=, &sent](const RecordedRequest&, HttpResponseWriter& out) {
    const std::string filler(kMib, 'a');
    out.set_status(status);
    out.set_header("Content-Type", "application/json");
    out.write(head);
    for (std::size_t written = head.size(); written < total && !out.client_gone(); written += filler.size()) {
      out.write(filler);
      if (!out.client_gone()) sent += filler.size();
    }
  });
}

class ProviderReplyLimitsTest : public ::testing::Test {
 protected:
  Result<Json> once() {
    ChatOnceRequest request;
    request.body = {{"model", "m"}};
    request.api_key = "key";
    request.endpoint = server.url(kChatPath);
    request.transfers = loop_.client();
    return runtime::testing::run_task<Result<Json>>(
        runtime_, [request]() -> Task<Result<Json>> { co_return co_await openrouter_chat_once(request); });
  }

  Result<StreamedCompletion> stream(const char* path = kChatPath) {
    StreamChatRequest request;
    request.body = {{"model", "m"}, {"stream", true}};
    request.api_key = "key";
    request.model = "m";
    request.endpoint = server.url(path);
    request.transfers = loop_.client();
    request.start_timeout = 10s;
    request.idle_timeout = 10s;
    return runtime::testing::run_task<Result<StreamedCompletion>>(
        runtime_, [request]() -> Task<Result<StreamedCompletion>> { co_return co_await openrouter_stream_chat(request); },
        30s);
  }

  LocalHttpServer server;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 2}};
  std::atomic<std::size_t> sent{0};
};

TEST_F(ProviderReplyLimitsTest, TheLimitsChosen) {
  EXPECT_EQ(kMaxProviderReplyBytes, 32 * kMib);
  EXPECT_EQ(kMaxProviderErrorBodyBytes, 64u * 1024);
  EXPECT_EQ(StreamParserLimits().max_line_bytes, 16 * kMib);
  EXPECT_EQ(kMaxStreamedReplyBytes, 8 * kMib);
  EXPECT_EQ(StreamParserLimits().max_reply_bytes, 8 * kMib);
  EXPECT_EQ(kMaxStreamedReplyTime, std::chrono::minutes(20));
}

TEST_F(ProviderReplyLimitsTest, AOneShotReplyPastItsLimitEndsThere) {
  serve_endless(server, "POST", kChatPath, 200, R"({"choices":[{"message":{"content":")", sent);
  Result<Json> reply = once();
  server.stop();
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "vantor.provider_body:response body exceeds the limit of 32 MiB");
  EXPECT_LT(sent.load(), 100 * kMib);  // the transfer ended at the limit, not at the body's end
}

TEST_F(ProviderReplyLimitsTest, AnErrorBodyIsCutAtItsLimit) {
  serve_endless(server, "POST", kChatPath, 503, "", sent);
  Result<Json> reply = once();
  ASSERT_FALSE(reply.ok());
  const std::string prefix = "OpenAI-compatible endpoint error (503 Service Unavailable): ";
  const std::string note = " [cut: error response body exceeds the limit of 64 KiB]";
  EXPECT_EQ(reply.error(), prefix + std::string(kMaxProviderErrorBodyBytes, 'a') + note);

  // The stream's error body too.
  Result<StreamedCompletion> streamed = stream();
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.error(), prefix + std::string(kMaxProviderErrorBodyBytes, 'a') + note);
}

TEST_F(ProviderReplyLimitsTest, AStreamLineThatNeverEndsStopsTheStream) {
  serve_endless(server, "POST", kChatPath, 200, R"(data: {"choices":[{"delta":{"content":")", sent);
  Result<StreamedCompletion> streamed = stream();
  server.stop();
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.error(), "OpenAI-compatible endpoint stream line exceeds the limit of 16 MiB.");
  EXPECT_LT(sent.load(), 100 * kMib);
}

TEST_F(ProviderReplyLimitsTest, ALongStreamIsCutOnlyAtItsTextLimit) {
  // More bytes than a one-shot reply may hold, in lines of 64 KiB: keep-alive comments, and content
  // up to the text limit exactly (or one character past it).
  constexpr std::size_t kLines = 34 * 16;
  constexpr std::size_t kContentLines = kMaxStreamedReplyBytes / (64 * 1024);
  const auto long_stream = [](std::string extra) {
    return [extra](const RecordedRequest&, HttpResponseWriter& out) {
      out.set_header("Content-Type", "text/event-stream");
      for (std::size_t line = 0; line < kLines && !out.client_gone(); ++line) {
        if (line % 4 != 0 || line / 4 >= kContentLines) {
          out.write(": " + std::string(64 * 1024, 'k') + "\n\n");
          continue;
        }
        std::string content(64 * 1024, static_cast<char>('a' + line % 26));
        const Json chunk = {{"choices", {{{"delta", {{"content", std::move(content)}}}}}}};
        out.write("data: " + chunk.dump() + "\n\n");
      }
      if (!extra.empty()) out.write("data: " + Json{{"choices", {{{"delta", {{"content", extra}}}}}}}.dump() + "\n\n");
      out.write(R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})" "\n\ndata: [DONE]\n\n");
    };
  };
  server.route("POST", kChatPath, long_stream(""));
  server.route("POST", "/over/chat/completions", long_stream("!"));
  static_assert(kContentLines * 4 < kLines && kLines * 64 * 1024 > kMaxProviderReplyBytes);
  Result<StreamedCompletion> streamed = stream();
  ASSERT_TRUE(streamed.ok()) << streamed.error();
  EXPECT_EQ(streamed->content.size(), kMaxStreamedReplyBytes);

  streamed = stream("/over/chat/completions");
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.error(), "The model's reply exceeded the limit of 8 MiB of text for one reply, so it was stopped.");
}

TEST_F(ProviderReplyLimitsTest, AListingPastItsLimitEndsThere) {
  serve_endless(server, "GET", "/big/models", 200, R"({"object":"list","data":[{"id":")", sent);
  serve_endless(server, "GET", "/refusing/models", 401, R"({"error":{"message":")", sent);
  ModelListFetchOptions options;
  options.start_timeout = 10s;

  auto listed = fetch_model_catalog({server.url("/big"), std::string("key"), {}}, options);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(), "vantor.provider_body:response body exceeds the limit of 32 MiB");

  listed = fetch_model_catalog({server.url("/refusing"), std::string("key"), {}}, options);
  ASSERT_FALSE(listed.ok());
  EXPECT_EQ(listed.error(),
            "Provider rejected the connection test (401 Unauthorized). Its error body exceeds the limit of 64 KiB.");
  server.stop();
  EXPECT_LT(sent.load(), 200 * kMib);
}

}  // namespace
}  // namespace quorvex::llm
