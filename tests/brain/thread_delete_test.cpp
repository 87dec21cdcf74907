#include "brain/thread_delete.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brain/mutation_ledger.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

using Ids = std::vector<std::string>;
constexpr char kStoredAt[] = "2026-01-02T03:04:05.000Z";

class BrainThreadDeleteTest : public quorvex::testing::BrainStoreTest {
 protected:
  // A thread with one turn holding a raw event (with its observation) and a model-call trace.
  void add_thread(const std::string& id, const std::optional<std::string>& job = std::nullopt) {
    std::optional<std::string> metadata;
    if (job) metadata = Json{{"roduzazedJobId", *job}}.dump();
    insert_row("threads", {{"id", id},
                           {"title", "t"},
                           {"metadata_json", metadata},
                           {"created_at", kStoredAt},
                           {"updated_at", kStoredAt}});
    const std::string turn = id + "-turn";
    const std::string event = turn + ":0";
    exec("INSERT INTO turns (id, thread_id, turn_index) VALUES ('" + turn + "', '" + id +
         "', 0);"
         "INSERT INTO raw_events (storage_id, id, thread_id, turn_id, event_index, type) VALUES ('" +
         event + "', 'e', '" + id + "', '" + turn +
         "', 0, 'tool_call');"
         "INSERT INTO raw_event_observations (storage_id, kind) VALUES ('" +
         event +
         "', 'read');"
         "INSERT INTO model_call_traces (storage_id, turn_id, trace_index) VALUES ('" +
         turn + ":0', '" + turn + "', 0);");
  }

  void add_mutation(const std::string& id, const std::string& thread) {
    auto recorded =
        record_workspace_mutation(store(), {{"id", id},
                                                 {"threadId", thread},
                                                 {"files", Json::array({{{"path", "a-" + id + ".txt"},
                                                                         {"beforeContent", "b" + id},
                                                                         {"afterContent", "a" + id}}})}});
    ASSERT_TRUE(recorded) << recorded.error();
  }

  std::int64_t rows_of(const std::string& thread) {
    return count("SELECT (SELECT COUNT(*) FROM threads WHERE id = '" + thread +
                 "') + "
                 "(SELECT COUNT(*) FROM turns WHERE thread_id = '" +
                 thread +
                 "') + "
                 "(SELECT COUNT(*) FROM raw_events WHERE thread_id = '" +
                 thread +
                 "') + "
                 "(SELECT COUNT(*) FROM raw_event_observations WHERE storage_id = '" +
                 thread +
                 "-turn:0') + "
                 "(SELECT COUNT(*) FROM model_call_traces WHERE turn_id = '" +
                 thread + "-turn')");
  }

  std::map<std::string, std::string> tab_map() {
    return text_pairs("SELECT scope, thread_id FROM tab_thread_map");
  }

  Result<Ids> remove(const Ids& ids, const std::optional<Json>& map = std::nullopt, std::string_view job = "",
                     std::string_view b = "", const std::set<std::string>& live = {}) {
    return delete_brain_threads(store(), ids, map, job, b, live);
  }

  Result<Ids> archive(std::string_view id, const std::set<std::string>& live = {}, bool unarchive = false,
                      std::string_view job = "", std::string_view b = "") {
    return set_thread_archive_status(store(), id, b, job, unarchive, "2026-09-09T09:09:09Z", live);
  }
};

TEST_F(BrainThreadDeleteTest, DeletesTheSetWithEverythingHangingOffIt) {
  add_thread("t1");
  add_thread("keep");
  ASSERT_EQ(rows_of("t1"), 5);
  auto deleted = remove({"  t1 ", "t1", "", "gone"});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, (Ids{"t1", "gone"}));
  EXPECT_EQ(rows_of("t1"), 0);
  EXPECT_EQ(rows_of("keep"), 5);
}

