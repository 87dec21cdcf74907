#include "brain/thread_meta_update.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "brain/queued_send_taking.h"
#include "support/time.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

constexpr char kMetaStoredAt[] = "2026-01-02T03:04:05.000Z";

class BrainThreadMetaTest : public quorvex::testing::BrainStoreTest {
 protected:
  void add_thread(const std::string& id, const std::optional<std::string>& metadata) {
    insert_row("threads", {{"id", id},
                           {"title", "Old title"},
                           {"summary", "Old summary"},
                           {"tags_json", R"(["x"])"},
                           {"model", "old-model"},
                           {"metadata_json", metadata},
                           {"created_at", kMetaStoredAt},
                           {"updated_at", kMetaStoredAt}});
  }

  Json metadata(const std::string& id) { return Json::parse(thread_column(id, "metadata_json")); }

  void update(const Json& thread) {
    auto updated = update_thread_meta(store(), thread);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ((*updated)["id"], thread["id"]);
  }
};

TEST_F(BrainThreadMetaTest, RequiresAStringIdBeforeOpeningTheStore) {
  // On a closed store object any use of the store fails: the refusal comes before it.
  store().close();
  for (const Json& thread : {Json::object(), Json{{"id", 5}}, Json{{"title", "x"}}}) {
    auto updated = update_thread_meta(store(), thread);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), "thread.id is required for update_thread_meta");
  }
}

TEST_F(BrainThreadMetaTest, UnknownIdHandsBackTheObjectAndWritesNothing) {
  add_thread("t1", std::nullopt);
  const Json sent{{"id", "t2"}, {"title", "New"}, {"metadata", {{"k", 1}}}};
  auto updated = update_thread_meta(store(), sent);
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(*updated, sent);
  EXPECT_EQ(thread_column("t2", "id"), "<none>");
  EXPECT_EQ(thread_column("t1", "title"), "Old title");
}

TEST_F(BrainThreadMetaTest, OnlyTheGivenStringFieldsChange) {
  add_thread("t1", R"({"a":1})");
  update({{"id", "t1"}, {"title", "New title"}});
  EXPECT_EQ(thread_column("t1", "title"), "New title");
  EXPECT_EQ(thread_column("t1", "summary"), "Old summary");
  EXPECT_EQ(thread_column("t1", "model"), "old-model");
  EXPECT_EQ(thread_column("t1", "updated_at"), kMetaStoredAt);
  EXPECT_EQ(thread_column("t1", "metadata_json"), R"({"a":1})");

  // null and non-string values keep the column; an empty string is stored.
  update({{"id", "t1"},
          {"model", nullptr},
          {"title", 5},
          {"summary", ""},
          {"tags", nullptr},
          {"updatedAt", "2026-05-05T00:00:00Z"}});
  EXPECT_EQ(thread_column("t1", "model"), "old-model");
  EXPECT_EQ(thread_column("t1", "title"), "New title");
  EXPECT_EQ(thread_column("t1", "summary"), "");
  EXPECT_EQ(thread_column("t1", "tags_json"), R"(["x"])");
  EXPECT_EQ(thread_column("t1", "updated_at"), "2026-05-05T00:00:00Z");

  // JSON columns take the value's compact text, whatever its type.
  update({{"id", "t1"},
          {"tags", {{"b", 2}, {"a", 1}}},
          {"activePlan", {1, 2}},
          {"ledger", "text"},
          {"status", "archived"}});
  EXPECT_EQ(thread_column("t1", "tags_json"), R"({"a":1,"b":2})");
  EXPECT_EQ(thread_column("t1", "active_plan_json"), "[1,2]");
  EXPECT_EQ(thread_column("t1", "ledger_json"), R"("text")");
  EXPECT_EQ(thread_column("t1", "status"), "archived");
}

