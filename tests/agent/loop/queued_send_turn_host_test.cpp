// A chat's queued messages sent through the headless test host as the desktop window sends them: the page
// writes its queue without the message it sends (queue and base alike), and the start of the message's turn
// names its key. The message stays in the chat's kept queue, in its place, until its turn saves it, and
// leaves the queue in that same write: a restart at any point finds it once, in the queue or in the chat.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

Json queued(const std::string& key, const std::string& text) {
  return Json{{"key", key}, {"content", text}, {"images", Json::array()}, {"options", Json::object()}, {"queuedAt", 1}};
}

std::vector<std::string> keys_of(const Json& queue) {
  std::vector<std::string> keys;
  if (!queue.is_array()) return keys;
  for (const Json& entry : queue) keys.push_back(entry.value("key", std::string()));
  return keys;
}

using Keys = std::vector<std::string>;

class QueuedSendTurn : public testing::HostTurnTest {
 protected:
  // The folder opened in the window (again, after a restart): its desk chat is the chat the user types in.
  // The streamed requests get `replies_` in order; the topic-title job beside the first turn gets a title.
  void open_chat() {
    provider_.set_chooser([this](const testing::ProviderRequest& request) {
      if (!request.body.value("stream", false)) {
        return testing::ReplyScript::json_reply(testing::ReplyScript::chat_completion_json("Queue Talk"));
      }
      std::lock_guard<std::mutex> lock(replies_mutex_);
      if (testing::is_mise_request(request) || replies_.empty()) return testing::ReplyScript().stall_before_head();
      testing::ReplyScript next = replies_.front();
      replies_.erase(replies_.begin());
      return next;
    });
    const std::string was = chat_;
    const Json opened = testing::answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", folder_}}}}));
    chat_ = opened["deskChatId"].get<std::string>();
    ASSERT_FALSE(chat_.empty()) << opened.dump();
    EXPECT_TRUE(was.empty() || was == chat_) << "the folder's desk chat is the one it had";
  }
  // The page's write of the chat's queue, with the keys it speaks for.
  void write_queue(const std::vector<Json>& queue, const Keys& base) {
    testing::answer_value(host().call(
        "vantor_desktop_brain_update_thread_meta",
        Json{{"args", {{"thread", {{"id", chat_}, {"metadata", {{"queuedSends", Json(queue)}}}}}}}, {"queuedSendsBase", base}}));
  }
  // The kept queue as stored with the thread.
  Keys stored_keys() {
    const Json thread = stored_thread(chat_);
    const Json* metadata = thread.contains("metadata") ? &thread["metadata"] : nullptr;
    return metadata && metadata->is_object() && metadata->contains("queuedSends") ? keys_of((*metadata)["queuedSends"])
                                                                                  : Keys{};
  }
  // The kept queue as the folder's index lists it to a page that loads.
  Keys listed_keys() {
    const Json index = testing::answer_value(host().call("vantor_desktop_brain_load_index"));
    for (const Json& thread : index["threads"]) {
      if (thread["id"] == chat_) return thread.contains("queuedSends") ? keys_of(thread["queuedSends"]) : Keys{};
    }
    ADD_FAILURE() << "the chat is not listed: " << index.dump();
    return {};
  }
  // The user's messages the chat holds, in order.
  Keys user_messages() {
    Keys texts;
    const Json thread = stored_thread(chat_);
    for (const Json& turn : thread["turns"]) {
      const Json& message = turn["userMessage"];
      texts.push_back(message.is_string() ? message.get<std::string>() : message.value("content", message.dump()));
    }
    return texts;
  }
  // The start the page sends for a queued message.
  Json queued_start(const std::string& text, const std::string& key) const {
    Json request = start_request(chat_, text);
    request["request"]["queuedSendKey"] = key;
    return request;
  }

  std::string chat_;
  // The replies of the turns to come, in order.
  void reply(testing::ReplyScript script) {
    std::lock_guard<std::mutex> lock(replies_mutex_);
    replies_.push_back(std::move(script));
  }

  std::mutex replies_mutex_;
  std::vector<testing::ReplyScript> replies_;
};

