// What a window turn keeps in its thread while it runs, through the test host: the user's message
// and the reply so far outlive a process killed mid-reply, and the turn's own rounds never come back
// to it as an earlier turn.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace kept_turn {

using testing::answer_value;
using testing::ReplyScript;
using testing::TurnEvents;

class TurnKeep : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-1"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // The window has shown the reply up to `text`.
  void until_shown(const std::string& text) {
    std::string shown;
    while (shown != text) {
      auto feed = host().next_event(testing::kFeedEvent);
      ASSERT_TRUE(feed) << "the reply stopped showing at: " << shown;
      const Json& delta = (*feed)["payload"]["delta"];
      if (delta["kind"] == "assistant" && delta["content"].is_string()) shown += delta["content"].get<std::string>();
    }
  }

  // The thread's stored turns once `ready` holds for them (the running turn writes as it goes).
  Json stored_once(const std::function<bool(const Json& turns)>& ready) {
    Json turns;
    for (int look = 0; look < 2000; ++look) {
      const Json thread = stored_thread("chat-1");
      turns = thread.is_object() ? thread.value("turns", Json::array()) : Json::array();
      if (ready(turns)) return turns;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the thread never held it: " << turns.dump();
    return turns;
  }
};

std::vector<Json> events_of(const Json& turn, const std::string& role) {
  std::vector<Json> out;
  for (const Json& event : turn.value("rawEvents", Json::array()))
    if (event.value("role", "") == role) out.push_back(event);
  return out;
}

std::string reply_text(const Json& turn) {
  const std::vector<Json> replies = events_of(turn, "assistant");
  return replies.empty() ? std::string() : replies.back().value("content", std::string());
}

std::size_t occurrences(const Json& body, const std::string& text) {
  const std::string messages = body["messages"].dump();
  std::size_t count = 0;
  for (std::size_t at = messages.find(text); at != std::string::npos; at = messages.find(text, at + 1)) ++count;
  return count;
}

// A kill gives the app no chance to store anything: what it kept while the reply streamed is what
// the thread holds after a restart, the turn marked cut off, and the chat goes on from it.
TEST_F(TurnKeep, AKillMidReplyLeavesTheMessageAndTheReplySoFarCutOff) {
  provider_.enqueue(ReplyScript().text("First I look at the cart ").text("and then").stall());
  start("chat-1", "Walk me through the checkout.");
  until_shown("First I look at the cart and then");
  // The running turn's message and reply are in the thread while it streams.
  const Json running = stored_once([](const Json& turns) {
    return turns.size() == 1 && reply_text(turns[0]) == "First I look at the cart and then";
  });
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(events_of(running[0], "user").at(0)["content"], "Walk me through the checkout.");
  // Read back while it runs, the turn shows as running, not as cut off; so does the window's feed of it.
  EXPECT_EQ(running[0]["status"], "running") << running[0].dump();
  EXPECT_FALSE(events_of(running[0], "assistant").back()["metadata"].contains("stopped")) << running[0].dump();
  const Json feed = answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", "chat-1"}}));
  ASSERT_TRUE(feed.is_array()) << feed.dump();
  bool reply_shown = false;
  for (const Json& item : feed) {
    if (item.value("role", "") != "assistant" || item.value("content", "") != "First I look at the cart and then") continue;
    reply_shown = true;
    EXPECT_FALSE(item.value("metadata", Json::object()).contains("stopped")) << item.dump();
    EXPECT_EQ(item.dump().find("Cut off when the app quit."), std::string::npos) << item.dump();
  }
  EXPECT_TRUE(reply_shown) << feed.dump();

  const testing::TestHostExit ended = host().signal_and_wait(SIGKILL);
  EXPECT_EQ(ended.signal_number, SIGKILL) << ended.err;

  start_host_again();
  SetUp();
  const Json thread = stored_thread("chat-1");
  ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump();
  const Json& turn = thread["turns"][0];
  EXPECT_EQ(turn["status"], "cancelled") << turn.dump();
  EXPECT_EQ(turn["userMessage"]["content"], "Walk me through the checkout.") << turn.dump();
  const std::vector<Json> user = events_of(turn, "user");
  ASSERT_EQ(user.size(), 1u) << turn.dump();
  EXPECT_EQ(user[0]["content"], "Walk me through the checkout.");
  const std::vector<Json> reply = events_of(turn, "assistant");
  ASSERT_EQ(reply.size(), 1u) << turn.dump();
  EXPECT_EQ(reply[0]["content"], "First I look at the cart and then");
  EXPECT_EQ(reply[0]["metadata"]["stopped"], true) << reply[0].dump();
  EXPECT_EQ(reply[0]["metadata"]["error"], "Cut off when the app quit.") << reply[0].dump();

  // The next turn, of two rounds, carries the earlier message and reply once and its own message once,
  // also in the request after its tool round.
  write_project_file("cart.js", "export const cart = [];\n");
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"cart.js"}}}));
  provider_.enqueue(testing::text_reply("Then you pay."));
  start("chat-1", "Go on with the cart.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  const std::vector<testing::ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), 3u);
  for (std::size_t at = 1; at < requests.size(); ++at) {
    EXPECT_EQ(occurrences(requests[at].body, "Walk me through the checkout."), 1u) << requests[at].body.dump();
    EXPECT_EQ(occurrences(requests[at].body, "First I look at the cart and then"), 1u) << requests[at].body.dump();
    EXPECT_EQ(occurrences(requests[at].body, "Go on with the cart."), 1u) << requests[at].body.dump();
  }
  const Json after = stored_thread("chat-1");
  ASSERT_EQ(after["turns"].size(), 2u) << after.dump();
  EXPECT_EQ(after["turns"][1]["status"], "turn_complete");
  EXPECT_EQ(reply_text(after["turns"][1]), "Then you pay.");
  EXPECT_FALSE(after["turns"][1]["metadata"].contains("live")) << after["turns"][1].dump();
}

