// Window turns through the headless test host against the scripted provider: the start command
// runs the whole turn, the window hears it as host-turn events up to one seal, and the thread
// keeps the turn.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "paths/brain_paths.h"
#include "sqlite/sqlite.h"
#include "testing/host_turn_fixture.h"
#include "testing/brain_notice_reader.h"

namespace quorvex::host_turn {
namespace {

using testing::ReplyScript;
using testing::TurnEvents;

class WindowTurn : public testing::HostTurnTest {
 protected:
  // How many of the host's threads carry a name that starts with `prefix`.
  std::size_t host_threads_named(const std::string& prefix) {
    std::size_t count = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(host().pid()) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      if (std::getline(comm, name) && name.rfind(prefix, 0) == 0) ++count;
    }
    return count;
  }
  // Whether the host's lent turn threads have all ended within ten seconds.
  bool turn_threads_end() {
    for (int i = 0; i < 1000; ++i) {
      if (host_threads_named("turn-") == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(WindowTurn, APlainReplyClosesTheTurnAndIsStored) {
  provider_.enqueue(ReplyScript()
                        .reasoning("The user greets me.")
                        .text("Hello ")
                        .text("there.")
                        .finish("stop")
                        .usage({{"prompt_tokens", 100}, {"completion_tokens", 20}, {"total_tokens", 120}})
                        .done());
  const Json started = start("chat-1", "Say hello to me please.");
  EXPECT_EQ(started["status"], "started");
  const std::string turn_id = started["turnId"];
  TurnEvents events = until_seal();

  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "Hello there.");
  EXPECT_EQ(events.seal["reasoning"], "The user greets me.");
  EXPECT_EQ(events.seal["turnId"], turn_id);
  EXPECT_EQ(events.seal["chatId"], "chat-1");
  EXPECT_EQ(events.seal["assistantLiveId"], "assistant_" + turn_id);
  EXPECT_EQ(events.seal["aggregateUsage"]["total_tokens"], 120);
  EXPECT_EQ(events.seal["turnReceipt"]["mutationReceipts"], Json::array());
  EXPECT_EQ(events.seal["turnReceipt"]["stepBudgetExhausted"], false);

  const std::vector<std::string> actions = events.notify_actions();
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions.front(), "host_turn_context");
  EXPECT_EQ(actions.back(), "seal_host_turn");
  const std::vector<std::string> kinds = events.feed_kinds();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "minted_request");
  EXPECT_EQ(events.feed("minted_request").front()["delta"]["providerWait"], true);
  const std::vector<Json> summary = events.feed("wake_return");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0]["delta"]["branch"], "text_only");
  EXPECT_EQ(summary[0]["delta"]["reasoningDetails"], nullptr);

  const Json thread = stored_thread("chat-1");
  ASSERT_TRUE(thread.is_object()) << thread.dump();
  std::string dumped = thread.dump();
  EXPECT_NE(dumped.find("Hello there."), std::string::npos) << dumped;
  EXPECT_NE(dumped.find("Say hello to me please."), std::string::npos) << dumped;

  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body["model"], "local/coder");
  EXPECT_EQ(requests[0].header("authorization"), std::string("Bearer ") + testing::kTurnKey);
  for (const Json& line : events.lines) EXPECT_EQ(line.dump().find(testing::kTurnKey), std::string::npos) << line.dump();
}

TEST_F(WindowTurn, TheThreadGetsItsTitleAndNoKeyIsStoredOrLogged) {
  // A thread the window made, still titled as new.
  const Json made = testing::answer_value(
      host().call("vantor_desktop_brain_create_thread", Json{{"args", {{"folder", folder_}, {"title", "New Chat"}}}}));
  const std::string chat = made["id"];
  testing::answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder_}}}}));
  // The topic-title job asks the same provider for a short title, beside the turn's own request.
  provider_.set_chooser([](const testing::ProviderRequest& request) {
    if (request.body.value("stream", false)) return testing::text_reply("Sure.");
    return ReplyScript::json_reply(ReplyScript::chat_completion_json("Shop Import Tidy"));
  });
  start(chat, "  Please   tidy\tthe imports of the whole shop module today  ");
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete");
  bool titled = false;
  for (const Json& line : events.lines) {
    if (line["event"] != "vantor://desktop-brain-notify") continue;
    // Every notice of the turn is the page's record of its change.
    const Status read = testing::read_brain_notice(line["payload"]);
    EXPECT_TRUE(read.ok()) << read.error();
    if (line["payload"]["action"] == "thread_meta_updated")
      titled = titled || line["payload"]["thread"]["title"] == "Please tidy the imports of the whole shop...";
  }
  EXPECT_TRUE(titled);
  // Later the topic-title job may replace it with the model's title.
  const std::string title = stored_thread(chat)["title"];
  EXPECT_TRUE(title == "Please tidy the imports of the whole shop..." || title == "Shop Import Tidy") << title;
  EXPECT_EQ(stored_thread(chat).dump().find(testing::kTurnKey), std::string::npos);
  auto exit = host().close_and_wait();
  EXPECT_EQ(exit.err.find(testing::kTurnKey), std::string::npos);
}

