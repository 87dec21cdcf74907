// A Roduzazed run's cards in its chat as the store keeps them, through the headless test host on a
// real temporary project: the card of a run's start (the user's request) stands above the run's
// turns and the card of its end below them, in the chat's feed as a reload or a restart reads it,
// for Lite takeovers (two runs in one chat, the second cancelled; a held one let go) and for a full
// job that ends blocked; the cards are no turns of the conversation.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "testing/eventually.h"
#include "testing/host_turn_fixture.h"
#include "testing/roduzazed_lite_fixture.h"

namespace quorvex::orchestrator::job_chat_cards_e2e {
namespace {

using testing::answer_value;
using testing::LiteRole;
using testing::ReplyScript;

// One session card of a feed, with its place among the feed's items.
struct Card {
  std::size_t at = 0;
  std::string job;
  std::string status;
  Json session;
};

// What the chat's stored feed says of its session cards.
class ChatCards {
 protected:
  virtual ~ChatCards() = default;
  virtual Json feed(const std::string& thread) = 0;

  static std::vector<Card> cards_of(const Json& items) {
    std::vector<Card> cards;
    if (!items.is_array()) return cards;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Json& item = items[i];
      if (!item.contains("metadata") || !item["metadata"].is_object()) continue;
      const Json& metadata = item["metadata"];
      if (metadata.value("specialtyKind", std::string()) != "roduzazed_session") continue;
      const Json session = metadata.value("roduzazedSession", Json::object());
      cards.push_back(Card{i, session.value("jobId", std::string()), session.value("status", std::string()), session});
    }
    return cards;
  }

  // The chat's cards once the last of them has `status` for the job (the store is written behind the
  // job's events).
  std::vector<Card> cards_when(const std::string& thread, const std::string& job, const std::string& status) {
    std::vector<Card> cards;
    const bool came = testing::eventually([&] {
      cards = cards_of(feed(thread));
      return !cards.empty() && cards.back().job == job && cards.back().status == status;
    });
    EXPECT_TRUE(came) << feed(thread).dump();
    return cards;
  }

