#include "agent/tools/terminal/terminal_event_emitters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

// Keeps what the emitters send (the port as a test hands it over).
class EmitterEvents : public ports::EventSink {
 public:
  struct Sent {
    std::string target;  // "" for every window
    std::string event;
    Json payload;
  };
  Status emit(const std::string& event, const Json& payload) override {
    sent.push_back({"", event, payload});
    return {};
  }
  Status emit_to(const std::string& label, const std::string& event, const Json& payload) override {
    sent.push_back({label, event, payload});
    return Err("window is gone");  // a failed emit is dropped by the emitter
  }
  std::vector<Sent> sent;
};

TEST(TerminalEventPayload, SplitsThePacketIntoReceiptAndBoundary) {
  const struct {
    std::string packet;
    std::string receipt;
    Json boundary;
  } cases[] = {
      {R"({"text":" Terminal Command Receipt\n","boundary":{"status":"completed"}})",
       " Terminal Command Receipt\n", Json{{"status", "completed"}}},
      {R"(  {"text":"t","boundary":[1]}  )", "t", Json::array({1})},
      {R"({"text":7,"boundary":"b"})", "", "b"},
      {R"({"text":"t"})", "t", nullptr},
      {"not json", "", nullptr},
      {R"(["text"])", "", nullptr},
  };
  for (const auto& each : cases) {
    const OrderedJson payload = terminal_event_payload("desktoppty_1", each.packet);
    std::vector<std::string> keys;
    for (const auto& [key, value] : payload.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"sessionId", "receipt", "boundary", "packet"}));
    EXPECT_EQ(payload["sessionId"], "desktoppty_1");
    EXPECT_EQ(payload["receipt"], each.receipt) << each.packet;
    EXPECT_EQ(Json(payload["boundary"]), each.boundary) << each.packet;
    EXPECT_EQ(payload["packet"], each.packet);
  }
}

TEST(TerminalEventEmitters, SendToEveryWindowOrToOneAndStopWhenThePortsAreGone) {
  auto sink = std::make_shared<EmitterEvents>();
  std::shared_ptr<ports::EventSink> port = sink;
  auto to_all = emit_terminal_packet(port, std::string(kTerminalBoundaryEvent));
  auto to_window = emit_window_terminal_packet(port, "main", std::string(kTerminalCompletionEvent));
  to_all("s1", R"({"text":"a","boundary":{}})");
  to_window("s1", R"({"text":"b","boundary":null})");
  ASSERT_EQ(sink->sent.size(), 2u);
  EXPECT_EQ(sink->sent[0].target, "");
  EXPECT_EQ(sink->sent[0].event, "vantor://terminal-boundary");
  EXPECT_EQ(sink->sent[0].payload["receipt"], "a");
  EXPECT_EQ(sink->sent[1].target, "main");
  EXPECT_EQ(sink->sent[1].event, "vantor://terminal-completion");
  EXPECT_TRUE(sink->sent[1].payload["boundary"].is_null());

  // The emitters hold the ports weakly: once the application let them go nothing is sent.
  std::weak_ptr<EmitterEvents> kept = sink;
  port.reset();
  sink.reset();
  EXPECT_TRUE(kept.expired());
  to_all("s2", "{}");
  to_window("s2", "{}");
}

}  // namespace
}  // namespace quorvex::tools
