#include "terminal/terminal_event_emitters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "terminal/run_result.h"

namespace quorvex::terminal {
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

terminal::BoundaryReport report(std::string text, std::string status) {
  terminal::BoundaryReport made;
  made.text = std::move(text);
  made.event.status = std::move(status);
  made.event.session_id = "desktoppty_1";
  made.event.exit_code = 0;
  made.event.pid = 7;
  made.event.detected_urls = {"http://127.0.0.1:3000/"};
  made.event.run_app_build_errors = {{"parse_error", "src/a.ts", 4}};
  return made;
}

TEST(TerminalEventPayload, CarriesTheReceiptTheRunResultAndTheReportsText) {
  const terminal::BoundaryReport sent = report(" Terminal Command Receipt\n", "completed");
  const OrderedJson payload = terminal_event_payload("desktoppty_1", sent);
  std::vector<std::string> keys;
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"sessionId", "receipt", "boundary", "packet"}));
  EXPECT_EQ(payload["sessionId"], "desktoppty_1");
  EXPECT_EQ(payload["receipt"], " Terminal Command Receipt\n");
  EXPECT_EQ(payload["packet"], terminal::boundary_report_json(sent));
  EXPECT_EQ(Json(payload["boundary"]), Json::parse(terminal::terminal_event_json(sent.event)));
}

TEST(TerminalEventEmitters, SendToEveryWindowOrToOneAndStopWhenThePortsAreGone) {
  auto sink = std::make_shared<EmitterEvents>();
  std::shared_ptr<ports::EventSink> port = sink;
  auto to_all = emit_terminal_packet(port, std::string(kTerminalBoundaryEvent));
  auto to_window = emit_window_terminal_packet(port, "main", std::string(kTerminalCompletionEvent));
  to_all("s1", report("a", "running"));
  to_window("s1", report("b", "completed"));
  ASSERT_EQ(sink->sent.size(), 2u);
  EXPECT_EQ(sink->sent[0].target, "");
  EXPECT_EQ(sink->sent[0].event, "vantor://terminal-boundary");
  EXPECT_EQ(sink->sent[0].payload["receipt"], "a");
  EXPECT_EQ(sink->sent[1].target, "main");
  EXPECT_EQ(sink->sent[1].event, "vantor://terminal-completion");
  EXPECT_EQ(sink->sent[1].payload["boundary"]["status"], "completed");

  // The emitters hold the ports weakly: once the application let them go nothing is sent.
  std::weak_ptr<EmitterEvents> kept = sink;
  port.reset();
  sink.reset();
  EXPECT_TRUE(kept.expired());
  to_all("s2", report("c", "running"));
  to_window("s2", report("d", "running"));
}

}  // namespace
}  // namespace quorvex::terminal