  static std::vector<std::string> statuses(const std::vector<Card>& cards) {
    std::vector<std::string> out;
    for (const Card& card : cards) out.push_back(card.job.substr(0, 8) + ":" + card.status);
    return out;
  }
};

class JobChatCards : public testing::RoduzazedLiteTest, protected ChatCards {
 protected:
  Json feed(const std::string& thread) override {
    return answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", thread}}));
  }
};

class FullJobChatCards : public testing::RoduzazedJobTest, protected ChatCards {
 protected:
  Json feed(const std::string& thread) override {
    return answer_value(host().call("vantor_desktop_brain_load_feed", Json{{"threadId", thread}}));
  }
};

TEST_F(JobChatCards, LiteRunsKeepTheirRequestAndTheirEndAcrossARestart) {
  lite_.choose(LiteRole::coding, write_receipt_then("The greeting is added."));
  const std::string first = start_lite("Add a greeting file.");
  ASSERT_EQ(wait_lite_finished(first)["status"], "done");
  std::vector<Card> cards = cards_when(testing::kLiteThread, first, "done");
  ASSERT_EQ(statuses(cards), (std::vector<std::string>{first.substr(0, 8) + ":started", first.substr(0, 8) + ":done"}));
  const Json items = feed(testing::kLiteThread);
  // The request opens the chat, the end closes it, the run's turn stands between.
  EXPECT_EQ(cards[0].at, 0u);
  EXPECT_EQ(cards[1].at, items.size() - 1);
  EXPECT_GT(cards[1].at, cards[0].at + 1) << items.dump();
  EXPECT_EQ(cards[0].session["briefing"], "Add a greeting file.");
  EXPECT_EQ(cards[0].session["jobKind"], "lite");
  EXPECT_EQ(cards[1].session["summary"], "The receipt covers it.");
  EXPECT_EQ(items[cards[1].at]["id"], std::string(testing::kLiteThread) + ":roduzazed-session:" + first + ":bookend");
  // The cards are not turns of the conversation.
  EXPECT_EQ(stored_thread(testing::kLiteThread)["turns"].size(), 1u);

  // A second takeover in the same chat, cancelled while its coding turn runs.
  lite_.queue(LiteRole::proxy, testing::text_reply("Tidy the readme."));
  lite_.choose(LiteRole::coding, [](const testing::ProviderRequest&) { return ReplyScript().text("Tidying").stall(); });
  const std::size_t coded = lite_.count(LiteRole::coding);
  const std::string second = start_lite("Tidy the readme.");
  ASSERT_TRUE(lite_.wait_for(LiteRole::coding, coded + 1));
  EXPECT_EQ(answer_value(cancel(second)), 1);
  EXPECT_EQ(wait_lite_finished(second)["status"], "cancelled");
  cards = cards_when(testing::kLiteThread, second, "cancelled");
  const std::vector<std::string> expected{first.substr(0, 8) + ":started", first.substr(0, 8) + ":done",
                                          second.substr(0, 8) + ":started", second.substr(0, 8) + ":cancelled"};
  EXPECT_EQ(statuses(cards), expected);
  EXPECT_EQ(cards[2].session["briefing"], "Tidy the readme.");

  // After a restart the chat reads the same.
  restart_host(false);
  EXPECT_EQ(statuses(cards_of(feed(testing::kLiteThread))), expected);
}

// Rewinding the chat over the run's turn leaves the run's cards where they stood, and a restart
// reads them so too.
TEST_F(JobChatCards, ARewoundRunChatKeepsTheRunsCardsAcrossARestart) {
  lite_.choose(LiteRole::coding, write_receipt_then("The greeting is added."));
  const std::string job = start_lite("Add a greeting file.");
  ASSERT_EQ(wait_lite_finished(job)["status"], "done");
  const std::vector<std::string> expected{job.substr(0, 8) + ":started", job.substr(0, 8) + ":done"};
  ASSERT_EQ(statuses(cards_when(testing::kLiteThread, job, "done")), expected);

  const Json turns = stored_thread(testing::kLiteThread)["turns"];
  ASSERT_EQ(turns.size(), 1u) << turns.dump();
  const std::string message = turns[0]["userMessage"].value("id", std::string());
  ASSERT_FALSE(message.empty()) << turns.dump();
  const Json rewound = answer_value(host().call(
      "vantor_desktop_brain_truncate_after",
      Json{{"args", {{"threadId", testing::kLiteThread}, {"messageId", message}, {"mode", "rewind"}}}}));
  EXPECT_EQ(rewound["found"], true) << rewound.dump();
  EXPECT_EQ(statuses(cards_of(rewound["feed"])), expected) << rewound.dump();
  EXPECT_EQ(stored_thread(testing::kLiteThread)["turns"].size(), 0u);
  EXPECT_EQ(statuses(cards_of(feed(testing::kLiteThread))), expected);

  restart_host(false);
  EXPECT_EQ(statuses(cards_of(feed(testing::kLiteThread))), expected);
}

// A chat handed over under a placeholder title takes the request as its title, and the windows hear
// of it when it is stored (their history shows it without a reload).
TEST_F(JobChatCards, AHandedChatsNewTitleGoesToTheWindows) {
  lite_.choose(LiteRole::coding, write_receipt_then("The greeting is added."));
  const std::string job = start_lite("Add a greeting file.");
  ASSERT_EQ(wait_lite_finished(job)["status"], "done");
  Json told;
  const bool came = testing::eventually([&] {
    for (const Json& event : host().events()) {
      if (event["event"] != "vantor://desktop-brain-notify") continue;
      const Json& payload = event["payload"];
      if (payload.value("action", std::string()) != "thread_meta_updated" || !payload["thread"].is_object()) continue;
      const Json& thread = payload["thread"];
      if (thread.value("id", std::string()) == testing::kLiteThread) told = thread;
    }
    return !told.is_null();
  });
  ASSERT_TRUE(came);
  EXPECT_EQ(told["title"], "Add a greeting file.") << told.dump();
  EXPECT_EQ(stored_thread(testing::kLiteThread)["title"], "Add a greeting file.");
}

// A takeover held by a failing provider can be let go: it ends cancelled, its chat says so and why it
// was held (in words, without the provider error's machine class), and the chat takes a new takeover.
TEST_F(JobChatCards, AHeldTakeoverIsCancelledAndItsChatReadsSo) {
  std::atomic<bool> failing{true};
  lite_.choose(LiteRole::intent, [&](const testing::ProviderRequest&) {
    if (failing) return ReplyScript::http_error(503, R"({"error":{"message":"upstream unavailable"}})");
    return testing::intent_reply("The greeting works.", "Hand back when the greeting exists.", "Where it is.");
  });
  const std::string job = start_lite("Add a greeting file.");
  const Json paused = wait_lite_finished(job, "paused");
  const std::string reason = paused.value("summary", std::string());
  EXPECT_EQ(reason.rfind("Paused. Model provider error. ", 0), 0u) << reason;
  EXPECT_EQ(reason.find("vantor"), std::string::npos) << reason;
  std::vector<Card> cards = cards_when(testing::kLiteThread, job, "paused");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[1].session["summary"], reason);

  EXPECT_EQ(answer_value(cancel(job)), 1);
  EXPECT_EQ(wait_lite_finished(job, "cancelled")["status"], "cancelled");
  cards = cards_when(testing::kLiteThread, job, "cancelled");
  EXPECT_EQ(statuses(cards), (std::vector<std::string>{job.substr(0, 8) + ":started", job.substr(0, 8) + ":cancelled"}));
  EXPECT_TRUE(job_entry(snapshot(), job).is_null());

  failing = false;
  lite_.choose(LiteRole::coding, write_receipt_then("Receipt written."));
  const std::string again = start_lite("Add a greeting file.");
  EXPECT_EQ(wait_lite_finished(again)["status"], "done");
}

TEST_F(FullJobChatCards, AFullJobsRunChatKeepsItsStartAndItsEndAcrossARestart) {
  scripts_.driver(testing::blocked_reply("Needs a currency.", "Which currency should the total use?"));
  const testing::StartedJob job = start_job("Show the total in the user's currency.");
  ASSERT_FALSE(job.id.empty());
  ASSERT_EQ(wait_finished(job.id)["status"], "blocked");
  const std::vector<Card> cards = cards_when(job.thread_a, job.id, "blocked");
  ASSERT_EQ(statuses(cards), (std::vector<std::string>{job.id.substr(0, 8) + ":started", job.id.substr(0, 8) + ":blocked"}));
  EXPECT_EQ(cards[0].at, 0u);
  EXPECT_EQ(cards[0].session["outcomeIntent"], "Show the total in the user's currency.");
  EXPECT_EQ(cards[1].session["summary"], "Needs a currency.");

  restart_host(true);
  const std::vector<Card> again = cards_of(feed(job.thread_a));
  EXPECT_EQ(statuses(again), statuses(cards));
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].session["summary"], "Needs a currency.");
}

}  // namespace
}  // namespace quorvex::orchestrator::job_chat_cards_e2e
