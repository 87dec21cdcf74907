#include "brain/thread_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

class BrainThreadList : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override { open_store(); }
  // A thread whose first turn (lowest index) holds the user message JSON given.
  void untitled(const std::string& id, const std::string& title, const std::optional<std::string>& message) {
    insert_row("threads", {{"id", id}, {"title", title}});
    if (!message) return;
    insert_row(
        "turns",
        {{"id", id + "-first"}, {"thread_id", id}, {"turn_index", "4"}, {"user_message_json", message}});
    insert_row("turns", {{"id", id + "-later"},
                         {"thread_id", id},
                         {"turn_index", "9"},
                         {"user_message_json", "\"later message\""}});
  }
  BrainIndex list() {
    auto index = list_brain_threads(store());
    EXPECT_TRUE(index.ok()) << index.error();
    return index.ok() ? std::move(index).value() : BrainIndex{};
  }
  static std::vector<std::string> ids(const Json& threads) {
    std::vector<std::string> out;
    for (const auto& thread : threads) out.push_back(thread["id"]);
    return out;
  }
  static Json by_id(const Json& threads, const std::string& id) {
    for (const auto& thread : threads) {
      if (thread["id"] == id) return thread;
    }
    return Json();
  }
};

TEST_F(BrainThreadList, PlaceholderTitlesComeFromTheFirstUserMessage) {
  std::string sixty;
  for (int i = 0; i < 12; ++i) sixty += "word ";
  sixty.pop_back();
  sixty += "x";  // 60 characters
  untitled("spaces", "New Thread", R"({"content":"  fix   the\n  flaky   test  "})");
  untitled("long", "", Json(sixty).dump());
  untitled("parts", "Side chat", R"({"content":[{"type":"text","text":"Hello"},"world"]})");
  untitled("trimmed", " New Chat ", R"("would be the title")");
  untitled("no-turns", "New Chat", std::nullopt);
  untitled("null-message", "New Chat", std::optional<std::string>("  "));
  untitled("bad-json", "New Chat", std::optional<std::string>("{not json"));
  untitled("real", "Kept", R"("not used")");

  Json threads = list().threads;
  EXPECT_EQ(by_id(threads, "spaces")["title"], "fix the flaky test");
  EXPECT_EQ(by_id(threads, "long")["title"], sixty.substr(0, 41) + "...");
  EXPECT_EQ(by_id(threads, "parts")["title"], "Hello world");
  EXPECT_EQ(by_id(threads, "trimmed")["title"], " New Chat ");  // selected, but the update compares exactly
  EXPECT_EQ(by_id(threads, "no-turns")["title"], "New Chat");
  EXPECT_EQ(by_id(threads, "null-message")["title"], "New Chat");
  EXPECT_EQ(by_id(threads, "bad-json")["title"], "New Chat");
  EXPECT_EQ(by_id(threads, "real")["title"], "Kept");
  EXPECT_EQ(threads.size(), 8u);

  // The titles are stored, not only shown.
  EXPECT_EQ(text("SELECT title FROM threads WHERE id = 'spaces'"), "fix the flaky test");
}

TEST_F(BrainThreadList, SummaryShapeAndTurnCount) {
  exec(R"sql(
    INSERT INTO threads (id, title, summary, status, model, created_at, updated_at, metadata_json) VALUES
      ('three', 'Three', 'sum', 'archived', 'm', '2026-01-01T00:00:00+00:00', '2026-02-01T00:00:00+00:00',
       '{"other":1}'),
      ('none', 'None', '', 'active', NULL, '2026-01-01T00:00:00+00:00', NULL, NULL);
    INSERT INTO turns (id, thread_id, turn_index) VALUES ('a', 'three', 0), ('b', 'three', 1), ('c', 'three', 2);
  )sql");
  Json threads = list().threads;
  EXPECT_EQ(threads, Json::parse(R"([
      {"id":"three","title":"Three","summary":"sum","status":"archived","model":"m",
       "createdAt":"2026-01-01T00:00:00+00:00","updatedAt":"2026-02-01T00:00:00+00:00","turnCount":3},
      {"id":"none","title":"None","summary":"","status":"active","model":null,
       "createdAt":"2026-01-01T00:00:00+00:00","updatedAt":null,"turnCount":0}])"));
}

