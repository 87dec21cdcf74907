// Many model streams at once on one transfer loop: each gets exactly its own
// deltas in order, a stopped stream leaves the others whole, and a provider
// that hangs up mid-stream is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "http/transfer_loop.h"
#include "llm/stream_chat.h"
#include "runtime/runtime.h"
#include "testing/local_llm_provider.h"

namespace quorvex::llm {
namespace {
using namespace std::chrono_literals;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;

constexpr int kPieces = 30;

std::string piece(const std::string& stream, int i) { return stream + "." + std::to_string(i) + ";"; }

// The reply to a request whose user message is "<stream>" or "<stream>:<how>": kPieces content
// deltas naming the stream, then as `how` says: "stall" stops after 3 deltas and keeps the
// connection open; "drop" hangs up after 3 deltas.
ReplyScript reply_for(const ProviderRequest& request) {
  const std::string said = request.body["messages"][0]["content"].get<std::string>();
  const auto colon = said.find(':');
  const std::string stream = said.substr(0, colon);
  const std::string how = colon == std::string::npos ? "" : said.substr(colon + 1);
  ReplyScript script;
  for (int i = 0; i < kPieces; ++i) {
    if (i == 3 && how == "stall") return script.stall();
    if (i == 3 && how == "drop") return script.drop();
    script.text(piece(stream, i));
    if (i % 10 == 0) script.pause(1ms);  // lets the streams interleave
  }
  return script.finish("stop").done();
}

std::string whole_reply(const std::string& stream) {
  std::string text;
  for (int i = 0; i < kPieces; ++i) text += piece(stream, i);
  return text;
}

// One stream's call: what its sink saw, and how it ended.
struct Stream {
  std::string name;
  runtime::CancellationToken cancel;
  std::mutex mutex;
  std::string contents;  // the content deltas' text, in delivery order
  std::promise<Result<StreamedCompletion>> done;
  std::future<Result<StreamedCompletion>> result = done.get_future();
  // Fulfilled once `contents` holds this many bytes (0: never).
  std::size_t notify_at = 0;
  std::promise<void> reached;
};

class ConcurrentStreamsTest : public ::testing::Test {
 protected:
  ConcurrentStreamsTest() { provider_.set_chooser(reply_for); }

  std::shared_ptr<Stream> start(const std::string& name, const std::string& how = "",
                                std::size_t notify_at = 0) {
    auto stream = std::make_shared<Stream>();
    stream->name = name;
    stream->notify_at = notify_at;
    const std::string said = how.empty() ? name : name + ":" + how;
    StreamChatRequest request;
    request.body = Json{
        {"model", "m"}, {"stream", true}, {"messages", Json::array({{{"role", "user"}, {"content", said}}})}};
    request.model = "m";
    request.endpoint = provider_.chat_url();
    request.transfers = loop_.client();
    request.cancel = stream->cancel;
    request.start_timeout = 20s;
    request.idle_timeout = 20s;
    std::weak_ptr<Stream> weak = stream;
    request.sink = [weak](const StreamDelta& delta) {
      auto owner = weak.lock();
      if (!owner) return;
      const auto* content = std::get_if<ContentDelta>(&delta);
      if (content == nullptr) return;
      std::lock_guard<std::mutex> lock(owner->mutex);
      const bool before = owner->contents.size() < owner->notify_at;
      owner->contents += content->text;
      if (before && owner->contents.size() >= owner->notify_at) owner->reached.set_value();
    };
    runtime_.spawn([stream, request]() -> runtime::Task<void> {
      auto call = openrouter_stream_chat(request);
      stream->done.set_value(co_await std::move(call));
    });
    return stream;
  }

  static Result<StreamedCompletion> finish(Stream& stream) {
    if (stream.result.wait_for(20s) != std::future_status::ready) return Err("hung");
    return stream.result.get();
  }

