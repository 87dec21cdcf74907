// A window turn that waits on the user (an edit's approval, a question) has its round kept before it asks:
// an app killed during the wait leaves, after a restart, the rounds before it, the waiting round's text and
// the cards of its calls as they stood (the waiting one not applied or not answered, those after it not run,
// one the transport cut off refused), in the thread the window and the phone read back. Read while the turn
// still waits (a page that loads again), the same round shows its calls running, as the window painted them.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace waiting_turn {

using testing::answer_value;
using testing::ReplyScript;
using testing::ScriptedCall;

struct WaitCase {
  const char* id;              // the case's name
  const char* action;          // the request the window is asked
  ScriptedCall waiting;        // the call that waits on the user
  const char* waiting_reads;   // how its stored card begins
  Json answer;                 // the window's answer that lets it go on
};

void PrintTo(const WaitCase& wait, std::ostream* out) { *out << wait.id; }

const std::vector<WaitCase>& wait_cases() {
  static const std::vector<WaitCase> cases = {
      {"EditApproval", "host_turn_file_edit_approval",
       {"c_wait", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "src/cart.ts"},
                                     {"exact_text_to_replace", "total = 1"},
                                     {"replacement_text", "total = 2"}}})}}},
       "Not applied: the app quit before the user answered; the file was not changed.",
       Json{{"ok", true}, {"approved", true}}},
      {"Question", "host_turn_ask",
       {"c_wait", "user_ask_question",
        {{"questions", Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}}})}}},
       "Not answered: the app quit before the user answered.",
       Json{{"ok", true}, {"answers", {{"db", {{"type", "other"}, {"text", "Postgres"}}}}}}},
  };
  return cases;
}

