#include "brain/workspace_meta_writes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/brain_store_fixture.h"

namespace quorvex::brain {
namespace {

class BrainWorkspaceMetaTest : public quorvex::testing::BrainStoreTest {
 protected:
  std::map<std::string, std::string> map_rows() {
    return text_pairs("SELECT scope, thread_id FROM tab_thread_map");
  }

  void save_map(const Json& map) {
    auto saved = save_tab_thread_map(store(), map);
    ASSERT_TRUE(saved) << saved.error();
  }
};

using Rows = std::map<std::string, std::string>;

TEST_F(BrainWorkspaceMetaTest, MapKeepsOnlyStringMembers) {
  Json map = Json::object();
  map["a"] = "t1";
  map["b"] = 3;
  map["c"] = "t3";
  save_map(map);
  EXPECT_EQ(map_rows(), (Rows{{"a", "t1"}, {"c", "t3"}}));
  save_map({{"d", "t4"}});
  EXPECT_EQ(map_rows(), (Rows{{"d", "t4"}}));
}

TEST_F(BrainWorkspaceMetaTest, NonObjectOrEmptyMapEmptiesTheTable) {
  for (const Json& value : {Json(nullptr), Json::array({"t1"}), Json::object(), Json("t1")}) {
    save_map({{"a", "t1"}});
    save_map(value);
    EXPECT_TRUE(map_rows().empty()) << value;
  }
}

TEST_F(BrainWorkspaceMetaTest, FailedRefillKeepsTheEarlierMap) {
  save_map({{"a", "t1"}});
  {
    auto db = connect();
    ASSERT_TRUE(
        db.exec("CREATE TRIGGER refuse_b BEFORE INSERT ON tab_thread_map WHEN NEW.scope = 'b' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  Status saved = save_tab_thread_map(store(), {{"a", "t2"}, {"b", "t3"}});
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("refused"), std::string::npos) << saved.error();
  EXPECT_EQ(map_rows(), (Rows{{"a", "t1"}}));
}

TEST_F(BrainWorkspaceMetaTest, ReplaceRunsInTheCallersTransaction) {
  save_map({{"a", "t1"}});
  {
    auto db = connect();
    sqlite::Transaction transaction(db, sqlite::TransactionMode::kImmediate);
    ASSERT_TRUE(replace_tab_thread_map(db, {{"b", "t2"}}));
    transaction.rollback();
  }
  EXPECT_EQ(map_rows(), (Rows{{"a", "t1"}}));
}

TEST_F(BrainWorkspaceMetaTest, DeskChatBecomesTheOneMappedThread) {
  save_map({{"a", "t1"}, {"b", "t2"}});
  ASSERT_TRUE(record_desk_chat_thread(store(), "   "));
  EXPECT_EQ(map_rows(), (Rows{{"a", "t1"}, {"b", "t2"}}));
  ASSERT_TRUE(record_desk_chat_thread(store(), "  desk-thread \t"));
  EXPECT_EQ(map_rows(), (Rows{{"__workspace__", "desk-thread"}}));
}

TEST_F(BrainWorkspaceMetaTest, WorkspaceRecordIsStoredAsCompactJsonText) {
  auto value_text = [&] { return text("SELECT value_json FROM meta WHERE key = 'workspace'"); };
  ASSERT_TRUE(save_workspace_meta(store(), nullptr));
  EXPECT_EQ(value_text(), "null");
  ASSERT_TRUE(save_workspace_meta(store(), {{"root", "/w"}, {"name", "w"}}));
  EXPECT_EQ(value_text(), R"({"name":"w","root":"/w"})");
}

}  // namespace
}  // namespace quorvex::brain