TEST_F(QueuedSendTurn, EachQueuedMessageLeavesTheQueueAsItsTurnSavesItAcrossRestarts) {
  open_chat();
  // The first turn's reply takes a while: the messages are queued behind it as it runs.
  reply(
      testing::ReplyScript().text("On").pause(std::chrono::milliseconds(200)).text("e.").finish("stop").done());
  start(chat_, "First message.");
  // While the turn runs the user queues two messages, one write after another.
  write_queue({queued("q-a", "Second message.")}, {"q-a"});
  write_queue({queued("q-a", "Second message."), queued("q-b", "Third message.")}, {"q-a", "q-b"});
  const Json first_seal = until_seal().seal;
  EXPECT_EQ(first_seal["status"], "turn_complete") << first_seal.dump();

  // The turn ended: the page takes q-a off its queue and writes the rest, leaving q-a to its turn.
  write_queue({queued("q-b", "Third message.")}, {"q-b"});
  EXPECT_EQ(stored_keys(), (Keys{"q-a", "q-b"}));

  // The app and its page go before the start arrives: the next page finds both, in order.
  start_host_again();
  open_chat();
  EXPECT_EQ(listed_keys(), (Keys{"q-a", "q-b"}));
  EXPECT_EQ(user_messages(), (Keys{"First message."}));

  reply(testing::text_reply("Two."));
  start(queued_start("Second message.", "q-a"));
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_EQ(stored_keys(), (Keys{"q-b"}));
  EXPECT_EQ(listed_keys(), (Keys{"q-b"}));
  EXPECT_EQ(user_messages(), (Keys{"First message.", "Second message."}));

  // A write that still held q-a (sent before the start, answered after it) does not bring it back; nor does a
  // second start of it (a page that showed it queued still) send it again.
  write_queue({queued("q-a", "Second message."), queued("q-b", "Third message.")}, {"q-a", "q-b"});
  EXPECT_EQ(stored_keys(), (Keys{"q-b"}));
  EXPECT_EQ(testing::answer_error(host().call("vantor_host_chat_turn_start", queued_start("Second message.", "q-a"))),
            "This queued message was sent already.");

  start_host_again();
  open_chat();
  EXPECT_EQ(listed_keys(), (Keys{"q-b"}));
  EXPECT_EQ(user_messages(), (Keys{"First message.", "Second message."}));

  // The last one goes out the same way.
  write_queue({}, {});
  EXPECT_EQ(stored_keys(), (Keys{"q-b"}));
  reply(testing::text_reply("Three."));
  start(queued_start("Third message.", "q-b"));
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  start_host_again();
  open_chat();
  EXPECT_EQ(listed_keys(), Keys{});
  EXPECT_EQ(user_messages(), (Keys{"First message.", "Second message.", "Third message."}));
}

// While its turn runs and has not saved it yet, a message sent off the queue is no longer listed as waiting
// (a page that loads then would send it again), yet stays kept for a restart.
TEST_F(QueuedSendTurn, AMessageWhoseTurnRunsIsKeptButNotListedAsWaiting) {
  open_chat();
  write_queue({queued("q-a", "Second message."), queued("q-b", "Third message.")}, {"q-a", "q-b"});
  write_queue({queued("q-b", "Third message.")}, {"q-b"});
  // The mise-en-place side call of a long first message comes before the turn keeps anything: it stalls.
  const std::string message(120, 'x');
  start(queued_start(message, "q-a"));
  EXPECT_EQ(listed_keys(), (Keys{"q-b"}));
  EXPECT_EQ(stored_keys(), (Keys{"q-a", "q-b"}));
  // The app is killed there: the message was never saved, and the next page finds it queued.
  (void)host().kill_and_wait();
  start_host_again();
  open_chat();
  EXPECT_EQ(listed_keys(), (Keys{"q-a", "q-b"}));
  EXPECT_EQ(user_messages(), Keys{});
}

// A start that is refused, for whatever cause, leaves its message in the chat's kept queue, listed as
// waiting: the page shows it queued again, a restart finds it, and once the cause is gone its start goes
// through and the chat holds it once.
struct Refusal {
  const char* road;
  std::function<Json(const Json& request)> refused;  // the refused start, made of the sound one
  const char* error;
};