// A read the folder's policy refuses shows its card with the reason, and the model reads the same reason.
TEST_F(TurnKeep, ARefusedReadShowsItsCardAndTellsTheModelWhy) {
  write_project_file("private/token.txt", "kept-away\n");
  answer_value(host().call("vantor_set_ai_file_policy",
                           Json{{"workspaceRootPath", folder_}, {"policy", {{"hiddenPaths", {"/private"}}}}}));
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"private/token.txt"}}}));
  provider_.enqueue(testing::text_reply("I cannot read it."));
  start("chat-1", "Show me the token.");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  // The model reads the refusal itself, not only that the read failed.
  const std::vector<testing::ProviderRequest> requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(testing::tool_message(requests[1].body, "call_read"), "/private/token.txt: Hidden from the agent by the user.");
  // The card the window shows says the same, and so does the stored turn it shows again later.
  Json card;
  for (const Json& results : events.feed("tool_results"))
    for (const Json& event : results["delta"]["events"])
      if (event.value("id", "") == "call_read") card = event;
  ASSERT_TRUE(card.is_object()) << "no card came";
  EXPECT_EQ(card["status"], "error") << card.dump();
  EXPECT_EQ(card["error"], "Hidden from the agent by the user.") << card.dump();
  const Json turns = stored_thread("chat-1")["turns"];
  ASSERT_EQ(turns.size(), 1u);
  bool stored_card = false;
  for (const Json& event : turns[0]["rawEvents"])
    if (event.value("id", "") == "call_read:result" && event.value("error", "") == "Hidden from the agent by the user.") stored_card = true;
  EXPECT_TRUE(stored_card) << turns[0].dump();
}

// A turn stopped while its command runs keeps what it said and the command's card, stored as stopped.
TEST_F(TurnKeep, AStopDuringACommandKeepsTheReplyAndTheCommandsCard) {
  provider_.enqueue(testing::tool_reply("call_run", "terminal_run",
                                        {{"command", "touch started.txt && sleep 600"}, {"purpose", "run tests"}},
                                        "Let me run the checks."));
  start("chat-1", "Run the checks.");
  while (!std::filesystem::exists(std::filesystem::path(folder_) / "started.txt")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "chat-1"}}}}));
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "cancelled") << events.seal.dump();
  EXPECT_EQ(turn_requests().size(), 1u) << "the stop came while the command ran";

  const Json turns = stored_thread("chat-1")["turns"];
  ASSERT_EQ(turns.size(), 1u);
  const Json& turn = turns[0];
  EXPECT_EQ(turn["status"], "cancelled");
  std::string said;
  bool card = false;
  for (const Json& event : turn["rawEvents"]) {
    if (event.value("type", "") == "message" && event.value("role", "") == "assistant") said += event.value("content", "");
    if (event.value("toolCallId", "") == "call_run" && event.dump().find("sleep 600") != std::string::npos) card = true;
  }
  EXPECT_EQ(said, "Let me run the checks.") << turn.dump();
  EXPECT_TRUE(card) << turn.dump();

  // The stored turn reads back in the window as it showed live: the card settled, the reply marked stopped.
  const Json feed = answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", "chat-1"}}));
  EXPECT_NE(feed.dump().find("Let me run the checks."), std::string::npos) << feed.dump();
  EXPECT_NE(feed.dump().find("sleep 600"), std::string::npos) << feed.dump();
}

// A codebase research the user stops with its card's stop button ends as stopped, in the window and for the
// model, which is told the user stopped it rather than handed what the research found so far.
TEST_F(TurnKeep, AResearchCallTheUserStopsEndsStoppedAndTheModelIsToldSo) {
  write_project_file("cart.js", "export function total(items) { return items.length; }\n");
  auto turn_requests_seen = std::make_shared<std::atomic<int>>(0);
  provider_.set_chooser([turn_requests_seen](const testing::ProviderRequest& request) {
    if (!request.body.value("stream", false)) return ReplyScript().stall();
    if (turn_requests_seen->fetch_add(1) == 0)
      return testing::tool_reply("call_research", "research_codebase", {{"question", "Where is the cart total computed?"}});
    return testing::text_reply("Understood.");
  });
  start("chat-1", "Find the cart total.");
  // The research waits on its first side call.
  while (provider_.chat_requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const Json stopped = answer_value(host().call(
      "vantor_host_chat_turn_cancel_tool", Json{{"request", {{"threadId", "chat-1"}, {"callId", "call_research"}}}}));
  EXPECT_EQ(stopped, true);
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  Json card;
  for (const Json& results : events.feed("tool_results"))
    for (const Json& event : results["delta"]["events"])
      if (event.value("id", "") == "call_research") card = event;
  ASSERT_TRUE(card.is_object()) << "no card came";
  EXPECT_EQ(card["status"], "stopped") << card.dump();

  const std::vector<testing::ProviderRequest> requests = turn_requests();
  std::vector<testing::ProviderRequest> streamed;
  for (const testing::ProviderRequest& request : requests)
    if (request.body.value("stream", false)) streamed.push_back(request);
  ASSERT_EQ(streamed.size(), 2u);
  const std::string told = testing::tool_message(streamed[1].body, "call_research");
  EXPECT_NE(told.find("Stopped by user."), std::string::npos) << told;
  EXPECT_EQ(told.find("BEST MATCHES"), std::string::npos) << told;
  EXPECT_EQ(told.find("cart.js"), std::string::npos) << told;
}

}  // namespace kept_turn
}  // namespace quorvex::host_turn
