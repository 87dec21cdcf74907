// A chat's queued messages sent through the headless test host as the desktop window sends them: the page
// writes its queue without the message it sends (queue and base alike), and the start of the message's turn
// names its key. The message stays in the chat's kept queue, in its place, until its turn saves it, and
// leaves the queue in that same write: a restart at any point finds it once, in the queue or in the chat.
#include <gtest/gtest.h>

#include <chrono>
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

// A start that makes no chat turn of the message lets it go from the queue, as the page's send always did.
TEST_F(QueuedSendTurn, AStartThatIsRefusedLetsItsQueuedMessageGo) {
  open_chat();
  write_queue({queued("q-a", ""), queued("q-b", "Third message.")}, {"q-a", "q-b"});
  write_queue({queued("q-b", "Third message.")}, {"q-b"});
  EXPECT_EQ(testing::answer_error(host().call("vantor_host_chat_turn_start", queued_start("  ", "q-a"))),
            "text is required.");
  EXPECT_EQ(stored_keys(), (Keys{"q-b"}));
}

}  // namespace
}  // namespace quorvex::host_turn