TEST_F(BrainThreadMetaTest, MetadataIsMergedOneLevelDeepIntoWhatIsStored) {
  struct Case {
    std::optional<std::string> stored;
    Json given;
    Json expected;
  };
  const std::vector<Case> cases = {
      {R"({"a":1,"b":{"x":1}})",
       {{"b", {{"y", 2}}}, {"c", nullptr}},
       {{"a", 1}, {"b", {{"y", 2}}}, {"c", nullptr}}},
      {"{not json", {{"k", 1}}, {{"k", 1}}},
      {std::nullopt, {{"k", 1}}, {{"k", 1}}},
      {"[1,2]", {{"k", 1}}, {{"k", 1}}},
      {R"({"k":1})", Json::array({3}), Json::array({3})},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "t" + std::to_string(n++);
    add_thread(id, c.stored);
    update({{"id", id}, {"metadata", c.given}});
    EXPECT_EQ(metadata(id), c.expected) << id;
  }
}

TEST_F(BrainThreadMetaTest, QueuedSendsAreAppendedInOrderOnceEachKeepingTheRest) {
  add_thread("t1", R"({"a":1,"queuedSends":[{"key":"w1","content":"typed"}]})");
  add_thread("t2", "not json");
  const Json one{{"key", "remote-1"}, {"content", "first"}};
  const Json two{{"key", "remote-2"}, {"content", "second"}};
  for (const Json& entry : {one, two, one}) {
    auto appended = append_queued_send(store(), " t1 ", entry);
    ASSERT_TRUE(appended) << appended.error();
    EXPECT_TRUE(*appended);
  }
  EXPECT_EQ(metadata("t1"), Json::parse(R"({"a":1,"queuedSends":[{"key":"w1","content":"typed"},)"
                                        R"({"key":"remote-1","content":"first"},{"key":"remote-2","content":"second"}]})"));
  // A queued message does not make the chat newer.
  EXPECT_EQ(thread_column("t1", "updated_at"), kMetaStoredAt);
  // Unreadable metadata starts a queue; a chat with no row keeps nothing and says so.
  auto unreadable = append_queued_send(store(), "t2", one);
  ASSERT_TRUE(unreadable) << unreadable.error();
  EXPECT_EQ(metadata("t2"), Json::parse(R"({"queuedSends":[{"key":"remote-1","content":"first"}]})"));
  for (const char* id : {"t3", "  "}) {
    auto missing = append_queued_send(store(), id, one);
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(*missing);
  }
  EXPECT_EQ(thread_column("t3", "id"), "<none>");
}

// A queue written with the keys its writer had seen keeps, after the writer's own entries in its order, every
// keyed entry kept since that the writer had not seen; one written without them is kept as written.
TEST_F(BrainThreadMetaTest, AQueueWrittenOverWhatItsWriterSawKeepsTheEntriesAddedSince) {
  add_thread("t1", R"({"a":1,"queuedSends":[{"key":"w1","content":"one"},{"key":"w2","content":"two"},)"
                   R"({"content":"keyless"},{"key":"remote-1","content":"phoned"},{"key":"remote-2","content":"again"}]})");
  const Json two{{"key", "w2"}, {"content", "two"}};
  const Json three{{"key", "w3"}, {"content", "three"}};
  const Json again{{"key", "remote-2"}, {"content", "again"}};
  const struct {
    Json queue;
    std::optional<std::vector<std::string>> base;
    const char* kept;
  } writes[] = {
      // The window removed w1 and added w3, having seen w1, w2 and the phone's second message.
      {Json::array({two, three}), std::vector<std::string>{"w1", "w2", "remote-2"},
       R"([{"key":"w2","content":"two"},{"key":"w3","content":"three"},{"key":"remote-1","content":"phoned"}])"},
      // It sends on, having seen the phone's first message too: the queue is its own.
      {Json::array({again}), std::vector<std::string>{"w2", "w3", "remote-1"}, R"([{"key":"remote-2","content":"again"}])"},
      // Without the keys seen, the queue is kept as written.
      {Json::array(), std::nullopt, R"([])"},
  };
  for (const auto& write : writes) {
    auto updated = update_thread_meta(store(), Json{{"id", "t1"}, {"metadata", {{"queuedSends", write.queue}}}}, write.base);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(metadata("t1"), (Json{{"a", 1}, {"queuedSends", Json::parse(write.kept)}}));
  }
}