TEST_F(BrainThreadList, NewestFirstWithMillisecondsAndUnreadableTimes) {
  exec(R"sql(
    INSERT INTO threads (id, title, created_at, updated_at) VALUES
      ('undated', 'U', NULL, NULL),
      ('garbled', 'G', '2026-01-01T00:00:00+00:00', 'last tuesday'),
      ('march', 'M', NULL, '2026-03-01T10:00:00.123+00:00'),
      ('created-only', 'C', '2026-02-01T00:00:00Z', NULL),
      -- 2026-04-01T00:00:00Z written as epoch milliseconds by an older store
      ('millis', 'Ms', '2020-01-01T00:00:00+00:00', '1775001600000'),
      ('january', 'J', NULL, '2026-01-15T00:00:00+00:00');
  )sql");
  std::vector<std::string> expected = {"millis", "march", "created-only", "january", "undated", "garbled"};
  EXPECT_EQ(ids(list().threads), expected);
  auto recent = list_recent_threads(store());
  ASSERT_TRUE(recent.ok()) << recent.error();
  EXPECT_EQ(ids(recent->threads), expected);
}

TEST_F(BrainThreadList, RoduzazedJobThreadsAreListedApart) {
  exec(R"sql(
    INSERT INTO threads (id, title, metadata_json) VALUES
      ('job', 'J', '{"roduzazedJobId":"run-1","roduzazedSlot":"a"}'),
      ('blank-job', 'B', '{"roduzazedJobId":"  "}'),
      ('numeric-job', 'N', '{"roduzazedJobId":7}'),
      ('broken', 'X', '{oops'),
      ('plain', 'P', NULL);
    INSERT INTO turns (id, thread_id, turn_index) VALUES ('jt', 'job', 0);
  )sql");
  BrainIndex index = list();
  std::vector<std::string> listed = ids(index.threads);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected = {"blank-job", "broken", "numeric-job", "plain"};
  EXPECT_EQ(listed, expected);
  ASSERT_EQ(index.roduzazed_threads.size(), 1u);
  EXPECT_EQ(index.roduzazed_threads[0]["id"], "job");
  EXPECT_EQ(index.roduzazed_threads[0]["roduzazedJobId"], "run-1");
  EXPECT_EQ(index.roduzazed_threads[0]["turnCount"], 1);
  EXPECT_EQ(brain_index_json(index)["roduzazedThreads"], index.roduzazed_threads);

  auto recent = list_recent_threads(store());
  ASSERT_TRUE(recent.ok()) << recent.error();
  listed = ids(recent->threads);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
}

// A job's coding thread lists the record it keeps of its job, so the window finds a finished run again.
TEST_F(BrainThreadList, JobThreadsListTheRecordTheyKeepOfTheirJob) {
  exec(R"sql(
    INSERT INTO threads (id, title, metadata_json) VALUES
      ('kept', 'Roduzazed', '{"roduzazedJobId":"run-1","roduzazedRun":{"id":"run-1","status":"done","outcomeIntent":"Ship it."}}'),
      ('odd', 'B', '{"roduzazedJobId":"run-1","roduzazedRun":"done"}'),
      ('bare', 'C', '{"roduzazedJobId":"run-2"}');
  )sql");
  BrainIndex index = list();
  ASSERT_EQ(index.roduzazed_threads.size(), 3u);
  EXPECT_EQ(by_id(index.roduzazed_threads, "kept")["roduzazedRun"],
            (Json{{"id", "run-1"}, {"status", "done"}, {"outcomeIntent", "Ship it."}}));
  EXPECT_FALSE(by_id(index.roduzazed_threads, "odd").contains("roduzazedRun")) << "only an object is a record";
  EXPECT_FALSE(by_id(index.roduzazed_threads, "bare").contains("roduzazedRun"));
}