TEST_F(BrainThreadDeleteTest, TakesTheThreadsOfTheSameJobAlongAndTheirLedger) {
  add_thread("t1", "J");
  add_thread("t2", "J");
  add_thread("other", "K");
  add_mutation("m1", "t2");
  add_mutation("m2", "other");
  auto deleted = remove({"t1"});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(*deleted, (Ids{"t1", "t2"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations WHERE id = 'm1'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations WHERE id = 'm2'"), 1);
}

TEST_F(BrainThreadDeleteTest, EmptyListWritesOnlyTheBindingAndTheMap) {
  add_thread("b");
  add_mutation("m1", "b");
  auto deleted = remove({"", "  "}, Json{{"__workspace__", "b"}}, "J", "b");
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_TRUE(deleted->empty());
  EXPECT_EQ(Json::parse(thread_column("b", "metadata_json")),
            (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "b"}}));
  EXPECT_EQ(tab_map(), (std::map<std::string, std::string>{{"__workspace__", "b"}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations"), 1);
}

TEST_F(BrainThreadDeleteTest, TabMapIsReplacedOnlyWhenGiven) {
  add_thread("t1");
  exec("INSERT INTO tab_thread_map (scope, thread_id) VALUES ('tab', 'x')");
  ASSERT_TRUE(remove({"t1"}));
  EXPECT_EQ(tab_map().size(), 1u);
  for (const Json& map : {Json::array(), Json::object()}) {
    exec("INSERT OR REPLACE INTO tab_thread_map (scope, thread_id) VALUES ('tab', 'x')");
    ASSERT_TRUE(remove({"t1"}, map));
    EXPECT_TRUE(tab_map().empty()) << map;
  }
}

TEST_F(BrainThreadDeleteTest, ThreadOfALiveJobIsRefusedUnlessNothingIsLive) {
  add_thread("t1");
  add_thread("t2", "J");
  auto refused = remove({"t1", "t2"}, std::nullopt, "", "", {"J"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Pause the run before deleting it.");
  EXPECT_EQ(rows_of("t1"), 5);
  EXPECT_EQ(rows_of("t2"), 5);

  auto deleted = remove({"t1", "t2"}, std::nullopt, "", "", {"other"});
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads"), 0);
}

TEST_F(BrainThreadDeleteTest, RefusalKeepsTheJobBinding) {
  add_thread("t1");
  auto refused = remove({"t1"}, std::nullopt, "J", "", {"J"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Pause the run before deleting it.");
  EXPECT_EQ(Json::parse(thread_column("t1", "metadata_json"))["roduzazedJobId"], "J");
}

TEST_F(BrainThreadDeleteTest, FailurePartWayLeavesThreadsAndLedgerAsTheyWere) {
  add_thread("t1", "J");
  add_thread("t2", "J");
  add_mutation("m1", "t1");
  add_mutation("m2", "t2");
  exec("INSERT INTO tab_thread_map (scope, thread_id) VALUES ('tab', 't1')");
  struct Case {
    const char* name;
    const char* trigger;
    std::optional<Json> map;
  };
  for (const Case& c : std::vector<Case>{
           {"second thread", "BEFORE DELETE ON threads WHEN OLD.id = 't2'", std::nullopt},
           {"tab map", "BEFORE INSERT ON tab_thread_map", Json{{"tab", "x"}}},
       }) {
    exec(std::string("CREATE TRIGGER refuse ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto failed = remove({"t1"}, c.map, "J", "t2");
    ASSERT_FALSE(failed) << c.name;
    EXPECT_NE(failed.error().find("refused"), std::string::npos) << failed.error();
    EXPECT_EQ(rows_of("t1"), 5) << c.name;
    EXPECT_EQ(rows_of("t2"), 5) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutations"), 2) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM workspace_mutation_files"), 2) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM file_snapshots"), 4) << c.name;
    EXPECT_EQ(tab_map(), (std::map<std::string, std::string>{{"tab", "t1"}})) << c.name;
    EXPECT_EQ(Json::parse(thread_column("t2", "metadata_json")), (Json{{"roduzazedJobId", "J"}})) << c.name;
    exec("DROP TRIGGER refuse");
  }
}

TEST_F(BrainThreadDeleteTest, ArchiveTakesTheJobAlongAndUnarchiveBringsItBack) {
  add_thread("t", "J");
  add_thread("sibling", "J");
  add_thread("other", "K");
  auto archived = archive(" t ");
  ASSERT_TRUE(archived) << archived.error();
  EXPECT_EQ(*archived, (Ids{"t", "sibling"}));
  for (const char* id : {"t", "sibling"}) {
    EXPECT_EQ(thread_column(id, "status"), "archived");
    EXPECT_EQ(thread_column(id, "updated_at"), "2026-09-09T09:09:09Z");
  }
  EXPECT_EQ(thread_column("other", "status"), "active");

  exec("UPDATE threads SET updated_at = 'x'");
  ASSERT_TRUE(archive("t"));  // already archived: written again
  EXPECT_EQ(thread_column("t", "updated_at"), "2026-09-09T09:09:09Z");

  auto restored = archive("sibling", {}, true);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(*restored, (Ids{"sibling", "t"}));
  EXPECT_EQ(thread_column("t", "status"), "active");
}

TEST_F(BrainThreadDeleteTest, ArchiveOfMissingOrBlankIdsChangesNothing) {
  add_thread("t1");
  auto missing = archive("nope");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(*missing, Ids{"nope"});
  auto blank = archive("  ");
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_TRUE(blank->empty());
  EXPECT_EQ(thread_column("t1", "status"), "active");
  EXPECT_EQ(thread_column("t1", "updated_at"), kStoredAt);
}

TEST_F(BrainThreadDeleteTest, ArchiveBindsTheJobFirst) {
  add_thread("t1");
  add_thread("t2");
  add_thread("t3", "J");
  auto archived = archive("t1", {}, false, "J", "t2");
  ASSERT_TRUE(archived) << archived.error();
  EXPECT_EQ(*archived, (Ids{"t1", "t2", "t3"}));
  EXPECT_EQ(Json::parse(thread_column("t1", "metadata_json")),
            (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "a"}}));
  EXPECT_EQ(Json::parse(thread_column("t2", "metadata_json")),
            (Json{{"roduzazedJobId", "J"}, {"roduzazedSlot", "b"}}));
  EXPECT_EQ(thread_column("t3", "status"), "archived");
}

TEST_F(BrainThreadDeleteTest, ArchiveIsRefusedForALiveJobAndAllOrNothingOnFailure) {
  add_thread("t1", "J");
  add_thread("t2", "J");
  auto refused = archive("t1", {"J"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Pause the run before archiving it.");
  refused = archive("t1", {"J"}, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Pause the run before unarchiving it.");

  exec(
      "CREATE TRIGGER refuse BEFORE UPDATE OF status ON threads WHEN NEW.id = 't2' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ASSERT_FALSE(archive("t1"));
  EXPECT_EQ(thread_column("t1", "status"), "active");
  EXPECT_EQ(thread_column("t1", "updated_at"), kStoredAt);
}

}  // namespace
}  // namespace quorvex::brain
