// A reply whose stream ends before the model finished it (the body ends, or the connection closes, with
// neither a finish reason nor "[DONE]") through the test host, in a chat of several turns: the cut turn
// in the middle fails with the cut named, keeps what streamed of its reply (marked as cut) in the stored
// thread, and the next turns' model reads that reply as cut, in the same app and after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"
#include "testing/scripted_chat.h"

namespace quorvex::host_turn {
namespace {

using testing::ReplyScript;

constexpr const char* kCutNote = "[This reply was cut off: the provider's stream ended before the model finished it.]";
constexpr const char* kCutText = "Step one: read the config and";

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The request's messages as "role: text" lines.
std::string conversation_text(const Json& body) {
  std::string text;
  for (const Json& message : body.value("messages", Json::array())) {
    if (!message["content"].is_string()) continue;
    text += message.value("role", std::string()) + ": " + message["content"].get<std::string>() + "\n";
  }
  return text;
}

// The assistant events of the stored turn.
std::vector<Json> assistant_events(const Json& turn) {
  std::vector<Json> out;
  for (const Json& event : turn.value("rawEvents", Json::array()))
    if (event.value("role", std::string()) == "assistant") out.push_back(event);
  return out;
}

class CutStream : public testing::ScriptedChatTest {
 protected:
  // A reply that streams the cut text, then ends: cleanly (the body ends), or by a dropped connection.
  static ReplyScript cut_reply(bool dropped) {
    ReplyScript reply = ReplyScript().text("Step one: read the ").text("config and");
    if (dropped) reply.drop();
    return reply;
  }
  std::string last_request_text() const { return conversation_text(turn_requests().back().body); }
};

TEST_F(CutStream, ACutTurnFailsKeepsItsTextAsCutAndTheNextTurnsReadItSo) {
  bind("chat-cut");
  script(testing::text_reply("First answer."));
  start(start_request("chat-cut", "First question."));
  EXPECT_EQ(until_seal(approve_edits).seal["status"], "turn_complete");

  // Each of the turn's attempts is cut; the last one cleanly, so the turn fails with the cut named.
  script(cut_reply(false));
  script(cut_reply(true));
  script(cut_reply(false));
  start(start_request("chat-cut", "Second question."));
  testing::TurnEvents cut = until_seal(approve_edits);
  EXPECT_EQ(cut.seal["status"], "failed") << cut.seal.dump();
  EXPECT_EQ(cut.seal.value("error", std::string()),
            "vantor.stream_truncated:content_chars=29;tool_deltas=0;finish=(none)");
  const std::vector<std::string> kinds = cut.feed_kinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "attempt_start"), 3);

  // The stored turn keeps what streamed, marked as cut short, with the failure on it.
  const Json stored = stored_thread("chat-cut");
  ASSERT_EQ(stored["turns"].size(), 2u) << stored.dump();
  const std::vector<Json> said = assistant_events(stored["turns"][1]);
  ASSERT_EQ(said.size(), 1u) << stored["turns"][1].dump();
  EXPECT_EQ(said[0]["content"], kCutText);
  EXPECT_EQ(said[0]["metadata"].value("cutShort", false), true) << said[0].dump();
  EXPECT_EQ(said[0]["metadata"].value("error", std::string()),
            "vantor.stream_truncated:content_chars=29;tool_deltas=0;finish=(none)");

  // The next turn goes as usual, and its model reads the cut reply as cut.
  script(testing::text_reply("Third answer."));
  start(start_request("chat-cut", "Third question."));
  EXPECT_EQ(until_seal(approve_edits).seal["status"], "turn_complete");
  std::string asked = last_request_text();
  EXPECT_TRUE(holds(asked, "user: Second question.\nassistant: " + std::string(kCutText) + "\n\n" + kCutNote +
                               "\nuser: Third question.\n"))
      << asked;
  // A turn that went well after it is no longer marked.
  EXPECT_TRUE(holds(asked, "user: First question.\nassistant: First answer.\n")) << asked;

  // After a restart the stored thread tells the model the same.
  start_host_again();
  bind("chat-cut");
  script(testing::text_reply("Fourth answer."));
  start(start_request("chat-cut", "Fourth question."));
  EXPECT_EQ(until_seal(approve_edits).seal["status"], "turn_complete");
  asked = last_request_text();
  EXPECT_TRUE(holds(asked, std::string(kCutText) + "\n\n" + kCutNote)) << asked;
  EXPECT_TRUE(holds(asked, "Third answer.")) << asked;
  EXPECT_TRUE(holds(asked, "user: Fourth question.")) << asked;
}

// A cut attempt followed by a whole one: the turn completes with the whole reply, and nothing of the cut
// attempt is kept or told.
TEST_F(CutStream, ACutAttemptTriedAgainLeavesNoTrace) {
  bind("chat-retry");
  script(cut_reply(false));
  script(testing::text_reply("The whole answer."));
  start(start_request("chat-retry", "A question."));
  testing::TurnEvents events = until_seal(approve_edits);
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "The whole answer.");
  const Json stored = stored_thread("chat-retry");
  ASSERT_EQ(stored["turns"].size(), 1u);
  EXPECT_FALSE(holds(stored["turns"][0].dump(), "cutShort")) << stored.dump();
  EXPECT_FALSE(holds(stored["turns"][0].dump(), kCutText)) << stored.dump();
}

}  // namespace
}  // namespace quorvex::host_turn