class TurnKeepWait : public testing::HostTurnTest, public ::testing::WithParamInterface<WaitCase> {
 protected:
  void SetUp() override {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-1"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // Waits for the window to be asked `action`; every other request goes unanswered.
  Json until_asked(const std::string& action) {
    for (;;) {
      std::optional<Json> asked = host().next_event(testing::kRequestEvent);
      if (!asked) {
        ADD_FAILURE() << "the window was never asked " << action;
        return Json::object();
      }
      if ((*asked)["payload"].value("action", std::string()) == action) return (*asked)["payload"];
    }
  }
};

// The stored event of the call's card (its result row), or null.
Json card_of(const Json& events, const std::string& call_id) {
  Json card;
  for (const Json& event : events)
    if (event.value("toolCallId", "") == call_id && event.contains("status")) card = event;
  return card;
}

// The round that waits on the user: its text, a read, the waiting call, a terminal run after it and a call whose
// arguments the transport cut off.
ReplyScript waiting_round(const WaitCase& wait) {
  ReplyScript script;
  script.text("Now I change the total.");
  script.tool_call(0, "c_before", "workspace_read_files", Json{{"paths", {"src/cart.ts"}}}.dump());
  script.tool_call(1, wait.waiting.id, wait.waiting.name, wait.waiting.arguments.dump());
  script.tool_call(2, "c_after", "terminal_run", Json{{"command", "touch ran.txt"}}.dump());
  script.tool_call(3, "c_cut", "terminal_run", R"({"command":"touch cu)");
  return script.finish("length").done();
}

// The feed item of the call's card, or null.
Json item_of(const Json& feed, const std::string& call_id) {
  for (const Json& item : feed)
    if (item.value("id", "") == call_id) return item;
  return Json();
}

// Whether the text holds the words of a card kept for a kill during the wait.
bool tells_of_a_quit(const std::string& text) {
  return text.find("Not applied: the app quit") != std::string::npos ||
         text.find("Not answered: the app quit") != std::string::npos ||
         text.find("Not run: the app quit") != std::string::npos ||
         text.find("Cut off when the app quit.") != std::string::npos;
}

std::vector<std::string> assistant_texts(const Json& events) {
  std::vector<std::string> texts;
  for (const Json& event : events)
    if (event.value("role", "") == "assistant" && event.value("type", "message") == "message")
      texts.push_back(event.value("content", std::string()));
  return texts;
}

TEST_P(TurnKeepWait, AKillWhileTheUserIsAskedLeavesTheWaitingRoundAfterARestart) {
  {
    const WaitCase& wait = GetParam();
    const std::string chat = "chat-1";
    write_project_file("src/cart.ts", "export const total = 1;\n");
    // A first turn of two rounds, answered and sealed.
    provider_.enqueue(testing::tool_reply("c_read", "workspace_read_files", {{"paths", {"src/cart.ts"}}}, "Reading."));
    provider_.enqueue(testing::text_reply("The cart has a total."));
    start(chat, "What is in the cart?");
    ASSERT_EQ(until_seal().seal["status"], "turn_complete");

    // A second turn: a round that reads, then a round whose second call waits on the user.
    provider_.enqueue(testing::tool_reply("c_look", "workspace_read_files", {{"paths", {"src/cart.ts"}}}, "Looking again."));
    provider_.enqueue(waiting_round(wait));
    start(chat, "Make the total two.");
    until_asked(wait.action);

    const testing::TestHostExit ended = host().signal_and_wait(SIGKILL);
    ASSERT_EQ(ended.signal_number, SIGKILL) << ended.err;
    start_host_again();
    SetUp();

    const Json thread = stored_thread(chat);
    ASSERT_EQ(thread["turns"].size(), 2u) << thread.dump();
    EXPECT_EQ(thread["turns"][0]["status"], "turn_complete");
    const Json& turn = thread["turns"][1];
    EXPECT_EQ(turn["status"], "cancelled") << turn.dump();
    EXPECT_EQ(turn["userMessage"]["content"], "Make the total two.");
    const Json& events = turn["rawEvents"];
    EXPECT_EQ(assistant_texts(events), (std::vector<std::string>{"Looking again.", "Now I change the total."}))
        << events.dump();
    // The waiting round's text says the turn was cut off by the quit.
    for (const Json& event : events) {
      if (event.value("content", "") != "Now I change the total.") continue;
      EXPECT_EQ(event["metadata"]["stopped"], true) << event.dump();
      EXPECT_EQ(event["metadata"]["error"], "Cut off when the app quit.") << event.dump();
    }
    EXPECT_EQ(card_of(events, "c_look")["status"], "done") << events.dump();
    EXPECT_EQ(card_of(events, "c_before")["status"], "done") << events.dump();
    const Json waiting = card_of(events, "c_wait");
    EXPECT_EQ(waiting["status"], "error") << events.dump();
    EXPECT_EQ(waiting.value("error", ""), wait.waiting_reads) << waiting.dump();
    const Json after = card_of(events, "c_after");
    EXPECT_EQ(after["status"], "error") << events.dump();
    EXPECT_EQ(after.value("error", ""), "Not run: the app quit before this call ran.") << after.dump();
    // The call the transport cut off is refused, as the round would have had it once settled.
    const Json cut = card_of(events, "c_cut");
    EXPECT_EQ(cut["status"], "error") << events.dump();
    EXPECT_NE(cut.value("error", "").find("cut off in transport"), std::string::npos) << cut.dump();
    EXPECT_EQ(read_project_file("src/cart.ts"), "export const total = 1;\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder_) / "ran.txt"));

    // The window's read of the chat shows the same cards and text.
    const Json feed = answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", chat}}));
    EXPECT_NE(feed.dump().find("Now I change the total."), std::string::npos) << feed.dump();
    EXPECT_NE(feed.dump().find(wait.waiting_reads), std::string::npos) << feed.dump();

    // The chat goes on from the cut-off turn: the next turn's request carries its text once.
    provider_.enqueue(testing::text_reply("Go ahead."));
    start(chat, "Try again.");
    ASSERT_EQ(until_seal().seal["status"], "turn_complete");
    const std::vector<testing::ProviderRequest> requests = turn_requests();
    ASSERT_FALSE(requests.empty());
    const std::string sent = requests.back().body["messages"].dump();
    EXPECT_NE(sent.find("Now I change the total."), std::string::npos) << sent;
    EXPECT_EQ(stored_thread(chat)["turns"].size(), 3u);
  }
}

TEST_P(TurnKeepWait, AReadWhileTheUserIsAskedShowsTheWaitingRoundRunningAndTheAnswerEndsIt) {
  const WaitCase& wait = GetParam();
  const std::string chat = "chat-1";
  write_project_file("src/cart.ts", "export const total = 1;\n");
  provider_.enqueue(testing::tool_reply("c_look", "workspace_read_files", {{"paths", {"src/cart.ts"}}}, "Looking."));
  provider_.enqueue(waiting_round(wait));
  provider_.enqueue(testing::text_reply("All set."));
  start(chat, "Make the total two.");
  const Json asked = until_asked(wait.action);

  // Read twice while the user has not answered (a page that loads again, and again): the same each time.
  for (int read = 0; read < 2; ++read) {
    const Json feed = answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", chat}}));
    EXPECT_FALSE(tells_of_a_quit(feed.dump())) << feed.dump();
    EXPECT_NE(feed.dump().find("Now I change the total."), std::string::npos) << feed.dump();
    EXPECT_EQ(item_of(feed, "c_look")["status"], "done") << feed.dump();
    EXPECT_EQ(item_of(feed, "c_before")["status"], "done") << feed.dump();
    for (const char* running : {"c_wait", "c_after"}) {
      const Json item = item_of(feed, running);
      EXPECT_EQ(item["status"], "running") << item.dump();
      EXPECT_FALSE(item.contains("error")) << item.dump();
      EXPECT_FALSE(item.contains("result")) << item.dump();
      EXPECT_FALSE(item.value("label", "").empty()) << item.dump();
      EXPECT_EQ(item["turnId"], asked["body"]["turnId"]) << item.dump();
    }
    // The cut-off call was refused before anything waited: that stands.
    EXPECT_EQ(item_of(feed, "c_cut")["status"], "error") << feed.dump();

    const Json thread = answer_value(host().call("vantor_desktop_brain_load_thread", Json{{"threadId", chat}}));
    ASSERT_EQ(thread["turns"].size(), 1u) << thread.dump();
    const Json& turn = thread["turns"][0];
    EXPECT_EQ(turn["status"], "running") << turn.dump();
    EXPECT_FALSE(tells_of_a_quit(turn.dump())) << turn.dump();
    EXPECT_EQ(card_of(turn["rawEvents"], "c_wait")["status"], "running") << turn.dump();
  }

  // Answered, the turn goes on and ends: its calls read as they ended.
  host().send_call("vantor_host_turn_reply",
                   {{"request", {{"requestId", asked["requestId"]}, {"payload", wait.answer}}}});
  ASSERT_EQ(until_seal().seal["status"], "turn_complete");
  const Json feed = answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", chat}}));
  EXPECT_FALSE(tells_of_a_quit(feed.dump())) << feed.dump();
  EXPECT_EQ(item_of(feed, "c_wait")["status"], "done") << feed.dump();
  EXPECT_NE(item_of(feed, "c_after")["status"], "running") << feed.dump();
  EXPECT_NE(feed.dump().find("All set."), std::string::npos) << feed.dump();
}

INSTANTIATE_TEST_SUITE_P(Waits, TurnKeepWait, ::testing::ValuesIn(wait_cases()),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.id); });

}  // namespace waiting_turn
}  // namespace quorvex::host_turn