TEST_F(QueuedSendTurn, ARefusedStartLeavesItsMessageQueuedUntilItsStartGoesThrough) {
  const std::vector<Refusal> refusals = {
      {"a blank text", [](Json request) { return request["request"]["text"] = "  ", request; }, "text is required."},
      {"a designer brief without a model", [](Json request) {
         request["request"]["text"] = "@designer a harbour map";
         request["request"].erase("llm");
         return request;
       }, "Designer takeover requires a selected model."},
  };
  open_chat();
  reply(testing::text_reply("One."));
  start(chat_, "First message.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.road);
    const std::string key = std::string("q-") + refusal.road;
    const std::string text = std::string("Then ") + refusal.road + ".";
    write_queue({queued(key, text), queued("q-last", "Last message.")}, {key, "q-last"});
    // The page sends the first: it writes the rest, leaving that one to its start.
    write_queue({queued("q-last", "Last message.")}, {"q-last"});
    EXPECT_EQ(testing::answer_error(
                  host().call("vantor_host_chat_turn_start", refusal.refused(queued_start(text, key)))),
              refusal.error);
    EXPECT_EQ(stored_keys(), (Keys{key, "q-last"}));
    EXPECT_EQ(listed_keys(), (Keys{key, "q-last"}));
    // The page takes it back into its queue, ahead of the rest, and writes that.
    write_queue({queued(key, text), queued("q-last", "Last message.")}, {key, "q-last"});
    EXPECT_EQ(stored_keys(), (Keys{key, "q-last"}));

    start_host_again();
    open_chat();
    EXPECT_EQ(listed_keys(), (Keys{key, "q-last"}));
    // The cause is gone: the same message, under the same key, goes out.
    write_queue({queued("q-last", "Last message.")}, {"q-last"});
    reply(testing::text_reply("Done."));
    start(queued_start(text, key));
    EXPECT_EQ(until_seal().seal["status"], "turn_complete");
    EXPECT_EQ(stored_keys(), (Keys{"q-last"}));
    EXPECT_EQ(listed_keys(), (Keys{"q-last"}));
    EXPECT_EQ(user_messages().back(), text);
    write_queue({}, {});
  }
  start_host_again();
  open_chat();
  const Keys messages = user_messages();
  EXPECT_EQ(messages.size(), refusals.size() + 1);
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string("Then ") + refusal.road + "."), 1) << refusal.road;
  }
}

// A chat without a folder (a side chat opened in a window that has none) whose messages name the folder
// they are for: its first turn names none and keeps to the unbound store, the messages queued behind it are
// kept there. The start of the first queued message names the folder: the chat is bound to it and keeps
// its history there from then on, its queue with it, so each queued message leaves the queue in the write
// that saves it to the chat, and what is still queued survives a restart.
TEST_F(QueuedSendTurn, AChatWithoutAFolderKeepsItsQueueWhereItsTurnsGoOnceAStartNamesOne) {
  provider_.set_chooser([this](const testing::ProviderRequest& request) {
    if (!request.body.value("stream", false)) {
      return testing::ReplyScript::json_reply(testing::ReplyScript::chat_completion_json("Side Talk"));
    }
    std::lock_guard<std::mutex> lock(replies_mutex_);
    if (testing::is_mise_request(request) || replies_.empty()) return testing::ReplyScript().stall_before_head();
    testing::ReplyScript next = replies_.front();
    replies_.erase(replies_.begin());
    return next;
  });
  chat_ = testing::answer_value(host().call("vantor_side_chat_open")).value("threadId", std::string());
  ASSERT_FALSE(chat_.empty());
  EXPECT_TRUE(testing::answer_value(host().call("vantor_chat_lane_binding", Json{{"request", {{"chatId", chat_}}}})).is_null());
  const auto for_folder = [this](Json request, const std::string& root) {
    request["request"]["workspaceRoot"] = root;
    return request;
  };

  reply(testing::ReplyScript().text("On").pause(std::chrono::milliseconds(200)).text("e.").finish("stop").done());
  Json first = start_request(chat_, "First message.");
  first["request"].erase("workspaceRoot");
  start(first);
  write_queue({queued("q-a", "Second message."), queued("q-b", "Third message.")}, {"q-a", "q-b"});
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_EQ(stored_keys(), (Keys{"q-a", "q-b"}));

  // The page sends q-a for the folder; a folder that is gone refuses it, and it stays queued.
  write_queue({queued("q-b", "Third message.")}, {"q-b"});
  EXPECT_EQ(testing::answer_error(host().call("vantor_host_chat_turn_start",
                                              for_folder(queued_start("Second message.", "q-a"), folder_ + "/gone"))),
            "Workspace folder does not exist.");
  EXPECT_EQ(stored_keys(), (Keys{"q-a", "q-b"}));

  reply(testing::text_reply("Two."));
  start(queued_start("Second message.", "q-a"));
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const Json binding = testing::answer_value(host().call("vantor_chat_lane_binding", Json{{"request", {{"chatId", chat_}}}}));
  ASSERT_TRUE(binding.is_object()) << binding.dump();
  // The chat is the folder's now: its turn and what it still has queued are kept there.
  EXPECT_EQ(stored_keys(), (Keys{"q-b"}));
  EXPECT_EQ(user_messages(), (Keys{"Second message."}));

  start_host_again();
  EXPECT_EQ(stored_keys(), (Keys{"q-b"}));
  write_queue({}, {});
  EXPECT_EQ(stored_keys(), (Keys{"q-b"}));
  reply(testing::text_reply("Three."));
  start(queued_start("Third message.", "q-b"));
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_EQ(stored_keys(), Keys{});

  start_host_again();
  EXPECT_EQ(stored_keys(), Keys{});
  EXPECT_EQ(user_messages(), (Keys{"Second message.", "Third message."}));
}

}  // namespace
}  // namespace quorvex::host_turn
