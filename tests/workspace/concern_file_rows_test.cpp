// What ranked lookups keep between calls (the files' concern rows, each token's
// rows) follows every change of the store they were read from.

#include "workspace/concern_file_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/concern_index.h"
#include "workspace/concern_ranked_files.h"
#include "workspace/index_build.h"
#include "workspace/index_reindex.h"
#include "workspace/index_store.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace index_test;

struct Listed {
  std::string path;
  std::optional<std::uint64_t> lines;
  bool operator==(const Listed&) const = default;
};
using Lists = std::vector<Listed>;

class ConcernFileRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "proj";
    store_ = dir_.path() / "brain" / "workspace-blocks.sqlite";
    put(root_ / "src" / "parser.ts", "export function parseTokens() {\n  return tokens;\n}\n");
    put(root_ / "src" / "lexer.ts", "export function lexInput(input) { return input; }\n");
    put(root_ / "docs" / "guide.md", "How the parser reads tokens.\n");
    ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
  }

  Lists listed(const std::string& query) {
    auto files = list_concern_ranked_files(snapshots_, root_, store_, query, 0);
    EXPECT_TRUE(files.ok()) << files.error();
    Lists out;
    if (files.ok()) {
      for (const RankedFile& file : files->core) out.push_back({file.path, file.line_count});
    }
    return out;
  }

  void reindex(const std::string& path) {
    auto done = reindex_workspace_path(root_, store_, path, false);
    ASSERT_TRUE(done.ok()) << done.error();
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  fs::path store_;
  ConcernSnapshotCache snapshots_;
};

TEST_F(ConcernFileRowsTest, LookupsFollowFilesAddedChangedAndRemoved) {
  const Lists first = listed("parseTokens");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (Listed{"/src/parser.ts", 3}));
  EXPECT_EQ(listed("parseTokens"), first);  // the same answer from what the first lookup kept

  put(root_ / "src" / "tokens.ts", "parse tokens tokens tokens\n");
  reindex("src/tokens.ts");
  const Lists added = listed("parseTokens");
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].path, "/src/tokens.ts");

  put(root_ / "src" / "parser.ts", "export function parseTokens() {\n\n\n\n  return tokens;\n}\n");
  reindex("src/parser.ts");
  const Lists changed = listed("parseTokens");
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_NE(std::find(changed.begin(), changed.end(), Listed{"/src/parser.ts", 6}), changed.end());

  fs::remove(root_ / "src" / "tokens.ts");
  ASSERT_TRUE(remove_workspace_path_from_index(root_, store_, "src/tokens.ts").ok());
  const Lists removed = listed("parseTokens");
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0], (Listed{"/src/parser.ts", 6}));
}

TEST_F(ConcernFileRowsTest, AStoreWithoutTheStampIsReadAndThenFollowed) {
  const Lists before = listed("lexInput parser");
  {
    // A store made before the stamp: no stamp table, no triggers.
    sqlite::Connection db = open_existing(store_);
    ASSERT_TRUE(db.exec("DROP TRIGGER workspace_file_concern_added; DROP TRIGGER workspace_file_concern_changed;"
                        "DROP TRIGGER workspace_file_concern_removed; DROP TABLE workspace_concern_stamp;")
                    .ok());
  }
  EXPECT_EQ(listed("lexInput parser"), before);
  {
    sqlite::Connection db = open_existing(store_);
    auto stamp = read_concern_stamp(db);
    ASSERT_TRUE(stamp.ok()) << stamp.error();
    EXPECT_TRUE(stamp->has_value());
  }
  put(root_ / "src" / "lexer.ts", "export const nothing = 1;\n");
  reindex("src/lexer.ts");
  for (const Listed& file : listed("lexInput parser")) EXPECT_NE(file.path, "/src/lexer.ts");
}

TEST_F(ConcernFileRowsTest, AStoreMadeAgainUnderTheSameNameIsReadAgain) {
  ASSERT_EQ(listed("parseTokens").size(), 2u);
  ASSERT_TRUE(remove_store_files(store_).ok());
  fs::remove(root_ / "docs" / "guide.md");
  ASSERT_TRUE(ensure_workspace_index(root_, store_).ok());
  EXPECT_EQ(listed("parseTokens"), (Lists{{"/src/parser.ts", 3}}));
}

TEST_F(ConcernFileRowsTest, EveryWriteOfTheFilesRowsDrawsANewStamp) {
  sqlite::Connection db = open_existing(store_);
  auto stamp = [&] {
    auto read = read_concern_stamp(db);
    EXPECT_TRUE(read.ok() && read->has_value());
    return read.ok() ? read->value_or(0) : 0;
  };
  for (const char* sql : {"INSERT INTO workspace_file_concern (file_path, token_count) VALUES ('a.ts', 4)",
                          "UPDATE workspace_file_concern SET line_count = 9 WHERE file_path = 'a.ts'",
                          "INSERT OR REPLACE INTO workspace_file_concern (file_path, token_count) VALUES ('a.ts', 5)",
                          "DELETE FROM workspace_file_concern WHERE file_path = 'a.ts'"}) {
    const std::int64_t was = stamp();
    ASSERT_TRUE(db.exec(sql).ok()) << sql;
    EXPECT_NE(stamp(), was) << sql;
  }
}

// Token rows find their files by number, each looked for from after the previous one's position: numbers
// with gaps (files removed, files reindexed under a new number), asked from every position.
TEST_F(ConcernFileRowsTest, FilesAreFoundByTheirNumbersFromAnyPosition) {
  sqlite::Connection db = open_existing(store_);
  ASSERT_TRUE(db.exec("DELETE FROM workspace_file_concern").ok());
  const std::vector<std::int64_t> numbers = {1, 2, 3, 5, 8, 9, 40, 41, 1000, 1001, 1003, 70000};
  for (const std::int64_t number : numbers) {
    ASSERT_TRUE(db.exec("INSERT INTO workspace_file_concern (file_id, file_path, token_count) VALUES (" +
                        std::to_string(number) + ", '/f" + std::to_string(number) + ".ts', 1)")
                    .ok());
  }
  auto read = ConcernFileRows::read(db);
  ASSERT_TRUE(read.ok()) << read.error();
  const ConcernFileRows& rows = **read;
  ASSERT_EQ(rows.size(), numbers.size());
  for (std::size_t from = 0; from <= numbers.size() + 1; ++from) {
    for (std::int64_t asked = 0; asked <= 70001; asked += asked < 1100 ? 1 : 6999) {
      const auto held = std::find(numbers.begin(), numbers.end(), asked);
      const std::size_t at = static_cast<std::size_t>(held - numbers.begin());
      const std::size_t expected = held != numbers.end() && at >= from ? at : std::string_view::npos;
      ASSERT_EQ(rows.find_file(asked, from), expected) << "number " << asked << " from " << from;
      if (expected != std::string_view::npos) {
        EXPECT_EQ(rows.path(expected), "/f" + std::to_string(asked) + ".ts");
      }
    }
  }
  EXPECT_EQ(rows.find_file(70000, 0), numbers.size() - 1);
}

}  // namespace
}  // namespace quorvex::workspace