TEST_F(WindowTurn, ImagesForAModelThatCannotSeeThemBecomeANote) {
  // With its note the message is long enough for the mise-en-place side call; it is left to fail.
  provider_.set_chooser([](const testing::ProviderRequest& asked) {
    if (testing::is_mise_request(asked)) return testing::ReplyScript::http_error(500, R"({"error":{"message":"no"}})");
    return testing::text_reply("I cannot see it.");
  });
  Json request = start_request("chat-i", "What is on this screenshot?");
  request["request"]["images"] = Json::array({"data:image/png;base64,iVBORw0KGgo="});
  start(request);
  TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete");
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 1u);
  std::string user;
  for (const Json& message : requests[0].body["messages"]) {
    if (message["role"] == "user") user = message["content"].is_string() ? message["content"].get<std::string>() : message["content"].dump();
  }
  EXPECT_NE(user.find("What is on this screenshot?"), std::string::npos) << user;
  EXPECT_NE(user.find("[image transcription unavailable \u2014 media could not be transcribed for a non-vision model]"),
            std::string::npos) << user;
  EXPECT_NE(user.find("image_count: 1"), std::string::npos);
}

TEST_F(WindowTurn, TheNextTurnOfAThreadContinuesFromItsExactExchange) {
  testing::answer_value(
      host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-c"}, {"folder", folder_}}}}));
  write_project_file("src/app.ts", "export const shipping = 4;\n");
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  provider_.enqueue(testing::text_reply("Shipping is 4."));
  start("chat-c", "What is shipping?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  provider_.enqueue(testing::text_reply("Still 4."));
  start("chat-c", "And now?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 3u);
  // The stored history omits tool calls; the cached exchange still holds the read file, then the
  // previous answer and the new message.
  const Json& messages = requests[2].body["messages"];
  const std::string sent = messages.dump();
  EXPECT_NE(sent.find("export const shipping = 4;"), std::string::npos) << sent.substr(0, 3000);
  bool answer_then_user = false;
  for (std::size_t i = 1; i < messages.size(); ++i) {
    if (messages[i - 1]["role"] == "assistant" && messages[i - 1]["content"] == "Shipping is 4." &&
        messages[i]["role"] == "user" && messages[i]["content"] == "And now?")
      answer_then_user = true;
  }
  EXPECT_TRUE(answer_then_user) << sent.substr(0, 3000);
}

// A turn's thread, lent to it while it runs, ends once the turn is over and gives back what the C
// library kept for it; the chat's next turn runs on a thread lent again.
TEST_F(WindowTurn, ATurnsLentThreadEndsAfterItAndTheNextTurnGetsOne) {
  for (const char* text : {"First.", "Second."}) {
    SCOPED_TRACE(text);
    provider_.enqueue(testing::text_reply(std::string("Answer to ") + text));
    start("chat-1", text);
    const TurnEvents events = until_seal();
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
    EXPECT_EQ(events.seal["assistantText"], std::string("Answer to ") + text);
    EXPECT_TRUE(turn_threads_end()) << host_threads_named("turn-") << " lent turn thread(s) still run";
  }
  EXPECT_EQ(provider_.chat_requests().size(), 2u);
}

// A continued exchange that runs a tool round keeps its opening: the request after the round opens
// with the same messages up to the new user message as the request before it.
TEST_F(WindowTurn, AContinuedExchangeKeepsItsOpeningAcrossAToolRound) {
  testing::answer_value(
      host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-e"}, {"folder", folder_}}}}));
  write_project_file("src/app.ts", "export const shipping = 4;\n");
  provider_.enqueue(testing::text_reply("Shipping is 4."));
  start("chat-e", "What is shipping?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  provider_.enqueue(testing::tool_reply("call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  provider_.enqueue(testing::text_reply("Still 4."));
  start("chat-e", "And now?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 3u);
  // The messages up to the new user message, without the context slots a round seats again.
  const auto head = [](const Json& messages) {
    std::vector<std::string> texts;
    for (const Json& message : messages) {
      const std::string content = message.value("content", Json()).dump();
      if (message["role"] == "system" && content.find("FOLDER TREE") != std::string::npos) continue;
      texts.push_back(message["role"].get<std::string>() + ": " + content);
      if (message["role"] == "user" && message["content"] == "And now?") return texts;
    }
    return std::vector<std::string>{};
  };
  const std::vector<std::string> before = head(requests[1].body["messages"]);
  const std::vector<std::string> after = head(requests[2].body["messages"]);
  ASSERT_FALSE(before.empty()) << requests[1].body["messages"].dump().substr(0, 3000);
  EXPECT_EQ(after, before) << requests[2].body["messages"].dump().substr(0, 3000);
  EXPECT_NE(requests[2].body["messages"].dump().find("export const shipping = 4;"), std::string::npos);
}

// A chat whose carried exchange has grown past the wire cap (256,000 estimated tokens, about 896,000 characters)
// opens from the stored thread instead, so its request keeps within the cap: here the turn before alone fills
// most of it.
TEST_F(WindowTurn, AContinuedExchangePastTheWireCapOpensFromTheStoredThread) {
  testing::answer_value(
      host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-w"}, {"folder", folder_}}}}));
  provider_.set_chooser([](const testing::ProviderRequest& asked) {
    if (testing::is_mise_request(asked)) return testing::ReplyScript::http_error(500, R"({"error":{"message":"no"}})");
    return testing::text_reply("Noted.");
  });
  std::string words;
  for (int i = 0; i < 53000; ++i) words += "ledger row ";  // 583,000 characters, about 166,600 tokens
  start("chat-w", "First: " + words);
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  start("chat-w", "Second: " + words);
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string sent = requests[1].body["messages"].dump();
  EXPECT_NE(sent.find("Second: ledger row"), std::string::npos);
  EXPECT_LT(sent.size(), 896000u) << "the first turn's text was sent again: " << sent.find("First: ledger row");
}

// Turns whose requests grow past the wire cap: a chat's first turn (nothing the cap may cut), and a continued
// chat's turn that opens from its stored thread past the cap. Every request carries the turn's message and each
// earlier round's call as it was sent; the continued turn's requests never send the turn before it, and its
// first keeps within the cap.
TEST_F(WindowTurn, RoundsPastTheWireCapSendEveryMessageAsItStands) {
  // The turns' replies in order; the mise-en-place side call is refused.
  auto replies = std::make_shared<std::vector<ReplyScript>>();
  auto next = std::make_shared<std::size_t>(0);
  auto lock = std::make_shared<std::mutex>();
  provider_.set_chooser([replies, next, lock](const testing::ProviderRequest& asked) {
    if (testing::is_mise_request(asked)) return testing::ReplyScript::http_error(500, R"({"error":{"message":"no"}})");
    std::lock_guard<std::mutex> held(*lock);
    return *next < replies->size() ? (*replies)[(*next)++] : testing::text_reply("Noted.");
  });
  const auto prose = [](int round) {
    std::string text = "round " + std::to_string(round) + ": ";
    while (text.size() < 250000) text += "the cart total sums each line price times its quantity " + std::to_string(round) + ", ";
    return text;
  };
  const auto words = [](std::size_t characters) {
    std::string text;
    while (text.size() < characters) text += "ledger row ";
    return text;
  };
  struct Turn {
    std::string chat;
    std::string text;
    int rounds = 0;
  };
  // With the second turn's 700,000 characters the exchange is past the cap (256,000 tokens, about 896,000
  // characters), so the second turn opens from the thread.
  const std::vector<Turn> turns = {{"chat-a", "Count: what is the cart total?", 5},
                                   {"chat-c", "First: " + words(250000), 0},
                                   {"chat-c", "Second: " + words(700000), 3}};
  for (const std::string chat : {"chat-a", "chat-c"}) {
    testing::answer_value(
        host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder_}}}}));
  }
  std::size_t seen = 0;
  std::size_t past_cap = 0;
  for (const Turn& turn : turns) {
    {
      std::lock_guard<std::mutex> held(*lock);
      for (int round = 0; round < turn.rounds; ++round) {
        replies->push_back(testing::tool_reply("call_q" + std::to_string(round), "workspace_query",
                                               {{"query", "cart total " + std::to_string(round)}, {"why", prose(round)}}));
      }
      replies->push_back(testing::text_reply("Noted."));
    }
    start(turn.chat, turn.text);
    ASSERT_EQ(until_seal().seal["status"], "turn_complete");
    const auto requests = turn_requests();
    ASSERT_EQ(requests.size(), seen + static_cast<std::size_t>(turn.rounds) + 1);
    for (std::size_t at = seen; at < requests.size(); ++at) {
      const std::string sent = requests[at].body["messages"].dump();
      const int round = static_cast<int>(at - seen);
      EXPECT_NE(sent.find(turn.text.substr(0, 40)), std::string::npos) << "request " << at;
      for (int earlier = 0; earlier < round; ++earlier) {
        EXPECT_NE(sent.find(prose(earlier)), std::string::npos) << "request " << at << " lacks round " << earlier;
      }
      past_cap += sent.size() > 896000 ? 1 : 0;
      if (turn.text.starts_with("Second")) {
        EXPECT_EQ(sent.find("First: ledger row"), std::string::npos) << "request " << at << " sent the first turn";
        if (round == 0) {
          EXPECT_LT(sent.size(), 896000u);
        }
      }
    }
    seen = requests.size();
  }
  EXPECT_GE(past_cap, 4u);  // the first chat's last two requests and the second turn's last three
}

// A continued exchange takes the answer of the turn before from the thread as stored when the turn opens: a
// turn deleted between two turns by another writer leaves the answer of the turn now last.
TEST_F(WindowTurn, AContinuedExchangeTakesThePreviousAnswerFromTheThreadAsStoredNow) {
  testing::answer_value(
      host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-d"}, {"folder", folder_}}}}));
  provider_.enqueue(testing::text_reply("First answer."));
  start("chat-d", "One?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  provider_.enqueue(testing::text_reply("Second answer."));
  start("chat-d", "Two?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");

  const Json stored = stored_thread("chat-d");
  ASSERT_EQ(stored["turns"].size(), 2u) << stored.dump().substr(0, 2000);
  // Another writer of the store (another window, another process) deletes the second turn.
  auto store_file = paths::workspace_history_db_path(host().app_paths(), folder_);
  ASSERT_TRUE(store_file.ok()) << store_file.error();
  {
    auto db = sqlite::Connection::open(*store_file, {.create = false});
    ASSERT_TRUE(db.ok()) << db.error();
    auto deleted = db->exec("DELETE FROM turns WHERE id = '" + stored["turns"][1]["id"].get<std::string>() + "'");
    ASSERT_TRUE(deleted.ok()) << deleted.error();
  }
  ASSERT_EQ(stored_thread("chat-d")["turns"].size(), 1u);

  provider_.enqueue(testing::text_reply("Third answer."));
  start("chat-d", "Three?");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 3u);
  const Json& messages = requests[2].body["messages"];
  const std::string sent = messages.dump();
  std::string before_user;  // the assistant text right before the new message
  for (std::size_t i = 1; i < messages.size(); ++i) {
    if (messages[i]["role"] == "user" && messages[i]["content"] == "Three?" && messages[i - 1]["role"] == "assistant")
      before_user = messages[i - 1].value("content", std::string());
  }
  EXPECT_EQ(before_user, "First answer.") << sent.substr(0, 3000);
}


// A chat driven turn by turn, with the host started again between some of them on the same data home: the
// scripted replies are taken in order by the turns' own requests (the title job's side call answered apart).
class ChatOfTurns : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    provider_.set_chooser([this](const testing::ProviderRequest& asked) {
      if (!asked.body.value("stream", false) || testing::is_mise_request(asked))
        return ReplyScript::json_reply(ReplyScript::chat_completion_json("Chat"));
      std::lock_guard lock(mutex_);
      if (scripts_.empty()) return ReplyScript::http_error(500, R"({"error":{"message":"nothing scripted"}})");
      ReplyScript next = std::move(scripts_.front());
      scripts_.erase(scripts_.begin());
      return next;
    });
    testing::answer_value(
        live().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", kChat}, {"folder", folder_}}}}));
  }

  void script(ReplyScript reply) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(reply));
  }

  // The host the turns run on now.
  testing::TestHostProcess& live() { return restarted_ ? *restarted_ : host(); }

  // Ends the host and starts another on the same data home (the process's caches gone, the stores kept).
  void restart() {
    if (restarted_) {
      restarted_->close_and_wait();
    } else {
      host().close_and_wait();
    }
    restarted_ = start_host();
    seen_ = 0;
    testing::answer_value(
        restarted_->call("vantor_chat_lane_bind", Json{{"request", {{"chatId", kChat}, {"folder", folder_}}}}));
  }

  // Runs one turn of the chat to its seal; its status.
  std::string turn(const std::string& text) {
    auto answer = live().call("vantor_host_chat_turn_start", start_request(kChat, text));
    EXPECT_TRUE(answer && (*answer)["ok"] == true) << (answer ? answer->dump() : "no answer");
    for (;;) {
      std::optional<Json> line = live().event_at(seen_);
      if (!line) break;
      ++seen_;
      if ((*line)["event"] == testing::kNotifyEvent &&
          (*line)["payload"].value("action", std::string()) == "seal_host_turn")
        return (*line)["payload"]["body"].value("status", std::string());
    }
    ADD_FAILURE() << "the turn was not sealed";
    return {};
  }

  static constexpr const char* kChat = "chat-r";
  std::mutex mutex_;
  std::vector<ReplyScript> scripts_;
  std::unique_ptr<testing::TestHostProcess> restarted_;
  std::size_t seen_ = 0;
};

