// The quality gate's delta sink on a stream feed head of its own: which deltas put a transition
// sentence into the feed, and which do not.

#include "agent/side_calls/quality_gate_relay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/turn/stream/stream_feed_head.h"
#include "records/record_json.h"

namespace quorvex::gates {
namespace {

using llm::ContentDelta;
using llm::ReasoningDelta;
using llm::StreamDelta;
using llm::ToolCallDelta;

struct RelayProbe {
  std::shared_ptr<turn::FeedInbox> inbox = std::make_shared<turn::FeedInbox>();
  std::shared_ptr<QualityGateRelay> relay = std::make_shared<QualityGateRelay>();

  RelayProbe() {
    relay->feed = turn::StreamFeedHandle{
        turn::FeedSender(inbox),
        std::make_shared<turn::SharedStreamFeedHead>("test head", turn::new_stream_feed_head(std::nullopt))};
    relay->identity.chat_id = "chat-1";
    relay->identity.job_id = "job-never-shown";
    relay->identity.session_id = "session-1";
    relay->identity.turn_id = "turn-1";
    relay->identity.wake_index = 2;
    relay->identity.window_label = "main";
  }

  // Whether the delta pushed a record into the feed (a push wakes the feed's relay).
  bool feed(const StreamDelta& delta) {
    quality_gate_relay_sink(relay)(delta);
    return inbox->take_wake();
  }

  std::string shown() {
    auto head = relay->feed.head->lock_or_fatal();
    return head->assistant.text;
  }
  // The assistant lane's envelope as written, and the kind of its text.
  Json envelope() {
    auto head = relay->feed.head->lock_or_fatal();
    return head->assistant.envelope ? records::to_json_value(*head->assistant.envelope) : Json();
  }
  std::string kind() {
    auto head = relay->feed.head->lock_or_fatal();
    return head->assistant.kind;
  }
};

TEST(QualityGateRelay, EachNewCompleteTransitionIsPushedOnce) {
  struct Case {
    const char* name;
    std::vector<StreamDelta> deltas;
    std::vector<bool> pushed;  // per delta
    std::string shown;
  };
  const std::string whole = R"({"transition":"I am checking the cache keys.","verdict":"acceptable"})";
  const std::vector<Case> cases = {
      {"one complete object, more deltas after it",
       {ContentDelta{whole}, ContentDelta{" trailing"}, ContentDelta{" {\"x\":1}"}},
       {true, false, false},
       "I am checking the cache keys."},
      {"completed only by the last delta",
       {ContentDelta{R"({"transition":"I am chec)"}, ContentDelta{R"(king the cache keys.",)"},
        ContentDelta{R"("verdict":"redo"})"}},
       {false, false, true},
       "I am checking the cache keys."},
      {"a transition of blanks only", {ContentDelta{R"({"transition":"   ","verdict":"redo"})"}}, {false}, ""},
      {"reasoning and tool calls carry nothing",
       {ReasoningDelta{whole}, ToolCallDelta{"call_1", "vantor_quality_gate", whole, 0}},
       {false, false},
       ""},
      {"a replacing delta drops the earlier text",
       {ContentDelta{R"({"transition":"First look.")"}, ContentDelta{R"({"transition":"Second look."})", true}},
       {false, true},
       "Second look."},
      {"a changed sentence goes again in its new form",
       {ContentDelta{R"({"transition":"First look."})"}, ContentDelta{R"({"transition":"Second look."})", true},
        ContentDelta{R"({"transition":" Second look. "})", true}},
       {true, true, false},
       "Second look."},
  };
  for (const Case& c : cases) {
    RelayProbe probe;
    ASSERT_EQ(c.deltas.size(), c.pushed.size()) << c.name;
    for (std::size_t i = 0; i < c.deltas.size(); ++i) {
      EXPECT_EQ(probe.feed(c.deltas[i]), c.pushed[i]) << c.name << " #" << i;
    }
    EXPECT_EQ(probe.shown(), c.shown) << c.name;
    EXPECT_EQ(relayed_transition(*probe.relay), c.shown) << c.name;
  }
}

TEST(QualityGateRelay, RecordsNameTheTurnWithoutItsJob) {
  RelayProbe probe;
  ASSERT_TRUE(probe.feed(ContentDelta{R"({"transition":"Checking."})"}));
  const Json envelope = probe.envelope();
  EXPECT_EQ(envelope["jobId"], "");
  EXPECT_EQ(envelope["chatId"], "chat-1");
  EXPECT_EQ(envelope["threadId"], "chat-1");
  EXPECT_EQ(envelope["sessionId"], "session-1");
  EXPECT_EQ(envelope["turnId"], "turn-1");
  EXPECT_EQ(envelope["wakeIndex"], 2);
  EXPECT_EQ(envelope["windowLabel"], "main");
  EXPECT_EQ(probe.kind(), "assistant");
}

}  // namespace
}  // namespace quorvex::gates