// A window sends an entry added behind a write still unanswered at once: whichever of the two writes is kept
// last, the kept queue is the newer one.
TEST_F(BrainThreadMetaTest, TwoWritesThatOnlyAddKeepTheNewerQueueInEitherOrder) {
  const Json one{{"key", "w1"}, {"content", "one"}};
  const Json two{{"key", "w2"}, {"content", "two"}};
  const Json older = Json::array({one});
  const Json newer = Json::array({one, two});
  const std::vector<std::string> older_base{"w1"};
  const std::vector<std::string> newer_base{"w1", "w2"};
  for (const bool older_last : {false, true}) {
    const std::string id = older_last ? "older-last" : "newer-last";
    add_thread(id, R"({"a":1})");
    const auto write = [&](const Json& queue, const std::vector<std::string>& base) {
      auto updated = update_thread_meta(store(), Json{{"id", id}, {"metadata", {{"queuedSends", queue}}}}, base);
      ASSERT_TRUE(updated) << updated.error();
    };
    if (older_last) {
      write(newer, newer_base);
      write(older, older_base);
    } else {
      write(older, older_base);
      write(newer, newer_base);
    }
    EXPECT_EQ(metadata(id), (Json{{"a", 1}, {"queuedSends", newer}})) << id;
  }
}

// A message the window sends leaves the base of its next write, not the kept queue: it keeps its place there
// (a reload finds it where it was) until its turn takes it off in the write that saves it to the chat; once
// taken, no write of the window's queue (one still on its way, one of a page that had it) brings it back.
TEST_F(BrainThreadMetaTest, AMessageBeingSentKeepsItsPlaceUntilItsTurnTakesIt) {
  add_thread("t1", R"({"a":1,"queuedSends":[{"key":"w1","content":"one"},{"key":"w2","content":"two"},)"
                   R"({"key":"w3","content":"three"}]})");
  const Json one{{"key", "w1"}, {"content", "one"}};
  const Json two{{"key", "w2"}, {"content", "two"}};
  const Json three{{"key", "w3"}, {"content", "three"}};
  const Json four{{"key", "w4"}, {"content", "four"}};
  const Json phoned{{"key", "remote-1"}, {"content", "phoned"}};
  const auto kept = [](const std::vector<Json>& queue) { return Json{{"a", 1}, {"queuedSends", Json(queue)}}; };
  const auto write = [&](const Json& queue, const std::vector<std::string>& base) {
    auto updated = update_thread_meta(store(), Json{{"id", "t1"}, {"metadata", {{"queuedSends", queue}}}}, base);
    ASSERT_TRUE(updated) << updated.error();
  };
  // The turn ended and the window sends w1: its write leaves w1 out of queue and base alike.
  write(Json::array({two, three}), {"w2", "w3"});
  EXPECT_EQ(metadata("t1"), kept({one, two, three}));
  // The user adds w4 meanwhile; the phone's message arrived too.
  ASSERT_TRUE(append_queued_send(store(), "t1", phoned).ok());
  write(Json::array({two, three, four}), {"w2", "w3", "w4"});
  EXPECT_EQ(metadata("t1"), kept({one, two, three, four, phoned}));
  // "Send now" on w3, in the middle: it too stays where it was.
  write(Json::array({two, four}), {"w2", "w4"});
  EXPECT_EQ(metadata("t1"), kept({one, two, three, four, phoned}));
  // The turns save w1 and w3, each taking its message off the queue.
  ASSERT_TRUE(drop_queued_send(store(), "t1", "w1").ok());
  ASSERT_TRUE(drop_queued_send(store(), "t1", "w3").ok());
  EXPECT_EQ(metadata("t1"), kept({two, four, phoned}));
  // A write from before the sends lands late, naming both: neither comes back, and w4 stays.
  write(Json::array({one, two, three, four}), {"w1", "w2", "w3", "w4"});
  EXPECT_EQ(metadata("t1"), kept({two, four, phoned}));
  // A message a start took but whose turn has not saved it yet is spoken for by no write: it stays.
  EXPECT_TRUE(store().mark_queued_send_taken("w2"));
  EXPECT_FALSE(store().mark_queued_send_taken("w2"));
  write(Json::array({four}), {"w2", "w4", "remote-1"});
  EXPECT_EQ(metadata("t1"), kept({two, four}));
}