// The tool-call ids a request carries, in order: those of the assistant messages' calls and, apart, those the
// tool messages answer.
struct CarriedIds {
  std::vector<std::string> calls;
  std::vector<std::string> answers;
};

CarriedIds carried_ids(const Json& body) {
  CarriedIds ids;
  for (const Json& message : body.value("messages", Json::array())) {
    if (message.value("role", std::string()) == "assistant" && message.contains("tool_calls") &&
        message["tool_calls"].is_array()) {
      for (const Json& call : message["tool_calls"]) ids.calls.push_back(call.value("id", std::string()));
    }
    if (message.value("role", std::string()) == "tool") ids.answers.push_back(message.value("tool_call_id", std::string()));
  }
  return ids;
}

std::vector<std::string> with_prefix(const std::vector<std::string>& ids, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& id : ids)
    if (id.rfind(prefix, 0) == 0) out.push_back(id);
  return out;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "" : ", ") + id;
  return "[" + text + "]";
}

// Every request of a turn carries each earlier round of the turn exactly once, in order, whatever the turn's
// place in the chat: on a continued exchange, and on one opened from the stored thread after a restart.
TEST_F(ChatOfTurns, EveryRequestCarriesEachEarlierRoundOfItsTurnOnce) {
  constexpr int kTurns = 4;
  constexpr int kRounds = 4;
  for (int r = 1; r <= kTurns * kRounds; ++r)
    write_project_file("src/part" + std::to_string(r) + ".ts", "export const part" + std::to_string(r) + " = " +
                                                                   std::to_string(r) + ";\n");
  std::size_t first_request = 0;
  std::vector<std::pair<int, std::size_t>> turn_starts;  // turn, index of its first request
  for (int t = 1; t <= kTurns; ++t) {
    SCOPED_TRACE("turn " + std::to_string(t));
    if (t == kTurns) restart();
    for (int r = 1; r <= kRounds; ++r) {
      const int part = (t - 1) * kRounds + r;
      script(testing::tool_reply("t" + std::to_string(t) + "r" + std::to_string(r), "workspace_read_files",
                                 {{"paths", {"src/part" + std::to_string(part) + ".ts"}}}));
    }
    script(testing::text_reply("Turn " + std::to_string(t) + " read its parts."));
    first_request = turn_requests().size();
    EXPECT_EQ(turn("Read the next parts, turn " + std::to_string(t) + "."), "turn_complete");
    turn_starts.emplace_back(t, first_request);
  }

  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), std::size_t(kTurns * (kRounds + 1)));
  for (const auto& [t, start] : turn_starts) {
    const std::string prefix = "t" + std::to_string(t) + "r";
    for (int j = 0; j <= kRounds; ++j) {
      SCOPED_TRACE("turn " + std::to_string(t) + ", request " + std::to_string(j));
      const CarriedIds ids = carried_ids(requests[start + j].body);
      std::vector<std::string> expected;
      for (int r = 1; r <= j; ++r) expected.push_back(prefix + std::to_string(r));
      EXPECT_EQ(joined(with_prefix(ids.calls, prefix)), joined(expected));
      EXPECT_EQ(joined(with_prefix(ids.answers, prefix)), joined(expected));
      // What the request carries of earlier turns, each id once and in the order the turns made them.
      for (const std::vector<std::string>* all : {&ids.calls, &ids.answers}) {
        std::vector<std::string> sorted = *all;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << joined(*all);
        EXPECT_TRUE(std::is_sorted(all->begin(), all->end())) << joined(*all);
      }
    }
  }
}

