// The token rows: keyed by token and then the file's number, so ranked lookups
// read one B-tree, and a store with an older layout (rows keyed by file with an
// index by token, an index of the token only, rows naming their file by its path,
// no token lists) is not current.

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

TEST_F(TokenIndexTest, LookupsByTokenReadTheTokenRowsAlone) {
  put(root_ / "src" / "session.ts", "export function loadUserSession() {}\n");
  put(root_ / "src" / "user.ts", "export const user = 1;\n");
  build();
  EXPECT_EQ(plan("SELECT file_id, tf FROM workspace_file_tokens WHERE token = ?1 ORDER BY file_id"),
            Texts{"SEARCH workspace_file_tokens USING PRIMARY KEY (token=?)"});
  auto db = open_existing(store_);
  EXPECT_TRUE(*has_current_token_layout(db));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'workspace_file_tokens'"),
            0);
  // Every file's list names the tokens of its rows.
  EXPECT_EQ(column(db, "SELECT tokens FROM workspace_file_token_lists JOIN workspace_file_concern USING (file_id)"
                       " WHERE file_path = '/src/user.ts'"),
            Texts{column(db, "SELECT group_concat(token, ' ') FROM (SELECT token FROM workspace_file_tokens"
                             " JOIN workspace_file_concern USING (file_id) WHERE file_path = '/src/user.ts'"
                             " ORDER BY token)")});
  auto ranked = list_concern_ranked_files(snapshots_, root_, store_, "where is the user session loaded", 0);
  ASSERT_TRUE(ranked.ok()) << ranked.error();
  ASSERT_FALSE(ranked->core.empty());
  EXPECT_EQ(ranked->core.front().path, "/src/session.ts");
}

TEST_F(TokenIndexTest, AStoreWithAnOlderLayoutIsBuiltAnew) {
  const char* const older_layouts[] = {
      // the rows keyed by file, with an index by token beside them
      "ALTER TABLE workspace_file_tokens RENAME TO by_token;"
      "CREATE TABLE workspace_file_tokens (file_id INTEGER NOT NULL, token TEXT NOT NULL, tf INTEGER NOT NULL,"
      " PRIMARY KEY (file_id, token)) WITHOUT ROWID;"
      "INSERT INTO workspace_file_tokens SELECT file_id, token, tf FROM by_token;"
      "DROP TABLE by_token;"
      "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token, file_id, tf);",
      // an index of the token beside the rows
      "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token);",
      // the rows naming their file by its path
      "ALTER TABLE workspace_file_tokens RENAME TO numbered_tokens;"
      "CREATE TABLE workspace_file_tokens (file_path TEXT NOT NULL, token TEXT NOT NULL, tf INTEGER NOT NULL,"
      " PRIMARY KEY (file_path, token)) WITHOUT ROWID;"
      "INSERT INTO workspace_file_tokens SELECT file_path, token, tf FROM numbered_tokens"
      " JOIN workspace_file_concern USING (file_id);"
      "DROP TABLE numbered_tokens;"
      "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token, file_path, tf);",
      // no lists of the files' tokens
      "DROP TABLE workspace_file_token_lists;",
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

// A store of an earlier schema is not current, and the next open builds it anew before anything reads
// its rows: 13 named each token row's file by its path, 14 keyed the token rows by file with an index by
// token beside them and kept no token lists.
TEST_F(TokenIndexTest, AStoreOfAnEarlierSchemaIsBuiltAnew) {
  const char* const earlier_schemas[] = {
      "PRAGMA user_version = 13;"
      "CREATE TABLE workspace_file_tokens (file_path TEXT NOT NULL, token TEXT NOT NULL,"
      " tf INTEGER NOT NULL, PRIMARY KEY (file_path, token)) WITHOUT ROWID;"
      "CREATE TABLE workspace_file_concern (file_path TEXT PRIMARY KEY,"
      " token_count INTEGER NOT NULL, line_count INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token, file_path, tf);"
      "INSERT INTO workspace_file_concern VALUES ('/src/user.ts', 3, 1);"
      "INSERT INTO workspace_file_tokens VALUES ('/src/user.ts', 'session', 9);",
      "PRAGMA user_version = 14;"
      "CREATE TABLE workspace_file_tokens (file_id INTEGER NOT NULL, token TEXT NOT NULL, tf INTEGER NOT NULL,"
      " PRIMARY KEY (file_id, token)) WITHOUT ROWID;"
      "CREATE TABLE workspace_file_concern (file_id INTEGER PRIMARY KEY, file_path TEXT NOT NULL UNIQUE,"
      " token_count INTEGER NOT NULL, line_count INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX idx_workspace_file_tokens_token ON workspace_file_tokens(token, file_id, tf);"
      "INSERT INTO workspace_file_concern VALUES (1, '/src/user.ts', 3, 1);"
      "INSERT INTO workspace_file_tokens VALUES (1, 'session', 9);",
  };
  put(root_ / "src" / "session.ts", "export function loadUserSession() {}\n");
  put(root_ / "src" / "user.ts", "export const user = 1;\n");
  for (const char* earlier : earlier_schemas) {
    SCOPED_TRACE(earlier);
    ASSERT_TRUE(remove_store_files(store_).ok());
    {
      std::filesystem::create_directories(store_.parent_path());
      auto db = open_workspace_blocks_db(store_);
      ASSERT_TRUE(db.ok());
      ASSERT_TRUE(db->exec(earlier).ok());
    }
    EXPECT_FALSE(*is_workspace_index_current(root_, store_));
    build();
    EXPECT_TRUE(*is_workspace_index_current(root_, store_));
    auto db = open_existing(store_);
    EXPECT_TRUE(*has_current_token_layout(db));
    EXPECT_EQ(count(db, "PRAGMA user_version"), kIndexSchemaVersion);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM workspace_file_tokens JOIN workspace_file_concern USING (file_id)"
                        " WHERE token = 'session' AND file_path = '/src/user.ts'"),
              0);  // no row of the earlier store is kept
    auto ranked = list_concern_ranked_files(snapshots_, root_, store_, "where is the user session loaded", 0);
    ASSERT_TRUE(ranked.ok()) << ranked.error();
    ASSERT_FALSE(ranked->core.empty());
    EXPECT_EQ(ranked->core.front().path, "/src/session.ts");
  }
}

}  // namespace
}  // namespace quorvex::workspace
