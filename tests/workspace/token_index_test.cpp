// The token rows and their index: ranked lookups read the index alone, a full
// build makes it after its rows, and a store with an older layout (a row-id
// table, an index of the token only) is not current.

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
  EXPECT_EQ(plan("SELECT file_id, token, tf FROM workspace_file_tokens WHERE token IN (?, ?)"),
            Texts{"SEARCH workspace_file_tokens USING COVERING INDEX idx_workspace_file_tokens_token (token=?)"});
  auto db = open_existing(store_);
  EXPECT_TRUE(*has_current_token_layout(db));
  // The index the build made after the rows holds every row.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM workspace_file_tokens INDEXED BY idx_workspace_file_tokens_token"
                      " WHERE token > ''"),
            count(db, "SELECT COUNT(*) FROM workspace_file_tokens"));
  auto ranked = list_concern_ranked_files(snapshots_, root_, store_, "where is the user session loaded", 0);
  ASSERT_TRUE(ranked.ok()) << ranked.error();
  ASSERT_FALSE(ranked->core.empty());
  EXPECT_EQ(ranked->core.front().path, "/src/session.ts");
}

TEST_F(TokenIndexTest, AStoreWithAnOlderLayoutIsBuiltAnew) {
  const char* const older_layouts[] = {
      // the index of the token only
      "DROP INDEX idx_workspace_file_tokens_token;"
      "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token);",
      // the rows in a row-id table beside their key
      "DROP INDEX idx_workspace_file_tokens_token;"
      "ALTER TABLE workspace_file_tokens RENAME TO keyed_tokens;"
      "CREATE TABLE workspace_file_tokens (file_id INTEGER NOT NULL, token TEXT NOT NULL, tf INTEGER NOT NULL,"
      " PRIMARY KEY (file_id, token));"
      "INSERT INTO workspace_file_tokens SELECT file_id, token, tf FROM keyed_tokens;"
      "DROP TABLE keyed_tokens;"
      "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token, file_id, tf);",
      // the rows naming their file by its path
      "DROP INDEX idx_workspace_file_tokens_token;"
      "ALTER TABLE workspace_file_tokens RENAME TO numbered_tokens;"
      "CREATE TABLE workspace_file_tokens (file_path TEXT NOT NULL, token TEXT NOT NULL, tf INTEGER NOT NULL,"
      " PRIMARY KEY (file_path, token)) WITHOUT ROWID;"
      "INSERT INTO workspace_file_tokens SELECT file_path, token, tf FROM numbered_tokens"
      " JOIN workspace_file_concern USING (file_id);"
      "DROP TABLE numbered_tokens;"
      "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token, file_path, tf);",
  };
  for (const char* older : older_layouts) {
    SCOPED_TRACE(older);
    put(root_ / "a.ts", "alpha\n");
    build();
    {
      auto db = open_existing(store_);
      ASSERT_TRUE(db.exec(older).ok());
      EXPECT_FALSE(*has_current_token_layout(db));
    }
    EXPECT_FALSE(*is_workspace_index_current(root_, store_));
    build();
    EXPECT_TRUE(*is_workspace_index_current(root_, store_));
    auto db = open_existing(store_);
    EXPECT_TRUE(*has_current_token_layout(db));
  }
}

// Rows go in in the byte order of their paths; the manifest keeps the walk's order, in which a folder
// comes before the names that differ from it after a character below "/".
TEST_F(TokenIndexTest, TheManifestKeepsTheWalkOrder) {
  for (const char* name : {"a.ts", "a-b.ts", "a/b.ts"}) put(root_ / name, "alpha\n");
  build();
  auto db = open_existing(store_);
  auto generation = read_index_generation(db);
  ASSERT_TRUE(generation.ok() && *generation);
  EXPECT_EQ((**generation)["manifestHash"], short_hash("/a/b.ts\n/a-b.ts\n/a.ts"));
  EXPECT_EQ(count(db, "SELECT COUNT(DISTINCT file_id) FROM workspace_file_tokens"), 3);
  // Each file's number grows with its path's byte order, so every token row went in at the end.
  EXPECT_EQ(column(db, "SELECT file_path FROM workspace_file_concern ORDER BY file_id"),
            (Texts{"/a-b.ts", "/a.ts", "/a/b.ts"}));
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
  EXPECT_TRUE(*has_current_token_layout(db));
  EXPECT_TRUE(*is_workspace_index_current(root_, store_));
}

// A store of the earlier schema, whose token rows named their file by its path, is not current, and the
// next open builds it anew before anything reads its rows by number.
TEST_F(TokenIndexTest, AStoreOfTheEarlierSchemaIsBuiltAnew) {
  put(root_ / "src" / "session.ts", "export function loadUserSession() {}\n");
  put(root_ / "src" / "user.ts", "export const user = 1;\n");
  {
    std::filesystem::create_directories(store_.parent_path());
    auto db = open_workspace_blocks_db(store_);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec("PRAGMA user_version = 13;"
                         "CREATE TABLE workspace_file_tokens (file_path TEXT NOT NULL, token TEXT NOT NULL,"
                         " tf INTEGER NOT NULL, PRIMARY KEY (file_path, token)) WITHOUT ROWID;"
                         "CREATE TABLE workspace_file_concern (file_path TEXT PRIMARY KEY,"
                         " token_count INTEGER NOT NULL, line_count INTEGER NOT NULL DEFAULT 0);"
                         "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token, file_path, tf);"
                         "INSERT INTO workspace_file_concern VALUES ('/src/user.ts', 3, 1);"
                         "INSERT INTO workspace_file_tokens VALUES ('/src/user.ts', 'session', 9);")
                    .ok());
  }
  EXPECT_FALSE(*is_workspace_index_current(root_, store_));
  build();
  EXPECT_TRUE(*is_workspace_index_current(root_, store_));
  auto db = open_existing(store_);
  EXPECT_TRUE(*has_current_token_layout(db));
  EXPECT_EQ(count(db, "PRAGMA user_version"), kIndexSchemaVersion);
  auto ranked = list_concern_ranked_files(snapshots_, root_, store_, "where is the user session loaded", 0);
  ASSERT_TRUE(ranked.ok()) << ranked.error();
  ASSERT_FALSE(ranked->core.empty());
  EXPECT_EQ(ranked->core.front().path, "/src/session.ts");
}

}  // namespace
}  // namespace quorvex::workspace
