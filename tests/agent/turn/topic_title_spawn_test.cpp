#include "agent/turn/topic_title_spawn.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "brain/thread_titles.h"
#include "brain/turn_upsert.h"
#include "testing/brain_turn_fixture.h"
#include "testing/kept_windows.h"
#include "testing/local_llm_provider.h"
#include "testing/temp_dir.h"

namespace quorvex::turn {
namespace {

using testing::LocalLlmProvider;
using testing::ReplyScript;

class TopicTitleSpawnTest : public ::testing::Test {
 protected:
  TopicTitleSpawnTest() {
    window_ = std::make_shared<testing::KeptWindows>();
    host_.runtime = &runtime_;
    host_.stores = stores_;
    host_.events = window_;
    host_.windows = window_;
    host_.transfers = loop_.client();
    host_.referer = "https://example.test";
    host_.openrouter_url = provider_.openrouter_chat_url();
    auto store = stores_->open(db_path());
    EXPECT_TRUE(store.ok());
    Json turn = testing::sample_tool_turn(1);
    turn.erase("userMessage");  // the thread keeps its placeholder title "New Chat"
    EXPECT_TRUE(brain::upsert_brain_turn(**store, "chat-1", turn).ok());
  }
  std::filesystem::path db_path() const { return dir_.path() / "workspace-history.sqlite"; }
  TopicTitleSpawnRequest request() const {
    TopicTitleSpawnRequest out;
    out.brain_db_path = db_path();
    out.thread_id = "chat-1";
    out.user_text = "please fix   the flaky build";
    out.provisional_title = "please fix the flaky build";
    out.api_key = "key-1";
    out.model = "vendor/model";
    out.window_label = " main ";
    return out;
  }

  testing::TempDir dir_;
  LocalLlmProvider provider_;
  http::TransferLoop loop_;
  std::shared_ptr<brain::HistoryStores> stores_ = std::make_shared<brain::HistoryStores>();
  std::shared_ptr<testing::KeptWindows> window_;
  runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
  TopicTitleHost host_;
};

TEST_F(TopicTitleSpawnTest, NamesTheChatAndTellsItsWindow) {
  provider_.enqueue(ReplyScript::json_reply(ReplyScript::chat_completion_json("Flaky Build Fix")));
  ASSERT_TRUE(spawn_topic_title(host_, request()));
  auto sent = window_->wait_for_count(1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->target, "main");
  EXPECT_EQ(sent->event, "vantor://desktop-brain-notify");
  EXPECT_EQ(sent->payload["action"], "thread_meta_updated");
  EXPECT_EQ(sent->payload["thread"]["title"], "Flaky Build Fix");
  auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body["model"], "vendor/model");

  // Named now: a second spawn finds no placeholder and asks nothing.
  ASSERT_TRUE(spawn_topic_title(host_, request()));
  runtime_.shutdown();
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
  EXPECT_EQ(window_->sent_count(), 1u);
}

TEST_F(TopicTitleSpawnTest, AFailedCallStoresTheProvisionalTitle) {
  provider_.enqueue(ReplyScript::http_error(400, R"({"error":{"message":"bad model"}})"));
  ASSERT_TRUE(spawn_topic_title(host_, request()));
  auto sent = window_->wait_for_count(1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload["thread"]["title"], "please fix the flaky build");
}

TEST_F(TopicTitleSpawnTest, BlankPartsSpawnNothing) {
  for (auto blank : {&TopicTitleSpawnRequest::user_text, &TopicTitleSpawnRequest::api_key,
                     &TopicTitleSpawnRequest::model}) {
    TopicTitleSpawnRequest given = request();
    given.*blank = " \t ";
    EXPECT_FALSE(spawn_topic_title(host_, given));
  }
}

TEST(ThreadMetaNotice, OnlyToAnOpenWindowOfTheLabel) {
  testing::KeptWindows side;
  const Json thread{{"id", "t"}, {"title", "x"}};
  emit_thread_meta_updated(side, side, std::nullopt, thread);
  emit_thread_meta_updated(side, side, std::string("  "), thread);
  emit_thread_meta_updated(side, side, std::string("closed"), thread);
  EXPECT_EQ(side.sent_count(), 0u);
  emit_thread_meta_updated(side, side, std::string(" main "), thread);
  auto sent = side.wait_for_count(1);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->payload, (Json{{"action", "thread_meta_updated"}, {"thread", thread}}));
}

}  // namespace
}  // namespace quorvex::turn
