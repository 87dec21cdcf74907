#include "brain/current_versions_deposit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brain/thread_meta_update.h"
#include "support/time.h"
#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

class BrainDepositTest : public quorvex::testing::BrainStoreTest {
 protected:
  void add_thread(const std::string& id, const std::optional<std::string>& metadata) {
    insert_row("threads", {{"id", id}, {"title", "t"}, {"metadata_json", metadata}, {"updated_at", "old"}});
  }

  void save(const std::string& id, const std::optional<Json>& deposit) {
    auto saved = save_thread_current_versions_deposit(store(), id, deposit);
    ASSERT_TRUE(saved) << saved.error();
  }

  std::optional<Json> load(const std::string& id) {
    auto loaded = load_thread_current_versions_deposit(store(), id);
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? *loaded : std::nullopt;
  }
};

const Json kDeposit = {{"files", Json::array({"a.ts"})}};

TEST_F(BrainDepositTest, SaveKeepsOtherKeysAndStampsAnRfc3339Time) {
  add_thread("t1", R"({"roduzazedJobId":"J"})");
  save(" t1 ", kDeposit);
  EXPECT_EQ(Json::parse(thread_column("t1", "metadata_json")),
            (Json{{"roduzazedJobId", "J"}, {"currentVersionsDeposit", kDeposit}}));
  const std::string stamped = thread_column("t1", "updated_at");
  EXPECT_TRUE(parse_rfc3339(stamped)) << stamped;
  EXPECT_EQ(load("t1"), kDeposit);
}

TEST_F(BrainDepositTest, SaveWithoutAnObjectRemovesTheDeposit) {
  for (const std::optional<Json>& deposit :
       std::vector<std::optional<Json>>{std::nullopt, Json(nullptr), Json::array({1}), Json("x")}) {
    add_thread("t1", R"({"currentVersionsDeposit":{"a":1}})");
    add_thread("t2", R"({"currentVersionsDeposit":{"a":1},"k":2})");
    save("t1", deposit);
    save("t2", deposit);
    EXPECT_EQ(thread_column("t1", "metadata_json"), "<null>");
    EXPECT_EQ(thread_column("t2", "metadata_json"), R"({"k":2})");
    EXPECT_EQ(load("t1"), std::nullopt);
    auto db = connect();
    ASSERT_TRUE(db.exec("DELETE FROM threads"));
  }
}

TEST_F(BrainDepositTest, ClearRemovesAHeldDepositAndLeavesAnyOtherThreadUntouched) {
  struct Case {
    const char* name;
    std::optional<std::string> metadata;
    bool removed;
    std::string kept_metadata;  // after the clear
  };
  const std::vector<Case> cases = {
      {"deposit alone", R"({"currentVersionsDeposit":{"a":1}})", true, "<null>"},
      {"deposit beside other keys", R"({"currentVersionsDeposit":{"a":1},"k":2})", true, R"({"k":2})"},
      {"other keys only", R"({ "k" : 2 })", false, R"({ "k" : 2 })"},
      {"empty object", "{}", false, "{}"},
      {"no metadata", std::nullopt, false, "<null>"},
      {"blank metadata", "  ", false, "  "},
      {"unreadable metadata", "{not json", false, "{not json"},
      {"metadata that is no object", "[1]", false, "[1]"},
  };
  for (const Case& c : cases) {
    add_thread("t1", c.metadata);
    auto cleared = clear_thread_current_versions_deposit(store(), " t1 ");
    ASSERT_TRUE(cleared) << c.name << ": " << cleared.error();
    EXPECT_EQ(*cleared, c.removed) << c.name;
    EXPECT_EQ(thread_column("t1", "metadata_json"), c.kept_metadata) << c.name;
    if (c.removed) {
      EXPECT_TRUE(parse_rfc3339(thread_column("t1", "updated_at"))) << c.name;
    } else {
      EXPECT_EQ(thread_column("t1", "updated_at"), "old") << c.name << ": a thread without a deposit is not written";
    }
    auto db = connect();
    ASSERT_TRUE(db.exec("DELETE FROM threads"));
  }
  auto missing = clear_thread_current_versions_deposit(store(), "missing");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(*missing);
  EXPECT_FALSE(clear_thread_current_versions_deposit(store(), "  "));
}

TEST_F(BrainDepositTest, SaveSkipsMissingThreadsAndRefusesBadIdsAndMetadata) {
  save("missing", kDeposit);
  EXPECT_EQ(thread_column("missing", "id"), "<none>");

  Status blank = save_thread_current_versions_deposit(store(), "   ", kDeposit);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "thread_id is required");

  add_thread("array", "[1]");
  Status refused = save_thread_current_versions_deposit(store(), "array", kDeposit);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "thread metadata must be an object");
  EXPECT_EQ(thread_column("array", "metadata_json"), "[1]");
  EXPECT_EQ(thread_column("array", "updated_at"), "old");

  add_thread("broken", "{not json");
  save("broken", kDeposit);
  EXPECT_EQ(Json::parse(thread_column("broken", "metadata_json")),
            (Json{{"currentVersionsDeposit", kDeposit}}));
}

TEST_F(BrainDepositTest, LoadGivesOnlyAnObjectDeposit) {
  add_thread("array-deposit", R"({"currentVersionsDeposit":[1]})");
  add_thread("no-key", R"({"k":1})");
  add_thread("null-meta", std::nullopt);
  add_thread("blank-meta", "  ");
  add_thread("array-meta", "[1]");
  for (const char* id :
       {"array-deposit", "no-key", "null-meta", "blank-meta", "array-meta", "missing", "  "}) {
    EXPECT_EQ(load(id), std::nullopt) << id;
  }
  add_thread("broken", "{not json");
  auto failed = load_thread_current_versions_deposit(store(), "broken");
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.error().empty());
}

// A deposit save and a metadata update race on the same metadata object, each on connections
// of its own. Before each write a writer checks that its own previous value is still there: a
// read-modify-write that let the other's write in between would have dropped it.
TEST_F(BrainDepositTest, ConcurrentMetadataWritesAreNeverLost) {
  add_thread("t1", std::nullopt);
  constexpr int kRounds = 40;
  std::atomic<int> lost{0};
  std::atomic<int> failed{0};

  std::thread depositor([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (i > 0) {
        auto loaded = load_thread_current_versions_deposit(store(), "t1");
        if (!loaded || !*loaded || (**loaded)["n"] != i - 1) ++lost;
      }
      if (!save_thread_current_versions_deposit(store(), "t1", Json{{"n", i}})) ++failed;
    }
  });
  std::thread updater([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (i > 0 && Json::parse(thread_column("t1", "metadata_json"))["other"] != i - 1) ++lost;
      if (!update_thread_meta(store(), {{"id", "t1"}, {"metadata", {{"other", i}}}})) ++failed;
    }
  });
  depositor.join();
  updater.join();

  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(lost.load(), 0);
  EXPECT_EQ(Json::parse(thread_column("t1", "metadata_json")),
            (Json{{"currentVersionsDeposit", {{"n", kRounds - 1}}}, {"other", kRounds - 1}}));
}

}  // namespace
}  // namespace quorvex::brain