  // The content deltas the stream's sink saw, joined.
  static std::string seen(Stream& stream) {
    std::lock_guard<std::mutex> lock(stream.mutex);
    return stream.contents;
  }

  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
};

TEST_F(ConcurrentStreamsTest, EachStreamGetsExactlyItsOwnDeltasInOrder) {
  std::vector<std::shared_ptr<Stream>> streams;
  for (int n = 0; n < 32; ++n) streams.push_back(start("s" + std::to_string(n)));
  for (auto& stream : streams) {
    Result<StreamedCompletion> result = finish(*stream);
    ASSERT_TRUE(result.ok()) << stream->name << ": " << result.error();
    EXPECT_EQ(result->content, whole_reply(stream->name)) << stream->name;
    EXPECT_EQ(result->finish_reason, "stop") << stream->name;
    EXPECT_EQ(seen(*stream), whole_reply(stream->name)) << stream->name;
  }
  EXPECT_EQ(provider_.chat_requests().size(), streams.size());
}

TEST_F(ConcurrentStreamsTest, StoppingOneStreamLeavesTheOthersWhole) {
  std::vector<std::shared_ptr<Stream>> streams;
  for (int n = 0; n < 6; ++n) streams.push_back(start("a" + std::to_string(n)));
  const std::string sent_before_stall = piece("stalled", 0) + piece("stalled", 1) + piece("stalled", 2);
  std::shared_ptr<Stream> stalled = start("stalled", "stall", sent_before_stall.size());
  for (int n = 0; n < 6; ++n) streams.push_back(start("b" + std::to_string(n)));

  ASSERT_EQ(stalled->reached.get_future().wait_for(20s), std::future_status::ready);
  stalled->cancel.cancel();
  Result<StreamedCompletion> stopped = finish(*stalled);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "stopped");
  EXPECT_EQ(seen(*stalled), sent_before_stall);

  for (auto& stream : streams) {
    Result<StreamedCompletion> result = finish(*stream);
    ASSERT_TRUE(result.ok()) << stream->name << ": " << result.error();
    EXPECT_EQ(result->content, whole_reply(stream->name)) << stream->name;
    EXPECT_EQ(seen(*stream), whole_reply(stream->name)) << stream->name;
  }
}

TEST_F(ConcurrentStreamsTest, AProviderThatHangsUpMidStreamIsReported) {
  std::vector<std::shared_ptr<Stream>> streams;
  for (int n = 0; n < 4; ++n) streams.push_back(start("c" + std::to_string(n)));
  std::shared_ptr<Stream> dropped = start("dropped", "drop");
  for (int n = 4; n < 8; ++n) streams.push_back(start("c" + std::to_string(n)));

  Result<StreamedCompletion> broken = finish(*dropped);
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().starts_with("vantor.provider_body:")) << broken.error();
  // What came before the hang-up was shown, in order.
  EXPECT_TRUE((piece("dropped", 0) + piece("dropped", 1) + piece("dropped", 2)).starts_with(seen(*dropped)));

  for (auto& stream : streams) {
    Result<StreamedCompletion> result = finish(*stream);
    ASSERT_TRUE(result.ok()) << stream->name << ": " << result.error();
    EXPECT_EQ(result->content, whole_reply(stream->name)) << stream->name;
  }
}

TEST_F(ConcurrentStreamsTest, ACallWithoutALoopFailsAtOnce) {
  StreamChatRequest request;
  request.body = Json{{"model", "m"}, {"stream", true}, {"messages", Json::array()}};
  request.model = "m";
  request.endpoint = provider_.chat_url();
  std::promise<Result<StreamedCompletion>> done;
  auto result = done.get_future();
  runtime_.spawn([request, &done]() -> runtime::Task<void> {
    auto call = openrouter_stream_chat(request);
    done.set_value(co_await std::move(call));
  });
  ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
  Result<StreamedCompletion> failed = result.get();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find("no HTTP transfer loop runs for this request"), std::string::npos)
      << failed.error();
  EXPECT_TRUE(provider_.chat_requests().empty());
}

}  // namespace
}  // namespace quorvex::llm