// A chat lists the messages queued behind its running turn, so a reloaded or restarted window has them.
TEST_F(BrainThreadList, ChatsListTheMessagesQueuedBehindTheirTurn) {
  exec(R"sql(
    INSERT INTO threads (id, title, metadata_json) VALUES
      ('queued', 'A', '{"chatModel":{"model":"m"},"queuedSends":[{"content":"one"},{"content":"two"}]}'),
      ('emptied', 'B', '{"queuedSends":[]}'),
      ('odd', 'C', '{"queuedSends":"one"}'),
      ('none', 'D', NULL),
      ('job', 'E', '{"roduzazedJobId":"run-1","queuedSends":[{"content":"x"}]}');
  )sql");
  BrainIndex index = list();
  EXPECT_EQ(by_id(index.threads, "queued")["queuedSends"], Json::parse(R"([{"content":"one"},{"content":"two"}])"));
  for (const char* id : {"emptied", "odd", "none"}) {
    EXPECT_FALSE(by_id(index.threads, id).contains("queuedSends")) << id;
  }
  EXPECT_FALSE(by_id(index.threads, "queued").contains("chatModel")) << "only the queue is lifted out of the metadata";
  ASSERT_EQ(index.roduzazed_threads.size(), 1u);
  EXPECT_FALSE(index.roduzazed_threads[0].contains("queuedSends"));
}

// A message a turn has taken to send waits no longer: the listing leaves it out while the store still keeps
// it (until the turn saves it), so that a page loading meanwhile does not queue it again.
TEST_F(BrainThreadList, AQueuedMessageATurnTookIsNotListedAsWaiting) {
  exec(R"sql(
    INSERT INTO threads (id, title, metadata_json) VALUES
      ('sending', 'A', '{"queuedSends":[{"key":"k1","content":"one"},{"key":"k2","content":"two"},{"content":"keyless"}]}'),
      ('sent', 'B', '{"queuedSends":[{"key":"k3","content":"three"}]}');
  )sql");
  store().mark_queued_send_taken("k1");
  store().mark_queued_send_taken("k3");
  BrainIndex index = list();
  EXPECT_EQ(by_id(index.threads, "sending")["queuedSends"],
            Json::parse(R"([{"key":"k2","content":"two"},{"content":"keyless"}])"));
  EXPECT_FALSE(by_id(index.threads, "sent").contains("queuedSends"));
}

TEST_F(BrainThreadList, RecentThreadsAreWholeThreads) {
  exec(R"sql(
    INSERT INTO threads (id, title, updated_at) VALUES ('th', 'T', '2026-01-01T00:00:00+00:00');
    INSERT INTO turns (id, thread_id, turn_index, metadata_json) VALUES ('tu', 'th', 0, '{"hostTurn":true}');
    INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type, role, content) VALUES
      ('tu:0', 'u', 'th', 'tu', 0, 'message', 'user', 'hi');
  )sql");
  auto recent = list_recent_threads(store());
  ASSERT_TRUE(recent.ok()) << recent.error();
  ASSERT_EQ(recent->threads.size(), 1u);
  const Json& thread = recent->threads[0];
  EXPECT_EQ(thread["turns"][0]["hostTurn"], true);
  EXPECT_EQ(thread["turns"][0]["rawEvents"][0]["content"], "hi");
  EXPECT_EQ(thread["tags"], Json::array());
}

TEST_F(BrainThreadList, TabThreadMapAndProject) {
  BrainIndex empty = list();
  EXPECT_EQ(brain_index_json(empty), Json::parse(R"({"threads":[],"tabThreadMap":{},"project":null,"roduzazedThreads":[]})"));

  exec(R"sql(
    INSERT INTO tab_thread_map (scope, thread_id) VALUES ('tab-b', 't2'), ('tab-a', 't1');
    INSERT INTO meta (key, value_json) VALUES ('workspace', '{"name":"Q","rootPath":"/w"}');
  )sql");
  BrainIndex index = list();
  EXPECT_EQ(index.tab_thread_map, Json::parse(R"({"tab-a":"t1","tab-b":"t2"})"));
  EXPECT_EQ(index.project, Json::parse(R"({"name":"Q","rootPath":"/w"})"));

  exec("UPDATE meta SET value_json = 'not json' WHERE key = 'workspace'; DROP TABLE tab_thread_map;");
  auto map = load_tab_thread_map(db());
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_EQ(*map, Json::object());
  EXPECT_EQ(list().project, Json());
}

TEST_F(BrainThreadList, BadTabRowFailsTheMap) {
  exec("INSERT INTO tab_thread_map (scope, thread_id) VALUES ('tab', X'00')");
  EXPECT_FALSE(load_tab_thread_map(db()).ok());
  EXPECT_FALSE(list_brain_threads(store()).ok());
}

}  // namespace
}  // namespace quorvex::brain
