#include "agent/turn/stream_relays.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "llm/llm_task_runner.h"
#include "llm/stream_chat.h"
#include "testing/local_llm_provider.h"

namespace quorvex::turn {
namespace {

using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ReplyScript;
using llm::ContentDelta;
using llm::StreamChatRequest;
using llm::StreamDeltaSink;
using llm::StreamedCompletion;
using llm::ToolCallDelta;

struct EmittedEvent {
  std::optional<std::string> window;
  std::string event;
  Json payload;
};

class LlmStreamRelays : public ::testing::Test {
 protected:
  std::shared_ptr<MiseStreamRelay> relay() {
    auto relay = std::make_shared<MiseStreamRelay>();
    relay->session_id = "session-1";
    relay->turn_id = "turn-1";
    relay->thread_id = "thread-1";
    relay->policy = records::orchestrator_turn_policy("A");
    relay->window_label = " main ";
    records::HostTurnLlmOverlay llm;
    llm.provider = "openrouter";
    llm.model = "vendor/mise";
    llm.api_key = "sk-never-sent";
    relay->llm = llm;
    relay->runtime = &runtime_;
    relay->emit = [this](const std::optional<std::string>& window, const std::string& event, const Json& payload) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back({window, event, payload});
    };
    return relay;
  }

  // Runs a task after everything spawned so far: the single worker takes tasks in order.
  void drain() {
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    runtime_.spawn([done]() -> runtime::Task<void> {
      done->set_value();
      co_return;
    });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }

  std::vector<EmittedEvent> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

  std::mutex mutex_;
  std::vector<EmittedEvent> events_;
  http::TransferLoop loop_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{1, 2}};
};

TEST_F(LlmStreamRelays, OneProofRecordForManyDeltas) {
  StreamDeltaSink sink = mise_stream_sink(relay());
  for (int i = 0; i < 100; ++i) sink(ContentDelta{"piece " + std::to_string(i), false});
  sink(ToolCallDelta{"call", "tool", "{}", 0});
  drain();

  auto sent = events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].event, feed::kHostTurnFeedEvent);
  EXPECT_EQ(sent[0].window, "main");
  const Json& record = sent[0].payload;
  EXPECT_EQ(record["jobId"], "");
  EXPECT_EQ(record["threadId"], "thread-1");
  EXPECT_EQ(record["chatId"], "thread-1");
  EXPECT_EQ(record["mode"], "roduzazed");
  EXPECT_EQ(record["roduzazedSlot"], "a");
  EXPECT_EQ(record["sessionId"], "session-1");
  EXPECT_EQ(record["turnId"], "turn-1");
  EXPECT_EQ(record["wakeIndex"], 0);
  EXPECT_EQ(record["delta"], (Json{{"kind", "mise_proof"}, {"triageMode", "mise"}, {"mode", "roduzazed"}}));
  EXPECT_EQ(record["llm"], (Json{{"provider", "openrouter"}, {"model", "vendor/mise"}}));
  EXPECT_EQ(record.dump().find("piece"), std::string::npos);
  EXPECT_EQ(record.dump().find("sk-never-sent"), std::string::npos);
  EXPECT_EQ(*to_json_text(record), "{\"chatId\":\"thread-1\",\"delta\":{\"kind\":\"mise_proof\",\"mode\":\"roduzazed\",\"triageMode\":\"mise\"},\"jobId\":\"\",\"llm\":{\"model\":\"vendor/mise\",\"provider\":\"openrouter\"},\"mode\":\"roduzazed\",\"roduzazedDriven\":true,\"roduzazedSlot\":\"a\",\"sessionId\":\"session-1\",\"threadId\":\"thread-1\",\"turnId\":\"turn-1\",\"wakeIndex\":0,\"windowLabel\":\"main\"}");
}

// The proof arrives while the stream is still open: the provider stalls after its first delta
// until the proof is seen and the call is stopped.
TEST_F(LlmStreamRelays, ProofArrivesBeforeTheReplyEnds) {
  LocalLlmProvider provider;
  provider.enqueue(ReplyScript().text("first").stall());
  runtime::CancellationToken cancel;
  StreamChatRequest request;
  request.body = Json{{"model", "m"}, {"stream", true}, {"messages", Json::array()}};
  request.model = "m";
  request.cancel = cancel;
  request.sink = mise_stream_sink(relay());
  request.endpoint = provider.chat_url();
  request.transfers = loop_.client();

  std::jthread watcher([&] {
    for (int i = 0; i < 2000 && events().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel.cancel();
  });
  auto outcome = llm::test_support::run_llm_task<Result<StreamedCompletion>>(
      runtime_, [request]() { return openrouter_stream_chat(request); });
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->ok());
  EXPECT_EQ(outcome->error(), "stopped");
  EXPECT_EQ(events().size(), 1u);
}

TEST_F(LlmStreamRelays, RealStreamProvesOnceAndFailedStreamNotAtAll) {
  LocalLlmProvider provider;
  ReplyScript streamed;
  for (int i = 0; i < 100; ++i) streamed.text("w" + std::to_string(i) + " ");
  provider.enqueue(streamed.finish("stop").done());
  provider.enqueue(ReplyScript::http_error(500, "down"));

  auto stream_once = [&](std::shared_ptr<MiseStreamRelay> with) {
    StreamChatRequest request;
    request.body = Json{{"model", "m"}, {"stream", true}, {"messages", Json::array()}};
    request.model = "m";
    request.sink = mise_stream_sink(std::move(with));
    request.endpoint = provider.chat_url();
    request.transfers = loop_.client();
  request.transfers = loop_.client();
    return llm::test_support::run_llm_task<Result<StreamedCompletion>>(
        runtime_, [request]() { return openrouter_stream_chat(request); });
  };

  auto first = stream_once(relay());
  ASSERT_TRUE(first.has_value() && first->ok()) << (first ? first->error() : "hung");
  EXPECT_NE(first->value().content.find("w99"), std::string::npos);
  drain();
  EXPECT_EQ(events().size(), 1u);

  auto failed = stream_once(relay());
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->ok());
  drain();
  EXPECT_EQ(events().size(), 1u);
}

}  // namespace
}  // namespace quorvex::turn
