// The token index of the concern tables: ranked lookups read it alone, a full
// build makes it after its rows, and a store with the older index of the token
// only is not current.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace/concern_index.h"
#include "workspace/concern_ranked_files.h"
#include "workspace/index_build.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
using namespace index_test;
using Texts = std::vector<std::string>;

class TokenIndexTest : public IndexedFolderTest {
 protected:
  Texts plan(const std::string& sql) {
    auto db = open_existing(store_);
    auto statement = db.prepare("EXPLAIN QUERY PLAN " + sql);
    EXPECT_TRUE(statement.ok()) << statement.error();
    Texts details;
    while (statement.ok()) {
      auto row = statement->step();
      if (!row.ok() || !*row) break;
      details.push_back(statement->column_text(3));
    }
    return details;
  }
};

TEST_F(TokenIndexTest, LookupsByTokenReadTheIndexAlone) {
  put(root_ / "src" / "session.ts", "export function loadUserSession() {}\n");
  put(root_ / "src" / "user.ts", "export const user = 1;\n");
  build();
  EXPECT_EQ(plan("SELECT file_path, token, tf FROM workspace_file_tokens WHERE token IN (?, ?)"),
            Texts{"SEARCH workspace_file_tokens USING COVERING INDEX idx_workspace_file_tokens_token (token=?)"});
  auto db = open_existing(store_);
  EXPECT_TRUE(*has_current_token_index(db));
  // The index the build made after the rows holds every row.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM workspace_file_tokens INDEXED BY idx_workspace_file_tokens_token"
                      " WHERE token > ''"),
            count(db, "SELECT COUNT(*) FROM workspace_file_tokens"));
  auto ranked = list_concern_ranked_files(root_, store_, "where is the user session loaded", 0);
  ASSERT_TRUE(ranked.ok()) << ranked.error();
  ASSERT_FALSE(ranked->core.empty());
  EXPECT_EQ(ranked->core.front().path, "/src/session.ts");
}

TEST_F(TokenIndexTest, AStoreWithTheOlderIndexIsBuiltAnew) {
  put(root_ / "a.ts", "alpha\n");
  build();
  {
    auto db = open_existing(store_);
    ASSERT_TRUE(db.exec("DROP INDEX idx_workspace_file_tokens_token;"
                        "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token);")
                    .ok());
    EXPECT_FALSE(*has_current_token_index(db));
  }
  EXPECT_FALSE(*is_workspace_index_current(root_, store_));
  build();
  EXPECT_TRUE(*is_workspace_index_current(root_, store_));
  auto db = open_existing(store_);
  EXPECT_TRUE(*has_current_token_index(db));
}

TEST_F(TokenIndexTest, AFailedBuildKeepsTheIndex) {
  put(root_ / "a.ts", "alpha\n");
  build();
  put(root_ / "b.ts", "beta\n");
  auto files = collect_indexable_files(root_, root_);
  ASSERT_TRUE(files.ok());
  std::filesystem::remove(root_ / "b.ts");  // gone between the walk and the build
  EXPECT_FALSE(build_workspace_index(root_, store_, *files).ok());
  auto db = open_existing(store_);
  EXPECT_TRUE(*has_current_token_index(db));
  EXPECT_TRUE(*is_workspace_index_current(root_, store_));
}

}  // namespace
}  // namespace quorvex::workspace