// A message deleted from the chat (the window's Delete, answered Yes) reaches no later request: neither it nor
// the reply before it a second time, on the continued exchange and after a restart.
TEST_F(ChatOfTurns, ADeletedMessageReachesNoLaterRequest) {
  script(testing::text_reply("Kept answer."));
  EXPECT_EQ(turn("Keep this one."), "turn_complete");
  script(testing::tool_reply("call_gone", "workspace_read_files", {{"paths", {"src/app.ts"}}}));
  script(testing::text_reply("Zebra plan noted."));
  write_project_file("src/app.ts", "export const app = 1;\n");
  EXPECT_EQ(turn("Remember the zebra plan."), "turn_complete");

  const Json stored = stored_thread(kChat);
  ASSERT_EQ(stored["turns"].size(), 2u) << stored.dump().substr(0, 2000);
  const std::string message_id = stored["turns"][1]["userMessage"]["id"];
  testing::answer_value(live().call(
      "vantor_desktop_brain_truncate_after",
      Json{{"args", {{"threadId", kChat}, {"messageId", message_id}, {"mode", "delete"}}}}));
  ASSERT_EQ(stored_thread(kChat)["turns"].size(), 1u);

  script(testing::text_reply("Third answer."));
  EXPECT_EQ(turn("What now?"), "turn_complete");
  restart();
  script(testing::text_reply("Fourth answer."));
  EXPECT_EQ(turn("And after a restart?"), "turn_complete");

  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 5u);
  for (std::size_t i = 3; i < requests.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    const Json& messages = requests[i].body["messages"];
    const std::string sent = messages.dump();
    EXPECT_EQ(sent.find("zebra plan"), std::string::npos) << sent.substr(0, 4000);
    EXPECT_EQ(sent.find("Zebra plan noted."), std::string::npos);
    EXPECT_EQ(sent.find("call_gone"), std::string::npos);
    std::size_t kept_answers = 0;
    for (const Json& message : messages) {
      if (message["role"] == "assistant" && message.value("content", Json()).dump().find("Kept answer.") != std::string::npos)
        ++kept_answers;
    }
    EXPECT_LE(kept_answers, 1u) << sent.substr(0, 4000);
    EXPECT_NE(sent.find("Keep this one."), std::string::npos);
  }
}

