// The scores of a question over the concern index, read in one state of the store.

#include "workspace/concern_scores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/sqlite_statement_trace.h"
#include "testing/temp_dir.h"
#include "workspace/concern_index.h"
#include "workspace/concern_snapshot_cache.h"
#include "workspace/index_store.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

// A statement that reads what the scores are made of: the tables' layout, the stamp or the rows.
bool reads_the_index(const std::string& sql) {
  for (const char* name : {"sqlite_master", "workspace_concern_stamp", "workspace_token_df", "workspace_file_tokens",
                           "workspace_file_concern", "workspace_source_files"}) {
    if (sql.find(name) != std::string::npos) return true;
  }
  return false;
}

// A store whose concern tables are there, made afresh or left without them by an older build.
TEST(ConcernScores, TheTableCheckAndTheReadsSeeOneStateOfTheStore) {
  for (const bool with_tables : {true, false}) {
    quorvex::testing::TempDir dir;
    const fs::path store = dir.path() / "workspace-blocks.sqlite";
    auto opened = open_workspace_blocks_db(store);
    ASSERT_TRUE(opened.ok()) << opened.error();
    sqlite::Connection db = std::move(*opened);
    ASSERT_TRUE(ensure_workspace_index_schema(db).ok());
    for (const char* path : {"/src/invoice.ts", "/src/cart.ts", "/docs/invoice.md"}) {
      ASSERT_TRUE(index_file_concerns(db, path, 3, "export function invoice_total(cart) {}\n", path).ok());
    }
    if (!with_tables) {
      ASSERT_TRUE(drop_bulk_write_upkeep(db).ok());
    }
    ConcernSnapshotCache snapshots;
    // Two lookups of one connection: the second takes the kept rows, under the stamp it reads again.
    for (int lookup = 0; lookup < 2; ++lookup) {
      quorvex::testing::SqliteStatementTrace trace;
      trace.watch(db.raw());
      auto scores = score_concern_rows(db, snapshots, "invoice total", 16);
      ASSERT_TRUE(scores.ok()) << scores.error();
      EXPECT_EQ(scores->size(), 3u);
      EXPECT_FALSE(scores->scored.empty());
      const auto connections = trace.connections();
      ASSERT_EQ(connections.size(), 1u);
      const std::vector<std::string>& statements = connections.front();
      // Of a store without its stamp: the write that gives it one, then the reads.
      std::vector<std::string> after_write = statements;
      for (std::size_t i = 0; i < statements.size(); ++i) {
        if (statements[i].rfind("INSERT", 0) == 0 || statements[i].rfind("CREATE", 0) == 0) {
          after_write.assign(statements.begin() + static_cast<std::ptrdiff_t>(i) + 1, statements.end());
        }
      }
      EXPECT_EQ(quorvex::testing::reads_outside_one_transaction(after_write, reads_the_index),
                std::vector<std::string>{})
          << (with_tables ? "with its tables" : "without its stamp") << ", lookup " << lookup;
    }
  }
}

}  // namespace
}  // namespace quorvex::workspace