TEST(BrainMergeObjectKeysTest, MergesObjectsAndOtherwiseTakesThePatch) {
  struct Case {
    Json base, patch, expected;
  };
  const std::vector<Case> cases = {
      {{{"a", 1}, {"b", {{"x", 1}}}},
       {{"b", {{"y", 2}}}, {"c", nullptr}},
       {{"a", 1}, {"b", {{"y", 2}}}, {"c", nullptr}}},
      {{{"a", 1}}, Json::object(), {{"a", 1}}},
      {Json::array({1}), {{"a", 1}}, {{"a", 1}}},
      {{{"a", 1}}, Json::array({2}), Json::array({2})},
      {{{"a", 1}}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const Json base = c.base;
    EXPECT_EQ(merge_object_keys(c.base, c.patch), c.expected) << c.base << " + " << c.patch;
    EXPECT_EQ(c.base, base);
  }
}

TEST_F(BrainThreadMetaTest, StampWritesTheJobAndSlotAndKeepsOtherKeys) {
  add_thread("null-meta", std::nullopt);
  add_thread("keeps", R"({"other":true,"roduzazedSlot":"a"})");
  add_thread("broken", "{not json");
  add_thread("blank", "   ");
  auto db = connect();
  for (const char* id : {"null-meta", "  keeps ", "broken", "blank"}) {
    auto stamped = stamp_thread_roduzazed_job(db, id, "J", "b");
    ASSERT_TRUE(stamped) << stamped.error();
    EXPECT_TRUE(*stamped) << id;
  }
  EXPECT_EQ(metadata("null-meta"), (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "b"}}));
  EXPECT_EQ(metadata("keeps"), (Json{{"other", true}, {"roduzazedJobId", "J"}, {"roduzazedSlot", "b"}}));
  EXPECT_EQ(metadata("broken"), (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "b"}}));
  EXPECT_EQ(metadata("blank"), (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "b"}}));
  const std::string stamped_at = thread_column("null-meta", "updated_at");
  EXPECT_NE(stamped_at, kMetaStoredAt);
  EXPECT_TRUE(parse_rfc3339(stamped_at)) << stamped_at;
}

TEST_F(BrainThreadMetaTest, StampRefusesNonObjectMetadataAndSkipsMissingThreads) {
  add_thread("array", "[1]");
  add_thread("string", R"("text")");
  auto db = connect();
  for (const char* id : {"array", "string"}) {
    auto stamped = stamp_thread_roduzazed_job(db, id, "J", "a");
    ASSERT_FALSE(stamped);
    EXPECT_EQ(stamped.error(), "thread metadata must be an object");
    EXPECT_EQ(thread_column(id, "updated_at"), kMetaStoredAt);
  }
  EXPECT_EQ(thread_column("array", "metadata_json"), "[1]");

  for (const char* id : {"missing", "   ", ""}) {
    auto stamped = stamp_thread_roduzazed_job(db, id, "J", "a");
    ASSERT_TRUE(stamped) << stamped.error();
    EXPECT_FALSE(*stamped) << id;
  }
}

}  // namespace
}  // namespace quorvex::brain