// A window that loads its page again while a turn runs in it (a reload) says it is ready once more: it
// is sent the running turn's opening, the reply so far as one whole text and the approval still
// waiting, the reply then goes on streaming to it, and once the turn is sealed a page that loads again
// is sent nothing more of it.
namespace reloaded_window {

using testing::answer_value;
using testing::ReplyScript;
using testing::TurnEvents;

class ReloadedWindow : public testing::HostTurnTest {
 protected:
  void SetUp() override {
    write_project_file("src/app.ts", "export const total = 1;\n");
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-r"}, {"folder", folder_}}}}));
    ready();
  }

  void ready() {
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // The events from `index` on, until one matches `until` (it included).
  std::vector<Json> events_until(std::size_t& index, const std::function<bool(const Json& line)>& until) {
    std::vector<Json> lines;
    for (;; ++index) {
      std::optional<Json> line = host().event_at(index);
      if (!line) {
        ADD_FAILURE() << "the awaited event never came";
        return lines;
      }
      lines.push_back(*line);
      if (until(*line)) {
        ++index;
        return lines;
      }
    }
  }

  // The reply and reasoning texts a page holds from the feed records it was sent, by the page's rule: a
  // fragment continues the text, a whole text replaces it, a reply clears the reasoning, a new attempt
  // clears the reply.
  struct WindowSlots {
    std::string reply;
    std::string reasoning;
    void take(const Json& line) {
      if (line["event"] != testing::kFeedEvent) return;
      const Json& delta = line["payload"]["delta"];
      if (!delta.is_object()) return;
      const std::string kind = delta.value("kind", std::string());
      if (kind == "attempt_start") reply.clear();
      if (kind != "assistant" && kind != "reasoning") return;
      std::string& slot = kind == "assistant" ? reply : reasoning;
      const std::string content = delta.value("content", std::string());
      const bool blank = content.find_first_not_of(" \t\r\n") == std::string::npos;
      std::string next = delta.value("fragment", false) ? slot + content : (blank ? slot : content);
      if (next.find_first_not_of(" \t\r\n") == std::string::npos) return;
      slot = std::move(next);
      if (kind == "assistant") reasoning.clear();
    }
  };

  // The first request of `action` the page is sent, which it is sent again, the same, once it says it is
  // ready again, after the running turn's opening.
  Json asked_again(std::size_t& index, const std::string& action) {
    const auto is_asked = [&action](const Json& line) {
      return line["event"] == testing::kRequestEvent && line["payload"].value("action", std::string()) == action;
    };
    const Json asked = events_until(index, is_asked).back()["payload"];
    ready();
    const std::vector<Json> again = events_until(index, is_asked);
    const Json& asked_again = again.back()["payload"];
    EXPECT_EQ(asked_again["requestId"], asked["requestId"]);
    EXPECT_EQ(asked_again["body"], asked["body"]);
    bool opening_sent = false;
    for (const Json& line : again) opening_sent = opening_sent || is_notice(line, "host_turn_context");
    EXPECT_TRUE(opening_sent) << Json(again).dump();
    // Each reply the page is sent again comes as the whole text it holds now, however the text streamed in
    // between the calls' faces: never a start of it that a later record completes.
    std::map<std::string, std::vector<std::string>> replies;
    for (const Json& line : again) {
      const Json& payload = line["payload"];
      if (line["event"] != testing::kFeedEvent || payload["delta"].value("kind", std::string()) != "assistant") continue;
      EXPECT_FALSE(payload["delta"].value("fragment", true)) << line.dump();
      replies[payload.value("assistantLiveId", std::string())].push_back(payload["delta"].value("content", std::string()));
    }
    for (const auto& [slot, texts] : replies)
      for (const std::string& text : texts) EXPECT_EQ(text, texts.back()) << slot << ": " << Json(again).dump();
    return asked;
  }

  static bool is_notice(const Json& line, const std::string& action) {
    return line["event"] == testing::kNotifyEvent && line["payload"].value("action", std::string()) == action;
  }
};

// The reply streamed before the page loaded again, then the text after it, and nothing twice.
TEST_F(ReloadedWindow, IsSentTheReplySoFarWholeAndNothingOnceSealed) {
  provider_.enqueue(ReplyScript().reasoning("Three ").reasoning("short words.").text("Alpha ").text("beta ").text("gamma").stall());
  const Json started = start("chat-r", "Tell me three words.");
  const std::string turn_id = started["turnId"];
  std::size_t index = 0;
  WindowSlots live;
  events_until(index, [&live](const Json& line) {
    live.take(line);
    return live.reply == "Alpha beta gamma";
  });

  // Said ready twice (as a page does as it loads): what comes between the two openings is one replay.
  ready();
  ready();
  const auto opening = [](const Json& line) { return is_notice(line, "host_turn_context"); };
  std::vector<Json> before = events_until(index, opening);
  const Json first_opening = before.back()["payload"]["body"];
  before.pop_back();
  for (const Json& line : before) live.take(line);
  std::vector<Json> replay = events_until(index, opening);
  replay.pop_back();
  // The opening of the running turn comes with the user's message.
  EXPECT_EQ(first_opening["turnId"], turn_id);
  EXPECT_EQ(first_opening["text"], "Tell me three words.");
  // A page that starts empty holds, after the replay (and any piece that streamed on meanwhile), the reply
  // and reasoning the page that got everything holds: the replay sends each as its whole text, never as a
  // piece to add to what the page holds.
  WindowSlots reloaded;
  WindowSlots stayed = live;
  for (const Json& line : replay) {
    reloaded.take(line);
    stayed.take(line);
    if (line["event"] == testing::kFeedEvent) {
      EXPECT_EQ(line["payload"]["turnId"], turn_id) << line.dump();
    }
  }
  EXPECT_EQ(reloaded.reply, "Alpha beta gamma") << Json(replay).dump();
  EXPECT_EQ(reloaded.reply, stayed.reply) << Json(replay).dump();
  EXPECT_EQ(reloaded.reasoning, stayed.reasoning) << Json(replay).dump();

  // Stopped now, the turn is sealed once; a page that loads again afterwards is not sent it.
  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "chat-r"}}}}));
  events_until(index, [](const Json& line) { return is_notice(line, "seal_host_turn"); });
  ready();
  // A second turn shows where the events of the ready page would have been.
  provider_.enqueue(testing::text_reply("Done."));
  const Json next = start("chat-r", "And now?");
  const std::vector<Json> after = events_until(index, [](const Json& line) { return is_notice(line, "seal_host_turn"); });
  for (const Json& line : after) {
    const Json& payload = line["payload"];
    if (!payload.is_object()) continue;
    EXPECT_NE(payload.value("turnId", std::string()), turn_id) << line.dump();
    if (payload.contains("body") && payload["body"].is_object()) {
      EXPECT_NE(payload["body"].value("turnId", std::string()), turn_id) << line.dump();
    }
  }
  EXPECT_EQ(after.back()["payload"]["body"]["turnId"], next["turnId"]);
}

