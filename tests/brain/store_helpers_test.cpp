#include "brain/store_helpers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <string>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

TEST(BrainStoreHelpers, ParseJsonString) {
  EXPECT_EQ(parse_json_string(" \n\t{\"a\":1}\r\n "), Json({{"a", 1}}));
  EXPECT_EQ(parse_json_string("{\"a\":1}x"), std::nullopt);
  EXPECT_EQ(parse_json_string(""), std::nullopt);
  EXPECT_EQ(parse_json_string("null"), Json());
}

TEST(BrainStoreHelpers, StringFieldTakesOnlyStrings) {
  Json object = {{"n", 5}, {"e", ""}, {"s", "text"}};
  EXPECT_EQ(string_field(object, "n"), std::nullopt);
  EXPECT_EQ(string_field(object, "e"), "");
  EXPECT_EQ(string_field(object, "s"), "text");
  EXPECT_EQ(string_field(object, "missing"), std::nullopt);
  EXPECT_EQ(string_field(Json::array({"s"}), "s"), std::nullopt);
}

TEST(BrainStoreHelpers, TokenUsageObject) {
  EXPECT_EQ(token_usage_object(100, 20, 120, 30, 0.5),
            Json::parse(R"({"prompt_tokens":100,"completion_tokens":20,"total_tokens":120,"cached_tokens":30,
                            "fresh_prompt_tokens":70,"cost":0.5})"));
  EXPECT_EQ(token_usage_object(10, 0, 10, 25, std::nullopt)["fresh_prompt_tokens"], 0);
  for (std::optional<double> cost : {std::optional<double>(), std::optional<double>(INFINITY),
                                     std::optional<double>(std::numeric_limits<double>::quiet_NaN())}) {
    EXPECT_FALSE(token_usage_object(1, 1, 2, 0, cost).contains("cost"));
  }
  // A negative cached count cannot overflow the fresh count.
  auto max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(token_usage_object(max, 0, max, -1, std::nullopt)["fresh_prompt_tokens"], max);
}

class BrainStoreHelpersDb : public quorvex::testing::BrainStoreTest {
 protected:
  void SetUp() override {
    exec(R"sql(
      INSERT INTO threads (id, title) VALUES ('a', 'A'), ('b', 'B');
      INSERT INTO turns (id, thread_id, turn_index) VALUES ('a0', 'a', 0), ('a1', 'a', 1), ('b0', 'b', 0);
    )sql");
  }
  bool in_transaction() { return sqlite3_get_autocommit(db().raw()) == 0; }
};

TEST_F(BrainStoreHelpersDb, CommitOrRollbackCommits) {
  exec("BEGIN DEFERRED; INSERT INTO threads (id, title) VALUES ('c', 'C');");
  auto st = commit_or_rollback(db());
  EXPECT_TRUE(st.ok()) << st.error();
  EXPECT_FALSE(in_transaction());
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE id = 'c'"), 1);
}

TEST_F(BrainStoreHelpersDb, FailedCommitRollsBackAndLeavesNoTransaction) {
  // A deferred foreign key check makes COMMIT fail while SQLite keeps the transaction open.
  exec(
      "BEGIN DEFERRED; PRAGMA defer_foreign_keys = ON;"
      "INSERT INTO threads (id, title) VALUES ('c', 'C');"
      "INSERT INTO turns (id, thread_id, turn_index) VALUES ('orphan', 'nobody', 0);");
  auto st = commit_or_rollback(db());
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find("FOREIGN KEY"), std::string::npos) << st.error();
  EXPECT_FALSE(in_transaction());
  EXPECT_EQ(count("SELECT COUNT(*) FROM threads WHERE id = 'c'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM turns WHERE id = 'orphan'"), 0);
}

TEST_F(BrainStoreHelpersDb, CommitOutsideTransactionReportsIt) {
  auto st = commit_or_rollback(db());
  EXPECT_FALSE(st.ok());
  EXPECT_FALSE(in_transaction());
}

TEST_F(BrainStoreHelpersDb, ThreadTurnIds) {
  auto stmt = prepare_thread_turn_ids(db());
  ASSERT_TRUE(stmt.ok()) << stmt.error();
  ASSERT_TRUE(stmt->bind(1, "a").ok());
  std::vector<std::string> ids;
  auto st = for_each_row(*stmt, [&](const sqlite::Statement& row) -> Status {
    ids.push_back(row.column_text(0));
    return {};
  });
  ASSERT_TRUE(st.ok());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"a0", "a1"}));
}

TEST_F(BrainStoreHelpersDb, TypedColumnReads) {
  auto stmt = db().prepare("SELECT 'x', NULL, 7, 1.5");
  ASSERT_TRUE(stmt.ok());
  ASSERT_TRUE(stmt->step().value_or(false));
  EXPECT_EQ(read_text(*stmt, 0).value_or(""), "x");
  EXPECT_EQ(read_optional_text(*stmt, 1).value_or("?"), std::nullopt);
  EXPECT_FALSE(read_text(*stmt, 1).ok());
  EXPECT_FALSE(read_text(*stmt, 2).ok());  // an integer is not text
  EXPECT_EQ(read_integer(*stmt, 2).value_or(0), 7);
  EXPECT_FALSE(read_integer(*stmt, 0).ok());
  EXPECT_FALSE(read_optional_integer(*stmt, 3).ok());  // nor is a float an integer
  EXPECT_EQ(read_optional_integer(*stmt, 1).value_or(1), std::nullopt);
}

}  // namespace
}  // namespace quorvex::brain
