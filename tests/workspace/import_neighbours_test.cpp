// The import graph resolved from stored specifiers, and the neighbours it adds to seed files.

#include "workspace/import_neighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "testing/sqlite_statement_trace.h"
#include "testing/temp_dir.h"
#include "workspace/concern_index.h"
#include "workspace/import_graph.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

class ImportNeighboursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    fs::create_directories(root_);
    store_ = dir_.path() / "brain" / "workspace-blocks.sqlite";
    auto opened = open_workspace_blocks_db(store_);
    ASSERT_TRUE(opened.ok()) << opened.error();
    db_ = std::move(*opened);
    ASSERT_TRUE(ensure_workspace_index_schema(db_).ok());
  }

  // A file known to the concern index whose text holds the given import lines.
  void file(const std::string& path, const Texts& specifiers = {}) {
    std::string text = "export const value = 1;\n";
    for (const std::string& specifier : specifiers) text += "import x from '" + specifier + "';\n";
    ASSERT_TRUE(index_file_concerns(db_, path, 1, text, path).ok());
  }

  Texts neighbours(const Texts& seeds) {
    auto result = collect_import_neighbours(root_, store_, seeds);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : Texts{};
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  fs::path store_;
  sqlite::Connection db_;
};

TEST_F(ImportNeighboursTest, ResolvingSpecifiers) {
  file("/src/lib.rs");
  ASSERT_TRUE(db_.exec("INSERT INTO workspace_file_imports VALUES ('/src/lib.rs', './parser'),"
                       " ('/src/lib.rs', './self'), ('/a.ts', '../../x'), ('/src/app.ts', './ui'),"
                       " ('/src/app.ts', './app'), ('/src/app.ts', '  ')")
                  .ok());
  const std::unordered_set<std::string> indexed = {"/src/parser.rs", "/src/parser.ts", "/x.ts",
                                                   "/src/ui/index.tsx", "/src/app.ts"};
  auto graph = resolve_file_imports(db_, indexed);
  ASSERT_TRUE(graph.ok()) << graph.error();
  EXPECT_EQ(graph->imports["/src/lib.rs"], Texts{"/src/parser.rs"});  // the importer's extension leads
  EXPECT_EQ(graph->imports["/a.ts"], Texts{"/x.ts"});
  EXPECT_EQ(graph->imports["/src/app.ts"], Texts{"/src/ui/index.tsx"});  // itself gives no edge
  EXPECT_EQ(graph->imported_by["/src/parser.rs"], Texts{"/src/lib.rs"});
  EXPECT_TRUE(resolve_file_imports(db_, {})->imports.empty());
}

TEST_F(ImportNeighboursTest, SeedsAreNormalisedOnce) {
  file("/src/a.ts");
  EXPECT_EQ(neighbours({"src\\a.ts", " /src/a.ts ", ""}), Texts{"/src/a.ts"});
  EXPECT_EQ(neighbours({}), Texts{});
}

TEST_F(ImportNeighboursTest, WideFilesAreNotExpanded) {
  file("/wide.ts", {"./w1", "./w2", "./w3", "./w4", "./w5"});
  file("/narrow.ts", {"./n1", "./n2", "./n3", "./n4"});
  for (const char* path :
       {"/w1.ts", "/w2.ts", "/w3.ts", "/w4.ts", "/w5.ts", "/n1.ts", "/n2.ts", "/n3.ts", "/n4.ts"}) {
    file(path);
  }
  EXPECT_EQ(neighbours({"/wide.ts"}), Texts{"/wide.ts"});
  EXPECT_EQ(neighbours({"/narrow.ts"}), (Texts{"/narrow.ts", "/n1.ts", "/n2.ts", "/n3.ts", "/n4.ts"}));
}

TEST_F(ImportNeighboursTest, ChainsStopAtEightNearestFirst) {
  for (int i = 0; i < 12; ++i) file("/c" + std::to_string(i) + ".ts", {"./c" + std::to_string(i + 1)});
  file("/c12.ts");
  EXPECT_EQ(neighbours({"/c0.ts"}), (Texts{"/c0.ts", "/c1.ts", "/c2.ts", "/c3.ts", "/c4.ts", "/c5.ts",
                                           "/c6.ts", "/c7.ts", "/c8.ts"}));
}

TEST_F(ImportNeighboursTest, UnknownFilesAreNeverAdded) {
  file("/a.ts", {"./ghost", "./b"});
  file("/b.ts");
  // A source row without a concern row is no known file.
  ASSERT_TRUE(
      db_.exec("INSERT INTO workspace_source_files (path, content_sha256, content_fingerprint, indexed_at)"
               " VALUES ('/ghost.ts', '', '', '')")
          .ok());
  EXPECT_EQ(neighbours({"/a.ts"}), (Texts{"/a.ts", "/b.ts"}));
}

TEST_F(ImportNeighboursTest, NoStoreGivesTheSeedsAsPassed) {
  auto result = collect_import_neighbours(root_, dir_.path() / "none.sqlite", {"src\\a.ts", " x "});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(*result, (Texts{"src\\a.ts", " x "}));
}

// The lookup opens its own connection: its check of the tables, the files and their imports are read in
// one transaction, so they agree with each other.
TEST_F(ImportNeighboursTest, TheTablesFilesAndImportsAreReadInOneStateOfTheStore) {
  file("/a.ts", {"./b"});
  file("/b.ts", {"./c"});
  file("/c.ts");
  quorvex::testing::SqliteStatementTrace trace;
  EXPECT_EQ(neighbours({"/a.ts"}), (Texts{"/a.ts", "/b.ts", "/c.ts"}));
  const auto connections = trace.connections();
  ASSERT_EQ(connections.size(), 1u);
  auto reads_the_index = [](const std::string& sql) {
    for (const char* name : {"sqlite_master", "workspace_concern_stamp", "workspace_file_concern",
                             "workspace_file_imports"}) {
      if (sql.find(name) != std::string::npos) return true;
    }
    return false;
  };
  // The connection's own set-up (its pragmas) comes before; the lookup's reads after its first BEGIN.
  const std::vector<std::string>& statements = connections.front();
  const auto begin = std::find_if(statements.begin(), statements.end(),
                                  [](const std::string& sql) { return sql.rfind("BEGIN", 0) == 0; });
  const auto first_read = std::find_if(statements.begin(), statements.end(), reads_the_index);
  EXPECT_LT(begin - statements.begin(), first_read - statements.begin()) << ::testing::PrintToString(statements);
  EXPECT_EQ(quorvex::testing::reads_outside_one_transaction(statements, reads_the_index), Texts{})
      << ::testing::PrintToString(statements);
}

}  // namespace
}  // namespace quorvex::workspace