// An approval asked of the page before it loaded again is asked again; answered once, the edit lands once.
TEST_F(ReloadedWindow, IsAskedTheWaitingApprovalAgain) {
  provider_.enqueue(testing::tool_calls_reply({{"call_read", "workspace_read_files", {{"paths", {"src/app.ts"}}}}},
                                              "Let me look at the code."));
  provider_.enqueue(testing::tool_calls_reply(
      {{"call_edit", "files_make_edits",
        {{"edits", Json::array({Json{{"path", "src/app.ts"}, {"exact_text_to_replace", "total = 1"},
                                     {"replacement_text", "total = 2"}}})}}}}));
  provider_.enqueue(testing::text_reply("The total is 2 now."));
  start("chat-r", "Bump the total.");
  std::size_t index = 0;
  const Json asked = asked_again(index, "host_turn_file_edit_approval");

  events_seen_ = index;
  host().send_call("vantor_host_turn_reply",
                   {{"request", {{"requestId", asked["requestId"]}, {"payload", {{"ok", true}, {"approved", true}}}}}});
  const TurnEvents rest = until_seal();
  EXPECT_EQ(rest.seal["status"], "turn_complete") << rest.seal.dump();
  EXPECT_EQ(rest.seal["assistantText"], "The total is 2 now.");
  EXPECT_EQ(read_project_file("src/app.ts"), "export const total = 2;\n");
}

// A question asked of the page before it loaded again is asked again; its answer reaches the model.
TEST_F(ReloadedWindow, IsAskedTheWaitingQuestionAgain) {
  provider_.enqueue(testing::tool_reply(
      "call_ask", "user_ask_question", {{"questions", Json::array({Json{{"id", "db"}, {"prompt", "Which database?"}}})}}));
  provider_.enqueue(testing::text_reply("Postgres it is."));
  start("chat-r", "Set up the database.");
  std::size_t index = 0;
  const Json asked = asked_again(index, "host_turn_ask");

  events_seen_ = index;
  host().send_call("vantor_host_turn_reply",
                   {{"request",
                     {{"requestId", asked["requestId"]},
                      {"payload", {{"ok", true}, {"answers", {{"db", {{"type", "other"}, {"text", "Postgres please"}}}}}}}}}});
  const TurnEvents rest = until_seal();
  EXPECT_EQ(rest.seal["status"], "turn_complete") << rest.seal.dump();
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(testing::tool_message(requests[1].body, "call_ask").find("Postgres please"), std::string::npos);
}

}  // namespace reloaded_window

}  // namespace
}  // namespace quorvex::host_turn
